/*
 * Loads and saves one hive's file and merges the machine-wide one. Loading removes leftovers,
 * reads a bounded regular file and parses it into scratch trees, so a fault never leaves half a
 * hive in the caller's tree. Saving serialises the tree first and then replaces the file in one
 * rename under a lock. Two flags link the calls: holdBack_, set by a load that must leave the file
 * alone, stops later saves, and lockWasBusy_ shortens the wait after a save that found the lock
 * taken. A load must therefore come before the first save.
 */
#include "platform/linux/reg_file_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/instance.h"
#include "platform/linux/reg_file.h"
#include "platform/report.h"
#include "platform/text_codec.h"

namespace lumo::platform {
namespace {

constexpr int kMaxLinkHops = 40;

// "/a/b" gives "/a", "/a" gives "/" and a bare "a" gives ".", so the result can always be opened
// as a folder.
std::string folderOfNative(const std::string& p) {
  const size_t slash = p.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return p.substr(0, slash);
}

std::string nameOfNative(const std::string& p) {
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string errnoText(int e) { return std::strerror(e); }

// write may take only part of the data, so the loop goes on from where it stopped and retries
// after a signal. On false, errno is still that of the failed write.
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

// True for an empty string too, so that load takes an empty file as an empty hive and not as one
// without its header.
bool onlyWhitespace(const std::string& s) {
  for (char c : s) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  }
  return true;
}

// Creates missing parents first; the recursion ends at an existing folder, "/" or ".". Failures
// are not returned: they show up when a file is opened in the folder.
void mkdirs(const std::string& folder) {
  if (folder.empty() || folder == "/" || folder == ".") return;
  struct stat st;
  if (::stat(folder.c_str(), &st) == 0) return;
  mkdirs(folderOfNative(folder));
  ::mkdir(folder.c_str(), 0700);
}

// The file a write of `path` must replace: `path` itself, or the end of its
// chain of symbolic links (which need not exist yet). False on a loop.
bool resolveLinks(const std::string& path, std::string* target) {
  std::string p = path;
  // A chain of 40 links still resolves, since the 41st readlink finds that the end is not a link.
  for (int hops = 0; hops <= kMaxLinkHops; ++hops) {
    char buf[PATH_MAX];
    // readlink adds no terminator, so the string below is built from the returned length.
    const ssize_t n = ::readlink(p.c_str(), buf, sizeof buf - 1);
    if (n < 0) {
      *target = p;
      return true;  // not a link (or not there)
    }
    const std::string to(buf, static_cast<size_t>(n));
    // A relative link counts from the folder of the link itself: /etc/a/x pointing to ../b/y
    // becomes /etc/a/../b/y.
    p = to[0] == '/' ? to : folderOfNative(p) + "/" + to;
  }
  errno = ELOOP;
  return false;
}

// Holds flock() on "<file>.lock" while it lives. The wait is bounded and
// gives up at once when the program is asked to end, so that a stuck
// holder can never hang start-up or shutdown.
class FileLock {
 public:
  // Does not throw on failure to lock; callers must check held(), and why() then gives the reason.
  FileLock(const std::string& nativePath, bool createFolder, int waitMs = kLockWaitMs) {
    if (createFolder) mkdirs(folderOfNative(nativePath));
    const std::string lockPath = nativePath + ".lock";
    // O_NOFOLLOW turns a symbolic link at the lock's path into an error. O_CLOEXEC keeps started
    // programs from inheriting the descriptor, which would hold the lock after this object is
    // gone.
    fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd_ < 0) {
      why_ = "cannot open " + lockPath + ": " + errnoText(errno);
      return;
    }
    // The first try comes before any sleep, so a waitMs of 0 means exactly one try, and 5000 means
    // up to 501 tries 10 ms apart.
    for (int waited = 0;; waited += 10) {
      if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        held_ = true;
        return;
      }
      if (errno != EWOULDBLOCK && errno != EINTR) {
        why_ = "cannot lock " + lockPath + ": " + errnoText(errno);
        return;
      }
      if (waited >= waitMs || pendingTerminationSignal() != 0) {
        busy_ = true;
        why_ = lockPath + " is held by another process";
        return;
      }
      ::usleep(10 * 1000);
    }
  }
  // The lock file stays on disk. If it were removed, one process could hold the old file and
  // another a new one of the same name, both believing they own the lock.
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // also releases the lock
  }
  // A copy would close the same descriptor a second time.
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool held() const { return held_; }
  bool busy() const { return busy_; }
  const std::string& why() const { return why_; }

 private:
  int fd_ = -1;
  bool held_ = false;
  bool busy_ = false;
  std::string why_;
};

// "<name>.tmp-" followed by digits only.
bool isTemporaryOf(const char* entry, const std::string& name) {
  // For user.reg, "user.reg.tmp-123" matches, while "user.reg.tmp-" and "user.reg.tmp-12a" do not
  // and are left alone.
  const std::string prefix = name + ".tmp-";
  if (std::strncmp(entry, prefix.c_str(), prefix.size()) != 0) return false;
  const char* digits = entry + prefix.size();
  if (*digits == 0) return false;
  for (const char* c = digits; *c; ++c) {
    if (*c < '0' || *c > '9') return false;
  }
  return true;
}

