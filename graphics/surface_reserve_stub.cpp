// TEMPORARY: stand-ins for Surface and display functions that belong to
// surface.cpp and display.cpp, so that image loading and text can be built
// and tested on their own. Every definition is weak: the real ones replace
// them at link time. Delete this file once surface.cpp and display.cpp are
// on the branch.
#include <cstdlib>
#include <cstring>

#include "core/player_state.h"
#include "graphics/display.h"
#include "graphics/image_loader.h"
#include "graphics/surface.h"

namespace lumo {

namespace {

bool growTo(void** buffer, uint32_t* capacity, uint64_t bytes) {
  if (bytes <= *capacity) return true;
  if (bytes > 0xFFFFFFFFu) return false;
  void* grown = std::realloc(*buffer, static_cast<size_t>(bytes));
  if (!grown) return false;
  *buffer = grown;
  *capacity = static_cast<uint32_t>(bytes);
  return true;
}

}  // namespace

__attribute__((weak)) Surface::~Surface() {
  std::free(pixels);
  std::free(alpha);
}

__attribute__((weak)) bool reserveSurface(Surface& s, int32_t width, int32_t height,
                                          bool withAlpha) {
  if (width < 0 || height < 0) return false;
  const uint64_t count = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  void* p = s.pixels;
  if (!growTo(&p, &s.pixelCapacity, count * 2)) return false;
  s.pixels = static_cast<uint16_t*>(p);
  if (withAlpha) {
    void* a = s.alpha;
    if (!growTo(&a, &s.alphaCapacity, count)) return false;
    s.alpha = static_cast<uint8_t*>(a);
  }
  s.width = width;
  s.height = height;
  s.hasAlpha = withAlpha;
  return true;
}

// Owners of a test back buffer release it themselves.
__attribute__((weak)) Display::~Display() {}

__attribute__((weak)) uint8_t systemOrientation() { return playerState.deviceOrientation; }

}  // namespace lumo
