/*
 * Works out how a view maps onto 16-bit panel memory that may be turned, and supplies the pointer
 * scale. View pixel (x, y) lies at frame + x * xPitch + y * yPitch. describeTurnedPanel and
 * viewOfMemory must swap width and height for the same orientations, 1 and 4.
 */
#include "platform/display_backend.h"

namespace lumo::platform {

PanelInfo describeTurnedPanel(int32_t memWidth, int32_t memHeight, int32_t rowBytes,
                              uint8_t orientation, uint8_t* base) {
  PanelInfo info;
  info.bitsPerPixel = 16;
  info.formatFlags = kFormat565;
  info.orientation = orientation;
  if (orientation == 1) {
    // View (x, y) is memory (y, memHeight − 1 − x): x walks up the rows.
    info.width = memHeight;
    info.height = memWidth;
    info.xPitch = -rowBytes;
    info.yPitch = 2;
    // For 320 x 240 memory with 640-byte rows the frame starts at base + 152960, the last row, and
    // each step in x goes back 640 bytes.
    if (base) info.frame = base + static_cast<intptr_t>(memHeight - 1) * rowBytes;
  } else if (orientation == 4) {
    // View (x, y) is memory (memWidth − 1 − y, x): y walks left along a row.
    info.width = memHeight;
    info.height = memWidth;
    info.xPitch = rowBytes;
    info.yPitch = -2;
    if (base) info.frame = base + static_cast<intptr_t>(memWidth - 1) * 2;
  } else {
    info.width = memWidth;
    info.height = memHeight;
    info.xPitch = 2;
    info.yPitch = rowBytes;
    info.frame = base;
  }
  return info;
}

namespace {
std::function<int()> gScaleSource;
}

template <>
DisplayBackends& fallbackService<DisplayBackends>() {
  static DisplayBackends* const fallback = new DisplayBackendFactory(nullptr);
  return *fallback;
}

void setPointerScaleSource(std::function<int()> source) { gScaleSource = std::move(source); }

int pointerScale() {
  // Without a source the scale is 1, and a source's zero or negative answer is raised to 1.
  const int s = gScaleSource ? gScaleSource() : 1;
  return s < 1 ? 1 : s;
}

PanelMode viewOfMemory(int32_t memWidth, int32_t memHeight, uint8_t orientation) {
  if (orientation == 1 || orientation == 4) return PanelMode{memHeight, memWidth, orientation};
  return PanelMode{memWidth, memHeight, orientation};
}

}  // namespace lumo::platform