// The temporary files of `file` in its folder; removed when `remove`.
int temporariesBeside(const std::string& file, bool remove) {
  const std::string folder = folderOfNative(file);
  const std::string name = nameOfNative(file);
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  int found = 0;
  while (dirent* e = ::readdir(dir)) {
    // When removing, only entries that were really unlinked are counted.
    if (isTemporaryOf(e->d_name, name) && (!remove || ::unlinkat(::dirfd(dir), e->d_name, 0) == 0)) {
      ++found;
    }
  }
  ::closedir(dir);
  return found;
}

}  // namespace

ReadResult readRegularFile(const std::string& nativePath, size_t maxBytes, std::string* out,
                           std::string* why) {
  auto fault = [&](ReadResult r, const std::string& text) {
    if (why) *why = text;
    return r;
  };
  out->clear();
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  const int fd = ::open(nativePath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return fault(errno == ENOENT ? ReadResult::Missing : ReadResult::Unreadable, errnoText(errno));
  struct stat st{};
  // The check is made on the open descriptor and not on the path, so it holds for the very file
  // that is read even if the path is replaced meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const bool folder = S_ISDIR(st.st_mode);
    ::close(fd);
    // Set after close, which may change errno, for callers that look at errno and not at the text.
    errno = EINVAL;
    return fault(ReadResult::Unreadable, folder ? "it is a folder, not a file" : "it is not a regular file");
  }
  if (static_cast<uint64_t>(st.st_size) > maxBytes) {
    ::close(fd);
    return fault(ReadResult::TooLarge, "it is larger than " + std::to_string(maxBytes) + " bytes");
  }
  // Files under /proc report a size of 0, so the limit is also kept while
  // reading.
  char buf[65536];
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      ::close(fd);
      errno = e;
      return fault(ReadResult::Unreadable, errnoText(e));
    }
    if (n == 0) break;
    // Tested before appending, so *out never grows past maxBytes; a file of exactly maxBytes is
    // accepted.
    if (out->size() + static_cast<size_t>(n) > maxBytes) {
      ::close(fd);
      out->clear();
      return fault(ReadResult::TooLarge, "it is larger than " + std::to_string(maxBytes) + " bytes");
    }
    out->append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return ReadResult::Ok;
}

bool readWholeFile(const std::string& nativePath, std::string* out) {
  const ReadResult r = readRegularFile(nativePath, kMaxRegFileBytes, out);
  if (r == ReadResult::Missing) errno = ENOENT;
  return r == ReadResult::Ok;
}

