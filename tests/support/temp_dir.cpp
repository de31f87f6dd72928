/*
 * Gives tests throwaway folders, a private environment and child processes running the real
 * binary. An XdgSandbox must exist before the ChildProcess meant to use it, since the child gets
 * the environment as it stands at the spawn. Whichever call collects the child keeps its status,
 * so later calls neither wait for nor signal that pid again. The file helpers put input in place
 * and read back settings, logs and captured output.
 */
#include "tests/support/temp_dir.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace lumo::test {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  std::string templ = std::string(base && *base ? base : "/tmp") + "/lumo-test-XXXXXX";
  // mkdtemp replaces the X's in place, so it needs a writable, null-terminated buffer.
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back(0);
  if (!::mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

TempDir::~TempDir() {
  const std::string cmd = "rm -rf '" + path_ + "'";
  [[maybe_unused]] const int r = std::system(cmd.c_str());
}

// A missing file reads as "", the same as an empty one; binary mode keeps the bytes as they are.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void writeFile(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
}

// stat follows links, so a link whose target is gone counts as absent.
bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

void makeDirs(const std::string& path) {
  // Makes each parent before its child: "/a/b" gives "/a" at i = 2, then "/a/b" at i = 4. Starting
  // at 1 skips the leading slash. Folders already there just make mkdir fail, which is ignored.
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') ::mkdir(path.substr(0, i).c_str(), 0700);
  }
}

std::string readUtf16File(const std::string& path) {
  const std::string raw = readFile(path);
  std::string out;
  // Takes two bytes a turn, low byte first; an odd last byte is dropped. E9 00 becomes 0xE9,
  // written as C3 A9.
  for (size_t i = 0; i + 1 < raw.size(); i += 2) {
    const unsigned c = static_cast<unsigned char>(raw[i]) | (static_cast<unsigned char>(raw[i + 1]) << 8);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

XdgSandbox::XdgSandbox() {
  const std::pair<const char*, std::string> vars[] = {
      {"XDG_CONFIG_HOME", dir_.file("config")}, {"XDG_STATE_HOME", dir_.file("state")},
      {"XDG_RUNTIME_DIR", dir_.file("runtime")}, {"XDG_DATA_HOME", dir_.file("data")},
      {"HOME", dir_.file("home")}};
  for (const auto& [name, value] : vars) {
    const char* old = std::getenv(name);
    // The marker keeps "was not set" apart from "was set but empty", so the destructor knows
    // whether to unset or restore.
    saved_[name] = old ? old : std::string("\x01unset");
    makeDirs(value);
    ::setenv(name, value.c_str(), 1);
  }
  ::chmod(runtime().c_str(), 0700);
  makeDirs(music());
}

// This body runs before dir_ is destroyed, so the variables point back to their old values before
// the folders go.
XdgSandbox::~XdgSandbox() {
  for (const auto& [name, value] : saved_) {
    if (value == "\x01unset") ::unsetenv(name.c_str());
    else ::setenv(name.c_str(), value.c_str(), 1);
  }
}

std::string regValue(const XdgSandbox& xdg, const std::string& name) {
  const std::string reg = readFile(xdg.userReg());
  const size_t at = reg.find("\"" + name + "\"=");
  if (at == std::string::npos) return {};
  // The 3 covers two quotes and the equals sign: for "Vol"= found at 0, the value starts at 6.
  const size_t from = at + name.size() + 3;
  const size_t end = reg.find_first_of("\r\n", from);
  return reg.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

std::vector<std::string> targetRunner() {
  std::vector<std::string> words;
  std::istringstream in(LUMO_TARGET_RUNNER);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::string targetCommand(const std::string& program) {
  std::string command;
  for (const std::string& word : targetRunner()) command += word + " ";
  return command + program;
}

ChildProcess::ChildProcess(const std::vector<std::string>& args, const std::string& outputFolder) {
  std::vector<std::string> full = targetRunner();
  full.push_back(LUMO_BINARY);
  full.insert(full.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into the strings of full, so full must not change from here until the spawn.
  for (auto& a : full) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  // A signal mask is inherited, so the child starts with an empty one; signals blocked in the test
  // would otherwise stay blocked there.
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  const std::string out = outputFolder + "/stdout", err = outputFolder + "/stderr";
  if (!outputFolder.empty()) {
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  // After a failed spawn pid_ is -1: wait() returns -1, and signal() and the destructor do
  // nothing.
  if (posix_spawnp(&pid_, argv[0], &files, &attr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attr);
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !reaped_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status_, 0);
  }
}

void ChildProcess::signal(int sig) {
  if (pid_ > 0 && !reaped_) ::kill(pid_, sig);
}

// Not a pure query: it reaps a child that has ended and keeps status_, from which a later wait()
// still gets the exit code.
bool ChildProcess::running() {
  if (pid_ <= 0 || reaped_) return false;
  const int r = ::waitpid(pid_, &status_, WNOHANG);
  if (r == pid_) reaped_ = true;
  return !reaped_;
}

int ChildProcess::wait(int timeoutMs) {
  if (pid_ <= 0) return -1;
  // Counts 10 ms sleeps rather than reading a clock. A timeout of 0 still polls once, and a child
  // already reaped skips the loop.
  for (int waited = 0; !reaped_; waited += 10) {
    const int r = ::waitpid(pid_, &status_, WNOHANG);
    if (r == pid_) {
      reaped_ = true;
      break;
    }
    if (waited >= timeoutMs) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status_, 0);
      reaped_ = true;
      return -1;
    }
    ::usleep(10 * 1000);
  }
  if (WIFEXITED(status_)) return WEXITSTATUS(status_);
  if (WIFSIGNALED(status_)) return 128 + WTERMSIG(status_);
  return -1;
}

int runLumo(const std::vector<std::string>& args, int timeoutMs) {
  ChildProcess p(args);
  return p.wait(timeoutMs);
}

LumoRun runLumoCaptured(const std::vector<std::string>& args, int timeoutMs) {
  TempDir output;
  LumoRun run;
  {
    // The inner scope ends the child before its output is read; output outlives both. After a
    // time-out, what was printed so far is still returned.
    ChildProcess p(args, output.path());
    run.code = p.wait(timeoutMs);
  }
  run.out = readFile(output.file("stdout"));
  run.err = readFile(output.file("stderr"));
  return run;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // A final line end adds no empty line: "a\r\n\nb\n" gives "a", "" and "b".
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::string describePath(const std::string& path) {
  struct stat st;
  // lstat describes a link itself, even one without a target.
  if (::lstat(path.c_str(), &st) != 0) return "missing";
  if (S_ISLNK(st.st_mode)) {
    char buf[512];
    const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
    return "link to " + std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
  }
  if (S_ISDIR(st.st_mode)) return "folder";
  if (S_ISFIFO(st.st_mode)) return "fifo";
  // The mode is printed in decimal, so 0600 shows as 384. FIFOs are handled above because opening
  // one here could block.
  return "file " + std::to_string(st.st_uid) + " " + std::to_string(st.st_mode & 07777) + " " +
         readFile(path);
}

const UnreadableFileCase kUnreadableFiles[3] = {
    {"a folder", [](const std::string& p) { ::mkdir(p.c_str(), 0700); }},
    // Opening a FIFO used to wait for a writer for ever.
    {"a FIFO", [](const std::string& p) { ::mkfifo(p.c_str(), 0600); }},
    {"a link to /dev/zero", [](const std::string& p) { [[maybe_unused]] int r = ::symlink("/dev/zero", p.c_str()); }},
};

}  // namespace lumo::test
