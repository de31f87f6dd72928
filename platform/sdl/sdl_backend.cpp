#include "platform/sdl/sdl_backend.h"

#include <SDL.h>
#include <dlfcn.h>
#include <poll.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/event_waiter.h"
#include "platform/message_box.h"
#include "platform/report.h"
#include "platform/sdl/display_connection.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/sdl_library.h"
#include "platform/sdl/window_focus.h"
#include "platform/sdl/x11_window_manager.h"
#include "platform/snapshot/kept_frame.h"
#include "platform/text_codec.h"
#include "platform/window_system.h"

namespace lumo::platform {

namespace {

// Where SDL gives no connection descriptor to wait on: the longest the
// message loop may sleep while the window exists, so that input stays
// prompt.
constexpr int kPollIntervalMs = 8;
// In the background nothing is drawn and no finger is expected: coming
// back may take this long to be noticed.
constexpr int kBackgroundPollIntervalMs = 100;

// The low bits hold a repeat count of 1; bit 30 says the key was down before and bit 31 that it is
// being released, so 0x80000000 + 0x40000000 + 1 gives 0xC0000001.
constexpr LPARAM kKeyUpBits = static_cast<LPARAM>(0xC0000001u);  // released, was down
constexpr LPARAM kRepeatBits = 0x40000001;                        // was already down

// The SDL functions, once initVideo() has opened SDL2; nothing calls one
// before that.
const SdlLibrary& api() { return *sdlLibrary(); }

// An empty variable reads as "unset" too, because initVideo() and windowServerAvailable() treat
// empty and missing alike.
std::string envText(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : std::string("unset");
}

// Stops SDL's video layer, and SDL itself once nothing else of it runs, so
// that what it started for the video layer (its D-Bus connection, the
// window system's libraries) goes too.
void quitVideo() {
  // SDL counts the starts of a subsystem, so this takes back one initVideo() and leaves video
  // running for another holder. WasInit(0) returns the mask of all running subsystems.
  api().QuitSubSystem(SDL_INIT_VIDEO);
  if (api().WasInit(0) == 0) api().Quit();
}

// The program handles its termination signals itself. Unless SDL_VIDEODRIVER
// names a driver, only a real display server will do: SDL would otherwise
// settle for its offscreen driver, and the program would run with a window
// nobody can see.
bool initVideo(DisplayError* error) {
  std::string unloadable;
  if (!sdlLibrary(&unloadable)) {
    if (error) *error = DisplayError{0, "window system: " + unloadable};
    return false;
  }
  api().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The desktop file's name, so that a shell shows the program's icon: the
  // Wayland app id and the X11 window class (whichever name this SDL reads).
  for (const char* name : {"SDL_APP_NAME", "SDL_VIDEO_WAYLAND_WMCLASS", "SDL_VIDEO_X11_WMCLASS"}) {
    api().SetHint(name, "lumo");
  }
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  if (!chosen || !*chosen) api().SetHint(SDL_HINT_VIDEODRIVER, "wayland,x11");
  if (api().InitSubSystem(SDL_INIT_VIDEO) != 0) {
    const std::string why = chosen && *chosen
                                ? std::string(api().GetError())
                                : "no display server answers (DISPLAY=" + envText("DISPLAY") +
                                      ", WAYLAND_DISPLAY=" + envText("WAYLAND_DISPLAY") + ")";
    if (api().WasInit(0) == 0) api().Quit();
    if (error) *error = DisplayError{0, "window system: " + why};
    return false;
  }
  return true;
}

// The usable area of the first output when it stands in portrait (a
// phone's screen), asked once per run; nothing on a landscape output (a
// desktop's) or when the window system cannot be asked.
std::optional<SDL_Rect> portraitOutput() {
  static const std::optional<SDL_Rect> area = []() -> std::optional<SDL_Rect> {
    if (!initVideo(nullptr)) return std::nullopt;
    SDL_Rect r{};
    const bool ok = api().GetDisplayUsableBounds(0, &r) == 0;
    quitVideo();
    if (!ok || r.w <= 0 || r.h <= r.w) return std::nullopt;
    return r;
  }();
  return area;
}

class SdlBackend : public DisplayBackend, public PollSource, public WindowObserver {
 public:
  SdlBackend(PanelMode view, bool fillPortraitOutput) : view_(view), fillPortraitOutput_(fillPortraitOutput) {
    setView(view);
  }
  ~SdlBackend() override { close(); }

