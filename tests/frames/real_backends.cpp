// Every test of this binary draws real text and decodes real pictures
// (the skin, covers).
#include "tests/support/backends.h"

namespace {

[[maybe_unused]] ::testing::Environment* const kRealBackends = ::testing::AddGlobalTestEnvironment(
    new lumo::test::BackendEnvironment<lumo::test::RealFonts, lumo::test::RealImageDecoder>);

}  // namespace
