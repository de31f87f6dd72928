/*
 * Checks that the media library files are renamed out of the way and back, with an in-memory set
 * of names standing in for the disk. The fixture installs the fake file system and a registry as
 * the platform services for the length of one test. The table test loads a set of names, calls
 * setAsideMediaLibrary and then restoreMediaLibrary, and compares the set after each call. Whole
 * sets are compared, so a lost or stray name fails the test too.
 */
#include "library/media_library_file.h"

#include <gtest/gtest.h>

#include <optional>

#include <set>

#include "platform/files.h"
#include "platform/registry.h"

namespace lumo {
namespace {

using namespace lumo::platform;

// Files by name only; the contents never matter here.
class NameOnlyFileSystem : public FileSystem {
 public:
  std::set<std::u16string> files;
  std::set<std::u16string> busy;  // can't be renamed

  // Any disposition but OpenExisting fails like a missing name, so no file can come into being
  // through open.
  std::unique_ptr<File> open(std::u16string_view path, DWORD, DWORD, Disposition d,
                             LONG* error) override {
    if (d != Disposition::OpenExisting || !files.count(std::u16string(path))) {
      if (error) *error = ERROR_FILE_NOT_FOUND;
      return nullptr;
    }
    return std::make_unique<EmptyFile>();
  }
  std::unique_ptr<FolderEnum> findFirst(std::u16string_view, LONG*) override { return nullptr; }
  bool moveFile(std::u16string_view from, std::u16string_view to) override {
    const std::u16string a(from), b(to);
    // A rename needs the source present, the target name free and the source not busy; otherwise
    // the set stays as it was. With kDevice and kDeviceAside both present, the taken target
    // refuses the move in either direction.
    if (!files.count(a) || files.count(b) || busy.count(a)) return false;
    files.erase(a);
    files.insert(b);
    return true;
  }
  bool deleteFile(std::u16string_view p) override { return files.erase(std::u16string(p)) > 0; }
  bool createDirectory(std::u16string_view) override { return true; }
  bool attributes(std::u16string_view, DWORD*) override { return false; }

 private:
  struct EmptyFile : File {
    bool read(void*, uint32_t, uint32_t* got) override {
      *got = 0;
      return true;
    }
    bool write(const void*, uint32_t) override { return false; }
    int64_t seek(int64_t, SeekOrigin) override { return 0; }
    int64_t size() override { return 0; }
    bool flush() override { return true; }
  };
};

class MediaLibraryFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fsOverride_.emplace(fs_);
    regOverride_.emplace(reg_);
    // The card cases expect paths under \Card, which is the folder name given here.
    reg_.provideString(Hive::LocalMachine, u"System\\StorageManager\\Profiles\\SDMemory", u"Folder",
                       u"Card");
  }
  // The overrides go in the reverse order of SetUp, while fs_ and reg_ still exist.
  void TearDown() override {
    regOverride_.reset();
    fsOverride_.reset();
  }

  NameOnlyFileSystem fs_;
  Registry reg_;
  std::optional<Service<FileSystem>::Override> fsOverride_;
  std::optional<Service<Registry>::Override> regOverride_;
};

const std::u16string kDevice = kDeviceMediaLibrary;
const std::u16string kDeviceAside = kDeviceMediaLibraryAside;
const std::u16string kCard = u"\\Card\\MSMETADATA\\XMEMediaLibrary.mlb";
const std::u16string kCardAside = u"\\Card\\MSMETADATA\\XMEMediaLibrary.bak";

TEST_F(MediaLibraryFileTest, MovesAsideAndBack) {
  const struct {
    const char* name;
    std::set<std::u16string> atStart;
    std::set<std::u16string> whileRunning;
    std::set<std::u16string> atExit;
  } cases[] = {
      {"device library only", {kDevice}, {kDeviceAside}, {kDevice}},
      {"both pairs", {kDevice, kCard}, {kDeviceAside, kCardAside}, {kDevice, kCard}},
      {"both names taken: nothing moves", {kDevice, kDeviceAside}, {kDevice, kDeviceAside},
       {kDevice, kDeviceAside}},
      {"left aside by an earlier run", {kCardAside}, {kCardAside}, {kCard}},
      {"nothing there", {}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts the case afresh, dropping the names the previous case left.
    fs_.files = c.atStart;
    setAsideMediaLibrary();
    EXPECT_EQ(fs_.files, c.whileRunning);
    restoreMediaLibrary();
    EXPECT_EQ(fs_.files, c.atExit);
  }
}

TEST_F(MediaLibraryFileTest, AFileInUseStays) {
  fs_.files = {kDevice};
  fs_.busy = {kDevice};
  setAsideMediaLibrary();
  EXPECT_EQ(fs_.files, std::set<std::u16string>{kDevice});
}

}  // namespace
}  // namespace lumo
