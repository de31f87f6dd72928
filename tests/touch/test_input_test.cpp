// The events of --input as the sender parses them, and the "input"
// request of the control socket.
#include "app/test_input.h"

#include <gtest/gtest.h>

namespace lumo::test {
namespace {

// Valid rows cover the separators and the upper edge: ';' and line breaks both end an event, empty
// pieces are skipped, outer blanks are trimmed, but the blank inside a snapshot path stays. So the
// second row gives three events, not four. Refused rows step just past a limit: 65536 for a
// coordinate, 256 for a key, 600001 for a wait.
TEST(TestInput, EventsParseOrNameTheFault) {
  struct Case {
    const char* script;
    bool ok;
    size_t events;
    const char* lines;  // the request texts, joined by '|'
  } cases[] = {
      {"down 10 20; move 11 21; up 12 22", true, 3, "down 10 20|move 11 21|up 12 22"},
      {"  key 13 ;; wait 100\nsnapshot /tmp/a b.png ", true, 3, "key 13|wait 100|snapshot /tmp/a b.png"},
      {"down 0 65535", true, 1, "down 0 65535"},
      {"", false, 0, ""},
      {" ; ; ", false, 0, ""},
      {"down 10", false, 0, ""},
      {"down 10 20 30", false, 0, ""},
      {"down -1 5", false, 0, ""},
      {"down 65536 5", false, 0, ""},
      {"down 1x 5", false, 0, ""},
      {"key 256", false, 0, ""},
      {"wait", false, 0, ""},
      {"wait 600001", false, 0, ""},
      {"snapshot", false, 0, ""},
      {"tap 1 2", false, 0, ""},
  };
  for (const Case& c : cases) {
    std::vector<TestInputEvent> events;
    std::string error;
    EXPECT_EQ(parseTestInput(c.script, &events, &error), c.ok) << c.script;
    // A refused script must give a reason; what it leaves in `events` is not checked.
    if (!c.ok) {
      EXPECT_FALSE(error.empty()) << c.script;
      continue;
    }
    // Stops here on a wrong count, before the texts are compared.
    ASSERT_EQ(events.size(), c.events) << c.script;
    std::string lines;
    for (const TestInputEvent& e : events) lines += (lines.empty() ? "" : "|") + testInputLine(e);
    EXPECT_EQ(lines, c.lines);
  }
}

TEST(TestInput, TheSocketCarriesInputRequestsAsText) {
  platform::ControlRequest r;
  std::string fault;
  ASSERT_TRUE(platform::parseControlRequest("input down 1 2", &r, &fault));
  EXPECT_EQ(r.kind, platform::ControlRequest::Input);
  EXPECT_EQ(r.text, "down 1 2");
  EXPECT_FALSE(platform::parseControlRequest("input ", &r, &fault));
  // A malformed event is refused by the instance with the reason.
  r.text = "down 1";
  // The handler reports its reason through this pointer, so it is set before the call.
  r.fault = &fault;
  EXPECT_FALSE(handleTestInput(r));
  EXPECT_NE(fault.find("malformed"), std::string::npos);
}

}  // namespace
}  // namespace lumo::test
