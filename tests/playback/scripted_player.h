// A scripted player control for the playback tests: one object that answers
// the player, controls, settings, playlist and media interfaces, records
// every call the program makes, and queues the reports a real player would
// give, in the order of either platform version:
//
//   platform 5.2 and later (the libmpv control's order):
//     put_URL          6 once opened, then 3 if play was asked meanwhile, else 2
//     play / pause     3 / 2           stop   1 and the sink's 204
//     end of track     8               a file it cannot play: 8 (media error)
//   platform 5.1:
//     put_URL          1 and 204 (the old file stops), then 3 when played
//     play / pause     3 / 2           stop   1 and 204
//     end of track     8, 1 and 204
// A playing report is followed by the sink's 201 every second time, as the
// event sink posts it.
//
// Reports are only queued; the test hands them to playback with deliver().
// Reference counts are not kept (the object lives in the test).
#pragma once

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/player_control.h"
#include "platform/text_codec.h"

namespace lumo::test {

class ScriptedPlayer final : public platform::IWMPPlayer,
                             public platform::IWMPControls,
                             public platform::IWMPSettings,
                             public platform::IWMPPlaylist,
                             public platform::IWMPMedia,
                             public platform::ILumoPlayerExtras {
 public:
  using HRESULT = platform::HRESULT;
  using BSTR = platform::BSTR;
  using VARIANT_BOOL = platform::VARIANT_BOOL;

  explicit ScriptedPlayer(bool platform51 = false) : platform51_(platform51) {}

  // ---- the script ----
  std::vector<std::string> calls;   // "url <path>", "play", "pause", "stop", "seek N", "volume N"
  std::set<std::u16string> broken;  // paths the player opens but cannot play
  bool refuseUrl = false;           // put_URL fails
  double position = 0;              // what get_currentPosition answers
  double duration = 0;              // get_duration of the open item
  std::map<std::u16string, std::u16string> itemInfo;  // "Title", "Album", "Artist"
  int32_t volume = 0;
  std::deque<platform::WPARAM> reports;
  // This system's additions (gapless): offered only when asked for; the
  // files queued to follow the open one, as queueNext left them (put_URL of
  // the first takes it over, of any other drops them).
  bool offersExtras = false;
  std::vector<std::u16string> queuedFiles;

  // The open track played to its end.
  void endTrack() {
    queue(platform::wmppsMediaEnded);
    if (platform51_) queueStopped();
  }
  // The paths given to put_URL, in order.
  std::vector<std::u16string> opened() const {
    std::vector<std::u16string> out;
    for (const std::string& c : calls) {
      if (c.rfind("url ", 0) == 0) out.push_back(platform::utf8ToUtf16(c.substr(4)));
    }
    return out;
  }
  std::u16string lastOpened() const {
    const auto o = opened();
    return o.empty() ? std::u16string() : o.back();
  }
  void clearCalls() { calls.clear(); }
  // Reports still to come from an opening file join the queue.
  void settle() {
    if (!opening_) return;
    opening_ = false;
    if (broken.count(url_)) {
      queue(platform::wmppsMediaEnded);  // the media error
      return;
    }
    if (platform51_) {
      if (wantPlay_) queuePlaying();
      return;
    }
    queue(platform::wmppsBuffering);
    if (wantPlay_) {
      queuePlaying();
    } else {
      queue(platform::wmppsPaused);
    }
  }

  // ---- IUnknown, IDispatch ----
  HRESULT QueryInterface(platform::REFIID iid, void** out) override {
    *out = nullptr;
    if (offersExtras && iid == platform::IID_ILumoPlayerExtras) {
      *out = static_cast<platform::ILumoPlayerExtras*>(this);
      return platform::S_OK;
    }
    return platform::E_NOINTERFACE;
  }

  // ---- ILumoPlayerExtras ----
  HRESULT put_replayGain(int32_t mode) override { return mode >= 0 && mode <= 2 ? platform::S_OK : platform::E_INVALIDARG; }
  HRESULT put_gapless(VARIANT_BOOL) override { return platform::S_OK; }
  HRESULT queueNext(BSTR path) override {
    if (url_.empty()) return platform::E_FAIL;
    if (platform::bstrView(path).empty()) {
      queuedFiles.clear();
    } else {
      queuedFiles.emplace_back(platform::bstrView(path));
    }
    return platform::S_OK;
  }
  platform::ULONG AddRef() override { return 1; }
  platform::ULONG Release() override { return 1; }
  HRESULT GetTypeInfoCount(platform::UINT*) override { return platform::E_NOTIMPL; }
  HRESULT GetTypeInfo(platform::UINT, platform::LCID, platform::ITypeInfo**) override {
    return platform::E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(platform::REFIID, char16_t**, platform::UINT, platform::LCID,
                        platform::DISPID*) override {
    return platform::E_NOTIMPL;
  }
  HRESULT Invoke(platform::DISPID, platform::REFIID, platform::LCID, uint16_t, platform::DISPPARAMS*,
                 platform::VARIANT*, platform::EXCEPINFO*, platform::UINT*) override {
    return platform::E_NOTIMPL;
  }

  // ---- IWMPCore, IWMPPlayer ----
  HRESULT close() override { return platform::S_OK; }
  HRESULT get_URL(BSTR* out) override { return text(url_, out); }
  HRESULT put_URL(BSTR url) override {
    if (refuseUrl) return platform::E_FAIL;
    url_ = platform::bstrView(url);
    if (!queuedFiles.empty() && queuedFiles.front() == url_) {
      queuedFiles.erase(queuedFiles.begin());
    } else {
      queuedFiles.clear();
    }
    calls.push_back("url " + platform::utf16ToUtf8(url_));
    position = 0;
    wantPlay_ = false;
    opening_ = !url_.empty();
    if (platform51_) queueStopped();
    return platform::S_OK;
  }
  HRESULT get_openState(int32_t* out) override { return zero(out); }
  HRESULT get_playState(int32_t* out) override { return zero(out); }
  HRESULT get_controls(platform::IWMPControls** out) override {
    *out = this;
    return platform::S_OK;
  }
  HRESULT get_settings(platform::IWMPSettings** out) override {
    *out = this;
    return platform::S_OK;
  }
  HRESULT get_currentMedia(platform::IWMPMedia** out) override { return null(out); }
  HRESULT put_currentMedia(platform::IWMPMedia*) override { return platform::E_NOTIMPL; }
  HRESULT get_mediaCollection(platform::IWMPMediaCollection** out) override { return null(out); }
  HRESULT get_playlistCollection(platform::IWMPPlaylistCollection** out) override { return null(out); }
  HRESULT get_versionInfo(BSTR* out) override { return text(u"scripted", out); }
  HRESULT launchURL(BSTR) override { return platform::E_NOTIMPL; }
  HRESULT get_network(platform::IWMPNetwork** out) override { return null(out); }
  HRESULT get_currentPlaylist(platform::IWMPPlaylist** out) override {
    *out = this;
    return platform::S_OK;
  }
  HRESULT put_currentPlaylist(platform::IWMPPlaylist*) override { return platform::E_NOTIMPL; }
  HRESULT get_cdromCollection(platform::IWMPCdromCollection** out) override { return null(out); }
  HRESULT get_closedCaption(platform::IWMPClosedCaption** out) override { return null(out); }
  HRESULT get_isOnline(VARIANT_BOOL* out) override { return zero(out); }
  HRESULT get_Error(platform::IWMPError** out) override { return null(out); }
  HRESULT get_status(BSTR* out) override { return text(u"", out); }
  HRESULT get_enabled(VARIANT_BOOL* out) override { return zero(out); }
  HRESULT put_enabled(VARIANT_BOOL) override { return platform::S_OK; }
  HRESULT get_fullScreen(VARIANT_BOOL* out) override { return zero(out); }
  HRESULT put_fullScreen(VARIANT_BOOL) override { return platform::S_OK; }
  HRESULT get_enableContextMenu(VARIANT_BOOL* out) override { return zero(out); }
  HRESULT put_enableContextMenu(VARIANT_BOOL) override { return platform::S_OK; }
  HRESULT put_uiMode(BSTR) override { return platform::S_OK; }
  HRESULT get_uiMode(BSTR* out) override { return text(u"none", out); }

  // ---- IWMPControls ----
  HRESULT get_isAvailable(BSTR, VARIANT_BOOL* out) override { return zero(out); }
  HRESULT play() override {
    calls.push_back("play");
    if (opening_) {
      wantPlay_ = true;
    } else if (!url_.empty()) {
      queuePlaying();
    }
    return platform::S_OK;
  }
  HRESULT stop() override {
    calls.push_back("stop");
    position = 0;
    if (!url_.empty()) queueStopped();
    return platform::S_OK;
  }
  HRESULT pause() override {
    calls.push_back("pause");
    if (opening_) {
      wantPlay_ = false;
    } else if (!url_.empty()) {
      queue(platform::wmppsPaused);
    }
    return platform::S_OK;
  }
  HRESULT fastForward() override { return platform::E_NOTIMPL; }
  HRESULT fastReverse() override { return platform::E_NOTIMPL; }
  HRESULT get_currentPosition(double* out) override {
    *out = position;
    return platform::S_OK;
  }
  HRESULT put_currentPosition(double seconds) override {
    calls.push_back("seek " + std::to_string(static_cast<int>(seconds)));
    position = seconds;
    return platform::S_OK;
  }
  HRESULT get_currentPositionString(BSTR* out) override { return text(u"", out); }
  HRESULT next() override { return platform::E_NOTIMPL; }
  HRESULT previous() override { return platform::E_NOTIMPL; }
  HRESULT get_currentItem(platform::IWMPMedia** out) override { return null(out); }
  HRESULT put_currentItem(platform::IWMPMedia*) override { return platform::E_NOTIMPL; }
  HRESULT get_currentMarker(int32_t* out) override { return zero(out); }
  HRESULT put_currentMarker(int32_t) override { return platform::E_NOTIMPL; }
  HRESULT playItem(platform::IWMPMedia*) override { return platform::E_NOTIMPL; }

  // ---- IWMPSettings ----
  HRESULT get_autoStart(VARIANT_BOOL* out) override { return zero(out); }
  HRESULT put_autoStart(VARIANT_BOOL) override { return platform::S_OK; }
  HRESULT get_volume(int32_t* out) override {
    *out = volume;
    return platform::S_OK;
  }
  HRESULT put_volume(int32_t v) override {
    calls.push_back("volume " + std::to_string(v));
    volume = v;
    return platform::S_OK;
  }
  HRESULT get_mute(VARIANT_BOOL* out) override { return zero(out); }
  HRESULT put_mute(VARIANT_BOOL) override { return platform::S_OK; }
  HRESULT get_enableErrorDialogs(VARIANT_BOOL* out) override { return zero(out); }
  HRESULT put_enableErrorDialogs(VARIANT_BOOL) override { return platform::S_OK; }

  // ---- IWMPPlaylist: one item, the open file ----
  HRESULT get_count(int32_t* out) override {
    *out = url_.empty() ? 0 : 1;
    return platform::S_OK;
  }
  HRESULT get_name(BSTR* out) override { return text(u"", out); }
  HRESULT put_name(BSTR) override { return platform::S_OK; }
  HRESULT get_attributeCount(int32_t* out) override { return zero(out); }
  HRESULT get_attributeName(int32_t, BSTR* out) override { return text(u"", out); }
  HRESULT get_Item(int32_t index, platform::IWMPMedia** out) override {
    *out = index == 0 && !url_.empty() ? static_cast<platform::IWMPMedia*>(this) : nullptr;
    return *out ? platform::S_OK : platform::E_INVALIDARG;
  }
  HRESULT getItemInfo(BSTR name, BSTR* out) override {
    const auto it = itemInfo.find(std::u16string(platform::bstrView(name)));
    return text(it == itemInfo.end() ? std::u16string() : it->second, out);
  }
  HRESULT setItemInfo(BSTR, BSTR) override { return platform::E_NOTIMPL; }
  HRESULT get_isIdentical(platform::IWMPPlaylist*, VARIANT_BOOL* out) override { return zero(out); }
  HRESULT clear() override { return platform::E_NOTIMPL; }
  HRESULT insertItem(int32_t, platform::IWMPMedia*) override { return platform::E_NOTIMPL; }
  HRESULT appendItem(platform::IWMPMedia*) override { return platform::E_NOTIMPL; }
  HRESULT removeItem(platform::IWMPMedia*) override { return platform::E_NOTIMPL; }
  HRESULT moveItem(int32_t, int32_t) override { return platform::E_NOTIMPL; }

  // ---- IWMPMedia ----
  HRESULT get_isIdentical(platform::IWMPMedia*, VARIANT_BOOL* out) override { return zero(out); }
  HRESULT get_sourceURL(BSTR* out) override { return text(url_, out); }
  HRESULT get_imageSourceWidth(int32_t* out) override { return zero(out); }
  HRESULT get_imageSourceHeight(int32_t* out) override { return zero(out); }
  HRESULT get_markerCount(int32_t* out) override { return zero(out); }
  HRESULT getMarkerTime(int32_t, double* out) override {
    *out = 0;
    return platform::E_NOTIMPL;
  }
  HRESULT getMarkerName(int32_t, BSTR* out) override { return text(u"", out); }
  HRESULT get_duration(double* out) override {
    *out = duration;
    return platform::S_OK;
  }
  HRESULT get_durationString(BSTR* out) override { return text(u"", out); }
  HRESULT getAttributeName(int32_t, BSTR* out) override { return text(u"", out); }
  HRESULT getItemInfoByAtom(int32_t, BSTR* out) override { return text(u"", out); }
  HRESULT isMemberOf(platform::IWMPPlaylist*, VARIANT_BOOL* out) override { return zero(out); }
  HRESULT isReadOnlyItem(BSTR, VARIANT_BOOL* out) override { return zero(out); }

 private:
  template <typename T>
  static HRESULT zero(T* out) {
    *out = 0;
    return platform::S_OK;
  }
  template <typename T>
  static HRESULT null(T** out) {
    *out = nullptr;
    return platform::E_NOTIMPL;
  }
  static HRESULT text(std::u16string_view s, BSTR* out) {
    *out = platform::sysAllocString(s);
    return platform::S_OK;
  }
  void queue(platform::WPARAM r) { reports.push_back(r); }
  void queueStopped() {
    queue(platform::wmppsStopped);
    queue(204);
  }
  // The event sink posts 201 after every second playing report.
  void queuePlaying() {
    queue(platform::wmppsPlaying);
    if (playingCounter_ == 0) {
      queue(201);
      playingCounter_ = 1;
    } else {
      --playingCounter_;
    }
  }

  bool platform51_;
  std::u16string url_;
  bool opening_ = false;
  bool wantPlay_ = false;
  uint8_t playingCounter_ = 1;
};

}  // namespace lumo::test
