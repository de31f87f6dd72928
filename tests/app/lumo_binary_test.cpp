// The real program as a child process against private XDG folders.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace lumo::test {
namespace {

// Runs the program as a child process in a fresh XdgSandbox and judges it from outside, by its
// exit code, its settings file and its log. Settings a test needs are written before the start.
// Running then launches the child and waits for its socket, a signal ends it, and the files are
// read afterwards. That order matters, because the last log line and the saved settings are
// complete only once wait has returned. The last two tests use runs that end by themselves and
// need no signal.
const std::string kProgramKey = "[HKEY_CURRENT_USER\\Software\\Tavik\\Lumo]";

std::string regWith(const std::string& values) {
  return "Windows Registry Editor Version 5.00\n\n" + kProgramKey + "\n" + values;
}

// Reads the whole log again on each call, so it can be polled while the child is still writing.
bool logHas(const XdgSandbox& xdg, const std::string& text) {
  return readUtf16File(xdg.logFile()).find(text) != std::string::npos;
}

// Starts lumo and waits until start-up has written its log.
struct Running {
  // A gtest ASSERT cannot end a test from inside a constructor, so a start that times out only
  // leaves started false, and each test asserts it before going on.
  explicit Running(const XdgSandbox& xdg, std::vector<std::string> args = {"--display=headless"})
      : child(args) {
    started = eventually([&] { return exists(xdg.runtime() + "/lumo.sock"); });
  }
  ChildProcess child;
  bool started = false;
};

TEST(LumoBinary, FirstRunWritesEveryDefaultAndAnOrderlyLog) {
  XdgSandbox xdg;
  Running lumo(xdg);
  ASSERT_TRUE(lumo.started);
  const std::string reg = readFile(xdg.userReg());
  // The numbers are hexadecimal: dword:00000050 is a volume of 80.
  for (const char* line : {"\"OffLCD\"=hex(4):19", "\"MusicVolume\"=dword:00000050",
                           "\"SaveLastMusic\"=hex(4):01", "\"LastMusic\"=\"\"", "\"DebugOn\"=hex(4):00"}) {
    EXPECT_NE(reg.find(line), std::string::npos) << line << "\n" << reg;
  }
  std::string music = xdg.music();
  std::string escaped;
  // The file holds the path with backslashes, each doubled inside the quotes: /a/b is stored as
  // \\a\\b.
  for (char c : music) escaped += c == '/' ? std::string("\\\\") : std::string(1, c);
  EXPECT_NE(reg.find("\"LastFolder\"=\"" + escaped + "\""), std::string::npos) << reg;

  lumo.child.signal(SIGTERM);
  EXPECT_EQ(lumo.child.wait(10000), 0);
  const std::string log = readUtf16File(xdg.logFile());
  ASSERT_FALSE(log.empty());
  // Every line: "hh:mm:ss \t<free bytes> \t<message>\r\n"; the first is the version.
  size_t pos = 0;
  int lines = 0;
  std::string first, last;
  while (pos < log.size()) {
    const size_t end = log.find("\r\n", pos);
    ASSERT_NE(end, std::string::npos);
    const std::string line = log.substr(pos, end - pos);
    // Guards the fixed positions read below: eight characters of time and two separators of two
    // characters make 12.
    ASSERT_GE(line.size(), 12u) << line;
    EXPECT_TRUE(isdigit(line[0]) && isdigit(line[1]) && line[2] == ':' && line[5] == ':' &&
                line.substr(8, 2) == " \t")
        << line;
    // The search starts at 10 to pass the separator at 8. In "12:34:56 \t1000 \tquit" the number
    // fills 10 to 13, the second separator is at 14 and the message starts at 16.
    const size_t tab = line.find(" \t", 10);
    ASSERT_NE(tab, std::string::npos) << line;
    EXPECT_EQ(line.find_first_not_of("0123456789", 10), tab) << line;
    const std::string message = line.substr(tab + 2);
    if (lines++ == 0) first = message;
    last = message;
    pos = end + 2;
  }
  EXPECT_EQ(first, "lumo v0.40");
  EXPECT_EQ(last, "quit");
  EXPECT_FALSE(logHas(xdg, "ALmaximum"));  // diagnostics are off by default
}

TEST(LumoBinary, DebugOnWritesTheDiagnosticLines) {
  XdgSandbox xdg;
  makeDirs(xdg.config());
  // Escaped twice, for C++ and for the settings file: the file holds \\srv\\music\\Jazz, and the
  // log shows the path with single backslashes.
  writeFile(xdg.userReg(), regWith("\"DebugOn\"=hex(4):01\n\"LastFolder\"=\"\\\\srv\\\\music\\\\Jazz\"\n"));
  Running lumo(xdg);
  ASSERT_TRUE(lumo.started);
  std::string error;
  ASSERT_EQ(runLumo({"--command=next"}), 0);
  // The sender's exit does not prove that the running instance has logged the command yet, so the
  // log is polled.
  EXPECT_TRUE(eventually([&] { return logHas(xdg, "WM_COMMAND 302"); }));
  lumo.child.signal(SIGTERM);
  EXPECT_EQ(lumo.child.wait(10000), 0);
  for (const char* line : {"ALmaximum 9", "<\\srv\\music\\Jazz>", "<\\srv\\music>", "suspendTimout"}) {
    EXPECT_TRUE(logHas(xdg, line)) << line << "\n" << readUtf16File(xdg.logFile());
  }
}

TEST(LumoBinary, SecondStartExitsAtOnceAndTouchesNothing) {
  XdgSandbox xdg;
  Running lumo(xdg);
  ASSERT_TRUE(lumo.started);
  const std::string reg = readFile(xdg.userReg());
  // Taken as raw bytes, so even one line added to the log by the second start would show.
  const std::string log = readFile(xdg.logFile());
  EXPECT_EQ(runLumo({"--display=headless"}, 5000), 0);
  EXPECT_EQ(readFile(xdg.userReg()), reg);
  EXPECT_EQ(readFile(xdg.logFile()), log);
  EXPECT_TRUE(lumo.child.running());
  lumo.child.signal(SIGINT);
  EXPECT_EQ(lumo.child.wait(10000), 0);
}

TEST(LumoBinary, HandEditedVolumeIsLimitedInUseButKeptInTheFile) {
  XdgSandbox xdg;
  makeDirs(xdg.config());
  // Hexadecimal 96 is 150. The shutdown must leave this text as it was and not store the limited
  // value.
  writeFile(xdg.userReg(), regWith("\"MusicVolume\"=dword:00000096\n"));
  Running lumo(xdg);
  ASSERT_TRUE(lumo.started);
  lumo.child.signal(SIGHUP);
  EXPECT_EQ(lumo.child.wait(10000), 0);
  EXPECT_NE(readFile(xdg.userReg()).find("\"MusicVolume\"=dword:00000096"), std::string::npos);
}

TEST(LumoBinary, BrokenSettingsAreKeptAsideAndReported) {
  XdgSandbox xdg;
  makeDirs(xdg.config());
  const std::string typo = regWith("\"MusicVolume\"=dword:0000005O\n");  // letter O
  writeFile(xdg.userReg(), typo);
  Running lumo(xdg);
  ASSERT_TRUE(lumo.started);
  lumo.child.signal(SIGTERM);
  EXPECT_EQ(lumo.child.wait(10000), 0);
  // The copy must equal the faulty text byte for byte, so that the user can still repair it, while
  // the live file goes back to the default volume.
  EXPECT_EQ(readFile(xdg.userReg() + ".broken"), typo);
  EXPECT_NE(readFile(xdg.userReg()).find("\"MusicVolume\"=dword:00000050"), std::string::npos);
  EXPECT_TRUE(logHas(xdg, "line 4: dword")) << readUtf16File(xdg.logFile());
}

TEST(LumoBinary, FolderArgumentBecomesTheLibraryRoot) {
  XdgSandbox xdg;
  makeDirs(xdg.root() + "/My Music");
  // The space checks that the path survives as one argument. The folder is made first, since a
  // missing one is refused on the command line.
  Running lumo(xdg, {"--display=headless", xdg.root() + "/My Music"});
  ASSERT_TRUE(lumo.started);
  lumo.child.signal(SIGTERM);
  EXPECT_EQ(lumo.child.wait(10000), 0);
  std::string escaped;
  for (char c : xdg.root() + "/My Music") escaped += c == '/' ? std::string("\\\\") : std::string(1, c);
  EXPECT_NE(readFile(xdg.userReg()).find("\"LastFolder\"=\"" + escaped + "\""), std::string::npos)
      << readFile(xdg.userReg());
}

TEST(LumoBinary, RegistrationSwitchesRegisterAndRemoveWithoutAWindow) {
  XdgSandbox xdg;
  const std::string classes = xdg.config() + "/classes.reg";
  struct Case {
    const char* arg;
    bool registered;
  };
  // The cases share one classes.reg and build on each other: each removal follows a registration,
  // so there is something to remove. They also vary the prefix and the letter case of the
  // switches.
  const Case cases[] = {{"/regserver", true}, {"-UNREGSERVER", false}, {"-RegServer", true},
                        {"/UnregServer", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(runLumo({c.arg}), 0) << c.arg;
    const std::string text = readFile(classes);
    EXPECT_EQ(text.find("{B6A993E4-BFAA-452C-998F-BB4F6D6E0725}") != std::string::npos, c.registered)
        << c.arg << "\n" << text;
    EXPECT_EQ(text.find("[HKEY_CLASSES_ROOT\\dummy.WMPCore\\CLSID]") != std::string::npos, c.registered);
  }
  EXPECT_FALSE(exists(xdg.userReg()));  // no window, so no start-up and no settings
}

TEST(LumoBinary, CommandLineErrorsAndQueries) {
  XdgSandbox xdg;
  struct Case {
    std::vector<std::string> args;
    int code;
  };
  // Code 2 marks a command line that cannot be used, 1 a valid request that failed. With no
  // instance running, next gives 1 but volume=101 gives 2, so the value is checked before an
  // instance is sought.
  const Case cases[] = {
      {{"--version"}, 0},          {{"--help"}, 0},
      {{"--bogus"}, 2},            {{"--panel=12"}, 2},
      {{"--orientation=3"}, 2},    {{"a", "b"}, 2},
      {{"--command=next"}, 1},     // nobody runs
      {{"--command=volume=101"}, 2},
  };
  for (const auto& c : cases) EXPECT_EQ(runLumo(c.args), c.code) << c.args[0];
  EXPECT_FALSE(exists(xdg.logFile()));  // none of these opens the log
}

}  // namespace
}  // namespace lumo::test