bool writeFileAtomically(const std::string& nativePath, const std::string& data, std::string* why,
                         bool* lockBusy, int lockWaitMs) {
  auto fail = [&](const std::string& text) {
    if (why) *why = text;
    return false;
  };
  if (lockBusy) *lockBusy = false;
  std::string target;
  if (!resolveLinks(nativePath, &target)) return fail("too many levels of symbolic links");
  const std::string folder = folderOfNative(target);
  mkdirs(folder);
  // The lock is named after the path given and not after the link's target. removeStaleTemporaries
  // uses the same name, which is what keeps the two apart.
  const FileLock lock(nativePath, true, lockWaitMs);
  if (!lock.held()) {
    if (lockBusy) *lockBusy = lock.busy();
    return fail(lock.why());
  }
  // The new file keeps the mode of the one it replaces.
  mode_t mode = 0600;
  struct stat st;
  if (::stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return fail(target + " is not a regular file");
    mode = st.st_mode & 07777;
  }
  const std::string tmp = target + ".tmp-" + std::to_string(::getpid());
  ::unlink(tmp.c_str());  // left by an earlier process of the same id
  // O_EXCL makes the open fail if the name is taken again after the unlink. The file starts as
  // 0600, so nobody else can open it before its final mode is set.
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return fail("cannot create " + tmp + ": " + errnoText(errno));
  std::string fault;
  // Keeps the first fault only and reads errno right after the failed call; later failures do not
  // hide the cause.
  auto step = [&](bool ok, const char* what) {
    if (!ok && fault.empty()) fault = std::string(what) + tmp + ": " + errnoText(errno);
    return ok;
  };
  // The first failure skips the rest of the chain. The sync comes before the rename so that the
  // final name does not point to data that has not reached the disk.
  bool ok = step(::fchmod(fd, mode) == 0, "cannot set the mode of ") &&
            step(writeAll(fd, data.data(), data.size()), "cannot write ") &&
            step(::fsync(fd) == 0, "cannot sync ");
  // step stands before "&& ok" so that the descriptor is closed even after an earlier failure.
  ok = step(::close(fd) == 0, "cannot close ") && ok;
  ok = ok && step(::rename(tmp.c_str(), target.c_str()) == 0, "cannot rename ");
  if (!ok) {
    ::unlink(tmp.c_str());
    return fail(fault);
  }
  // Syncing the folder makes the rename itself last through a power loss. A failure here is
  // ignored because the new file is already in place.
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

int removeStaleTemporaries(const std::string& nativePath) {
  std::string target;
  // On a link loop only the given path's own folder is searched.
  if (!resolveLinks(nativePath, &target)) target = nativePath;
  const bool apart = folderOfNative(target) != folderOfNative(nativePath);
  if (temporariesBeside(nativePath, false) + (apart ? temporariesBeside(target, false) : 0) == 0) {
    return 0;  // the usual case: no lock needed
  }
  const FileLock lock(nativePath, false);
  // Someone else has the lock, so the files may belong to a running save; they wait for a later
  // load.
  if (!lock.held()) return 0;
  // Every save holds the lock, so under it no temporary file belongs to a
  // save that is still running.
  return temporariesBeside(nativePath, true) + (apart ? temporariesBeside(target, true) : 0);
}

// Returns true with root unchanged for a missing or blank file, and false when a fault leaves the
// program on its defaults.
bool RegFileStore::load(Hive hive, RegKeyNode& root) {
  removeStaleTemporaries(path_);
  std::string text, why;
  const ReadResult read = readRegularFile(path_, kMaxRegFileBytes, &text, &why);
  if (read == ReadResult::Missing) return true;
  if (read == ReadResult::Unreadable) {
    holdBack_ = true;
    report(u"cannot read " + utf8ToUtf16(path_) + u": " + utf8ToUtf16(why) +
           u"; running with the defaults and leaving the file as it is");
    return false;
  }
  std::string error;
  if (read == ReadResult::Ok) {
    if (onlyWhitespace(text)) return true;
    RegKeyNode scratch[3];
    RegKeyNode* roots[3] = {&scratch[0], &scratch[1], &scratch[2]};
    // Only this store's hive is allowed; a section of another hive makes the whole file count as
    // broken.
    if (parseRegFile(text, roots, 1u << static_cast<unsigned>(hive), &error)) {
      root.takeContents(scratch[static_cast<int>(hive)]);
      return true;
    }
  } else {
    error = why;
  }
  std::string aside = path_ + ".broken";
  struct stat st;
  // rename would overwrite an existing file, so a free name is sought: with .broken and .broken-1
  // present it ends at .broken-2. lstat also counts a dangling link as taken.
  for (int n = 1; ::lstat(aside.c_str(), &st) == 0; ++n) {
    aside = path_ + ".broken-" + std::to_string(n);
  }
  const bool kept = ::rename(path_.c_str(), aside.c_str()) == 0;
  // Saved at once, because the string work for the report may change errno.
  const int renameErrno = errno;
  if (kept) {
    report(utf8ToUtf16(path_) + u" " + utf8ToUtf16(error) + u"; kept as " + utf8ToUtf16(aside) +
           u"; running with the defaults");
  } else {
    holdBack_ = true;
    report(utf8ToUtf16(path_) + u" " + utf8ToUtf16(error) + u"; could not be kept aside (" +
           utf8ToUtf16(errnoText(renameErrno)) + u"); running with the defaults and leaving the file as it is");
  }
  return false;
}

bool RegFileStore::save(Hive hive, const RegKeyNode& root) {
  if (holdBack_) return false;  // the reason was reported when loading
  const std::string text = serializeRegFile(hive, root);
  // The same limit as in load, so a save does not produce a file that the next load would set
  // aside as too large.
  if (text.size() > kMaxRegFileBytes) {
    report(utf8ToUtf16(path_) + u" not saved: it would take " + utf8ToUtf16(std::to_string(text.size())) +
           u" bytes, more than " + utf8ToUtf16(std::to_string(kMaxRegFileBytes)));
    return false;
  }
  std::string why;
  // After one save found the lock held for the whole wait, the next ones
  // only try it, so that a stuck holder costs one wait, not one per save.
  bool busy = false;
  const bool saved = writeFileAtomically(path_, text, &why, &busy, lockWasBusy_ ? 0 : kLockWaitMs);
  // A save that does not find the lock held clears this, and the one after it may wait in full
  // again.
  lockWasBusy_ = busy;
  if (!saved) {
    report(utf8ToUtf16(path_) + u" could not be saved: " + utf8ToUtf16(why));
    return false;
  }
  return true;
}

// Merges only after the whole file has parsed, so a fault on its last line leaves reg unchanged.
// Unlike load, it never renames the file.
bool mergeMachineFile(Registry& reg, const std::string& nativePath) {
  std::string text, why;
  const ReadResult read = readRegularFile(nativePath, kMaxRegFileBytes, &text, &why);
  if (read == ReadResult::Missing) return true;
  if (read != ReadResult::Ok) {
    report(u"cannot read " + utf8ToUtf16(nativePath) + u": " + utf8ToUtf16(why) + u"; file ignored");
    return false;
  }
  RegKeyNode scratch[3];
  RegKeyNode* roots[3] = {&scratch[0], &scratch[1], &scratch[2]};
  std::string error;
  // A HKEY_CURRENT_USER section is not allowed here and causes the whole file to be ignored.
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
