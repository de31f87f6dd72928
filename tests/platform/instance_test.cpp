/*
 * Exercises the single-instance machinery: the parser of request lines, the lock that makes one
 * guard primary, and the Unix socket over which clients hand it requests. The server makes
 * progress only while the test thread runs the PollWaiter, so a client that blocks on a running
 * server gets its own thread or a forked child, and raw sockets are polled without blocking.
 * Server tests acquire the lock in a fresh folder first and then start the server. The waiter is
 * declared before the guard, so it is destroyed after it.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/instance.h"
#include "tests/support/temp_dir.h"

namespace lumo::platform {
namespace {

TEST(Instance, RequestLinesAreCheckedBeforeTheyArePosted) {
  struct Case {
    const char* line;
    bool ok;
    ControlRequest::Kind kind;
    unsigned long id;
    long lparam;
    // A fragment searched for in the message, so the wording around it may vary; it is not read
    // for accepted lines.
    const char* fault;
  };
  // Ids 300 and 306 lie just outside the accepted range, and only 304 takes a parameter other than
  // 0, up to 100. 4294967297 is 2^32 + 1, which would turn into 1 if it were cut to 32 bits.
  const Case cases[] = {
      {"raise", true, ControlRequest::Raise, 0, 0, ""},
      {"command 301 0", true, ControlRequest::Command, 301, 0, ""},
      {"command 302 0", true, ControlRequest::Command, 302, 0, ""},
      {"command 304 0", true, ControlRequest::Command, 304, 0, ""},
      {"command 304 100", true, ControlRequest::Command, 304, 100, ""},
      {"command 305 0", true, ControlRequest::Command, 305, 0, ""},
      {"command 304 101", false, ControlRequest::Raise, 0, 0, "volume out of range"},
      {"command 302 5", false, ControlRequest::Raise, 0, 0, "takes no parameter"},
      {"command 300 0", false, ControlRequest::Raise, 0, 0, "unknown command"},
      {"command 306 0", false, ControlRequest::Raise, 0, 0, "unknown command"},
      {"command 4294967297 0", false, ControlRequest::Raise, 0, 0, "unknown command"},  // not 1
      {"command 99999999999 0", false, ControlRequest::Raise, 0, 0, "malformed"},
      {"command -1 0", false, ControlRequest::Raise, 0, 0, "malformed"},
      {"command 304 -5", false, ControlRequest::Raise, 0, 0, "malformed"},
      {"command +302 0", false, ControlRequest::Raise, 0, 0, "malformed"},
      {"command  302 0", false, ControlRequest::Raise, 0, 0, "malformed"},
      {"command 304", false, ControlRequest::Raise, 0, 0, "malformed"},
      {"command x 1", false, ControlRequest::Raise, 0, 0, "malformed"},
      {"command 1 2 3", false, ControlRequest::Raise, 0, 0, "malformed"},
      {"rm -rf /", false, ControlRequest::Raise, 0, 0, "malformed"},
      {"", false, ControlRequest::Raise, 0, 0, "malformed"},
  };
  for (const auto& c : cases) {
    ControlRequest r;
    std::string fault;
    EXPECT_EQ(parseControlRequest(c.line, &r, &fault), c.ok) << c.line;
    // The request is compared only after an accepted line; in refused rows the kind, id and lparam
    // are fillers.
    if (c.ok) {
      EXPECT_EQ(r.kind, c.kind);
      EXPECT_EQ(r.id, c.id);
      EXPECT_EQ(r.lparam, c.lparam);
    } else {
      EXPECT_NE(fault.find(c.fault), std::string::npos) << c.line << ": " << fault;
    }
  }
}

// "Open with": a path travels in one line whatever bytes it holds, and
// comes out as it went in; a broken or relative one is refused.
TEST(Instance, OpenRequestsCarryAnyPathInOneLine) {
  // The samples hold what could break a one-line text format: spaces, the escape character %
  // itself, a newline, a tab, and a byte 0xff that is not valid UTF-8.
  for (const std::string& path : {std::string("/home/ann/Music"), std::string("/m/a b/100% c.mp3"),
                                  std::string("/m/line\nbreak\t.wav"), std::string("/m/caf\xc3\xa9 \xff.mp3")}) {
    const std::string line = openRequestLine(path);
    EXPECT_EQ(line.find_first_of("\n\r\t"), std::string::npos) << line;
    ControlRequest r;
    ASSERT_TRUE(parseControlRequest(line, &r)) << line;
    EXPECT_EQ(r.kind, ControlRequest::Open);
    EXPECT_EQ(r.text, path);
  }
  // An escape needs two hex digits, so %4 at the end and %zz are refused. %00 is well formed but
  // would put a NUL into the path, where any C call would end it early.
  struct Refused {
    const char* line;
    const char* fault;
  } refused[] = {{"open ", "not absolute"}, {"open Music/a.mp3", "not absolute"},
                 {"open /a%4", "malformed path"}, {"open /a%zz", "malformed path"}, {"open /a%00b", "malformed path"}};
  for (const Refused& c : refused) {
    ControlRequest r;
    std::string fault;
    EXPECT_FALSE(parseControlRequest(c.line, &r, &fault)) << c.line;
    EXPECT_NE(fault.find(c.fault), std::string::npos) << c.line << ": " << fault;
  }
}

TEST(Instance, SecondGuardSeesTheFirstAndReachesItsServer) {
  lumo::test::TempDir dir;
  PollWaiter waiter;  // outlives the guard's server
  InstanceGuard first;
  ASSERT_EQ(first.acquire(dir.path()), InstanceState::Primary);
  ControlRequest seen;
  // The handler's result becomes the client's answer: true for a command lets the send succeed,
  // false for raise comes back as "not handled". It runs inside waiter.wait on this thread, so
  // seen needs no lock.
  ASSERT_TRUE(first.startServer(waiter, [&](const ControlRequest& r) {
    seen = r;
    return r.kind == ControlRequest::Command;
  }));
  // Both guards live in one process, where plain fcntl record locks would not conflict with each
  // other, so the lock has to tell the two guards apart.
  InstanceGuard second;
  EXPECT_EQ(second.acquire(dir.path()), InstanceState::OtherRunning);

  // The client blocks until this thread's waiter serves its request; its
  // result is read only after it has been joined.
  std::string error;
  const auto send = [&](const char* line) {
    bool delivered = false;
    // Setting this flag does not wake the waiter; the loop below notices it once its current wait,
    // 50 ms at most, is over.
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

  // Cleared so that the text compared next can come only from the second request.
  error.clear();
  EXPECT_FALSE(send("raise"));
  EXPECT_EQ(error, "not handled");

  // From here the send is made on this thread with nobody running the waiter, so it has to fail by
  // itself rather than wait for an answer.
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
  // The child leaves through _exit, so the destructors of its copies of the guard and the temp
  // folder do not run and cannot remove what the parent still uses.
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setuid(65534) != 0) ::_exit(3);
    std::string error;
    // The exit code names the outcome: 0 refused with "permission denied", 1 served after all, 2
    // another error, 3 no change of uid.
    const bool ok = sendControlRequest(dir.path(), "raise", &error);
    ::_exit(ok ? 1 : (error == "permission denied" ? 0 : 2));
  }
  // The child is polled with WNOHANG because the server it talks to runs only inside waiter.wait;
  // a blocking waitpid would stop that server.
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) waiter.wait(20);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A client of the socket that sends what it is told, when it is told.
int connectTo(const std::string& folder) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string path = folder + "/lumo.sock";
  // The size + 1 takes the ending NUL along. The path has to fit sun_path, 108 bytes on Linux:
  // with the 10 characters of "/lumo.sock" and the NUL, the folder may have at most 97.
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  // A Unix stream connect completes once the connection is queued, before it is accepted, so the
  // test thread can connect first and let the waiter accept afterwards.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Runs the waiter (the UI thread's loop) until `done` or 10 s.
template <typename Done>
void runLoopUntil(PollWaiter& waiter, Done done) {
  // The condition is tested before each wait, so a state already reached costs no time. Running
  // out of rounds is not reported here; the caller's next check has to catch it.
  for (int i = 0; i < 1000 && !done(); ++i) waiter.wait(10);
}

// Takes whatever has arrived off the socket. Nothing yet, a closed connection and an error all
// give an empty string, so callers poll until it is not empty.
std::string replyOn(int fd) {
  char buf[128];
  const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

TEST(Instance, SlowAndSilentClientsHoldUpNobody) {
  lumo::test::TempDir dir;
  PollWaiter waiter;
  InstanceGuard guard;
  ASSERT_EQ(guard.acquire(dir.path()), InstanceState::Primary);
  int handled = 0;
  ASSERT_TRUE(guard.startServer(waiter, [&](const ControlRequest&) { return ++handled > 0; }));
  // Ten that never send, and one that sends half a line.
  // (The loop accepts each in turn, as it would while running.)
  std::vector<int> silent;
  for (int i = 0; i < 10; ++i) {
    silent.push_back(connectTo(dir.path()));
    waiter.wait(0);
  }
  // Four bytes without a newline: the server has to keep "comm" for this client until "and 303
  // 0\n" completes it to "command 303 0".
  const int slow = connectTo(dir.path());
  ASSERT_EQ(::send(slow, "comm", 4, 0), 4);
  waiter.wait(0);
  // A well-formed request of another client is answered while they wait.
  std::string error;
  std::atomic<bool> finished{false};
  bool delivered = false;
  std::thread client([&] {
    delivered = sendControlRequest(dir.path(), "command 302 0", &error);
    finished = true;
  });
  runLoopUntil(waiter, [&] { return finished.load(); });
  client.join();
  EXPECT_TRUE(delivered) << error;
  // Still 1, as the half line must not reach the handler.
  EXPECT_EQ(handled, 1);
  // The slow one finishes its line and is served too.
  ASSERT_EQ(::send(slow, "and 303 0\n", 10, 0), 10);
  std::string slowReply;
  // The reply is stored within the condition because replyOn consumes it; a second call would find
  // nothing.
  runLoopUntil(waiter, [&] { return !(slowReply = replyOn(slow)).empty(); });
  EXPECT_EQ(slowReply, "ok\n");
  EXPECT_EQ(handled, 2);
  // The silent ones are told so at their deadline and closed.
  std::string silentReply;
  // The server's own deadline must pass within this loop's 10 s for the reply to be seen.
  runLoopUntil(waiter, [&] { return !(silentReply = replyOn(silent.back())).empty(); });
  EXPECT_EQ(silentReply, "error request timed out\n");
  for (int fd : silent) ::close(fd);
  ::close(slow);
}

TEST(Instance, RefusesMoreConnectionsThanItServes) {
  lumo::test::TempDir dir;
  PollWaiter waiter;
  InstanceGuard guard;
  ASSERT_EQ(guard.acquire(dir.path()), InstanceState::Primary);
  ASSERT_TRUE(guard.startServer(waiter, [](const ControlRequest&) { return true; }));
  std::vector<int> open;
  // Idle connections take every place. Accepting each before the next is made leaves the extra one
  // as the first beyond kMaxConnections; it gets its answer without sending a byte.
  for (size_t i = 0; i < kMaxConnections; ++i) {
    open.push_back(connectTo(dir.path()));
    waiter.wait(0);
  }
  const int extra = connectTo(dir.path());
  std::string reply;
  runLoopUntil(waiter, [&] { return !(reply = replyOn(extra)).empty(); });
  EXPECT_EQ(reply, "error busy\n");
  for (int fd : open) ::close(fd);
  ::close(extra);
}

TEST(Instance, LockFileMustBeARegularFileReachedWithoutALink) {
  struct Case {
    const char* what;
    // Puts the obstacle under the lock's name before acquire looks there. The lambdas capture
    // nothing, which is what lets them convert to this pointer.
    void (*make)(const std::string& folder);
    const char* error;
  };
  // The link's target does not exist, so an open that followed it and created files would leave
  // "planted" behind, which the last check looks for. Opening a FIFO for reading or writing alone
  // can block without a peer, so that row also shows that acquire returns.
  const Case cases[] = {
      {"a folder", [](const std::string& f) { ::mkdir((f + "/lumo.lock").c_str(), 0700); }, "Is a directory"},
      {"a dangling link",
       [](const std::string& f) { [[maybe_unused]] int r = ::symlink((f + "/planted").c_str(), (f + "/lumo.lock").c_str()); },
       "is a symbolic link"},
      {"a FIFO", [](const std::string& f) { ::mkfifo((f + "/lumo.lock").c_str(), 0600); }, "not a regular file"},
  };
  for (const auto& c : cases) {
    lumo::test::TempDir dir;
    c.make(dir.path());
    InstanceGuard guard;
    EXPECT_EQ(guard.acquire(dir.path()), InstanceState::Failed) << c.what;
    EXPECT_NE(guard.error().find(c.error), std::string::npos) << c.what << ": " << guard.error();
    EXPECT_FALSE(lumo::test::exists(dir.file("planted"))) << c.what;
  }
}

}  // namespace
}  // namespace lumo::platform
