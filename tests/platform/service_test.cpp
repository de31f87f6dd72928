// The service locator: the fallback answers until something is installed,
// and a scoped override gives back exactly what was there before it, also
// when overrides nest.
#include "platform/service.h"

#include <gtest/gtest.h>

#include "platform/clock.h"

namespace lumo::platform {
namespace {

TEST(Service, OverridesNestAndRestoreWhatWasBefore) {
  Clock& fallback = clock();
  EXPECT_EQ(Service<Clock>::installed(), nullptr);
  EXPECT_FALSE(fallback.manual());
  ManualClock outer(10), inner(20);
  {
    Service<Clock>::Override a(outer);
    EXPECT_EQ(&clock(), &outer);
    {
      Service<Clock>::Override b(inner);
      EXPECT_EQ(GetTickCount(), 20u);
    }
    EXPECT_EQ(&clock(), &outer);
    // An object installed for good is what the override restores.
    MonotonicClock installed;
    Clock* before = Service<Clock>::install(&installed);
    EXPECT_EQ(before, &outer);
    { Service<Clock>::Override c(inner); }
    EXPECT_EQ(&clock(), &installed);
    Service<Clock>::install(before);
  }
  EXPECT_EQ(&clock(), &fallback);
  EXPECT_EQ(Service<Clock>::installed(), nullptr);
}

}  // namespace
}  // namespace lumo::platform