  uint8_t accessPath() const override { return 2; }

  bool queryMode(PanelMode* mode, DisplayError*) override {
    fitOutput();
    *mode = view_;
    return true;
  }

  bool open(HWND window, PanelInfo* info, DisplayError* error) override {
    close();
    fitOutput();
    if (!initVideo(error)) return false;
    videoUp_ = true;
    // On a scaled output the window draws in the output's own pixels: the
    // panel is the drawable, whose size may differ from the window's.
    sdlWindow_ = api().CreateWindow("Lumo", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, view_.width,
                                  view_.height, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (sdlWindow_) renderer_ = api().CreateRenderer(sdlWindow_, -1, SDL_RENDERER_PRESENTVSYNC);
    if (sdlWindow_ && !renderer_) renderer_ = api().CreateRenderer(sdlWindow_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_) {
      api().RenderSetLogicalSize(renderer_, view_.width, view_.height);
      texture_ = api().CreateTexture(renderer_, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING,
                                   memWidth_, memHeight_);
    }
    if (!texture_) {
      *error = DisplayError{0, std::string("window system: ") + api().GetError()};
      close();
      return false;
    }
    window_ = window;
    frames_.open(memWidth_, memHeight_, view_.orientation);
    *info = describeTurnedPanel(memWidth_, memHeight_, memWidth_ * 2, view_.orientation, nullptr);
    WindowSystem& ws = windows();
    ws.waiter().addPollSource(this);
    watchConnection(ws.waiter());
    ws.setObserver(this);
    setMessageBoxPresenter([this](std::u16string_view caption, std::u16string_view text) {
      SDL_Window* parent = sdlWindow_ && (api().GetWindowFlags(sdlWindow_) & SDL_WINDOW_SHOWN) ? sdlWindow_ : nullptr;
      api().ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, utf16ToUtf8(caption).c_str(),
                               utf16ToUtf8(text).c_str(), parent);
    });
    // A drawable larger than the window (a scaled output) is taken at once.
    noticeSize();
    return true;
  }

  bool resize(PanelInfo* info, DisplayError* error) override {
    int w = 0, h = 0;
    if (!renderer_ || !outputSize(&w, &h)) {
      *error = DisplayError{0, std::string("window system: the window's size cannot be read: ") + api().GetError()};
      return false;
    }
    if (w != view_.width || h != view_.height) {
      const PanelMode view{w, h, view_.orientation};
      const bool turned = view.orientation == 1 || view.orientation == 4;
      SDL_Texture* texture = api().CreateTexture(renderer_, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING,
                                                 turned ? h : w, turned ? w : h);
      if (!texture) {
        *error = DisplayError{0, std::string("window system: ") + api().GetError()};
        return false;
      }
      api().DestroyTexture(texture_);
      texture_ = texture;
      setView(view);
      api().RenderSetLogicalSize(renderer_, view_.width, view_.height);
      frames_.open(memWidth_, memHeight_, view_.orientation);
      framePresented_ = false;
    }
    *info = describeTurnedPanel(memWidth_, memHeight_, memWidth_ * 2, view_.orientation, nullptr);
    return true;
  }

  void present(const uint16_t* frame, int32_t memWidth, int32_t memHeight, int32_t rowBytes) override {
    if (!texture_ || memWidth != memWidth_ || memHeight != memHeight_) return;
    api().UpdateTexture(texture_, nullptr, frame, rowBytes);
    frames_.keep(frame, rowBytes);
    framePresented_ = true;
    if (!blank_) render();
  }

  // Only sets the flag that handle() tests for keys; mouse messages are posted whether or not
  // input is open.
  bool openInput() override {
    keysTaken_ = true;
    return true;
  }
  void closeInput() override { keysTaken_ = false; }

  void showWaitCursor(bool waiting) override {
    if (!sdlWindow_) return;
    // The reference picks the slot to fill, so each cursor is created at its first use and kept
    // until close(). If creation fails, the current cursor stays and the next call tries again.
    SDL_Cursor*& cursor = waiting ? waitCursor_ : arrowCursor_;
    if (!cursor) cursor = api().CreateSystemCursor(waiting ? SDL_SYSTEM_CURSOR_WAIT : SDL_SYSTEM_CURSOR_ARROW);
    if (cursor) api().SetCursor(cursor);
  }

