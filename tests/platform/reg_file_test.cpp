/*
 * Tests the registry's text format and the store that keeps a hive in such a file. The first half
 * works in memory: trees of RegKeyNode are serialized, parsed back and compared, including faults,
 * extreme depth and hand-written comments. The second half attaches a RegFileStore to a Registry,
 * which loads the file at that moment, and then flushes a key, which saves it. Failures reach the
 * user through the process-wide report sink, so tests that install one must also remove it. What
 * is on disk afterwards is checked directly.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <string>

#include "platform/linux/reg_file_store.h"
#include "platform/linux/reg_file.h"
#include "platform/report.h"
#include "platform/text_codec.h"
#include "tests/support/temp_dir.h"

namespace lumo::platform {
namespace {

using lumo::test::TempDir;
using lumo::test::describePath;
using lumo::test::kUnreadableFiles;

TEST(RegFile, RoundTripKeepsEveryTypeAndOddString) {
  RegKeyNode root;
  // The strings cover what quoting has to escape and what it cannot hold. Unpaired surrogates such
  // as \xD800 have no valid UTF-8 form, so they need another notation to come back unchanged.
  const std::u16string odd[] = {
      u"plain", u"", u"back\\slash \"quoted\"", u"\\\\server\\share\\", u"Ελληνικά 日本語 😀",
      std::u16string(u"bad byte \xDC80\xDCFF"), std::u16string(u"lone \xD800 surrogate"),
      u"line\nbreak\ttab", u"=[]@;#",
  };
  RegKeyNode* key = root.childOrNew(u"Lumo");
  int i = 0;
  for (const auto& s : odd) key->setValue(u"s" + utf8ToUtf16(std::to_string(i++)), REG_SZ, regString(s));
  // A REG_DWORD with a single byte of data must not grow to four when it is reloaded. It is
  // therefore written as raw bytes, 25 becoming hex(4):19, while the four-byte 80 becomes
  // dword:00000050.
  key->setValue(u"OffLCD", REG_DWORD, regByte(25));
  key->setValue(u"MusicVolume", REG_DWORD, regDword(80));
  key->setValue(u"Big", REG_DWORD, regDword(0xFFFFFFFF));
  key->setValue(u"Bin", REG_BINARY, std::vector<uint8_t>(100, 0x5A));
  // Three bytes are not a whole number of UTF-16 units, so this cannot be written as quoted text
  // without losing or adding a byte.
  key->setValue(u"Odd sz", REG_SZ, {0x41, 0x00, 0x42});  // odd length
  // The empty name stands for the key's default value, which the format writes as @.
  key->setValue(u"", REG_SZ, regString(u"default"));
  key->setValue(u"name \"with\" \\ quotes", REG_DWORD, regDword(1));

  const std::string text = serializeRegFile(Hive::CurrentUser, root);
  EXPECT_NE(text.find("\"OffLCD\"=hex(4):19\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"MusicVolume\"=dword:00000050\n"), std::string::npos);
  EXPECT_NE(text.find("\"s2\"=\"back\\\\slash \\\"quoted\\\"\"\n"), std::string::npos);
  EXPECT_NE(text.find("@=\"default\""), std::string::npos);

  RegKeyNode back;
  // The slot decides where a hive's keys land: index 1 receives HKEY_CURRENT_USER. The other two
  // stay null because the text has no section for them.
  RegKeyNode* backRoots[3] = {nullptr, &back, nullptr};
  std::string error;
  ASSERT_TRUE(parseRegFile(text, backRoots, 2, &error)) << error << "\n" << text;
  ASSERT_EQ(back.children().size(), 1u);
  const RegKeyNode& k = *back.children()[0];
  ASSERT_EQ(k.values().size(), key->values().size());
  // Comparing by index also checks that the values come back in the order they were set.
  for (size_t n = 0; n < k.values().size(); ++n) {
    EXPECT_EQ(k.values()[n].name, key->values()[n].name);
    EXPECT_EQ(k.values()[n].type, key->values()[n].type) << n;
    EXPECT_EQ(k.values()[n].data, key->values()[n].data) << n;
  }
}

TEST(RegFile, ParserAcceptsWhatPeopleWriteAndNamesTheFault) {
  struct Case {
    const char* text;
    bool ok;
    const char* fault;  // part of the error
  };
  const Case cases[] = {
      {"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Tavik\\Lumo]\r\n"
       "\"MusicVolume\"=dword:00000096\r\n; comment\r\n\"X\"=hex:01,02,\\\n  03\r\n",
       true, ""},
      {"\xEF\xBB\xBFWindows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"v\" = \"x\"\n", true, ""},
      {"", false, "missing header"},
      {"[HKEY_CURRENT_USER\\A]\n", false, "line 1: missing header"},
      {"Windows Registry Editor Version 5.00\n\"v\"=dword:1\n", false, "line 2: value before any"},
      {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"v\"=dword:12345678\n\"w\"=dword:1x\n",
       false, "line 4: dword"},
      {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"v\"=\"unterminated\n", false,
       "line 3: unterminated"},
      {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A\n", false, "line 2: section"},
      {"Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\A]\n", false, "does not belong"},
      {"Windows Registry Editor Version 5.00\n[HKEY_NOWHERE\\A]\n", false, "unknown hive"},
      {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"v\"=hex(4):1\n", false, "hex byte"},
      {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"v\"=-\n", false, "deleting"},
      {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\nMusicVolume=5\n", false,
       "line 3: malformed value name"},
      // A quoted text ending in a backslash is no continuation, even when
      // its name holds "=hex".
      {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"k=hex\"=\"c:\\\\\"\n\"n\"=dword:1\n",
       true, ""},
      // The fault of a continued hex list is reported at its first line.
      {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"x\"=hex:01,\\\n 0g\n", false,
       "line 3: malformed hex"},
      {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"x\"=hex:01,\\\n", false,
       "line 3: malformed hex"},
  };
  for (const auto& c : cases) {
    // Fresh roots for each row keep keys from an earlier text, even one that failed halfway, out
    // of the next result.
    RegKeyNode root[3];
    // All three roots are supplied, yet the HKEY_LOCAL_MACHINE row must fail. The 2 passed below,
    // not a missing root, confines the text to the current user's hive.
    RegKeyNode* roots[3] = {&root[0], &root[1], &root[2]};
    std::string error;
    EXPECT_EQ(parseRegFile(c.text, roots, 2, &error), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_NE(error.find(c.fault), std::string::npos) << error << " for " << c.text;
    }
  }
}

std::string nested(size_t levels) {
  std::string path;
  // Two levels give the section [HKEY_CURRENT_USER\a\a].
  for (size_t i = 0; i < levels; ++i) path += "\\a";
  return "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER" + path + "]\n\"x\"=dword:1\n";
}

TEST(RegFile, NestingIsLimitedAndAnyDepthIsWalkedWithoutRecursion) {
  RegKeyNode parsed[3];
  RegKeyNode* roots[3] = {&parsed[0], &parsed[1], &parsed[2]};
  std::string error;
  EXPECT_TRUE(parseRegFile(nested(kMaxKeyDepth), roots, 2, &error)) << error;
  EXPECT_FALSE(parseRegFile(nested(kMaxKeyDepth + 1), roots, 2, &error));
  // The deepest accepted path has kMaxKeyDepth levels. The text one level deeper is reported as
  // 513, so the limit is 512.
  EXPECT_NE(error.find("line 2: key nested 513 levels deep"), std::string::npos) << error;
  EXPECT_FALSE(parseRegFile(nested(60000), roots, 2, &error));  // 120 KB of "\a"

  Registry reg;
  HKEY k;
  std::u16string path;
  for (size_t i = 0; i < kMaxKeyDepth; ++i) path += u"\\a";
  EXPECT_EQ(reg.createKey(HKEY_CURRENT_USER, path, &k), ERROR_SUCCESS);
  // The registry keeps the same limit as the parser, counted from the hive's root and not from the
  // handle: k already sits at the limit, so a single further level is refused. Otherwise it could
  // save a file that it could not load again.
  EXPECT_EQ(reg.createKey(k, u"one more", &k), ERROR_INVALID_PARAMETER);

  // A tree far deeper than any stack allows for recursion is written and
  // destroyed all the same.
  auto root = std::make_unique<RegKeyNode>();
  RegKeyNode* n = root.get();
  // The nodes themselves have no depth limit; only the parser and the registry enforce one. That
  // allows a chain of 300000 to be built directly.
  for (int i = 0; i < 300000; ++i) n = n->childOrNew(u"k");
  n->setValue(u"deep", REG_DWORD, regDword(1));
  const std::string text = serializeRegFile(Hive::CurrentUser, *root);
  EXPECT_NE(text.find("\\k\\k]\n\"deep\"=dword:00000001\n"), std::string::npos);
  // Destroying the tree here makes its teardown an explicit step. Owners that destroyed their
  // children recursively would exhaust the stack.
  root.reset();
}

TEST(RegFile, RewriteKeepsCommentsAndOrder) {
  // A comment belongs to the line below it. So "; gone soon" must vanish together with "Old", ";
  // the clock" stays with its section, and "; last words", with nothing after it, stays at the
  // end.
  const std::string written =
      "Windows Registry Editor Version 5.00\n"
      "; Lumo's settings, by hand\n"
      "\n"
      "[HKEY_CURRENT_USER\\Software\\Tavik\\Lumo]\n"
      "; quiet at night\n"
      "\"MusicVolume\"=dword:00000030\n"
      "\"Zebra\"=\"z\"\n"
      "; gone soon\n"
      "\"Old\"=\"x\"\n"
      "\"Apple\"=\"a\"\n"
      "\n"
      "; the clock\n"
      "[HKEY_CURRENT_USER\\Software\\Tavik\\Fennic]\n"
      "\"TimeFormat\"=\"HH:mm\"\n"
      "; last words\n";
  RegKeyNode parsed[3];
  RegKeyNode* roots[3] = {&parsed[0], &parsed[1], &parsed[2]};
  std::string error;
  ASSERT_TRUE(parseRegFile(written, roots, 2, &error)) << error;
  // Names are matched without regard to case, so this reaches the parsed key instead of making a
  // second one. The spelling from the file survives, as "MusicVolume" shows after being set as
  // "musicvolume".
  RegKeyNode* lumo = parsed[1].makePath(u"software\\tavik\\lumo");
  lumo->setValue(u"musicvolume", REG_DWORD, regDword(0x50));  // changed in place
  EXPECT_TRUE(lumo->removeValue(u"OLD"));
  lumo->setValue(u"OffLCD", REG_DWORD, regByte(25));  // new: at the end
  EXPECT_EQ(lumo->value(u"apple")->name, u"Apple");
  // The result is not byte for byte the input: blank lines are placed anew, for instance between
  // the header and the first comment. Comments, sections and remaining values keep their order.
  EXPECT_EQ(serializeRegFile(Hive::CurrentUser, parsed[1]),
            "Windows Registry Editor Version 5.00\n"
            "\n"
            "; Lumo's settings, by hand\n"
            "[HKEY_CURRENT_USER\\Software\\Tavik\\Lumo]\n"
            "; quiet at night\n"
            "\"MusicVolume\"=dword:00000050\n"
            "\"Zebra\"=\"z\"\n"
            "\"Apple\"=\"a\"\n"
            "\"OffLCD\"=hex(4):19\n"
            "\n"
            "; the clock\n"
            "[HKEY_CURRENT_USER\\Software\\Tavik\\Fennic]\n"
            "\"TimeFormat\"=\"HH:mm\"\n"
            "\n"
            "; last words\n");
}

TEST(RegFile, LongHexListsAndTabsRoundTrip) {
  // A text with a tab stays a readable quoted string; other control
  // characters still need the hex form.
  RegKeyNode root;
  RegKeyNode* key = root.childOrNew(u"A");
  key->setValue(u"tab", REG_SZ, regString(u"a\tb"));
  key->setValue(u"cr", REG_SZ, regString(u"a\rb"));
  // At two digits and a comma per byte this list runs to about 900000 characters, which tests both
  // writing and rejoining a very long value.
  key->setValue(u"big", REG_BINARY, std::vector<uint8_t>(300000, 0xA5));
  const std::string text = serializeRegFile(Hive::CurrentUser, root);
  EXPECT_NE(text.find("\"tab\"=\"a\tb\"\n"), std::string::npos);
  // This is UTF-16 with the low byte first: 61,00 is a, 0d,00 the carriage return, 62,00 is b, and
  // the last pair the terminator. The 1 in hex(1) is the type REG_SZ.
  EXPECT_NE(text.find("\"cr\"=hex(1):61,00,0d,00,62,00,00,00\n"), std::string::npos);
  RegKeyNode back[3];
  RegKeyNode* roots[3] = {&back[0], &back[1], &back[2]};
  std::string error;
  ASSERT_TRUE(parseRegFile(text, roots, 2, &error)) << error;
  const RegKeyNode* a = back[1].child(u"a");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->value(u"big")->data, std::vector<uint8_t>(300000, 0xA5));
  EXPECT_EQ(a->value(u"tab")->data, regString(u"a\tb"));
  // Writing the parsed tree again must give the same text, so loading and saving without a change
  // does not alter the file.
  EXPECT_EQ(serializeRegFile(Hive::CurrentUser, back[1]), text);
}

// A stand-in for what the real back end reports, collected for a test.
struct Reports {
  // The sink captures this object's address, so the object must stay where it is until the
  // destructor removes the sink. The tests declare it before the Registry, which is therefore
  // destroyed first and can still report.
  Reports() {
    setReportSink([this](std::u16string_view m) { lines += utf16ToUtf8(m) + "\n"; });
  }
  ~Reports() { setReportSink(nullptr); }
  std::string lines;
};

// Sets a value before flushing so that there is something to save, and returns true only if the
// flush succeeded. The 80 written here is the dword:00000050 that a later test looks for in the
// file.
bool flushProgramKey(Registry& reg) {
  HKEY k;
  if (reg.createKey(HKEY_CURRENT_USER, u"Software\\Tavik\\Lumo", &k) != ERROR_SUCCESS) return false;
  const auto v = regDword(80);
  reg.setValue(k, u"MusicVolume", REG_DWORD, v.data(), 4);
  const bool ok = reg.flushKey(k) == ERROR_SUCCESS;
  reg.closeKey(k);
  return ok;
}


TEST(RegFileStore, FileThatCannotBeReadIsLeftAloneAndNeverWritten) {
  for (const auto& c : kUnreadableFiles) {
    TempDir dir;
    const std::string path = dir.file("user.reg");
    c.make(path);
    // The description taken before the store touches the path is compared afterwards, so a
    // replacement of the file would show up too.
    const std::string before = describePath(path);
    Reports reports;
    Registry reg;
    reg.attachStore(Hive::CurrentUser, std::make_unique<RegFileStore>(path));
    EXPECT_FALSE(flushProgramKey(reg)) << c.what;
    EXPECT_EQ(describePath(path), before) << c.what;
    EXPECT_FALSE(lumo::test::exists(path + ".broken")) << c.what;
    EXPECT_NE(reports.lines.find("cannot read " + path + ": "), std::string::npos) << reports.lines;
    EXPECT_NE(reports.lines.find("leaving the file as it is"), std::string::npos) << reports.lines;
    // Each report adds one newline. A count of one means that the failed flush does not repeat
    // what loading already reported.
    EXPECT_EQ(std::count(reports.lines.begin(), reports.lines.end(), '\n'), 1) << reports.lines;
  }
}

// The case people meet: a file left root-owned 0600 by an edit with sudo.
// The store runs in a child under another uid (needs root to switch).
TEST(RegFileStore, FileOfAnotherOwnerIsLeftAloneAndNeverWritten) {
  // Root can read a file whatever its mode, so the refusal only shows in a process that has given
  // up root.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  TempDir dir;
  ::chmod(dir.path().c_str(), 0777);
  const std::string path = dir.file("user.reg");
  const std::string text = "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"v\"=dword:7\n";
  lumo::test::writeFile(path, text);
  ::chmod(path.c_str(), 0600);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The group has to change first: once the user id is no longer root, the process may not
    // change its group.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    std::string reported;
    // This sink exists only in the child's memory, so the verdict travels as the exit code: 0 for
    // the expected report without a save, 1 if the flush succeeded, 2 for a different report, 3 if
    // the ids could not be changed.
    setReportSink([&](std::u16string_view m) { reported = utf16ToUtf8(m); });
    Registry reg;
    reg.attachStore(Hive::CurrentUser, std::make_unique<RegFileStore>(path));
    const bool flushed = flushProgramKey(reg);
    ::_exit(flushed ? 1 : reported.find("Permission denied; running with the defaults and leaving") ==
                                  std::string::npos ? 2 : 0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(lumo::test::readFile(path), text);
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(RegFileStore, OverlongFileCountsAsBroken) {
  TempDir dir;
  const std::string path = dir.file("user.reg");
  // Header and section are valid and the filling consists of comments, so size is the only fault.
  // The loop stops at the first length above kMaxRegFileBytes.
  std::string big = "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n";
  while (big.size() <= kMaxRegFileBytes) big += "; padding padding padding padding padding padding\n";
  lumo::test::writeFile(path, big);
  Reports reports;
  Registry reg;
  reg.attachStore(Hive::CurrentUser, std::make_unique<RegFileStore>(path));
  EXPECT_NE(reports.lines.find("larger than"), std::string::npos) << reports.lines;
  EXPECT_EQ(lumo::test::readFile(path + ".broken").size(), big.size());
  EXPECT_TRUE(flushProgramKey(reg));  // the aside copy is safe: saving goes on
}

TEST(RegFileStore, SaveWritesThroughALinkKeepsTheModeAndClearsLeftovers) {
  TempDir dir;
  lumo::test::makeDirs(dir.file("config"));
  lumo::test::makeDirs(dir.file("dotfiles"));
  const std::string path = dir.file("config/user.reg");
  const std::string target = dir.file("dotfiles/lumo.reg");
  lumo::test::writeFile(target, "Windows Registry Editor Version 5.00\n; mine\n[HKEY_CURRENT_USER\\A]\n");
  ::chmod(target.c_str(), 0640);
  // A relative link is resolved from the folder that holds it, here config, and not from the
  // working directory.
  ASSERT_EQ(::symlink("../dotfiles/lumo.reg", path.c_str()), 0);
  // What killed saves left behind, and what merely looks like it.
  for (const char* name : {"config/user.reg.tmp-4242", "dotfiles/lumo.reg.tmp-77", "config/user.reg.tmp-x",
                           "config/user.reg.tmp-", "config/other.reg.tmp-1"}) {
    lumo::test::writeFile(dir.file(name), "partial");
  }
  Reports reports;
  Registry reg;
  // Attaching already clears the leftovers, before any flush. It looks beside the link and beside
  // its target, and the names that go are the file's own name plus .tmp- and a number. So
  // user.reg.tmp-4242 is removed, while .tmp-x, an empty suffix and another file's leftover stay.
  reg.attachStore(Hive::CurrentUser, std::make_unique<RegFileStore>(path));
  EXPECT_FALSE(lumo::test::exists(dir.file("config/user.reg.tmp-4242")));
  EXPECT_FALSE(lumo::test::exists(dir.file("dotfiles/lumo.reg.tmp-77")));
  for (const char* kept : {"config/user.reg.tmp-x", "config/user.reg.tmp-", "config/other.reg.tmp-1"}) {
    EXPECT_TRUE(lumo::test::exists(dir.file(kept))) << kept;
  }
  ASSERT_TRUE(flushProgramKey(reg)) << reports.lines;
  // A save replaces the file the link leads to. Renaming onto the link's own path would turn it
  // into a plain file and leave the target outdated.
  EXPECT_EQ(describePath(path), "link to ../dotfiles/lumo.reg");
  const std::string saved = describePath(target);
  const std::string owner = "file " + std::to_string(::getuid()) + " ";
  // The mode is printed in decimal: 0640 is 6*64 + 4*8 = 416. The 4 added to the length covers
  // those three digits and the space.
  EXPECT_EQ(saved.substr(0, owner.size() + 4), owner + "416 ");  // 0640
  EXPECT_NE(saved.find("; mine\n[HKEY_CURRENT_USER\\A]\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\"MusicVolume\"=dword:00000050"), std::string::npos) << saved;
  EXPECT_TRUE(reports.lines.empty()) << reports.lines;

  // A new file is private whatever the umask.
  const std::string fresh = dir.file("config/classes.reg");
  // With an empty umask nothing is masked away, so the mode found afterwards is the one the code
  // asked for. The umask belongs to the whole process and is put back at once.
  const mode_t old = ::umask(0);
  EXPECT_TRUE(writeFileAtomically(fresh, "x"));
  ::umask(old);
  EXPECT_EQ(describePath(fresh), owner + "384 x");  // 0600
}

TEST(RegFileStore, FailedSaveIsReported) {
  TempDir dir;
  Reports reports;
  Registry reg;
  reg.attachStore(Hive::CurrentUser, std::make_unique<RegFileStore>(dir.file("user.reg")));
  ::mkdir(dir.file("user.reg.lock").c_str(), 0700);  // the lock cannot be taken
  // The folder made at the lock's path only after attaching means that loading succeeded and the
  // save alone fails. Without the lock no file may be written.
  EXPECT_FALSE(flushProgramKey(reg));
  EXPECT_FALSE(lumo::test::exists(dir.file("user.reg")));
  EXPECT_NE(reports.lines.find("user.reg could not be saved: "), std::string::npos) << reports.lines;
}

TEST(RegFileStore, BrokenFileIsKeptAsideAndReported) {
  TempDir dir;
  const std::string path = dir.file("user.reg");
  const std::string broken = "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"x\"=dwrd:5\n";
  lumo::test::writeFile(path, broken);
  std::u16string reported;
  // The sink refers to a local string and keeps only the latest report. It is removed as soon as
  // loading is done, before that string can go out of scope.
  setReportSink([&](std::u16string_view m) { reported = std::u16string(m); });
  Registry reg;
  reg.attachStore(Hive::CurrentUser, std::make_unique<RegFileStore>(path));
  setReportSink(nullptr);
  EXPECT_NE(utf16ToUtf8(reported).find("line 3"), std::string::npos) << utf16ToUtf8(reported);
  EXPECT_NE(utf16ToUtf8(reported).find("user.reg.broken"), std::string::npos);
  // The broken file is moved aside and not copied, which leaves the path free for the next save.
  EXPECT_FALSE(lumo::test::exists(path));
  EXPECT_EQ(lumo::test::readFile(path + ".broken"), broken);
  // A flush now writes a fresh file and leaves the person's text alone; a
  // second broken file does not replace the first backup.
  HKEY k;
  ASSERT_EQ(reg.createKey(HKEY_CURRENT_USER, u"A", &k), ERROR_SUCCESS);
  EXPECT_EQ(reg.flushKey(k), ERROR_SUCCESS);
  EXPECT_EQ(lumo::test::readFile(path + ".broken"), broken);
  lumo::test::writeFile(path, "garbage");
  // The second load reports as well, but only the files matter here, so the message is dropped.
  setReportSink([](std::u16string_view) {});
  Registry reg2;
  reg2.attachStore(Hive::CurrentUser, std::make_unique<RegFileStore>(path));
  setReportSink(nullptr);
  EXPECT_EQ(lumo::test::readFile(path + ".broken"), broken);
  // The name .broken is already taken, so the next backup gets a number and both texts survive.
  EXPECT_EQ(lumo::test::readFile(path + ".broken-1"), "garbage");
}

TEST(RegFileStore, FlushIsAtomicUnderKill) {
  // A child flushes a large hive over and over; it is killed at some moment
  // and the file must still parse with either the old or a new content.
  TempDir dir;
  const std::string path = dir.file("user.reg");
  // The kill comes after 30, 47, 64, 81 and 98 ms in turn, to hit different points of a save. Each
  // round also starts from the file the previous one left, so a damaged file would carry over.
  for (int round = 0; round < 5; ++round) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      Registry reg;
      reg.attachStore(Hive::CurrentUser, std::make_unique<RegFileStore>(path));
      HKEY k;
      if (reg.createKey(HKEY_CURRENT_USER, u"Software\\Tavik\\Lumo", &k) != ERROR_SUCCESS) _exit(3);
      // The loop has no end of its own; only the parent's SIGKILL stops it, so no cleanup can run
      // in the child. Each pass changes the values, which gives each flush new content to write.
      for (uint32_t i = 0;; ++i) {
        for (int v = 0; v < 200; ++v) {
          const auto d = regDword(i);
          reg.setValue(k, u"V" + utf8ToUtf16(std::to_string(v)), REG_DWORD, d.data(), 4);
        }
        reg.flushKey(k);
      }
    }
    ::usleep(30000 + round * 17000);
    ::kill(pid, SIGKILL);
    int status;
    ::waitpid(pid, &status, 0);
    std::string text;
    if (!readWholeFile(path, &text)) continue;  // killed before the first rename
    RegKeyNode root[3];
    RegKeyNode* roots[3] = {&root[0], &root[1], &root[2]};
    std::string error;
    // The check is that the file parses as a whole. Which pass it came from is left open, because
    // the moment of the kill is not predictable.
    EXPECT_TRUE(parseRegFile(text, roots, 2, &error)) << error;
  }
}

}  // namespace
}  // namespace lumo::platform
