#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "platform/instance.h"
#include "tests/support/temp_dir.h"

namespace lumo::platform {
namespace {

TEST(Instance, RequestLines) {
  struct Case {
    const char* line;
    bool ok;
    ControlRequest::Kind kind;
    unsigned long id;
    long lparam;
  };
  const Case cases[] = {
      {"raise", true, ControlRequest::Raise, 0, 0},
      {"command 302 0", true, ControlRequest::Command, 302, 0},
      {"command 304 55", true, ControlRequest::Command, 304, 55},
      {"command 304", false, ControlRequest::Raise, 0, 0},
      {"command x 1", false, ControlRequest::Raise, 0, 0},
      {"command 1 2 3", false, ControlRequest::Raise, 0, 0},
      {"rm -rf /", false, ControlRequest::Raise, 0, 0},
      {"", false, ControlRequest::Raise, 0, 0},
  };
  for (const auto& c : cases) {
    ControlRequest r;
    EXPECT_EQ(parseControlRequest(c.line, &r), c.ok) << c.line;
    if (c.ok) {
      EXPECT_EQ(r.kind, c.kind);
      EXPECT_EQ(r.id, c.id);
      EXPECT_EQ(r.lparam, c.lparam);
    }
  }
}

TEST(Instance, SecondGuardSeesTheFirstAndReachesItsServer) {
  lumo::test::TempDir dir;
  PollWaiter waiter;  // outlives the guard's server
  InstanceGuard first;
  ASSERT_EQ(first.acquire(dir.path()), InstanceState::Primary);
  ControlRequest seen;
  ASSERT_TRUE(first.startServer(waiter, [&](const ControlRequest& r) {
    seen = r;
    return r.kind == ControlRequest::Command;
  }));
  InstanceGuard second;
  EXPECT_EQ(second.acquire(dir.path()), InstanceState::OtherRunning);

  // The client blocks until this thread's waiter serves its request; its
  // result is read only after it has been joined.
  std::string error;
  const auto send = [&](const char* line) {
    bool delivered = false;
    std::atomic<bool> finished{false};
    std::thread client([&] {
      delivered = sendControlRequest(dir.path(), line, &error);
      finished.store(true);
    });
    while (!finished.load()) waiter.wait(50);
    client.join();
    return delivered;
  };
  EXPECT_TRUE(send("command 304 42")) << error;
  EXPECT_EQ(seen.id, 304u);
  EXPECT_EQ(seen.lparam, 42);

  error.clear();
  EXPECT_FALSE(send("raise"));
  EXPECT_EQ(error, "not handled");

  first.stop();
  EXPECT_FALSE(sendControlRequest(dir.path(), "raise", &error));
  EXPECT_EQ(error, "no running instance");
}

TEST(Instance, SocketIsPrivateToTheUser) {
  lumo::test::TempDir dir;
  PollWaiter waiter;  // outlives the guard's server
  InstanceGuard g;
  ASSERT_EQ(g.acquire(dir.path()), InstanceState::Primary);
  ASSERT_TRUE(g.startServer(waiter, [](const ControlRequest&) { return true; }));
  struct stat st;
  ASSERT_EQ(::stat(g.socketPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A peer of another user is refused before its request is read. Running
  // a client as another uid needs root; skip when we cannot switch.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  ::chmod(dir.path().c_str(), 0755);
  ::chmod(g.socketPath().c_str(), 0666);  // let the other user reach the socket at all
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setuid(65534) != 0) ::_exit(3);
    std::string error;
    const bool ok = sendControlRequest(dir.path(), "raise", &error);
    ::_exit(ok ? 1 : (error == "permission denied" ? 0 : 2));
  }
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) waiter.wait(20);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace lumo::platform