  // A blanked window shows black and holds back the frames presented
  // meanwhile; unblanking shows the last of them.
  bool setBlank(bool blank) override {
    if (!renderer_) return false;
    blank_ = blank;
    render();
    return true;
  }
  bool canBlank() override { return renderer_ != nullptr; }

  void close() override {
    if (window_) {
      WindowSystem& ws = windows();
      ws.waiter().removePollSource(this);
      if (connectionWatch_) ws.waiter().unwatch(connectionWatch_);
      connectionWatch_ = 0;
      connection_.close();
      ws.setObserver(nullptr);
      setMessageBoxPresenter(nullptr);
      window_ = nullptr;
    }
    if (waitCursor_) api().FreeCursor(waitCursor_);
    if (arrowCursor_) api().FreeCursor(arrowCursor_);
    waitCursor_ = arrowCursor_ = nullptr;
    if (texture_) api().DestroyTexture(texture_);
    if (renderer_) api().DestroyRenderer(renderer_);
    if (sdlWindow_) api().DestroyWindow(sdlWindow_);
    texture_ = nullptr;
    renderer_ = nullptr;
    sdlWindow_ = nullptr;
    if (videoUp_) quitVideo();
    videoUp_ = false;
    framePresented_ = false;
    frames_.close();
  }

  // The texture cannot be read back; the frame is kept as it is presented.
  void holdSnapshot() override { frames_.hold(); }
  bool writeSnapshot(const std::string& path, std::string* error) override {
    return frames_.write(path, error);
  }

  // PollSource: SDL's queue is drained before every wait. With the
  // connection watched the loop then sleeps until the server sends
  // something (the watch only wakes it; the next turn pumps), unless events
  // already wait in Xlib's queue, where poll() cannot see them.
  int pollEvents() override {
    SDL_Event e;
    while (sdlWindow_ && api().PollEvent(&e)) handle(e);
    if (!sdlWindow_) return -1;
    if (connectionWatch_) return connection_.queuedEvents() ? 0 : -1;
    return focus_.inBackground() ? kBackgroundPollIntervalMs : kPollIntervalMs;
  }

  // On Wayland the compositor is the window manager and its shell shows the
  // window's icon; on X11 a window manager must run, else nothing could map
  // the window again.
  bool resizable() const override { return true; }

  bool canRestoreMinimised() override {
    if (!sdlWindow_) return false;
    const char* driver = api().GetCurrentVideoDriver();
    if (driver && std::string(driver) == "x11") return x11WindowManagerRuns(nullptr);
    return true;
  }

  // WindowObserver: the main window's state on the SDL window.
  void onShow(HWND hwnd, int command) override {
    if (hwnd != window_ || !sdlWindow_) return;
    if (command == SW_HIDE) {
      api().HideWindow(sdlWindow_);
    } else if (command == SW_MINIMIZE) {
      api().MinimizeWindow(sdlWindow_);
    } else {
      // Showing does not undo a minimise, so the flags are read afterwards and the window is
      // restored if need be.
      api().ShowWindow(sdlWindow_);
      if (api().GetWindowFlags(sdlWindow_) & SDL_WINDOW_MINIMIZED) api().RestoreWindow(sdlWindow_);
    }
  }
  void onForeground(HWND hwnd) override {
    if (hwnd == window_ && sdlWindow_) api().RaiseWindow(sdlWindow_);
  }

 private:
  void watchConnection(EventWaiter& waiter) {
    std::string why;
    if (!connection_.open(api(), sdlWindow_, &why)) {
      report(u"Window: no connection descriptor (" + utf8ToUtf16(why) + u"); reading events every " +
             utf8ToUtf16(std::to_string(kPollIntervalMs)) + u" ms");
      return;
    }
    // A connection that fails (the server went) would keep poll() ready
    // for ever: the 8 ms pump takes over, and SDL sees the end there.
    connectionWatch_ = waiter.watchFd(connection_.fd(), POLLIN, [this](short revents) {
      if (!(revents & (POLLERR | POLLHUP | POLLNVAL))) return;
      windows().waiter().unwatch(connectionWatch_);
      connectionWatch_ = 0;
      connection_.close();
    });
  }

  void setView(PanelMode view) {
    view_ = view;
    const bool turned = view.orientation == 1 || view.orientation == 4;
    memWidth_ = turned ? view.height : view.width;
    memHeight_ = turned ? view.width : view.height;
  }

