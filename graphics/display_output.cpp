#include "graphics/display_output.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/launch_options.h"
#include "platform/system_info.h"
#include "platform/win_types.h"

namespace lumo {

using namespace lumo::platform;

namespace {

// State of the open access path that only this module uses.
struct DisplayOutput {
  std::unique_ptr<DisplayBackend> backend;
  std::string errorText;
};

DisplayOutput& output() {
  static DisplayOutput o;
  return o;
}

// The back end of an access path, as the installed choice offers it.
std::unique_ptr<DisplayBackend> makeBackend(uint8_t path) { return displayBackends().make(path); }

// Models on which the raw frame buffer is tried first (each compared over
// its own length, case-sensitively).
constexpr std::u16string_view kRawFirstModels[] = {u"TITA100", u"VOGU100", u"NIKI100",
                                                   u"Kaiser",  u"Polaris", u"P3050"};

bool prefersRawFrameBuffer(std::u16string_view model) {
  for (std::u16string_view prefix : kRawFirstModels) {
    if (model.substr(0, prefix.size()) == prefix) return true;
  }
  return false;
}

// The other path, tried when the preferred one fails.
uint8_t otherPath(uint8_t path) { return path == 1 ? 2 : 1; }

struct OpenedPanel {
  std::unique_ptr<DisplayBackend> backend;
  PanelInfo info;
  PanelLayout layout;
};

// Opens one access path and checks what it reports.
bool tryPath(uint8_t path, HWND window, OpenedPanel* opened, DisplayError* error) {
  std::unique_ptr<DisplayBackend> b = makeBackend(path);
  if (!b) {
    *error = DisplayError{0, displayBackends().whyNone(path)};
    return false;
  }
  DisplayError e;
  PanelInfo info;
  if (!b->open(window, &info, &e)) {
    *error = e;
    return false;
  }
  PanelLayout layout;
  if (!panelMemoryOrder(info, &layout)) {
    b->close();
    error->code = 0;
    error->text = "the display reports a panel layout that cannot be drawn (" +
                  std::to_string(info.width) + "x" + std::to_string(info.height) + ", " +
                  std::to_string(info.bitsPerPixel) + " bits per pixel, pitches " +
                  std::to_string(info.xPitch) + "/" + std::to_string(info.yPitch) + ")";
    return false;
  }
  opened->backend = std::move(b);
  opened->info = info;
  opened->layout = layout;
  return true;
}

// Neither path opened: the message names both faults, the preferred
// path's first, so that a missing window system is not hidden behind the
// frame buffer's fault.
// Steps 6 to 8 of opening, also after a resize: the back buffer in the
// panel's memory order (black), and the origins of the turned frames.
// False when the buffer cannot be allocated; the old one then stays.
bool adoptPanel(Display& d, const PanelInfo& info, const PanelLayout& layout);

DisplayError bothFailed(const DisplayError& first, const DisplayError& second) {
  DisplayError e = second;
  if (first.code != 0) e.code = first.code;
  if (second.text.empty() || second.text == first.text) e.text = first.text;
  else if (!first.text.empty()) e.text = first.text + "; " + second.text;
  return e;
}

}  // namespace

bool panelMemoryOrder(const PanelInfo& info, PanelLayout* out) {
  if (info.bitsPerPixel != 16) return false;
  if (info.formatFlags != kFormat565 && info.formatFlags != kFormat555) return false;
  if (info.width <= 0 || info.height <= 0 || info.width > 16384 || info.height > 16384) return false;
  PanelLayout l;
  int32_t alongRow;  // the pitch that must be 2 (pixels of one memory row)
  if (info.xPitch < 0) {
    l.rowBytes = -info.xPitch;
    l.frameOffset = -static_cast<intptr_t>(info.width - 1) * l.rowBytes;
    l.memWidth = info.height;
    l.memHeight = info.width;
    alongRow = info.yPitch;
  } else if (info.yPitch < 0) {
    l.rowBytes = info.xPitch;
    l.frameOffset = -static_cast<intptr_t>(info.height - 1) * 2;
    l.memWidth = info.height;
    l.memHeight = info.width;
    alongRow = -info.yPitch;
  } else {
    l.rowBytes = info.yPitch;
    l.memWidth = info.width;
    l.memHeight = info.height;
    alongRow = info.xPitch;
  }
  if (alongRow != 2) return false;
  if (l.rowBytes % 2 != 0 || l.rowBytes / 2 < l.memWidth) return false;
  *out = l;
  return true;
}

DisplayMode queryDisplayMode() {
  uint8_t first = 2;
  if (prefersRawFrameBuffer(systemInfo().oemInfo())) first = 1;
  for (uint8_t path : {first, otherPath(first)}) {
    std::unique_ptr<DisplayBackend> b = makeBackend(path);
    PanelMode mode;
    DisplayError ignored;
    if (b && b->queryMode(&mode, &ignored)) return DisplayMode{mode.width, mode.height, mode.orientation};
  }
  const LaunchOptions& o = launchOptions();
  return DisplayMode{o.panelWidth, o.panelHeight, static_cast<uint8_t>(o.orientation)};
}

const std::string& displayErrorText() { return output().errorText; }

int openDisplay(Display& d, HWND window, uint8_t& preferredPath) {
  DisplayOutput& out = output();
  if (out.backend) closeDisplay(d);
  out.errorText.clear();

  // 1. Models whose raw frame buffer is the better path.
  if (prefersRawFrameBuffer(systemInfo().oemInfo())) preferredPath = 1;

  // 2. The preferred path, then the other one.
  OpenedPanel opened;
  DisplayError error;
  bool ok = false;
  if (preferredPath == 1 || preferredPath == 2) {
    ok = tryPath(preferredPath, window, &opened, &error);
    DisplayError other;
    if (!ok && tryPath(otherPath(preferredPath), window, &opened, &other)) {
      preferredPath = otherPath(preferredPath);
      ok = true;
    } else if (!ok) {
      error = bothFailed(error, other);
    }
  }
  d.accessPath = preferredPath;

  // 3. Neither path (4. or no key input).
  if (ok && !opened.backend->openInput()) {
    opened.backend->close();
    error = DisplayError{0, "the keys cannot be taken for the display"};
    ok = false;
  }
  if (!ok) {
    d.lastError = kErrorPanelOpen;
    out.errorText = error.text.empty() ? "no display back end is offered" : error.text;
    // A failure must never read as the success value 1 (EPERM is 1).
    return error.code == 0 || error.code == 1 ? E_FAIL : error.code;
  }
  // 5. Key input is taken.
  d.inputOpen = true;

  // 6.-8.
  if (!adoptPanel(d, opened.info, opened.layout)) {
    opened.backend->closeInput();
    opened.backend->close();
    d.inputOpen = false;
    d.lastError = kErrorBackBuffer;
    out.errorText = "the back buffer cannot be allocated";
    return 0;
  }
  d.window = window;
  d.suspended = false;
  setPointerScaleSource([] { return static_cast<int>(screenMetrics().scale); });
  out.backend = std::move(opened.backend);
  d.backend = out.backend.get();
  return 1;
}

int resizeDisplay(Display& d) {
  DisplayOutput& out = output();
  if (!out.backend) return 0;
  PanelInfo info;
  DisplayError error;
  PanelLayout layout;
  if (!out.backend->resize(&info, &error)) {
    out.errorText = error.text;
    return 0;
  }
  if (!panelMemoryOrder(info, &layout)) {
    out.errorText = "the display reports a panel layout that cannot be drawn";
    return 0;
  }
  if (layout.memWidth == d.memWidth && layout.memHeight == d.memHeight && d.backBuffer) return 1;
  if (!adoptPanel(d, info, layout)) {
    d.lastError = kErrorBackBuffer;
    out.errorText = "the back buffer cannot be allocated";
    return 0;
  }
  return 1;
}

namespace {

bool adoptPanel(Display& d, const PanelInfo& info, const PanelLayout& layout) {
  // 6. Back buffer and raw report.
  const size_t bytes = static_cast<size_t>(layout.memWidth) * static_cast<size_t>(layout.memHeight) * 2;
  auto* buffer = static_cast<uint16_t*>(std::malloc(bytes));
  if (!buffer) return false;
  d.rawXPitch = info.xPitch;
  d.rawYPitch = info.yPitch;
  d.bitsPerPixel = info.bitsPerPixel;
  d.formatFlags = info.formatFlags;
  std::memset(buffer, 0, bytes);
  std::free(d.backBuffer);
  d.backBuffer = buffer;
  d.backBufferBytes = static_cast<int32_t>(bytes);

  // 7. Memory order: pixels 2 bytes apart, rows one after another. The
  // panel's own row pitch stays with the back end.
  d.xStep = 2;
  d.yStep = layout.memWidth * 2;
  d.memWidth = layout.memWidth;
  d.memHeight = layout.memHeight;
  d.frameBuffer = info.frame ? info.frame + layout.frameOffset : nullptr;

  // 8. Origins of the turned drawing frames.
  d.originThreeQuarter = d.backBuffer + (d.memWidth - 1);
  d.originQuarter = d.backBuffer + static_cast<size_t>(d.memHeight - 1) * d.memWidth;
  ++d.framesPresented;  // a new panel: no frame of before is shown on it
  return true;
}

}  // namespace

int closeDisplay(Display& d) {
  DisplayOutput& out = output();
  if (out.backend) {
    if (d.inputOpen) out.backend->closeInput();
    out.backend->close();
    out.backend.reset();
  }
  d.inputOpen = false;
  d.backend = nullptr;
  std::free(d.backBuffer);
  d.backBuffer = nullptr;
  d.backBufferBytes = 0;
  d.originQuarter = nullptr;
  d.originThreeQuarter = nullptr;
  d.frameBuffer = nullptr;
  return 1;
}

int beginFrame(Display& d) {
  if (d.suspended) {
    d.lastError = kErrorSuspended;
    return 0;
  }
  return 1;
}

int endFrame(Display& d) { return beginFrame(d); }

int presentFrame(Display& d) {
  if (d.suspended) {
    d.lastError = kErrorSuspended;
    return 0;
  }
  if (!d.backend || !d.backBuffer) return 0;
  d.backend->present(d.backBuffer, d.memWidth, d.memHeight, d.yStep);
  ++d.framesPresented;
  return 1;
}

int suspendDisplay(Display& d) {
  if (d.backend && d.inputOpen) d.backend->closeInput();
  d.inputOpen = false;
  d.suspended = true;
  return 1;
}

int resumeDisplay(Display& d) {
  if (d.backend && !d.inputOpen) d.inputOpen = d.backend->openInput();
  d.suspended = false;
  return 1;
}

namespace {

// One pixel scaled by level / 32 on the spread form: the gaps between the
// components take the product's low bits, so one multiplication scales all
// three.
inline uint16_t scalePixel(uint16_t p, uint32_t level) {
  const uint32_t v = ((level * expand565(p)) >> 5) & 0x07E0F81Fu;
  return static_cast<uint16_t>(v | (v >> 16));
}

}  // namespace

void scaleFrame(uint16_t* dst, const uint16_t* src, size_t n, uint32_t level) {
  // Blocks of 16 through a local copy: dst may be src (in place), and a
  // fixed-length block lets the compiler use vector lanes without a
  // run-time overlap check.
  constexpr size_t kBlock = 16;
  size_t i = 0;
  for (; i + kBlock <= n; i += kBlock) {
    uint16_t block[kBlock];
    for (size_t j = 0; j < kBlock; ++j) block[j] = scalePixel(src[i + j], level);
    for (size_t j = 0; j < kBlock; ++j) dst[i + j] = block[j];
  }
  for (; i < n; ++i) dst[i] = scalePixel(src[i], level);
}

int fadeOutScreen(Display& d, int step) {
  if (step <= 0) step = 1;
  const size_t n = static_cast<size_t>(d.memWidth) * static_cast<size_t>(d.memHeight);
  if (d.backBuffer) {
    for (int b = 31; b > 9; b -= step) {
      scaleFrame(d.backBuffer, d.backBuffer, n, static_cast<uint32_t>(b));
      presentFrame(d);
    }
  }
  return endFrame(d);
}

void fadeInScreen(Display& d, int step) {
  if (step <= 0) step = 1;
  if (!d.backBuffer) return;
  const size_t n = static_cast<size_t>(d.memWidth) * static_cast<size_t>(d.memHeight);
  auto* saved = static_cast<uint16_t*>(std::malloc(n * 2));
  if (!saved) return;
  beginFrame(d);
  std::memcpy(saved, d.backBuffer, n * 2);
  for (int b = 8; b <= 32; b += step) {
    scaleFrame(d.backBuffer, saved, n, static_cast<uint32_t>(b));
    presentFrame(d);
  }
  endFrame(d);
  std::free(saved);
}

bool setPanelBlank(Display& d, bool blank) { return d.backend && d.backend->setBlank(blank); }

bool panelCanBlank(Display& d) { return d.backend && d.backend->canBlank(); }

bool panelCanRestoreMinimised(Display& d) { return d.backend && d.backend->canRestoreMinimised(); }
bool panelResizable(const Display& d) { return d.backend && d.backend->resizable(); }

}  // namespace lumo
