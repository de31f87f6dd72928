// The command-line tools, run as the installed programs would be.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "tests/library/byte_fixtures.h"
#include "tests/support/temp_dir.h"

namespace lumo {
namespace {

struct ToolRun {
  int status;
  std::string out;
};

ToolRun run(const std::string& tool, const std::string& args) {
  const std::string cmd = std::string(LUMO_BUILD_DIR) + "/tools/" + tool + " " + args + " 2>/dev/null";
  ToolRun r{-1, ""};
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int status = ::pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(ToolsTest, ProbeAndScan) {
  test::TempDir dir;
  const test::Bytes png("\x89PNG\r\n\x1A\n", 8);
  const test::Bytes tag = test::id3Tag(
      3, test::id3Frame(3, "TIT2", test::Bytes(1, '\0') + "Say \"hi\"\\\t") +
             test::id3Frame(3, "TRCK", test::Bytes(1, '\0') + "4/9") +
             test::id3Frame(3, "APIC", test::Bytes(1, '\0') + "image/png" + test::Bytes(3, '\0') +
                                           png + test::Bytes(12, 'p')));
  test::makeDirs(dir.file("M/A"));
  test::writeFile(dir.file("M/A/s.mp3"), tag + test::mpegFrames(test::kMpeg1L3, 417, 10));
  test::writeFile(dir.file("M/n.txt"), "x");
  const std::string song = dir.file("M/A/s.mp3");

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

}  // namespace
}  // namespace lumo