  // On a portrait output the window takes the output's usable area as its
  // panel (turned by --orientation as given), unless a panel size was given.
  void fitOutput() {
    if (!fillPortraitOutput_) return;
    fillPortraitOutput_ = false;
    if (const std::optional<SDL_Rect> area = portraitOutput()) setView(PanelMode{area->w, area->h, view_.orientation});
  }

  void render() {
    if (!renderer_) return;
    // Clearing to black comes first on every draw; before the first frame or while blanked, it is
    // the whole picture.
    api().SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    api().RenderClear(renderer_);
    if (framePresented_ && !blank_) {
      // The texture is the panel's memory; a quarter-turned panel is shown
      // turned back (clockwise by 90° for orientation 1, 270° for 4).
      const double angle = view_.orientation == 1 ? 90.0 : view_.orientation == 4 ? 270.0 : 0.0;
      // RenderCopyEx() turns the picture about the centre of dst, so dst keeps the memory's size
      // and is centred on the view. For a 320x240 view with orientation 1, dst is 240x320 at (40,
      // -40); turned by 90° about (160, 120) it covers the view exactly.
      const SDL_Rect dst{(view_.width - memWidth_) / 2, (view_.height - memHeight_) / 2, memWidth_,
                         memHeight_};
      api().RenderCopyEx(renderer_, texture_, nullptr, &dst, angle, nullptr, SDL_FLIP_NONE);
    }
    api().RenderPresent(renderer_);
  }

  void post(UINT msg, WPARAM w, LPARAM l) { windows().postMessage(window_, msg, w, l); }

  LPARAM pointer(int x, int y) const {
    // Clamping keeps a drag outside the view on its edge: in a view 320 wide, 400 becomes 319, and
    // -5 becomes 0 instead of wrapping to 65531 in the cast. A scale of 2 then turns 319 into 159.
    x = x < 0 ? 0 : (x >= view_.width ? view_.width - 1 : x);
    y = y < 0 ? 0 : (y >= view_.height ? view_.height - 1 : y);
    const int scale = pointerScale();
    return makeLParam(static_cast<uint16_t>(x / scale), static_cast<uint16_t>(y / scale));
  }

