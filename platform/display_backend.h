// The panel behind the Display: an SDL window, a Linux framebuffer or an
// in-memory panel. The Display (graphics/display_output.h) asks a back end
// for the panel's memory layout, keeps a back buffer of the same layout,
// and hands each finished frame to present().
//
// Frames of reference. The system reports the panel the way the user sees
// it (the "view"): its width, height and orientation, and for each step in
// the view the byte step in panel memory (x pitch, y pitch). A panel that
// is turned by a quarter (orientation 1 or 4) therefore reports a pitch of
// ±(row bytes) along x and ±2 along y. The Display turns this back into
// memory order (memory width, memory height, row bytes).
//
// Threads: every call is made on the UI thread. Input that a back end
// delivers arrives as messages posted to the window given to open().
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/service.h"
#include "platform/win_types.h"

namespace lumo::platform {

// Display settings: the view's size and the orientation code (0, 1 = a
// quarter turn, 2 = a half turn, 4 = three quarters).
struct PanelMode {
  int32_t width = 0;
  int32_t height = 0;
  uint8_t orientation = 0;
};

// What open() reports, in the view's frame.
struct PanelInfo {
  int32_t width = 0;          // view pixels
  int32_t height = 0;
  int32_t xPitch = 0;         // bytes from view pixel (x, y) to (x + 1, y)
  int32_t yPitch = 0;         // bytes from view pixel (x, y) to (x, y + 1)
  uint32_t bitsPerPixel = 0;
  uint32_t formatFlags = 0;   // kFormat565 or kFormat555
  uint8_t orientation = 0;
  // Address of view pixel (0, 0) in the panel's memory; null when the panel
  // has no memory the program may write (a window's texture). Owned by the
  // back end, valid until close().
  uint8_t* frame = nullptr;
};

inline constexpr uint32_t kFormat565 = 0x80;
inline constexpr uint32_t kFormat555 = 0x40;

// Why a panel could not be reached: a system error number (errno) when
// there is one, else 0, and a sentence for the log and the message box.
struct DisplayError {
  int code = 0;
  std::string text;
};

// How a back end whose memory holds memWidth × memHeight pixels, rowBytes
// apart, reports itself when the system shows it in `orientation`: for
// 1 and 4 the view is the memory turned by a quarter (x pitch −rowBytes or
// +rowBytes, y pitch 2 or −2), otherwise the view is the memory itself (a
// half turn is drawn like none). `base` is the memory's lowest address and
// may be null. Format RGB565, 16 bits per pixel.
PanelInfo describeTurnedPanel(int32_t memWidth, int32_t memHeight, int32_t rowBytes,
                              uint8_t orientation, uint8_t* base);

// The view of a memory layout in `orientation` (exchanges width and height
// for 1 and 4).
PanelMode viewOfMemory(int32_t memWidth, int32_t memHeight, uint8_t orientation);

class DisplayBackend {
 public:
  virtual ~DisplayBackend() = default;

  // The access path this back end stands for: 1 = raw frame buffer,
  // 2 = the window system's surface (the headless panel reports 2).
  virtual uint8_t accessPath() const = 0;

  // The display settings without opening the panel. False (with *error)
  // when the panel cannot be reached.
  [[nodiscard]] virtual bool queryMode(PanelMode* mode, DisplayError* error) = 0;

  // Opens the panel for `window`, the program's main window, which
  // receives the input messages. Fills *info. False (with *error) when the
  // panel cannot be opened; nothing stays open then.
  [[nodiscard]] virtual bool open(HWND window, PanelInfo* info, DisplayError* error) = 0;

  // Shows one frame: memWidth × memHeight RGB565 pixels in the panel's
  // memory order, rows rowBytes apart, read in one pass. Only after open().
  virtual void present(const uint16_t* frame, int32_t memWidth, int32_t memHeight,
                       int32_t rowBytes) = 0;

  // Key input, the way a full-screen program takes the hardware keys:
  // between openInput() and closeInput() key presses arrive as WM_KEYDOWN
  // and WM_KEYUP messages; otherwise none arrive. openInput() returns false
  // when keys cannot be taken at all.
  [[nodiscard]] virtual bool openInput() = 0;
  virtual void closeInput() = 0;

