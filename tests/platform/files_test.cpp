/*
 * Exercises the file layer on real files, with a fresh temporary folder for each test: sharing,
 * dispositions, moves, listings, and the refusal of links and special files. Paths pass through P
 * to become UTF-16 before they reach the FileSystem. Fixtures, and several of the final checks, go
 * straight to the disk through the test helpers, so the layer is measured against what is really
 * there. Handles are owning pointers, and the moment one is dropped is part of what some tests
 * check.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "platform/files.h"
#include "platform/text_codec.h"
#include "tests/support/temp_dir.h"

namespace lumo::platform {
namespace {

using lumo::test::TempDir;

std::u16string P(const std::string& native) { return fromNativePath(native); }

TEST(Files, ShareNoneExcludesEveryOtherOpenAndTruncatesNothingOnRefusal) {
  TempDir dir;
  FileSystem& fs = fileSystem();
  const std::u16string log = P(dir.file("lumo.log"));
  auto first = fs.open(log, GENERIC_WRITE, FILE_SHARE_NONE, Disposition::CreateAlways);
  ASSERT_TRUE(first);
  ASSERT_TRUE(first->write("held", 4));
  LONG err = 0;
  // CreateAlways empties an existing file, so the refusal has to come before any truncation. The
  // "held" read back below would be lost if the order were reversed.
  EXPECT_FALSE(fs.open(log, GENERIC_WRITE, FILE_SHARE_NONE, Disposition::CreateAlways, &err));
  EXPECT_EQ(err, ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(fileExists(fs, log));  // even reading is refused
  // Another process is refused the same way (flock is per open file).
  const pid_t pid = ::fork();
  // The child opens the path anew instead of using the handle it inherited. It leaves through
  // _exit, so the copied test program is not torn down a second time, and reports 0 for refused or
  // 1 for opened.
  if (pid == 0) {
    auto other = fileSystem().open(log, GENERIC_WRITE, FILE_SHARE_NONE, Disposition::CreateAlways);
    ::_exit(other ? 1 : 0);
  }
  int status;
  ::waitpid(pid, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(lumo::test::readFile(dir.file("lumo.log")), "held");
  // Dropping the handle ends the exclusion. The same fileExists call that failed while the file
  // was held now succeeds.
  first.reset();
  EXPECT_TRUE(fileExists(fs, log));
}

TEST(Files, DispositionsAndReadWrite) {
  TempDir dir;
  FileSystem& fs = fileSystem();
  const std::u16string f = P(dir.file("a.bin"));
  LONG err = 0;
  EXPECT_FALSE(fs.open(f, GENERIC_READ, FILE_SHARE_READ, Disposition::OpenExisting, &err));
  EXPECT_EQ(err, ERROR_FILE_NOT_FOUND);
  {
    // The block closes the writer, so the opens below are judged by their disposition and not by a
    // sharing conflict.
    auto w = fs.open(f, GENERIC_WRITE, FILE_SHARE_READ, Disposition::CreateNew);
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->write("hello world", 11));
  }
  EXPECT_FALSE(fs.open(f, GENERIC_WRITE, FILE_SHARE_READ, Disposition::CreateNew, &err));
  EXPECT_EQ(err, ERROR_FILE_EXISTS);
  auto r = fs.open(f, GENERIC_READ, FILE_SHARE_READ, Disposition::OpenExisting);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->size(), 11);
  EXPECT_EQ(r->seek(6, SeekOrigin::Begin), 6);
  char buf[16] = {};
  uint32_t got = 0;
  // Seeking to 6 in 11 bytes leaves 5. Asking for 16 is still a success with got set to 5, and the
  // zeroed buffer supplies the terminator that the string comparison needs.
  ASSERT_TRUE(r->read(buf, sizeof buf, &got));
  EXPECT_EQ(got, 5u);
  EXPECT_STREQ(buf, "world");
  // Two readers that share may both hold the file.
  auto r2 = fs.open(f, GENERIC_READ, FILE_SHARE_READ, Disposition::OpenExisting);
  EXPECT_TRUE(r2);
  EXPECT_FALSE(fs.open(P(dir.path()), GENERIC_READ, FILE_SHARE_READ, Disposition::OpenExisting));
}

TEST(Files, MoveDeleteAndExistence) {
  TempDir dir;
  FileSystem& fs = fileSystem();
  lumo::test::writeFile(dir.file("x.mlb"), "lib");
  lumo::test::writeFile(dir.file("y"), "other");
  // The refused move must also leave its source in place, because the next line moves the same
  // file.
  EXPECT_FALSE(fs.moveFile(P(dir.file("x.mlb")), P(dir.file("y"))));  // never replaces
  EXPECT_TRUE(fs.moveFile(P(dir.file("x.mlb")), P(dir.file("x.bak"))));
  EXPECT_FALSE(fileExists(fs, P(dir.file("x.mlb"))));
  EXPECT_TRUE(fileExists(fs, P(dir.file("x.bak"))));
  EXPECT_TRUE(fs.deleteFile(P(dir.file("x.bak"))));
  EXPECT_FALSE(fs.deleteFile(P(dir.file("x.bak"))));
}

TEST(Files, EnumerationReportsAttributesAndOddNames) {
  TempDir dir;
  lumo::test::makeDirs(dir.file("Album"));
  lumo::test::makeDirs(dir.file(".hidden"));
  lumo::test::writeFile(dir.file("A.MP3"), "x");
  lumo::test::writeFile(dir.file(".dot.mp3"), "x");
  // The byte 0xFF never occurs in valid UTF-8, so this name survives only if the conversion to
  // UTF-16 and back keeps stray bytes.
  lumo::test::writeFile(dir.file("bad\xff.mp3"), "x");
  // This link leads back into the folder being listed. The reparse mark expected below lets a
  // caller recognise such a cycle.
  ASSERT_EQ(::symlink(dir.path().c_str(), dir.file("loop").c_str()), 0);
  ASSERT_EQ(::symlink("/nonexistent/target", dir.file("dangling").c_str()), 0);
  auto e = fileSystem().findFirst(P(dir.path()) + u"\\*");
  ASSERT_TRUE(e);
  std::map<std::string, DWORD> got;
  FindData d;
  while (e->next(&d)) got[toNativePath(d.name)] = d.attributes;
  // Seven entries were created, so "." and ".." must not be listed. The count comes before the
  // lookups because operator[] would add a missing name.
  EXPECT_EQ(got.size(), 7u);
  EXPECT_EQ(got["Album"], FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(got[".hidden"], FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(got["A.MP3"], FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(got[".dot.mp3"], FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(got["loop"], FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(got["dangling"], FILE_ATTRIBUTE_NORMAL);
  // The odd name opens again from the name the listing gave.
  EXPECT_TRUE(fileExists(fileSystem(), P(dir.path()) + u"\\" + fromNativePath("bad\xff.mp3")));
  EXPECT_FALSE(fileSystem().findFirst(P(dir.file("missing")) + u"\\*"));
  EXPECT_TRUE(fileSystem().findFirst(u"\\*"));  // the root
}

// lumo.log, lumo.bmp and lumoaf.bmp are created through open(): a link in
// their place must not make the program overwrite the file it points at.
// Reading through links stays allowed (music folders are full of them).
TEST(Files, CreatingOpensRefuseLinksAndOnlyRegularFilesOpen) {
  TempDir dir;
  FileSystem& fs = fileSystem();
  lumo::test::writeFile(dir.file("precious"), "keep me");
  ASSERT_EQ(::symlink(dir.file("precious").c_str(), dir.file("lumo.bmp").c_str()), 0);
  ASSERT_EQ(::symlink(dir.file("not-yet").c_str(), dir.file("dangling").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  struct Case {
    std::string path;
    DWORD access;
    Disposition disposition;
    bool opens;
    // Rows that fail expect this code unless they name another. CreateNew on the dangling link
    // does: the link itself already occupies the name, so the file counts as existing.
    LONG error = ERROR_ACCESS_DENIED;
  };
  const Case cases[] = {
      {dir.file("lumo.bmp"), GENERIC_WRITE, Disposition::CreateAlways, false},
      {dir.file("lumo.bmp"), GENERIC_WRITE, Disposition::OpenAlways, false},
      {dir.file("lumo.bmp"), GENERIC_WRITE, Disposition::TruncateExisting, false},
      {dir.file("dangling"), GENERIC_WRITE, Disposition::CreateAlways, false},
      {dir.file("dangling"), GENERIC_WRITE, Disposition::CreateNew, false, ERROR_FILE_EXISTS},
      {dir.file("lumo.bmp"), GENERIC_READ, Disposition::OpenExisting, true},
      // A FIFO or a device would block or never end; neither opens.
      {dir.file("fifo"), GENERIC_READ, Disposition::OpenExisting, false},
      {dir.file("fifo"), GENERIC_WRITE, Disposition::CreateAlways, false},
      {"/dev/zero", GENERIC_READ, Disposition::OpenExisting, false},
      {dir.path(), GENERIC_READ, Disposition::OpenExisting, false},
  };
  for (const auto& c : cases) {
    LONG err = 0;
    // The handle is a temporary that closes at the end of this statement, so one row cannot cause
    // a sharing conflict for the next.
    const bool opened = fs.open(P(c.path), c.access, FILE_SHARE_READ, c.disposition, &err) != nullptr;
    EXPECT_EQ(opened, c.opens) << c.path << " disposition " << static_cast<int>(c.disposition);
    if (!c.opens) {
      EXPECT_EQ(err, c.error) << c.path;
    }
  }
  EXPECT_EQ(lumo::test::readFile(dir.file("precious")), "keep me");
  // Had a creating open followed the dangling link, its target would exist now.
  EXPECT_FALSE(lumo::test::exists(dir.file("not-yet")));
}

}  // namespace
}  // namespace lumo::platform
