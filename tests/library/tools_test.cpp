// The command-line tools, run as the installed programs would be.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "library/json_text.h"
#include "tests/library/byte_fixtures.h"
#include "tests/support/temp_dir.h"

namespace lumo {
namespace {

// The status is the tool's exit code, or -1 if it did not start, was killed by a signal or ran out
// of time.
struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

// Runs a tool; a tool that would hang is stopped after 10 s (status -1).
ToolRun run(const std::string& tool, const std::string& args) {
  test::TempDir scratch;
  const std::string errFile = scratch.file("stderr");
  const std::string cmd = "timeout 10 " + test::targetCommand(std::string(LUMO_BUILD_DIR) + "/tools/" + tool) + " " +
                          args + " 2>" + errFile;
  ToolRun r{-1, "", ""};
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int status = ::pclose(p);
  r.status = WIFEXITED(status) && WEXITSTATUS(status) != 124 ? WEXITSTATUS(status) : -1;
  r.err = test::readFile(errFile);
  return r;
}

TEST(ToolsTest, ProbeAndScan) {
  test::TempDir dir;
  const test::Bytes png("\x89PNG\r\n\x1A\n", 8);
  // The title holds quotes, a backslash and a tab, which the JSON output must escape. The three
  // zeros after "image/png" end the MIME type, give picture type 0 and end an empty description.
  // The picture is then 8 + 12 = 20 bytes, the size the probe case expects.
  const test::Bytes tag = test::id3Tag(
      3, test::id3Frame(3, "TIT2", test::Bytes(1, '\0') + "Say \"hi\"\\\t") +
             test::id3Frame(3, "TRCK", test::Bytes(1, '\0') + "4/9") +
             test::id3Frame(3, "APIC", test::Bytes(1, '\0') + "image/png" + test::Bytes(3, '\0') +
                                           png + test::Bytes(12, 'p')));
  test::makeDirs(dir.file("M/A"));
  // Ten frames of 1152 samples last 11520 / 44100 s, which is the 261 ms expected below.
  test::writeFile(dir.file("M/A/s.mp3"), tag + test::mpegFrames(test::kMpeg1L3, 417, 10));
  test::writeFile(dir.file("M/n.txt"), "x");
  const std::string song = dir.file("M/A/s.mp3");

  // Exit status 1 means that a path failed, 2 that the arguments were wrong. Standard output is
  // compared byte for byte. A missing file doesn't stop the probe: the next file still gets its
  // own line.
  const struct {
    const char* name;
    std::string tool;
    std::string args;
    int status;
    std::string expected;
  } cases[] = {
      {"probe", "lumo-probe", song, 0,
       "{\"path\": \"" + song +
           "\", \"recognised\": \"mpeg\", \"durationMs\": 261, \"tagFound\": true, "
           "\"title\": \"Say \\\"hi\\\"\\\\\\t\", \"artist\": \"\", \"album\": \"\", \"track\": 4, "
           "\"picture\": {\"format\": \"png\", \"bytes\": 20}, \"probeFault\": null, "
           "\"tagFault\": null}\n"},
      {"probe goes on after a missing file", "lumo-probe", dir.file("gone.mp3") + " " + dir.file("M/n.txt"), 1,
       "{\"path\": \"" + dir.file("gone.mp3") + "\", \"error\": \"file not found\"}\n"
       "{\"path\": \"" + dir.file("M/n.txt") + "\", \"recognised\": null, \"durationMs\": 0, "
       "\"tagFound\": false, \"title\": \"\", \"artist\": \"\", \"album\": \"\", \"track\": 0, "
       "\"picture\": null, \"probeFault\": \"neither MPEG audio nor a RIFF file\", "
       "\"tagFault\": \"neither an ID3v2 nor an ID3v1 tag\"}\n"},
      {"probe without files", "lumo-probe", "", 2, ""},
      {"scan", "lumo-scan", dir.file("M"), 0,
       "{\n  \"albums\": [\n    \"" + dir.file("M/A") + "\"\n  ],\n  \"tracks\": [\n    \"" + song +
           "\"\n  ]\n}\n"},
      {"scan of a missing root", "lumo-scan", dir.file("none"), 1, ""},
      {"scan with two roots", "lumo-scan", "a b", 2, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolRun r = run(c.tool, c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.expected);
  }
}

// The tools open only regular files, never wait on one, and say why they
// refuse something.
TEST(ToolsTest, RefusalsAreNamed) {
  test::TempDir dir;
  test::makeDirs(dir.file("M/A"));
  test::writeFile(dir.file("M/A/s.mp3"), test::mpegFrames(test::kMpeg1L3, 417, 10));
  // Opening a pipe that has no writer would block, and the run would end with status -1.
  const std::string fifo = dir.file("M/A/fifo.mp3");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Reading through this link would never end, so the type of its target has to count, not its
  // .mp3 name.
  const std::string zero = dir.file("M/A/zero.mp3");
  ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
  // A name whose path passes the player's limit of 259 units.
  const std::string longName = std::string(260 - dir.file("M/A/").size(), 'n') + ".mp3";
  test::writeFile(dir.file("M/A/" + longName), "");
  // Grown from short folder names, since common file systems limit a single name to 255 bytes.
  std::string deep = dir.file("M");
  while (deep.size() < 270) deep += "/dddddddddddddddddddddddddddddd";
  test::makeDirs(deep);

  const ToolRun probe = run("lumo-probe", fifo + " " + zero + " " + dir.file("M"));
  EXPECT_EQ(probe.status, 1);
  EXPECT_EQ(probe.out, "{\"path\": \"" + fifo + "\", \"error\": \"not a regular file\"}\n"
                       "{\"path\": \"" + zero + "\", \"error\": \"not a regular file\"}\n"
                       "{\"path\": \"" + dir.file("M") + "\", \"error\": \"a folder\"}\n");

  // Skipping entries is no failure: the status stays 0, and the pipe, the link and the overlong
  // name are absent from the list.
  const ToolRun scan = run("lumo-scan", dir.file("M"));
  EXPECT_EQ(scan.status, 0);
  EXPECT_EQ(scan.out, "{\n  \"albums\": [\n    \"" + dir.file("M/A") + "\"\n  ],\n  \"tracks\": [\n    \"" +
                          dir.file("M/A/s.mp3") + "\"\n  ]\n}\n");
  EXPECT_NE(scan.err.find("lumo-scan: skipped, path longer than 259 units: " +
                          dir.file("M/A/" + longName)),
            std::string::npos)
      << scan.err;

  // Here the root itself is too long, so nothing can be listed and the run fails.
  const ToolRun tooLong = run("lumo-scan", deep);
  EXPECT_EQ(tooLong.status, 1);
  EXPECT_EQ(tooLong.out, "");
  EXPECT_EQ(tooLong.err, "lumo-scan: " + deep + ": path longer than the player's limit of 259 units\n");
}

// The scan's JSON goes out in pieces as it is made: a catalogue of many
// pieces comes out whole, in order, and a write that fails on the way is a
// failed run.
TEST(ToolsTest, ScanOutputComesInPiecesAndAFailedWriteFails) {
  test::TempDir dir;
  std::string want = "{\n  \"albums\": [\n    \"" + dir.file("M/A") + "\"\n  ],\n  \"tracks\": [";
  std::vector<std::string> names;
  for (int i = 0; i < 1500; ++i) names.push_back("track number " + std::to_string(10000 + i) + ".mp3");
  test::makeDirs(dir.file("M/A"));
  for (size_t i = 0; i < names.size(); ++i) {
    test::writeFile(dir.file("M/A/" + names[i]), "");
    want += std::string(i == 0 ? "\n    \"" : ",\n    \"") + dir.file("M/A/" + names[i]) + "\"";
  }
  want += "\n  ]\n}\n";
  ASSERT_GT(want.size(), 65536u);  // more than one piece

  const ToolRun scan = run("lumo-scan", dir.file("M"));
  EXPECT_EQ(scan.status, 0);
  EXPECT_EQ(scan.out, want);
  const ToolRun full = run("lumo-scan", dir.file("M") + " >/dev/full");
  EXPECT_EQ(full.status, 1);
}

}  // namespace
}  // namespace lumo

namespace lumo {
namespace {

// Program paths as the POSIX paths they stand for, as JSON strings.
TEST(JsonPathTest, PathsBecomeThePosixPathsTheyStandFor) {
  const struct {
    std::u16string path;
    std::string json;
  } cases[] = {
      {u"\\srv\\M\\a.flac", "\"/srv/M/a.flac\""},
      {u"\\a\xDC5C" u"b", "\"/a\\\\b\""},              // a '\' inside a name
      {u"\\caf\xDCE9", "\"/caf\\udce9\""},            // a byte that is not UTF-8
      {u"\\\"q\"", "\"/\\\"q\\\"\""},
      {u"\\t\tn\n\x7F", "\"/t\\tn\\n\\u007f\""},
      {u"\\\u00e9\U0001F600", "\"/\xC3\xA9\xF0\x9F\x98\x80\""},
      {u"\\x\xD800y", "\"/x\xEF\xBF\xBDy\""},          // any other lone surrogate
      {u"", "\"\""},
      // Two- and three-byte characters before and after a unit that needs
      // more than copying.
      {u"\\\u00e9\u2013\"x\u00e9\u2013\\y", "\"/\xC3\xA9\xE2\x80\x93\\\"x\xC3\xA9\xE2\x80\x93/y\""},
      // Runs of ASCII go eight units at a time: a separator, a '"' or a
      // control character at any place in such a run.
      {u"\\abc\\defg\\hij\"klm\\nopq\\", "\"/abc/defg/hij\\\"klm/nopq/\""},
      {u"\\abcdefghijklmn\"opqrstuvw\\xyz", "\"/abcdefghijklmn\\\"opqrstuvw/xyz\""},
      {u"\\abcdefghijk\u00e9lmnopqrstu", "\"/abcdefghijk\xC3\xA9lmnopqrstu\""},
      {u"\\abcdefg\x7Fhijk", "\"/abcdefg\\u007fhijk\""},
      {u"\\abcde\x1F" u"fghijk", "\"/abcde\\u001ffghijk\""},
      {u"\\\uE000\uFFFD\x01", "\"/\xEE\x80\x80\xEF\xBF\xBD\\u0001\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(jsonPosixPath(c.path), c.json) << c.json;
  }
}

}  // namespace
}  // namespace lumo
