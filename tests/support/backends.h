// The real back ends, for the tests (and benchmarks, fuzz targets) that
// need them. A test binary that includes this header links the back ends it
// names; one that needs none includes nothing from here and links none.
//
// Each holder installs its back end for its own lifetime and restores the
// previous service at the end (Service<T>::Override). Use one as a member
// of a fixture, or register a BackendEnvironment<…> once per binary.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

#include "platform/font_engine.h"
#include "platform/fonts/freetype_font_engine.h"
#include "platform/image_decoder.h"
#include "platform/imaging/codec_image_decoder.h"
#include "platform/service.h"

namespace lumo::test {

// Holds a back end made by `make` and installs it as Service<T>.
template <typename T, std::unique_ptr<T> (*make)()>
class RealBackend {
 public:
  RealBackend() : object_(make()), override_(*object_) {}
  T& get() { return *object_; }

 private:
  std::unique_ptr<T> object_;
  typename platform::Service<T>::Override override_;
};

// FreeType and fontconfig with the real fonts (Wine's Tahoma, DejaVu Sans).
using RealFonts = RealBackend<platform::FontEngine, &platform::makeFreeTypeFontEngine>;
// libpng, libjpeg-turbo and the BMP reader.
using RealImageDecoder = RealBackend<platform::ImageDecoder, &platform::makeCodecImageDecoder>;

// A gtest Environment that keeps the back ends installed for every test
// of the binary: ::testing::AddGlobalTestEnvironment(new
// BackendEnvironment<RealFonts, RealImageDecoder>) from a static
// initialiser of the binary.
template <typename... Backends>
class BackendEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { held_ = std::make_unique<std::tuple<Backends...>>(); }
  void TearDown() override { held_.reset(); }

 private:
  std::unique_ptr<std::tuple<Backends...>> held_;
};

}  // namespace lumo::test