  // Panel power: blank true switches the picture off, false on. Returns
  // false when the panel cannot do it.
  virtual bool setBlank(bool blank) = 0;
  // Whether setBlank() works on this panel, asked once after open(): the
  // framebuffer answers whether its driver takes FBIOBLANK, a window that
  // it can show black and hold its frames back.
  virtual bool canBlank() { return false; }
  // Whether a minimised window of this panel can be brought back by
  // something outside the program: a desktop's window manager or shell
  // (task bar, dock, window list). The framebuffer and the headless panel
  // have nothing of the kind, nor has a window on an X server that no
  // window manager runs on. Asked each time the program would minimise;
  // when false it stays in front instead.
  virtual bool canRestoreMinimised() { return false; }
  // Whether something outside the program may give this panel another size
  // after open() (a window: the user, the window manager or a phone's
  // compositor turning the screen). The framebuffer and the headless panel
  // keep their size.
  virtual bool resizable() const { return false; }

  // A panel whose size changed after open() (a window the user or the
  // compositor resized; the back end posts WM_SIZE to the main window when
  // it sees that): the panel takes its new size, which queryMode() reports
  // from then on, and *info describes it as open() would. The window, the
  // key input and the snapshots stay. False (with *error) when the panel
  // cannot take a new size; it then stays as it was. Panels of a fixed
  // size report themselves unchanged.
  [[nodiscard]] virtual bool resize(PanelInfo* /*info*/, DisplayError* error) {
    *error = DisplayError{0, "this display cannot change its size"};
    return false;
  }

  // Releases the panel and everything open() took. Safe to call twice.
  virtual void close() = 0;

  // The pointer's shape over the panel: the wait shape while the program
  // is busy (a library scan), the arrow otherwise. A panel without a
  // pointer ignores it.
  virtual void showWaitCursor(bool /*waiting*/) {}

  // Snapshots (--snapshot, SIGUSR1, the test input). Every panel keeps the
  // frame it presented last (platform/snapshot/kept_frame.h).
  // holdSnapshot() marks the start of the shutdown: the frame presented
  // last until then is kept, whatever is presented afterwards (the
  // fade-out). writeSnapshot() writes the kept frame, or the frame
  // presented last when none is kept, to `path` (native path) as a PNG
  // file; it only creates a file or replaces a regular one. False with
  // *error giving the reason, without the path. The defaults stand for a
  // panel that keeps no frames (test doubles).
  virtual void holdSnapshot() {}
  virtual bool writeSnapshot(const std::string& /*path*/, std::string* error) {
    *error = "this display keeps no frames to write";
    return false;
  }
};

// Which back end stands behind each access path. The back ends themselves
// live in their own folders under platform/ (sdl/, fbdev/, headless/);
// only the composition root names them: it installs the choice made from
// its table of back ends (app/backends.cpp). Tests install their own. The
// fallback offers no panel on any path.
class DisplayBackends {
 public:
  virtual ~DisplayBackends() = default;
  // A new, unopened back end for access path 1 or 2; null when this system
  // offers none on that path.
  virtual std::unique_ptr<DisplayBackend> make(uint8_t path) = 0;
  // Why make(path) offers nothing, as one line that names the back end and
  // its fault; empty when nothing on that path was wanted or it is unknown.
  virtual std::string whyNone(uint8_t) { return {}; }
};

// DisplayBackends from a function (tests, and the composition root).
class DisplayBackendFactory : public DisplayBackends {
 public:
  using Make = std::function<std::unique_ptr<DisplayBackend>(uint8_t path)>;
  explicit DisplayBackendFactory(Make make) : make_(std::move(make)) {}
  std::unique_ptr<DisplayBackend> make(uint8_t path) override { return make_ ? make_(path) : nullptr; }

 private:
  Make make_;
};

template <>
DisplayBackends& fallbackService<DisplayBackends>();
inline DisplayBackends& displayBackends() { return Service<DisplayBackends>::get(); }

// Pointer positions go to the program in logical pixels: the back ends
// divide panel pixels by this scale. The Display installs the source (the
// program's scale once it is known); until then, and for values below 1,
// the scale is 1.
void setPointerScaleSource(std::function<int()> source);
int pointerScale();

}  // namespace lumo::platform
