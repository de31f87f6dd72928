// What the framebuffer's screen information says about its pixels.
#pragma once

#include <linux/fb.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace lumo::platform {

struct FramebufferLayout {
  int32_t width = 0;        // visible pixels per row
  int32_t height = 0;       // visible rows
  int32_t rowBytes = 0;     // line length
  size_t offset = 0;        // byte of the visible pixel (0, 0) in the mapping
  size_t mapLength = 0;     // bytes to map
  uint32_t formatFlags = 0; // kFormat565 or kFormat555
  // How the driver turns its picture (var.rotate), as an orientation code:
  // FB_ROTATE_CW draws view (x, y) at memory (width − 1 − y, x), which is
  // orientation 4; FB_ROTATE_CCW is 1, FB_ROTATE_UD 2, anything else 0.
  uint8_t orientation = 0;
};

// Checks the screen information of a 16-bit packed RGB panel and locates
// its visible area. False with *error naming the fault (the device is
// named by `path`).
bool framebufferLayout(const std::string& path, const fb_var_screeninfo& var,
                       const fb_fix_screeninfo& fix, FramebufferLayout* out, std::string* error);

}  // namespace lumo::platform
