#include "graphics/surface.h"

#include <cstdlib>

namespace lumo {

namespace {

// Larger pictures than this never occur on the panels the program drives
// (the largest surface is a few screens' worth); a request beyond it comes
// from broken input and is refused before anything is allocated.
constexpr int64_t kMaxSurfacePixels = 16 * 1024 * 1024;

// Grows one buffer to at least `bytes`, keeping it when it is big enough.
// On failure the old buffer and capacity stay as they were.
template <typename T>
bool growBuffer(T*& buffer, uint32_t& capacity, uint32_t bytes) {
  if (bytes <= capacity) return true;
  void* grown = std::realloc(buffer, bytes);
  if (grown == nullptr) return false;
  buffer = static_cast<T*>(grown);
  capacity = bytes;
  return true;
}

}  // namespace

Surface::~Surface() { destroySurface(*this); }

void initSurface(Surface& s) {
  std::free(s.pixels);
  std::free(s.alpha);
  s.width = 0;
  s.height = 0;
  s.pixels = nullptr;
  s.pixelCapacity = 0;
  s.hasAlpha = false;
  s.alpha = nullptr;
  s.alphaCapacity = 0;
  s.imagingFactory = false;
}

void destroySurface(Surface& s) { initSurface(s); }

int resetSurface(Surface& s, bool freeBuffers) {
  s.width = 0;
  s.height = 0;
  s.pixelCapacity = 0;
  s.alphaCapacity = 0;
  s.hasAlpha = false;
  if (freeBuffers) {
    std::free(s.pixels);
    std::free(s.alpha);
    s.pixels = nullptr;
    s.alpha = nullptr;
  }
  return 1;
}

bool reserveSurface(Surface& s, int32_t width, int32_t height, bool withAlpha) {
  if (width < 0 || height < 0) return false;
  const int64_t count = static_cast<int64_t>(width) * height;
  if (count > kMaxSurfacePixels) return false;
  const auto pixelBytes = static_cast<uint32_t>(count * 2);
  const auto alphaBytes = static_cast<uint32_t>(count);
  if (!growBuffer(s.pixels, s.pixelCapacity, pixelBytes)) return false;
  if (withAlpha && !growBuffer(s.alpha, s.alphaCapacity, alphaBytes)) return false;
  s.width = width;
  s.height = height;
  s.hasAlpha = withAlpha;
  return true;
}

}  // namespace lumo
