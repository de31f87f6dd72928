// Registration of the libmpv control as the class the host window creates
// for "WMPlayer.OCX".

#include "platform/mpv/mpv_player.h"
#include "platform/registry.h"
#include "platform/system_info.h"

namespace lumo::platform {

namespace {

// The class identifier the media player control is published under.
constexpr CLSID kPlayerClsid = makeGuid("6BF52A52-394A-11D3-B153-00C04F79FAA6");

}  // namespace

CLSID mpvPlayerControlClsid() { return kPlayerClsid; }

void installMpvPlayerControl(const PlayerControlOptions& options) {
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

}  // namespace lumo::platform
