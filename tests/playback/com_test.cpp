/*
 * Checks the small COM layer: GUID text, the table of creatable classes and the initialisation
 * count per thread. A class can be created only between its registration and its revocation, and
 * the registered function's own result is what the caller gets.
 */
#include "platform/com.h"

#include <gtest/gtest.h>

#include "platform/player_control.h"
#include "platform/text_codec.h"

namespace lumo::test {
namespace {

using namespace lumo::platform;

TEST(ComGuid, ParsesOnlyTheBracedForm) {
  // Upper and lower case digits are both accepted, but each rejected text is wrong in just one
  // respect, or empty.
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {
      {"{6BF52A4F-394A-11D3-B153-00C04F79FAA6}", true},
      {"{6bf52a4f-394a-11d3-b153-00c04f79faa6}", true},
      {"6BF52A4F-394A-11D3-B153-00C04F79FAA6", false},
      {"{6BF52A4F-394A-11D3-B153-00C04F79FAA}", false},
      {"{6BF52A4F-394A-11D3-B153-00C04F79FAA6 }", false},
      {"{6BF52A4F+394A-11D3-B153-00C04F79FAA6}", false},
      {"{6BF52A4F-394A-11D3-B153-00C04F79FAG6}", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    GUID g;
    EXPECT_EQ(guidFromString(u16(c.text), &g), c.ok);
  }
  GUID g;
  ASSERT_TRUE(guidFromString(u"{6bf52a4f-394a-11d3-b153-00c04f79faa6}", &g));
  EXPECT_EQ(g, IID_IWMPPlayer);
  EXPECT_EQ(guidToString(IID_IWMPPlayer), u"{6BF52A4F-394A-11D3-B153-00C04F79FAA6}");
  // The last two hex digits of the text end up in the last byte.
  EXPECT_EQ(g.data4[7], 0xA6);
}

TEST(ComClasses, CreatesRegisteredClassesOnly) {
  constexpr CLSID kClass = makeGuid("11111111-2222-3333-4444-555555555555");
  // Starts as a non-null pointer, so the check below proves that a failed creation clears it.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(coCreateInstance(kClass, nullptr, IID_IUnknown, &out), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(out, nullptr);
  int calls = 0;
  coRegisterClass(kClass, [&calls](REFIID, void** o) {
    ++calls;
    *o = nullptr;
    return E_NOINTERFACE;
  });
  EXPECT_EQ(coCreateInstance(kClass, nullptr, IID_IUnknown, &out), E_NOINTERFACE);
  EXPECT_EQ(calls, 1);
  coRevokeClass(kClass);
  EXPECT_EQ(coCreateInstance(kClass, nullptr, IID_IUnknown, &out), REGDB_E_CLASSNOTREG);
}

TEST(ComInit, CountsPerThread) {
  EXPECT_EQ(coInitializeEx(nullptr, 0), S_OK);
  // The second call on the same thread succeeds with S_FALSE and still counts, so two calls to
  // uninitialise are needed to reach 0.
  EXPECT_EQ(coInitializeEx(nullptr, 0), S_FALSE);
  coUninitialize();
  coUninitialize();
  EXPECT_EQ(coInitializeCount(), 0);
}

}  // namespace
}  // namespace lumo::test
