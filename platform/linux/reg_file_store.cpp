#include "platform/linux/reg_file_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/reg_file.h"
#include "platform/report.h"
#include "platform/text_codec.h"

namespace lumo::platform {
namespace {

std::string folderOfNative(const std::string& p) {
  const size_t slash = p.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return p.substr(0, slash);
}

bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool onlyWhitespace(const std::string& s) {
  for (char c : s) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  }
  return true;
}

void mkdirs(const std::string& folder) {
  if (folder.empty() || folder == "/" || folder == ".") return;
  struct stat st;
  if (::stat(folder.c_str(), &st) == 0) return;
  mkdirs(folderOfNative(folder));
  ::mkdir(folder.c_str(), 0700);
}

}  // namespace

bool readWholeFile(const std::string& nativePath, std::string* out) {
  const int fd = ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  out->clear();
  char buf[65536];
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      ::close(fd);
      errno = e;
      return false;
    }
    if (n == 0) break;
    out->append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

bool writeFileAtomically(const std::string& nativePath, const std::string& data) {
  const std::string folder = folderOfNative(nativePath);
  mkdirs(folder);
  const std::string lockPath = nativePath + ".lock";
  const int lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd < 0) return false;
  while (::flock(lockFd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      ::close(lockFd);
      return false;
    }
  }
  const std::string tmp = nativePath + ".tmp-" + std::to_string(::getpid());
  bool ok = false;
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ok = writeAll(fd, data.data(), data.size()) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(tmp.c_str(), nativePath.c_str()) == 0;
    if (!ok) ::unlink(tmp.c_str());
    if (ok) {
      const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
      }
    }
  }
  ::flock(lockFd, LOCK_UN);
  ::close(lockFd);
  return ok;
}

bool RegFileStore::load(Hive hive, RegKeyNode& root) {
  std::string text;
  if (!readWholeFile(path_, &text)) {
    if (errno == ENOENT) return true;
    report(u"cannot read " + utf8ToUtf16(path_) + u": " + utf8ToUtf16(std::strerror(errno)) +
           u"; running with the defaults");
    return false;
  }
  if (onlyWhitespace(text)) return true;
  RegKeyNode scratch[3];
  RegKeyNode* roots[3] = {&scratch[0], &scratch[1], &scratch[2]};
  std::string error;
  if (!parseRegFile(text, roots, 1u << static_cast<unsigned>(hive), &error)) {
    std::string aside = path_ + ".broken";
    struct stat st;
    for (int n = 1; ::stat(aside.c_str(), &st) == 0; ++n) {
      aside = path_ + ".broken-" + std::to_string(n);
    }
    const bool kept = ::rename(path_.c_str(), aside.c_str()) == 0;
    report(utf8ToUtf16(path_) + u" " + utf8ToUtf16(error) +
           (kept ? u"; kept as " + utf8ToUtf16(aside) : u"; could not be kept aside") +
           u"; running with the defaults");
    return false;
  }
  root.values = std::move(scratch[static_cast<int>(hive)].values);
  root.children = std::move(scratch[static_cast<int>(hive)].children);
  return true;
}

bool RegFileStore::save(Hive hive, const RegKeyNode& root) {
  return writeFileAtomically(path_, serializeRegFile(hive, root));
}

bool mergeMachineFile(Registry& reg, const std::string& nativePath) {
  std::string text;
  if (!readWholeFile(nativePath, &text)) return errno == ENOENT;
  RegKeyNode scratch[3];
  RegKeyNode* roots[3] = {&scratch[0], &scratch[1], &scratch[2]};
  std::string error;
  const unsigned allowed = (1u << static_cast<unsigned>(Hive::LocalMachine)) |
                           (1u << static_cast<unsigned>(Hive::ClassesRoot));
  if (!parseRegFile(text, roots, allowed, &error)) {
    report(utf8ToUtf16(nativePath) + u" " + utf8ToUtf16(error) + u"; file ignored");
    return false;
  }
  reg.merge(Hive::LocalMachine, scratch[static_cast<int>(Hive::LocalMachine)]);
  reg.merge(Hive::ClassesRoot, scratch[static_cast<int>(Hive::ClassesRoot)]);
  return true;
}

}  // namespace lumo::platform