  void handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT) {
          pressed_ = true;
          post(WM_LBUTTONDOWN, 1, pointer(e.button.x, e.button.y));
        }
        break;
      case SDL_MOUSEWHEEL: {
        // One notch is kWheelDelta, positive away from the user, at the
        // pointer's place.
        int x = 0, y = 0;
        api().GetMouseState(&x, &y);
        // A flipped wheel reports the opposite sign, which is undone here. Purely sideways
        // scrolling has y = 0 and posts nothing.
        const int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        if (notches != 0) {
          // The signed amount is cut to 16 bits before it moves to the high word: -120 would
          // become 0xFF88 and then 0xFF880000, with the low word left zero.
          const auto delta = static_cast<uint16_t>(static_cast<int16_t>(notches * kWheelDelta));
          post(WM_MOUSEWHEEL, static_cast<WPARAM>(delta) << 16, pointer(x, y));
        }
        break;
      }
      case SDL_MOUSEMOTION:
        // A finger only moves while it touches: moves without the button
        // held are not passed on.
        if (pressed_) post(WM_MOUSEMOVE, 1, pointer(e.motion.x, e.motion.y));
        break;
      case SDL_MOUSEBUTTONUP:
        // A release counts only after a press seen here, so a button pressed elsewhere and let go
        // over the window posts nothing.
        if (e.button.button == SDL_BUTTON_LEFT && pressed_) {
          pressed_ = false;
          post(WM_LBUTTONUP, 0, pointer(e.button.x, e.button.y));
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const int vk = virtualKeyForSdlKey(e.key.keysym.sym);
        // Releases are dropped as well, so a key let go after closeInput() posts no WM_KEYUP.
        if (!vk || !keysTaken_) break;
        if (e.type == SDL_KEYUP) post(WM_KEYUP, static_cast<WPARAM>(vk), kKeyUpBits);
        else post(WM_KEYDOWN, static_cast<WPARAM>(vk), e.key.repeat ? kRepeatBits : 1);
        break;
      }
      case SDL_QUIT:
        postClose();
        break;
      case SDL_WINDOWEVENT:
        handleWindowEvent(e.window.event);
        break;
      default: break;
    }
  }

  void handleWindowEvent(uint8_t event) {
    switch (event) {
      case SDL_WINDOWEVENT_CLOSE: postClose(); break;
      case SDL_WINDOWEVENT_EXPOSED:
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        render();
        noticeSize();
        break;
      case SDL_WINDOWEVENT_MINIMIZED: focusEvent(WindowEvent::Minimized); break;
      case SDL_WINDOWEVENT_HIDDEN: focusEvent(WindowEvent::Hidden); break;
      case SDL_WINDOWEVENT_FOCUS_LOST: focusEvent(WindowEvent::FocusLost); break;
      case SDL_WINDOWEVENT_FOCUS_GAINED: focusEvent(WindowEvent::FocusGained); break;
      case SDL_WINDOWEVENT_SHOWN: focusEvent(WindowEvent::Shown); break;
      case SDL_WINDOWEVENT_RESTORED:
      case SDL_WINDOWEVENT_MAXIMIZED: focusEvent(WindowEvent::Restored); break;
      default: break;
    }
  }

  // The size of the window's drawable, in the output's pixels.
  bool outputSize(int* w, int* h) const {
    return renderer_ && api().GetRendererOutputSize(renderer_, w, h) == 0 && *w > 0 && *h > 0;
  }

  // A drawable whose size is not the panel's any more: the program lays
  // itself out again (WM_SIZE), and resize() takes the new size then.
  void noticeSize() {
    int w = 0, h = 0;
    if (!window_ || !outputSize(&w, &h) || (w == view_.width && h == view_.height)) return;
    if (w > 0xFFFF || h > 0xFFFF) return;
    post(WM_SIZE, 0, makeLParam(static_cast<uint16_t>(w), static_cast<uint16_t>(h)));
  }

  // Into the background and back (the program's minimise or the user's):
  // the main window's focus messages stop and resume its drawing.
  void focusEvent(WindowEvent event) {
    const uint32_t flags = sdlWindow_ ? api().GetWindowFlags(sdlWindow_) : 0;
    const bool covers = (flags & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
    if (const UINT message = focus_.onEvent(event, covers)) post(message, 0, 0);
  }

  void postClose() {
    // Closing the last window makes SDL send both a close event and SDL_QUIT; the flag, which is
    // not cleared again, lets only the first post WM_CLOSE.
    if (closePosted_) return;
    closePosted_ = true;
    post(WM_CLOSE, 0, 0);
  }

  PanelMode view_;
  bool fillPortraitOutput_ = false;
  int32_t memWidth_ = 0;
  int32_t memHeight_ = 0;
  HWND window_ = nullptr;
  bool videoUp_ = false;
  SDL_Window* sdlWindow_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  SDL_Cursor* waitCursor_ = nullptr;
  SDL_Cursor* arrowCursor_ = nullptr;
  KeptFrame frames_;  // for snapshots
  bool framePresented_ = false;
  bool blank_ = false;
  bool keysTaken_ = false;
  bool pressed_ = false;
  WindowFocus focus_;
  bool closePosted_ = false;
  DisplayConnection connection_;
  int connectionWatch_ = 0;
};

}  // namespace

std::unique_ptr<DisplayBackend> makeSdlBackend(PanelMode view, bool fillPortraitOutput) {
  return std::make_unique<SdlBackend>(view, fillPortraitOutput);
}

bool windowServerAvailable(std::string* why) {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // Tested before initVideo(), so that a run without any display server does not load SDL2.
  if ((!x || !*x) && (!wayland || !*wayland)) {
    if (why) *why = "window system: no display server is named (DISPLAY and WAYLAND_DISPLAY are unset)";
    return false;
  }
  DisplayError error;
  if (!initVideo(&error)) {
    if (why) *why = error.text;
    return false;
  }
  // Balances the successful initVideo(); a later open() starts video again for itself.
  quitVideo();
  return true;
}

void prepareX11ForThreads() {
  // The handle is deliberately not closed: the threading set-up lives in this loaded copy, which
  // later users of the same library name share.
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);  // stays loaded
  if (!x11) return;
  if (auto* initThreads = reinterpret_cast<int (*)()>(dlsym(x11, "XInitThreads"))) initThreads();
}

}  // namespace lumo::platform
