// A temporary folder that removes itself, and helpers to run the program
// against private XDG folders.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace lumo::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& relative) const { return path_ + "/" + relative; }

 private:
  std::string path_;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& data);
bool exists(const std::string& path);
void makeDirs(const std::string& path);

// Decodes a UTF-16LE file (the log) into UTF-8 for assertions.
std::string readUtf16File(const std::string& path);

// Private XDG folders below one temporary root, set in this process's
// environment while the object lives (and given to child processes).
// What lies at `path`, for comparing before and after: "missing",
// "folder", "fifo", "link to TARGET", or "file UID MODE BYTES".
std::string describePath(const std::string& path);

// Settings files a program cannot read as such: each `make` puts one at
// the path given.
struct UnreadableFileCase {
  const char* what;
  void (*make)(const std::string& path);
};
extern const UnreadableFileCase kUnreadableFiles[3];

class XdgSandbox {
 public:
  XdgSandbox();
  ~XdgSandbox();
  const std::string& root() const { return dir_.path(); }
  std::string config() const { return dir_.file("config/lumo"); }
  std::string state() const { return dir_.file("state/lumo"); }
  std::string runtime() const { return dir_.file("runtime"); }
  std::string music() const { return dir_.file("home/Music"); }
  std::string userReg() const { return config() + "/user.reg"; }
  std::string logFile() const { return state() + "/lumo.log"; }

 private:
  TempDir dir_;
  std::map<std::string, std::string> saved_;
};

// The text after `"NAME"=` in the sandbox's settings file ("dword:…",
// "\"…\"", "hex(4):…"), or "" when the value is not there.
std::string regValue(const XdgSandbox& xdg, const std::string& name);

// The command that runs a program of this build: empty in a native build;
// in a cross build, the emulator's words (LUMO_TARGET_RUNNER), which go in
// front of the program's path wherever a test starts it by path.
std::vector<std::string> targetRunner();
// `program` as a shell command word list: the runner's words, then program.
std::string targetCommand(const std::string& program);
// True when this build's programs run under an emulator.
inline bool underEmulator() { return !targetRunner().empty(); }

// A child process running the real binary. With `outputFolder` its
// standard output and error go to "stdout" and "stderr" there.
class ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& args, const std::string& outputFolder = "");
  ~ChildProcess();
  int pid() const { return pid_; }
  void signal(int sig);
  // Waits up to timeoutMs; returns the exit code, or -1 on time-out (the
  // child is then killed), or 128+signal when it died of a signal.
  int wait(int timeoutMs);
  bool running();

 private:
  int pid_ = -1;
  int status_ = 0;
  bool reaped_ = false;
};

// Runs the binary to its end and returns its exit code.
int runLumo(const std::vector<std::string>& args, int timeoutMs = 20000);

// Runs the binary to its end and keeps what it printed.
struct LumoRun {
  int code = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};
LumoRun runLumoCaptured(const std::vector<std::string>& args, int timeoutMs = 20000);

// The lines of `text`, without their line ends.
std::vector<std::string> linesOf(const std::string& text);

// Polls `cond` every 20 ms up to timeoutMs.
template <typename Cond>
bool eventually(Cond cond, int timeoutMs = 10000);

}  // namespace lumo::test

#include "tests/support/temp_dir_inl.h"
