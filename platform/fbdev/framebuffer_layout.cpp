/*
 * Turns a framebuffer's variable and fixed screen information into a checked FramebufferLayout.
 * The checks run in order, because the later arithmetic relies on ranges the earlier ones
 * establish; the first that fails writes *error and returns false. The result is built in a local
 * and copied at the end, so a failure leaves *out untouched.
 */
#include "platform/fbdev/framebuffer_layout.h"

#include "platform/display_backend.h"

namespace lumo::platform {

namespace {

bool field(const fb_bitfield& f, uint32_t offset, uint32_t length) {
  return f.offset == offset && f.length == length;
}

}  // namespace

bool framebufferLayout(const std::string& path, const fb_var_screeninfo& var,
                       const fb_fix_screeninfo& fix, FramebufferLayout* out, std::string* error) {
  const std::string name = "framebuffer " + path;
  if (var.bits_per_pixel != 16) {
    *error = name + " has " + std::to_string(var.bits_per_pixel) +
             " bits per pixel; only 16-bit RGB565 panels can be drawn";
    return false;
  }
  if (fix.type != FB_TYPE_PACKED_PIXELS ||
      (fix.visual != FB_VISUAL_TRUECOLOR && fix.visual != FB_VISUAL_DIRECTCOLOR)) {
    *error = name + " does not hold packed true-colour pixels";
    return false;
  }
  FramebufferLayout l;
  // Both formats share the blue field, so red and green decide: red at bit 11 with 6 green bits is
  // 565, red at bit 10 with 5 is 555.
  if (field(var.red, 11, 5) && field(var.green, 5, 6) && field(var.blue, 0, 5)) {
    l.formatFlags = kFormat565;
  } else if (field(var.red, 10, 5) && field(var.green, 5, 5) && field(var.blue, 0, 5)) {
    l.formatFlags = kFormat555;
  } else {
    *error = name + " has a 16-bit pixel format other than RGB565";
    return false;
  }
  if (var.xres == 0 || var.yres == 0 || var.xres > 16384 || var.yres > 16384) {
    *error = name + " reports a visible size of " + std::to_string(var.xres) + "x" +
             std::to_string(var.yres);
    return false;
  }
  l.width = static_cast<int32_t>(var.xres);
  l.height = static_cast<int32_t>(var.yres);
  // xres is at most 16384 here, so doubling it cannot wrap. A longer line is accepted as row
  // padding.
  if (fix.line_length < var.xres * 2 || fix.line_length % 2 != 0 || fix.line_length > 65536) {
    *error = name + " reports a line length of " + std::to_string(fix.line_length) +
             " bytes for " + std::to_string(var.xres) + " pixels";
    return false;
  }
  l.rowBytes = static_cast<int32_t>(fix.line_length);
  // The visible area within the whole memory; every factor is below 2^16,
  // so the products fit.
  const uint64_t offset = static_cast<uint64_t>(var.yoffset) * fix.line_length +
                          static_cast<uint64_t>(var.xoffset) * 2;
  // The last row counts only its visible bytes, not its padding. For 800x480 with 1600-byte lines
  // and yoffset 480, offset is 768000 and end is 1536000, which smem_len must reach.
  const uint64_t end = offset + static_cast<uint64_t>(l.height - 1) * fix.line_length +
                       static_cast<uint64_t>(l.width) * 2;
  if (var.yoffset > 65536 || var.xoffset > 65536 || end > fix.smem_len) {
    *error = name + ": the visible area runs past the " + std::to_string(fix.smem_len) +
             " bytes of panel memory";
    return false;
  }
  l.offset = static_cast<size_t>(offset);
  l.mapLength = fix.smem_len;
  switch (var.rotate) {
    case FB_ROTATE_CW: l.orientation = 4; break;
    case FB_ROTATE_UD: l.orientation = 2; break;
    case FB_ROTATE_CCW: l.orientation = 1; break;
    default: l.orientation = 0; break;
  }
  *out = l;
  return true;
}

}  // namespace lumo::platform
