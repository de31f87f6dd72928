// A scripted player engine for the playback tests: records every call the
// program makes, and queues the reports a real player would give, as the
// commands playback's listener posts for them, in the order of either
// platform version:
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
#pragma once

#include <deque>
#include <optional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/player_control.h"
#include "platform/player_engine.h"
#include "platform/text_codec.h"

namespace lumo::test {

class ScriptedPlayer final : public platform::PlayerEngine {
 public:
  using EngineResult = platform::EngineResult;

  explicit ScriptedPlayer(bool platform51 = false) : platform51_(platform51) {}

  // ---- the script ----
  std::vector<std::string> calls;   // "url <path>", "play", "pause", "stop", "seek N", "volume N"
  std::set<std::u16string> broken;  // paths the player opens but cannot play
  bool refuseUrl = false;           // open fails
  double at = 0;                    // what position() answers
  double length = 0;                // duration() of the open file
  std::map<std::u16string, std::u16string> itemInfo;  // "Title", "Album", "Artist"
  int32_t level = 0;                // the volume
  std::deque<platform::WPARAM> reports;
  // Gapless queueing, offered only when asked for; the files queued to
  // follow the open one, as queueNext left them (open of the first takes it
  // over, of any other drops them).
  bool offersExtras = false;
  std::vector<std::u16string> queuedFiles;

  // The open track played to its end.
  void endTrack() {
    // Only reports are queued. url_ and position stay, so a play() after this queues a playing
    // report for the same file.
    queue(platform::wmppsMediaEnded);
    if (platform51_) queueStopped();
  }
  // The paths given to open, in order.
  std::vector<std::u16string> opened() const {
    std::vector<std::u16string> out;
    for (const std::string& c : calls) {
      // rfind with start 0 can match only at the very beginning, which makes it a prefix test. An
      // empty path was recorded as "url " and comes back as an empty string.
      if (c.rfind("url ", 0) == 0) out.push_back(platform::utf8ToUtf16(c.substr(4)));
    }
    return out;
  }
  std::u16string lastOpened() const {
    // opened() builds a new vector on each call, so it is kept in a local while its last element
    // is copied out.
    const auto o = opened();
    return o.empty() ? std::u16string() : o.back();
  }
  void clearCalls() { calls.clear(); }
  // Reports still to come from an opening file join the queue.
  void settle() {
    // Does nothing unless a put_URL is waiting, so a second call adds no reports.
    if (!opening_) return;
    // Cleared before the reports are queued: from here on play and pause queue their own reports
    // instead of changing wantPlay_.
    opening_ = false;
    // A broken file gives the single ended report on either platform, whether or not play was
    // asked.
    if (broken.count(url_)) {
      queue(platform::wmppsMediaEnded);  // the media error
      return;
    }
    if (platform51_) {
      // The stopped pair was queued by put_URL already, so 5.1 adds a report here only if play was
      // asked. put_URL, play, settle gives 1, 204, 3 in all; without play it stays at 1, 204.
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

  // ---- the engine ----
  void setListener(platform::PlayerListener*) override {}
  EngineResult open(platform::TrackStamp, std::u16string_view path) override {
    if (refuseUrl) return EngineResult::Failed;
    url_ = path;
    if (!queuedFiles.empty() && queuedFiles.front() == url_) {
      queuedFiles.erase(queuedFiles.begin());
    } else {
      queuedFiles.clear();
    }
    calls.push_back("url " + platform::utf16ToUtf8(url_));
    at = 0;
    wantPlay_ = false;
    opening_ = !url_.empty();
    if (platform51_) queueStopped();
    return EngineResult::Ok;
  }
  EngineResult queueNext(std::u16string_view path) override {
    if (!offersExtras || url_.empty()) return EngineResult::Failed;
    queuedFiles.emplace_back(path);
    return EngineResult::Ok;
  }
  EngineResult clearQueue() override {
    if (!offersExtras || url_.empty()) return EngineResult::Failed;
    queuedFiles.clear();
    return EngineResult::Ok;
  }
  bool play() override {
    calls.push_back("play");
    if (opening_) {
      wantPlay_ = true;
    } else if (!url_.empty()) {
      queuePlaying();
    }
    return true;
  }
  bool stop() override {
    calls.push_back("stop");
    at = 0;
    if (!url_.empty()) queueStopped();
    return true;
  }
  bool pause() override {
    calls.push_back("pause");
    if (opening_) {
      wantPlay_ = false;
    } else if (!url_.empty()) {
      queue(platform::wmppsPaused);
    }
    return true;
  }
  bool seek(double seconds) override {
    calls.push_back("seek " + std::to_string(static_cast<int>(seconds)));
    at = seconds;
    return true;
  }
  bool setVolume(int32_t v) override {
    calls.push_back("volume " + std::to_string(v));
    level = v;
    return true;
  }
  std::optional<int32_t> volume() override { return level; }
  double position() override { return at; }
  double duration() override { return url_.empty() ? 0 : length; }
  std::u16string tag(std::u16string_view name) override {
    const auto it = itemInfo.find(std::u16string(name));
    return it == itemInfo.end() ? std::u16string() : it->second;
  }
  platform::PlayState state() override { return platform::PlayState::Undefined; }
  bool setGapless(bool) override { return true; }
  bool setReplayGain(int32_t mode) override { return mode >= 0 && mode <= 2; }
  std::optional<std::u16string> version() override { return u"scripted"; }
  std::u16string status() override { return u""; }
  void close() override {}

 private:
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
  // True from put_URL with a path until settle().
  bool opening_ = false;
  // Has meaning only while opening_ is true.
  bool wantPlay_ = false;
  uint8_t playingCounter_ = 1;
};

}  // namespace lumo::test
