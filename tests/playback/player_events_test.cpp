/*
 * Feeds player reports into the event sink through both of its COM faces, the direct IWMPEvents
 * methods and IDispatch::Invoke, and checks which commands reach the main window. The sink posts
 * its commands, so a test delivers reports, drains the queue with ws.runUntilIdle() and then
 * compares commandIds(). A counter of playing reports carries over from one report to the next and
 * decides when 201 goes out. The remaining tests cover interface lookup, reference counting and a
 * main window that disappears.
 */
#include "playback/player_events.h"

#include "tests/playback/playback_fixture.h"

namespace lumo::test {
namespace {

using namespace lumo::platform;

class SinkTest : public PlaybackTest {
 protected:
  void SetUp() override {
    PlaybackTest::SetUp();
    sink = PlayerEventSink::create();
    ASSERT_NE(sink, nullptr);
    // create() hands out the sink with a count of zero, so this first reference is the fixture's
    // own, and TearDown gives it back.
    sink->AddRef();
  }
  void TearDown() override {
    // GoogleTest runs TearDown even after a failed assertion in SetUp, so sink can be null here.
    if (sink) sink->Release();
    PlaybackTest::TearDown();
  }

  // Delivers one report through the chosen face.
  void deliver(bool dispatchFace, bool mediaError, int32_t state) {
    if (!dispatchFace) {
      IWMPEvents* events = sink;
      if (mediaError) events->MediaError(nullptr);
      else events->PlayStateChange(state);
      return;
    }
    VARIANT arg;
    if (mediaError) {
      arg.vt = VT_DISPATCH;
      arg.pdispVal = nullptr;
    } else {
      arg.vt = VT_I4;
      arg.lVal = state;
    }
    DISPPARAMS params;
    params.rgvarg = &arg;
    params.cArgs = 1;
    IDispatch* dispatch = static_cast<WMPOCXEvents*>(sink);
    // Invoke answers DISP_E_MEMBERNOTFOUND even for the two ids it acts on, so the result does not
    // tell whether a command was posted.
    EXPECT_EQ(dispatch->Invoke(mediaError ? 5821 : 5101, IID_IUnknown, 0, DISPATCH_METHOD, &params,
                               nullptr, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
  }

  PlayerEventSink* sink = nullptr;
};

struct ReportCase {
  const char* name;
  std::vector<int32_t> reports;  // -1 = media error
  std::vector<WPARAM> posted;
};

// In {3, 2, 3, 1, 3, 3} the second and the fourth playing report add 201; the pause and the stop
// in between do not restart the count.
const ReportCase kReportCases[] = {
    {"stopped posts 1 then 204", {1}, {1, 204}},
    {"paused", {2}, {2}},
    {"buffering", {6}, {6}},
    {"media ended", {8}, {8}},
    {"media error posts media ended", {-1}, {8}},
    {"three playing reports post 201 once, after the second", {3, 3, 3}, {3, 3, 201, 3}},
    {"every second playing report of the run", {3, 2, 3, 1, 3, 3}, {3, 2, 3, 201, 1, 204, 3, 3, 201}},
    {"other states pass through", {9, 10, 0}, {9, 10, 0}},
};

TEST_F(SinkTest, BothFacesPostTheSameCommands) {
  for (bool dispatchFace : {false, true}) {
    for (const auto& c : kReportCases) {
      SCOPED_TRACE(std::string(c.name) + (dispatchFace ? " (dispatch)" : " (events)"));
      commands.clear();
      // A case with an odd number of playing reports, such as {3, 3, 3}, would otherwise shift the
      // 201 of a later case by one report.
      playingReportCounter = 1;
      for (int32_t r : c.reports) deliver(dispatchFace, r < 0, r);
      ws.runUntilIdle();
      EXPECT_EQ(commandIds(), c.posted);
      for (const auto& cmd : commands) EXPECT_EQ(cmd.second, 0);
    }
  }
}

TEST_F(SinkTest, InvokeResults) {
  VARIANT arg;
  arg.vt = VT_I4;
  arg.lVal = 3;
  DISPID named = 0;
  DISPPARAMS plain{&arg, nullptr, 1, 0};
  DISPPARAMS withNames{&arg, &named, 1, 1};
  DISPPARAMS noArgs{nullptr, nullptr, 0, 0};
  // Null parameters and named arguments are refused before anything is posted. The 5821 case
  // passes the number 3 and still posts 8, so a media error does not depend on its argument.
  struct Case {
    DISPID id;
    DISPPARAMS* params;
    HRESULT result;
    std::vector<WPARAM> posted;
  } cases[] = {
      {5101, nullptr, E_POINTER, {}},
      {5101, &withNames, DISP_E_NONAMEDARGS, {}},
      {5101, &plain, DISP_E_MEMBERNOTFOUND, {3}},
      {5821, &plain, DISP_E_MEMBERNOTFOUND, {8}},
      {5101, &noArgs, DISP_E_MEMBERNOTFOUND, {}},  // nothing to read: nothing posted
      {1234, &plain, DISP_E_MEMBERNOTFOUND, {}},
  };
  IDispatch* dispatch = static_cast<WMPOCXEvents*>(sink);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    commands.clear();
    EXPECT_EQ(dispatch->Invoke(c.id, IID_IUnknown, 0, DISPATCH_METHOD, c.params, nullptr, nullptr,
                               nullptr),
              c.result);
    ws.runUntilIdle();
    EXPECT_EQ(commandIds(), c.posted);
  }
  UINT count = 7;
  EXPECT_EQ(dispatch->GetTypeInfoCount(&count), E_NOTIMPL);
  EXPECT_EQ(dispatch->GetTypeInfo(0, 0, nullptr), E_NOTIMPL);
  EXPECT_EQ(dispatch->GetIDsOfNames(IID_IUnknown, nullptr, 0, 0, nullptr), E_NOTIMPL);
}

TEST_F(SinkTest, QueryInterfaceTable) {
  void* dispatchFace = static_cast<WMPOCXEvents*>(sink);
  void* eventsFace = static_cast<IWMPEvents*>(sink);
  struct Case {
    const IID* iid;
    void* face;  // null = E_NOINTERFACE
  } cases[] = {
      {&IID_WMPOCXEvents, dispatchFace}, {&IID_IWMPEvents, eventsFace},
      {&IID_IDispatch, dispatchFace},    {&IID_IUnknown, dispatchFace},
      {&IID_IWMPPlayer, nullptr},        {&IID_IConnectionPointContainer, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(guidToString(*c.iid).size());
    // A non-null start value shows that a refused lookup clears the pointer.
    void* out = reinterpret_cast<void*>(1);
    const HRESULT hr = sink->QueryInterface(*c.iid, &out);
    if (c.face) {
      EXPECT_EQ(hr, S_OK);
      EXPECT_EQ(out, c.face);
      // Gives back the reference that QueryInterface added. Both faces derive from IUnknown, so
      // the cast has to name one of them.
      static_cast<IUnknown*>(static_cast<WMPOCXEvents*>(sink))->Release();
    } else {
      EXPECT_EQ(hr, E_NOINTERFACE);
      EXPECT_EQ(out, nullptr);
    }
  }
}

TEST_F(SinkTest, DeletesItselfWithTheLastReferenceAndGivesBackTheModuleLock) {
  // The fixture's sink already holds a lock, so the test compares against this count and not
  // against zero.
  const int locks = moduleLockCount();
  PlayerEventSink* other = PlayerEventSink::create();
  EXPECT_EQ(moduleLockCount(), locks + 1);
  EXPECT_EQ(other->AddRef(), 1u);
  IWMPEvents* events = nullptr;
  ASSERT_EQ(other->QueryInterface(IID_IWMPEvents, reinterpret_cast<void**>(&events)), S_OK);
  // Both faces share one count: the lookup raised it to 2, and releasing through the events face
  // brings it to 1.
  EXPECT_EQ(events->Release(), 1u);
  EXPECT_EQ(other->Release(), 0u);
  EXPECT_EQ(moduleLockCount(), locks);
}

TEST_F(SinkTest, FindsTheMainWindowByClassOnEveryPost) {
  sink->PlayStateChange(2);
  ws.destroyWindow(mainWindow);
  sink->PlayStateChange(3);  // no window: nothing to post to
  // The new window shares just the class name with the old one; its different title must not
  // matter.
  HWND again = ws.createWindow(u"Lumo", u"Other title", WS_DISABLED, 0, 0, 1, 1, nullptr);
  ASSERT_NE(again, nullptr);
  sink->PlayStateChange(8);
  ws.runUntilIdle();
  EXPECT_EQ(commandIds(), (std::vector<WPARAM>{8}));  // the first went to the dead window
}

}  // namespace
}  // namespace lumo::test
