// Display back ends made by a function, installed as the DisplayBackends
// service until the next call (null: back to the fallback, which offers
// none). For fixtures and benchmarks that open the Display on their own
// panel; header-only, so a benchmark may use it without GoogleTest.
#pragma once

#include <memory>
#include <utility>

#include "platform/display_backend.h"
#include "platform/service.h"

namespace lumo::test {

inline void offerDisplayBackends(platform::DisplayBackendFactory::Make make) {
  static std::unique_ptr<platform::DisplayBackendFactory> offered;
  platform::Service<platform::DisplayBackends>::install(nullptr);
  offered = make ? std::make_unique<platform::DisplayBackendFactory>(std::move(make)) : nullptr;
  platform::Service<platform::DisplayBackends>::install(offered.get());
}

}  // namespace lumo::test
