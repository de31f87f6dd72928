// The runtime folder holds the single-instance lock and the control socket,
// so only a folder nobody else can enter or write is used.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/folders.h"
#include "platform/text_codec.h"
#include "tests/support/temp_dir.h"

namespace lumo::platform {
namespace {

std::string runtimeFor(const std::string& xdgRuntimeDir) {
  ::setenv("XDG_RUNTIME_DIR", xdgRuntimeDir.c_str(), 1);
  resetFolders();
  return toNativePath(folders().runtime);
}

// Without a private XDG_RUNTIME_DIR the lock and the socket go to a folder
// in the user's own state folder: a fallback in /tmp could be made first by
// another user, and the player would not start.
TEST(Folders, RuntimeFolderMustBePrivate) {
  lumo::test::XdgSandbox xdg;
  const std::string fallback = xdg.state() + "/run";
  struct Case {
    const char* what;
    mode_t mode;
    bool otherOwner;
    bool used;
  };
  const Case cases[] = {
      {"private", 0700, false, true},
      {"open to everyone, sticky", 01777, false, false},
      {"readable by the group", 0750, false, false},
      {"another user's", 0700, true, false},
  };
  for (const auto& c : cases) {
    lumo::test::TempDir dir;
    const std::string folder = dir.file("run");
    ::mkdir(folder.c_str(), 0700);
    ::chmod(folder.c_str(), c.mode);
    if (c.otherOwner) {
      if (::geteuid() != 0) continue;  // only root can give a folder away
      ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    }
    const std::string runtime = runtimeFor(folder);
    EXPECT_EQ(runtime, c.used ? folder : fallback) << c.what;
  }
  ::unsetenv("XDG_RUNTIME_DIR");
  resetFolders();
  EXPECT_EQ(toNativePath(folders().runtime), fallback) << "unset";
  // The fallback itself is checked the same way; it is ours and private.
  struct stat st;
  ASSERT_EQ(::lstat(fallback.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_uid, ::getuid());
  EXPECT_EQ(st.st_mode & 077, 0u);
  ::setenv("XDG_RUNTIME_DIR", xdg.runtime().c_str(), 1);
  resetFolders();
}

// The fallback is made private again when it was opened up, and never
// used through a link.
TEST(Folders, FallbackRuntimeFolderIsPrivateAndNoLink) {
  lumo::test::XdgSandbox xdg;
  const std::string fallback = xdg.state() + "/run";
  ::unsetenv("XDG_RUNTIME_DIR");
  lumo::test::makeDirs(fallback);
  ::chmod(fallback.c_str(), 0755);
  resetFolders();
  EXPECT_EQ(toNativePath(folders().runtime), fallback);
  struct stat st;
  ASSERT_EQ(::lstat(fallback.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);

  ASSERT_EQ(::rmdir(fallback.c_str()), 0);
  lumo::test::TempDir elsewhere;
  ASSERT_EQ(::symlink(elsewhere.path().c_str(), fallback.c_str()), 0);
  resetFolders();
  EXPECT_TRUE(folders().runtime.empty());
  EXPECT_EQ(folders().runtimeFault, fallback + " is not a folder");
  ::setenv("XDG_RUNTIME_DIR", xdg.runtime().c_str(), 1);
  resetFolders();
}

}  // namespace
}  // namespace lumo::platform
