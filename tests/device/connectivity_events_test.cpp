// The connection facts follow the kernel's change notices rather than a
// timer: a radio switch event (a FIFO stands in for /dev/rfkill) and an
// interface that goes up and down in a network namespace of its own.
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "platform/status_providers.h"
#include "tests/device/device_fixture.h"

namespace lumo::test {
namespace {

using namespace lumo::platform;

constexpr char kRouteHeading[] =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

class ConnectivityEventsTest : public DeviceTest {
 protected:
  // Facts read from files under root: one hci device behind a blocked
  // switch, no interfaces, no routes.
  ConnectivityPaths filePaths() {
    ConnectivityPaths p{root.file("net"), root.file("bluetooth"), root.file("route"), root.file("rfkill")};
    makeDirs(p.net);
    makeDirs(root.file("bluetooth/hci0/rfkill0"));
    writeFile(root.file("bluetooth/hci0/rfkill0/state"), "0\n");
    writeFile(p.route, kRouteHeading);
    return p;
  }
  bool inLog(const std::string& part) const { return logText().find(part) != std::string::npos; }
  void TearDown() override {
    stopConnectivityProvider();
    DeviceTest::TearDown();
  }
  TempDir root;
};

TEST_F(ConnectivityEventsTest, ARadioSwitchEventReadsTheFactsAgain) {
  ConnectivityPaths paths = filePaths();
  ASSERT_EQ(::mkfifo(paths.rfkill.c_str(), 0600), 0);
  startConnectivityProvider(mainWindow, paths);
  ws.runUntilIdle();
  EXPECT_TRUE(received(kMsgBluetooth, 0));
  EXPECT_FALSE(inLog("no change notices for Bluetooth")) << logText();
  const int writer = ::open(paths.rfkill.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(writer, 0);

  // Unblocked, but nothing says so: the facts stand.
  writeFile(root.file("bluetooth/hci0/rfkill0/state"), "1\n");
  pumpUntil([] { return false; }, 300);
  EXPECT_EQ(count(kMsgBluetooth), 1);

  // The switch's change event (idx 0, Bluetooth, change, unblocked).
  const uint8_t event[8] = {0, 0, 0, 0, 2, 2, 0, 0};
  ASSERT_EQ(::write(writer, event, sizeof event), 8);
  EXPECT_TRUE(pumpUntil([&] { return received(kMsgBluetooth, 1); }, 3000));

  // The source ends: the log says so and the facts are read on the timer.
  ::close(writer);
  EXPECT_TRUE(pumpUntil([&] { return inLog("a change notice source closed"); }, 3000))
      << logText();
  writeFile(root.file("bluetooth/hci0/rfkill0/state"), "0\n");
  EXPECT_TRUE(pumpUntil([&] { return count(kMsgBluetooth) == 3; }, 5000));
  EXPECT_EQ(count(kMsgBluetooth), 3);
}

// In a child process with a network namespace of its own (which needs
// CAP_SYS_ADMIN): an interface comes up with a default route, then goes
// down, which takes the route with it. The child's exit code is the
// verdict: 0 passed, 77 not permitted here, others the step that failed.
TEST_F(ConnectivityEventsTest, AnInterfaceGoingUpAndDownChangesTheConnections) {
  if (std::system("command -v ip >/dev/null 2>&1") != 0) GTEST_SKIP() << "the ip command is not installed";
  ConnectivityPaths paths = filePaths();
  paths.route = "/proc/net/route";  // the namespace's own routes
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::unshare(CLONE_NEWNET) != 0) ::_exit(77);
    if (std::system("{ ip link add d0 type dummy || ip link add d0 type veth peer name d1; } >/dev/null 2>&1") != 0) {
      ::_exit(77);
    }
    startConnectivityProvider(mainWindow, paths);
    ws.runUntilIdle();
    if (!received(kMsgConnections, 0)) ::_exit(1);
    if (inLog("no change notices for network interfaces")) ::_exit(2);
    if (std::system("ip link set d0 up && ip route add default dev d0") != 0) ::_exit(3);
    if (!pumpUntil([&] { return received(kMsgConnections, 1); }, 5000)) ::_exit(4);
    if (std::system("ip link set d0 down") != 0) ::_exit(5);
    if (!pumpUntil([&] { return count(kMsgConnections) == 3; }, 5000)) ::_exit(6);
    stopConnectivityProvider();
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no network namespace or virtual interface may be made here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the step that failed (see the test's comments)";
}

}  // namespace
}  // namespace lumo::test
