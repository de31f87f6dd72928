// The real program started in a bad state of its own files: settings it
// cannot read or that attack it, leftovers of killed saves, links where its
// files should be, an unsafe runtime folder, a slow client of its socket.
// Each time it must start (or refuse clearly), lose nothing, and end on
// SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/other_user.h"
#include "tests/support/temp_dir.h"

namespace lumo::test {
namespace {

const std::vector<std::string> kHeadless = {"--display=headless", "--audio-output=null"};

// The values go directly under the program's key, so each line in them must bring its own newline.
std::string regWith(const std::string& values) {
  return "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Tavik\\Lumo]\n" + values;
}

std::string logOf(const XdgSandbox& xdg) { return readUtf16File(xdg.logFile()); }

// The socket in the runtime folder is the sign that start-up has come far enough for a test to
// send signals or commands.
bool started(const XdgSandbox& xdg) {
  return eventually([&] { return exists(xdg.runtime() + "/lumo.sock"); });
}


TEST(BadState, SettingsThatCannotBeReadAreLeftAlone) {
  for (const auto& c : kUnreadableFiles) {
    XdgSandbox xdg;
    makeDirs(xdg.config());
    c.make(xdg.userReg());
    // The description is taken before the program starts, so the comparison after its exit covers
    // start-up, the run and the save at the end.
    const std::string before = describePath(xdg.userReg());
    ChildProcess lumo(kHeadless);
    ASSERT_TRUE(started(xdg)) << c.what;
    lumo.signal(SIGTERM);
    EXPECT_EQ(lumo.wait(10000), 0) << c.what;
    EXPECT_EQ(describePath(xdg.userReg()), before) << c.what;
    const std::string log = logOf(xdg);
    EXPECT_NE(log.find("cannot read " + xdg.userReg()), std::string::npos) << log;
    EXPECT_NE(log.find("running with the defaults and leaving the file as it is"), std::string::npos) << log;
  }
}

// A user.reg edited with sudo stays root's, 0600, in the user's own folder:
// the player, run as that user, must neither read nor replace it.
TEST(BadState, SettingsOfAnotherOwnerAreLeftAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user";
  if (!exists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv is not installed";
  XdgSandbox xdg;
  makeDirs(xdg.config());
  makeDirs(xdg.state());
  const std::string text = regWith("\"MusicVolume\"=dword:00000030\n");
  writeFile(xdg.userReg(), text);
  const std::string chown = "chown -R 65534:65534 '" + xdg.root() + "' && chmod 755 '" + xdg.root() + "'";
  ASSERT_EQ(std::system(chown.c_str()), 0);
  ASSERT_EQ(::chown(xdg.userReg().c_str(), 0, 0), 0);
  ASSERT_EQ(::chmod(xdg.userReg().c_str(), 0600), 0);
  const std::string before = describePath(xdg.userReg());
  const OtherUser other;
  std::vector<std::string> args = other.command();
  for (const char* word : {"--display=headless", "--audio-output=null"}) args.push_back(word);
  std::vector<char*> argv;
  for (std::string& word : args) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execv("/usr/bin/setpriv", argv.data());
    ::_exit(127);
  }
  const bool up = started(xdg);
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(up);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(describePath(xdg.userReg()), before);
  EXPECT_NE(logOf(xdg).find("Permission denied; running with the defaults and leaving the file as it is"),
            std::string::npos)
      << logOf(xdg);
}

TEST(BadState, DeeplyNestedSettingsAreKeptAside) {
  XdgSandbox xdg;
  makeDirs(xdg.config());
  // The whole key stands on the second line of the file, which is the line number the log message
  // below must name.
  std::string deep = "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER";
  for (int i = 0; i < 60000; ++i) deep += "\\a";  // crashed every start, recursing once a level
  deep += "]\n";
  writeFile(xdg.userReg(), deep);
  ChildProcess lumo(kHeadless);
  ASSERT_TRUE(started(xdg));
  lumo.signal(SIGTERM);
  EXPECT_EQ(lumo.wait(10000), 0);
  // The rejected text must survive byte for byte in the .broken file, while user.reg itself is
  // written anew with defaults such as volume 0x50, which is 80.
  EXPECT_EQ(readFile(xdg.userReg() + ".broken"), deep);
  EXPECT_NE(logOf(xdg).find("line 2: key nested 60000 levels deep"), std::string::npos) << logOf(xdg);
  EXPECT_NE(readFile(xdg.userReg()).find("\"MusicVolume\"=dword:00000050"), std::string::npos);
}

TEST(BadState, LeftoversGoAndAHandWrittenLinkedFileKeepsItsShape) {
  XdgSandbox xdg;
  makeDirs(xdg.config());
  // The real file lies outside the settings folder and is reached through a link, as with settings
  // kept in a dotfiles folder.
  const std::string target = xdg.root() + "/dotfiles/lumo.reg";
  makeDirs(xdg.root() + "/dotfiles");
  writeFile(target, regWith("; quiet at night\n\"MusicVolume\"=dword:00000030\n"));
  ::chmod(target.c_str(), 0640);
  ASSERT_EQ(::symlink(target.c_str(), xdg.userReg().c_str()), 0);
  // What two saves killed with SIGKILL left behind.
  writeFile(xdg.userReg() + ".tmp-31337", std::string(1 << 20, 'x'));
  // One leftover lies beside the link and one beside its target, so the clean-up has to look in
  // both folders.
  writeFile(target + ".tmp-4242", "partial");
  ChildProcess lumo(kHeadless);
  ASSERT_TRUE(started(xdg));
  // Checked while the program still runs, which shows that the leftovers go at start-up and not
  // with the save at exit.
  EXPECT_FALSE(exists(xdg.userReg() + ".tmp-31337"));
  EXPECT_FALSE(exists(target + ".tmp-4242"));
  lumo.signal(SIGTERM);
  EXPECT_EQ(lumo.wait(10000), 0);
  // The save has to write to the target and leave the link in place; renaming a new file over
  // user.reg would turn the link into a plain file.
  EXPECT_EQ(describePath(xdg.userReg()), "link to " + target);
  const std::string saved = describePath(target);
  // The description gives the mode in decimal: octal 0640 is 4 * 64 + 4 * 8 = 288 + ... = 416, so
  // the save kept the file's permissions.
  EXPECT_EQ(saved.substr(0, 11), "file 0 416 ") << saved;  // 0640
  EXPECT_NE(saved.find("; quiet at night\n\"MusicVolume\"=dword:00000030\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\"OffLCD\"=hex(4):19"), std::string::npos) << saved;  // defaults written back
}

TEST(BadState, OverlongLastFolderIsLoggedWhenTheDefaultIsUsed) {
  XdgSandbox xdg;
  makeDirs(xdg.config());
  // The file holds two backslashes, the escaped form of one, so the value is 301 characters long
  // and exceeds the limit of 259.
  writeFile(xdg.userReg(), regWith("\"LastFolder\"=\"\\\\" + std::string(300, 'm') + "\"\n"));
  ChildProcess lumo(kHeadless);
  ASSERT_TRUE(started(xdg));
  lumo.signal(SIGTERM);
  EXPECT_EQ(lumo.wait(10000), 0);
  EXPECT_NE(logOf(xdg).find("setting \"LastFolder\" is longer than 259 characters; using " +
                            std::string(1, '\\')),
            std::string::npos)
      << logOf(xdg);
}

// A termination signal before the loop runs ends start-up in order: here
// the program waits for a settings lock another process holds, to clear
// the leftover of a save that was killed.
TEST(BadState, SignalDuringStartUpEndsItInOrder) {
  XdgSandbox xdg;
  makeDirs(xdg.config());
  writeFile(xdg.userReg() + ".tmp-1", "half a save");
  const int lock = ::open((xdg.userReg() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  ChildProcess lumo(kHeadless);
  ASSERT_TRUE(eventually([&] { return exists(xdg.logFile()); }));
  lumo.signal(SIGTERM);
  EXPECT_EQ(lumo.wait(10000), 0);
  ::close(lock);
  const std::string log = logOf(xdg);
  EXPECT_NE(log.find("start-up stopped by signal 15"), std::string::npos) << log;
  EXPECT_EQ(log.find("lumo v0.40"), std::string::npos) << log;  // stopped before the window's start-up ran on
  EXPECT_FALSE(exists(xdg.userReg()));
  EXPECT_FALSE(exists(xdg.runtime() + "/lumo.sock"));
}

// Without a usable XDG_RUNTIME_DIR (none, or one open to others) the lock
// and the socket live in the user's own state folder, which nobody else
// can make first; the clients find the player there.
TEST(BadState, WithoutAPrivateRuntimeFolderTheStateFolderHoldsTheSocket) {
  struct Case {
    const char* what;
    mode_t mode;  // of XDG_RUNTIME_DIR; 0: unset
    const char* says;
  };
  const Case cases[] = {{"unset", 0, ""}, {"open to everyone", 01777, "is open to other users (mode 1777); using "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    XdgSandbox xdg;
    if (c.mode == 0) {
      ::unsetenv("XDG_RUNTIME_DIR");
    } else {
      ASSERT_EQ(::chmod(xdg.runtime().c_str(), c.mode), 0);
    }
    const std::string run = xdg.state() + "/run";
    TempDir output;
    ChildProcess lumo(kHeadless, output.path());
    ASSERT_TRUE(eventually([&] { return exists(run + "/lumo.sock"); }));
    EXPECT_EQ(runLumo({"--command=savevolume"}), 0);
    lumo.signal(SIGTERM);
    EXPECT_EQ(lumo.wait(10000), 0);
    // Said on stderr: the folders are found before the log is opened.
    const std::string err = readFile(output.file("stderr"));
    EXPECT_NE(err.find(std::string(c.says) + (*c.says ? run : "")), std::string::npos) << err;
    EXPECT_FALSE(exists(xdg.runtime() + "/lumo.sock"));
  }
}

// Returns a connected descriptor that the caller must close, or -1. The path and its final null
// must fit into sun_path.
int connectTo(const std::string& socketPath) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.size() + 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Reads until the other side closes the connection, so it returns the full reply even when it
// comes in pieces.
std::string request(const std::string& socketPath, const std::string& line) {
  const int fd = connectTo(socketPath);
  if (fd < 0) return "no connection";
  // MSG_NOSIGNAL turns a write to a closed connection into an error; SIGPIPE would end the whole
  // test run.
  [[maybe_unused]] const ssize_t sent = ::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
  std::string reply;
  char buf[128];
  ssize_t n;
  while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) reply.append(buf, static_cast<size_t>(n));
  ::close(fd);
  return reply;
}

TEST(BadState, SilentClientsDoNotHoldUpCommandsAndBadOnesAreRefused) {
  XdgSandbox xdg;
  makeDirs(xdg.config());
  writeFile(xdg.userReg(), regWith("\"DebugOn\"=hex(4):01\n"));
  ChildProcess lumo(kHeadless);
  ASSERT_TRUE(started(xdg));
  const std::string sock = xdg.runtime() + "/lumo.sock";
  std::vector<int> silent;
  // These connections send nothing and stay open until the end, so every command below has to get
  // through beside them.
  for (int i = 0; i < 10; ++i) silent.push_back(connectTo(sock));
  EXPECT_EQ(runLumo({"--command=next"}), 0);
  EXPECT_TRUE(eventually([&] { return logOf(xdg).find("WM_COMMAND 302") != std::string::npos; }));
  struct Case {
    const char* line;
    const char* reply;
  };
  // 4294967297 is 2^32 + 1 and would become 1 if cut to 32 bits; 101 is the first volume past the
  // range. The last case is valid and shows that refusals do not stop later commands.
  const Case cases[] = {
      {"command -1 0\n", "error malformed request\n"},
      {"command 4294967297 0\n", "error unknown command (301 to 305)\n"},
      {"command 304 101\n", "error volume out of range (0 to 100)\n"},
      {"command 301 7\n", "error this command takes no parameter\n"},
      {"command 304 42\n", "ok\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(request(sock, c.line), c.reply) << c.line;
  EXPECT_TRUE(eventually([&] { return logOf(xdg).find("WM_COMMAND 304") != std::string::npos; }));
  // The valid 304 was sent last and is already in the log, so a refused command that had got
  // through would be there too.
  EXPECT_EQ(logOf(xdg).find("WM_COMMAND -1"), std::string::npos);
  EXPECT_EQ(logOf(xdg).find("WM_COMMAND 301"), std::string::npos);
  for (int fd : silent) ::close(fd);
  lumo.signal(SIGTERM);
  EXPECT_EQ(lumo.wait(10000), 0);
}

TEST(BadState, LockAndLogAreNeverReachedThroughALink) {
  XdgSandbox xdg;
  const std::string lock = xdg.runtime() + "/lumo.lock";
  // A lock that is a folder or a link is an error, not a run without the
  // single-instance guard; the link's target is not created.
  ::mkdir(lock.c_str(), 0700);
  EXPECT_EQ(runLumo(kHeadless), 1);
  ::rmdir(lock.c_str());
  // The target does not exist, so opening the lock through the link with creation allowed would
  // make the file, and its absence below shows that this did not happen.
  ASSERT_EQ(::symlink((xdg.root() + "/planted").c_str(), lock.c_str()), 0);
  EXPECT_EQ(runLumo(kHeadless), 1);
  EXPECT_FALSE(exists(xdg.root() + "/planted"));
  ::unlink(lock.c_str());

  // A log that is a link: the program runs without its log and leaves the
  // target as it was.
  EXPECT_NE(logOf(xdg).find("single-instance lock: " + lock + ": is a symbolic link"), std::string::npos);
  ::unlink(xdg.logFile().c_str());
  // The content is compared after a complete run, so a log line written through the link at any
  // stage would show.
  writeFile(xdg.root() + "/precious", "keep me");
  ASSERT_EQ(::symlink((xdg.root() + "/precious").c_str(), xdg.logFile().c_str()), 0);
  ChildProcess lumo(kHeadless);
  ASSERT_TRUE(started(xdg));
  lumo.signal(SIGTERM);
  EXPECT_EQ(lumo.wait(10000), 0);
  EXPECT_EQ(readFile(xdg.root() + "/precious"), "keep me");
}

}  // namespace
}  // namespace lumo::test
