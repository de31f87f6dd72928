// Installation of the libmpv engine as the program's player, and of the
// control over it as the class registered for "WMPlayer.OCX".

#include "platform/mpv/mpv_library.h"
#include "platform/mpv/mpv_player.h"
#include "platform/mpv/mpv_start.h"
#include "platform/registry.h"
#include "platform/system_info.h"

namespace lumo::platform {

namespace {

// The class identifier the media player control is published under.
constexpr CLSID kPlayerClsid = makeGuid("6BF52A52-394A-11D3-B153-00C04F79FAA6");

}  // namespace

CLSID mpvPlayerControlClsid() { return kPlayerClsid; }

std::vector<std::string> mpvAudioOutputs() {
  std::vector<std::string> names;
  // The list of compiled-in outputs is known only to a started mpv; one
  // that opens nothing (no audio or video output is opened until a file
  // plays) answers it.
  const MpvLibrary* api = systemMpvLibrary();
  if (!api) return names;
  useCNumbers();
  mpv_handle* mpv = api->create();
  if (!mpv) return names;
  for (const auto& [name, value] : {std::pair{"config", "no"}, {"terminal", "no"}, {"video", "no"},
                                    {"load-scripts", "no"}, {"idle", "yes"},
                                    {"osd-font-provider", "none"}, {"sub-font-provider", "none"}}) {
    api->set_option_string(mpv, name, value);
  }
  if (api->initialize(mpv) >= 0) {
    if (char* choices = api->get_property_string(mpv, "option-info/ao/choices")) {
      std::string list = choices;
      api->free(choices);
      for (size_t start = 0; start <= list.size();) {
        size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        if (end > start) names.push_back(list.substr(start, end - start));
        start = end + 1;
      }
    }
  }
  api->terminate_destroy(mpv);
  if (!names.empty()) names.push_back("null-untimed");
  return names;
}

void installMpvPlayerControl(const PlayerControlOptions& options) {
  beginMpvStart(options);
  installPlayerEngineMaker([options]() -> std::unique_ptr<PlayerEngine> { return MpvEngine::create(options); });
  coRegisterClass(kPlayerClsid, [options](REFIID iid, void** out) -> HRESULT {
    MpvPlayer* player = MpvPlayer::create(options);
    if (!player) return E_FAIL;
    player->AddRef();
    const HRESULT hr = player->QueryInterface(iid, out);
    player->Release();
    return hr;
  });
  registry().provideString(Hive::ClassesRoot, std::u16string(kPlayerProgId) + u"\\CLSID", u"",
                           guidToString(kPlayerClsid));
  // The reports come in the order of the player on platform 5.2 and later
  // (see platform/player_control.h).
  setPlatformVersion(5, 2);
}

void mpvPlayerMayLeaveStart() { mayLeaveMpvStart(); }
bool mpvPlayerStartAbandoned() { return mpvStartAbandoned(); }

}  // namespace lumo::platform
