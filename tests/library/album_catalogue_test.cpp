#include "library/album_catalogue.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/log.h"
#include "core/player_state.h"
#include "core/settings.h"
#include "platform/folders.h"
#include "platform/text_codec.h"
#include "tests/support/temp_dir.h"

namespace lumo {
namespace {

using platform::fromNativePath;

std::vector<std::u16string> items(const PathList& l) { return {l.begin(), l.end()}; }

class CatalogueTest : public ::testing::Test {
 protected:
  // The root is set after resetSettings, which would otherwise undo it. Music is only a name here
  // until a test puts something in it.
  void SetUp() override {
    resetAlbumCatalogue();
    resetSettings();
    resetPlayerState();
    settings.libraryRoot = path("Music");
  }
  void TearDown() override { resetAlbumCatalogue(); }

  // Makes the parent folders, then an empty file. With no content to look at, the scans can tell a
  // track only by its name and file type.
  void file(const std::string& rel) {
    const std::string full = dir_.file(rel);
    test::makeDirs(full.substr(0, full.rfind('/')));
    test::writeFile(full, "");
  }
  void folder(const std::string& rel) { test::makeDirs(dir_.file(rel)); }
  std::u16string path(const std::string& rel) const { return fromNativePath(dir_.file(rel)); }

  test::TempDir dir_;
};

// The result of 3 counts tracks, not files, so c.txt is left out. Music is an album itself because
// tracks lie directly in it.
TEST_F(CatalogueTest, BuildsAlbumsAndTracks) {
  file("Music/A.MP3");
  file("Music/b.wma");
  file("Music/c.txt");
  file("Music/X/y.mp2");
  EXPECT_EQ(buildLibrary(), 3);
  EXPECT_EQ(items(albumCatalogue.musicFolders),
            (std::vector<std::u16string>{path("Music"), path("Music/X")}));
  EXPECT_EQ(albumCatalogue.folderCount, 2);
  EXPECT_EQ(items(albumCatalogue.allTracks),
            (std::vector<std::u16string>{path("Music/A.MP3"), path("Music/b.wma"),
                                         path("Music/X/y.mp2")}));
}

TEST_F(CatalogueTest, WhatCountsAsAnAlbumAndATrack) {
  file("Music/.hidden/h.mp3");     // a hidden folder is not entered
  file("Music/Vis/.h.mp3");        // a hidden file is a track
  file("Music/Vis/song.Mp3");
  file("Music/Vis/mp3");           // three characters: not music
  file("Music/Vis/.wav");
  file("Music/Only/Sub/z.wav");    // Only holds folders only
  file("Music/Only/notes.txt");
  buildLibrary();
  EXPECT_EQ(items(albumCatalogue.musicFolders),
            (std::vector<std::u16string>{path("Music/Only/Sub"), path("Music/Vis")}));
  EXPECT_EQ(items(albumCatalogue.allTracks),
            (std::vector<std::u16string>{path("Music/Only/Sub/z.wav"), path("Music/Vis/.h.mp3"),
                                         path("Music/Vis/.wav"), path("Music/Vis/song.Mp3")}));
}

TEST_F(CatalogueTest, EmptyOrMissingRoot) {
  folder("Music");
  EXPECT_EQ(buildLibrary(), 0);
  refreshMusicListRows();
  EXPECT_TRUE(albumCatalogue.musicListRows.empty());
  settings.libraryRoot = path("Gone");
  EXPECT_EQ(buildLibrary(), 0);
  EXPECT_EQ(albumCatalogue.folderCount, 0);
}

TEST_F(CatalogueTest, LinksAreFollowedOnceAndLoopsEnd) {
  file("Music/A/a.mp3");
  file("Elsewhere/e.mp3");
  ASSERT_EQ(::symlink("..", dir_.file("Music/A/up").c_str()), 0);        // loop to Music
  ASSERT_EQ(::symlink(".", dir_.file("Music/A/self").c_str()), 0);       // loop to itself
  ASSERT_EQ(::symlink("../Elsewhere", dir_.file("Music/Link").c_str()), 0);  // a new folder
  ASSERT_EQ(::symlink("A", dir_.file("Music/Again").c_str()), 0);        // entered already
  buildLibrary();
  // Music/Link keeps the link's own path because its target lies outside the library. Again leads
  // to a folder already listed as Music/A and adds nothing.
  EXPECT_EQ(items(albumCatalogue.musicFolders),
            (std::vector<std::u16string>{path("Music/A"), path("Music/Link")}));
}

// Hundreds of folders, each with a link back to the root: every folder is
// entered once, and every loop ends, while the table of entered folders
// grows.
TEST_F(CatalogueTest, ManyFoldersWithLoopsAreEachEnteredOnce) {
  std::vector<std::u16string> want;
  for (int i = 0; i < 300; ++i) {
    const std::string name = "Music/F" + std::to_string(1000 + i);
    file(name + "/t.mp3");
    ASSERT_EQ(::symlink("..", dir_.file(name + "/back").c_str()), 0);
    want.push_back(path(name));
  }
  EXPECT_EQ(buildLibrary(), 300);
  EXPECT_EQ(items(albumCatalogue.musicFolders), want);
}

// A folder is one album however many ways lead to it, and it keeps its own
// path, wherever the links to it stand in the walk.
TEST_F(CatalogueTest, AFolderReachedTwiceIsOneAlbum) {
  file("Music/Zed/z1.mp3");
  file("Music/Zed/z2.mp3");
  file("Music/Aaa/own.mp3");
  // All three links come before Zed in name order, yet the album must be listed as Music/Zed and
  // its tracks counted once: 1 + 2 = 3.
  ASSERT_EQ(::symlink("Zed", dir_.file("Music/Alias").c_str()), 0);
  ASSERT_EQ(::symlink("../Zed", dir_.file("Music/Aaa/Favourite").c_str()), 0);
  ASSERT_EQ(::symlink(dir_.file("Music/Zed").c_str(), dir_.file("Music/Aaa/Absolute").c_str()), 0);
  EXPECT_EQ(buildLibrary(), 3);
  EXPECT_EQ(items(albumCatalogue.musicFolders),
            (std::vector<std::u16string>{path("Music/Aaa"), path("Music/Zed")}));
  EXPECT_EQ(items(albumCatalogue.allTracks),
            (std::vector<std::u16string>{path("Music/Aaa/own.mp3"), path("Music/Zed/z1.mp3"),
                                         path("Music/Zed/z2.mp3")}));
  // The root reached through a link of its own is entered once too.
  ASSERT_EQ(::symlink("..", dir_.file("Music/Zed/Back").c_str()), 0);
  EXPECT_EQ(buildLibrary(), 3);
}

// Tracks are regular files: a FIFO, a link to a device and a folder named
// like music files are none (and the folder is an album of its own).
TEST_F(CatalogueTest, OnlyRegularFilesAreTracks) {
  file("Music/Odd/real.mp3");
  ASSERT_EQ(::mkfifo(dir_.file("Music/Odd/fifo.mp3").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/dev/zero", dir_.file("Music/Odd/zero.mp3").c_str()), 0);
  file("Music/Odd/folder.mp3/inside.mp3");
  folder("Music/Fifos");  // holds nothing but a FIFO: no album
  ASSERT_EQ(::mkfifo(dir_.file("Music/Fifos/only.wav").c_str(), 0600), 0);
  EXPECT_EQ(buildLibrary(), 2);
  EXPECT_EQ(items(albumCatalogue.musicFolders),
            (std::vector<std::u16string>{path("Music/Odd"), path("Music/Odd/folder.mp3")}));
  // Tracks stay grouped by album: real.mp3 comes before folder.mp3/inside.mp3, although f sorts
  // before r in a plain comparison of the paths.
  EXPECT_EQ(items(albumCatalogue.allTracks),
            (std::vector<std::u16string>{path("Music/Odd/real.mp3"),
                                         path("Music/Odd/folder.mp3/inside.mp3")}));
  PathList listed;
  EXPECT_EQ(listMusicFiles(path("Music/Odd"), listed), 1);
}

TEST_F(CatalogueTest, PathsOverTheLimitAreSkippedAndLogged) {
  test::XdgSandbox sandbox;
  platform::resetFolders();
  ASSERT_TRUE(diagnosticLog.openLog(u"lumo.log"));
  const size_t base = dir_.file("Music/").size();
  const std::string longName(255, 'n');
  // Brings the folder's path to 250 characters; base must stay below 250 or the unsigned
  // subtraction wraps. With /ok.mp3 the path has 257 characters, under the limit of 260, while the
  // subfolder with the 255-letter name reaches 506.
  const std::string mid(250 - base, 'm');
  file("Music/" + mid + "/" + longName + ".mp3");    // the file's path is too long
  file("Music/" + mid + "/ok.mp3");
  file("Music/" + mid + "/" + longName + "/x.mp3");  // the folder's is too
  file("Music/Short/s.mp3");
  buildLibrary();
  diagnosticLog.closeLog();
  EXPECT_EQ(items(albumCatalogue.musicFolders),
            (std::vector<std::u16string>{path("Music/" + mid), path("Music/Short")}));
  EXPECT_EQ(albumCatalogue.trackCount, 2);
  for (const std::u16string& t : albumCatalogue.allTracks) EXPECT_LT(t.size(), 260u);
  const std::string log = test::readUtf16File(sandbox.logFile());
  EXPECT_NE(log.find("path too long, skipped: "), std::string::npos);
  platform::resetFolders();
}

TEST_F(CatalogueTest, ADeepTreeEndsAtThePathLimit) {
  std::string rel = "Music";
  // Two characters are added per step until the path has about 400. mid.mp3 sits 21 folders below
  // Music, within the limit for a short temporary path; deep.mp3 lies past it, which leaves one
  // track.
  for (int i = 0; i < 200 && dir_.file(rel).size() < 400; ++i) {
    rel += "/d";
    if (i == 20) file(rel + "/mid.mp3");
  }
  folder(rel);
  file(rel + "/deep.mp3");
  EXPECT_EQ(buildLibrary(), 1);
}

// A stop request (a signal while a large library is scanned) ends the scan
// within a few folders, keeping what it found.
TEST_F(CatalogueTest, AStopRequestEndsTheScanEarly) {
  for (int i = 0; i < 400; ++i) file("Music/" + std::to_string(1000 + i) + "/t.mp3");
  // Says yes from the third question on. asked must end at exactly 3, so the scan may not ask
  // again once it was told to stop.
  struct StopAfter final : CatalogueHooks {
    int asked = 0;
    bool scanShouldStop() override { return ++asked >= 3; }
  } hooks;
  setCatalogueHooks(&hooks);
  const int32_t found = buildLibrary();
  setCatalogueHooks(nullptr);
  EXPECT_EQ(hooks.asked, 3);
  EXPECT_GT(found, 0);
  EXPECT_LT(found, 200);
  EXPECT_EQ(buildLibrary(), 400);  // without the request, the whole tree
}

TEST(PathHelpersTest, OrderAndNames) {
  EXPECT_TRUE(pathLess(u"\\a\\B", u"\\a\\c"));
  EXPECT_FALSE(pathLess(u"\\a\\c", u"\\A\\B"));
  EXPECT_FALSE(pathLess(u"\\A", u"\\a"));
  EXPECT_TRUE(pathLess(u"\\ab", u"\\abc"));
  EXPECT_TRUE(pathLess(u"\\_x", u"\\a"));  // folded to lower case
  EXPECT_EQ(folderOf(u"\\Music\\X\\y.mp2"), u"\\Music\\X");
  EXPECT_EQ(folderOf(u"\\y.mp2"), u"");
  EXPECT_EQ(folderOf(u"\\"), u"");
  EXPECT_EQ(fileNameOf(u"\\Music\\X\\y.mp2"), u"y.mp2");
}

TEST(PathHelpersTest, MusicFilesByExtensionInAnyCase) {
  for (const char16_t* yes : {u"a.mp3", u"A.MP2", u"x.Wma", u".wav", u"b.flac", u"B.FLAC",
                              u"c.Ogg", u"d.oga", u"e.OPUS", u"f.m4a", u"\\x\\y.M4A"}) {
    EXPECT_TRUE(isMusicFile(yes)) << platform::utf16ToUtf8(yes);
  }
  for (const char16_t* no : {u"mp3", u"a.mp4", u"amp3", u"", u"flac", u"a.flacc", u"a.fla",
                             u"a_flac", u"aflac", u"a.og", u"a.oggx", u"a.m4b", u"a.opu",
                             u"a.\u0192lac", u"a.m\u0134a"}) {
    EXPECT_FALSE(isMusicFile(no)) << platform::utf16ToUtf8(no);
  }
}

// Case is folded for every script, not only ASCII and Latin-1.
TEST(PathHelpersTest, OrderFoldsCaseInEveryScript) {
  // In the first pair а is U+0430 and Б is U+0411, so raw code units would put Бета first. Folded,
  // Б becomes U+0431 and follows а.
  const struct {
    std::u16string a, b;
    bool less;  // a before b
  } ordered[] = {
      {u"альфа", u"Бета", true},  {u"Бета", u"альфа", false}, {u"αλφα", u"Βήτα", true},
      {u"Βήτα", u"αλφα", false},  {u"ā", u"Ɓ", true},          {u"Ա", u"բ", true},
      {u"\\z", u"\\Ω", true},     {u"\\Zeta", u"\\ÿ", true},
  };
  for (const auto& c : ordered) {
    SCOPED_TRACE(platform::toNativePath(c.a) + " " + platform::toNativePath(c.b));
    EXPECT_EQ(pathLess(c.a, c.b), c.less);
  }
  // Pairs that differ only in case sort as equal (neither comes first).
  const std::u16string same[][2] = {
      {u"ДОМ", u"дом"},   {u"ÀÉÎ", u"àéî"}, {u"Ǆ", u"ǆ"},       {u"Ա", u"ա"},
      {u"Ꭰ", u"ꭰ"},       {u"Ａ", u"ａ"},    {u"\u212A", u"k"}, {u"ΣΑΣ", u"σας"},
      {u"Ÿ", u"ÿ"},       {u"İ", u"İ"},
  };
  // Asked both ways, since one false answer could also mean that the first path comes later. The
  // final ς has to fold like σ, and U+212A, the Kelvin sign, like k.
  for (const auto& p : same) {
    SCOPED_TRACE(platform::toNativePath(p[0]) + " " + platform::toNativePath(p[1]));
    EXPECT_FALSE(pathLess(p[0], p[1]));
    EXPECT_FALSE(pathLess(p[1], p[0]));
  }
}

// The sort looks at a word of four folded units after what all texts share
// before it asks pathLess: its order is pathLess's, for texts that differ
// in case, in length, past the fourth unit, or in a unit 0.
TEST(PathHelpersTest, SortByPathKeepsPathLessOrder) {
  const std::vector<std::vector<std::u16string>> sets = {
      {u"\\r\\Ab", u"\\r\\ab", u"\\r\\a", u"\\r\\aB", u"\\r\\b", u"\\r\\A", u"\\r\\abcdef", u"\\r\\ABCDEE"},
      {u"x\u00C4", u"x\u00E4", u"xb", u"xa", u"x", u"x\u0410", u"x\u0430", u"xA"},
      {std::u16string(u"ab\0", 3), u"ab", std::u16string(u"ab\0c", 4), u"abc", u"Ab"},
      {u"same", u"same", u"SAME", u"samf"},
  };
  for (const auto& texts : sets) {
    std::vector<size_t> want(texts.size()), got(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) want[i] = got[i] = i;
    std::stable_sort(want.begin(), want.end(), [&](size_t a, size_t b) { return pathLess(texts[a], texts[b]); });
    stableSortByPath(got.data(), got.data() + got.size(), [&](size_t i) { return std::u16string_view(texts[i]); });
    EXPECT_EQ(got, want) << platform::toNativePath(texts[0]);
  }
}

// Before sorting, the list reads c, b, A, a. A and a compare equal, so A stays in front because it
// stood there first.
TEST(PathListTest, SortIsStable) {
  PathList l;
  l.append(u"b");
  PathList::Node upper = l.append(u"A");
  l.append(u"a");
  l.insertBefore(l.begin(), u"c");
  l.sort();
  EXPECT_EQ(items(l), (std::vector<std::u16string>{u"A", u"a", u"b", u"c"}));
  EXPECT_EQ(*upper, u"A");  // a position stays valid through the sort
  EXPECT_EQ(*PathList::next(upper), u"a");
  EXPECT_EQ(l.count(), 4);
}

// More entries than a block holds and than the sort takes on the stack:
// the order is that of a stable sort of the texts, positions stay valid
// through appends, inserts and the sort.
TEST(PathListTest, ALongListSortsStablyAndKeepsItsPositions) {
  PathList l;
  std::vector<std::u16string> texts;
  std::vector<PathList::Node> nodes;
  for (int i = 0; i < 3000; ++i) {
    // Few distinct keys, each in several cases, so that equal keys abound.
    std::u16string t = platform::u16("k" + std::to_string((i * 7919) % 97));
    if (i % 3 == 1) t[0] = u'K';
    texts.push_back(t);
    nodes.push_back(l.append(t));
  }
  const PathList::Node middle = l.insertBefore(nodes[1500], u"k50");
  texts.insert(texts.begin() + 1500, u"k50");
  nodes.insert(nodes.begin() + 1500, middle);
  ASSERT_EQ(l.count(), 3001);
  for (size_t i = 0; i < nodes.size(); ++i) ASSERT_EQ(*nodes[i], texts[i]) << i;

  // The reference: the same texts with their first places, stably sorted.
  std::vector<size_t> order(texts.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return pathLess(texts[a], texts[b]); });
  l.sort();
  PathList::Node n = l.begin();
  for (size_t i = 0; i < order.size(); ++i, ++n) ASSERT_TRUE(n == nodes[order[i]]) << i;
  EXPECT_TRUE(n == l.end());
  EXPECT_TRUE(PathList::previous(l.end()) == nodes[order.back()]);
}

// A copy shares the texts and outlives the list it came from; a moved or
// spliced list keeps its entries where they were; a text outlives every
// list that held it.
TEST(PathListTest, CopiesMovesAndSplicesKeepTheirTexts) {
  auto made = std::make_unique<PathList>();
  for (int i = 0; i < 40; ++i) made->append(platform::u16("\\m\\" + std::to_string(i)));
  PathList copy = *made;
  const SharedPath kept = *made->at(7);
  made.reset();
  ASSERT_EQ(copy.count(), 40);
  EXPECT_EQ(*copy.at(39), u"\\m\\39");
  EXPECT_EQ(kept, u"\\m\\7");

  PathList::Node fifth = copy.at(5);
  PathList moved = std::move(copy);
  EXPECT_TRUE(copy.empty());
  EXPECT_EQ(*fifth, u"\\m\\5");
  EXPECT_TRUE(PathList::next(PathList::previous(moved.end())) == moved.end());

  PathList all;
  all.append(u"\\first");
  {
    PathList part;
    part.append(u"\\a");
    part.append(u"\\b");
    all.appendAll(part);
    all.appendAll(moved);
    EXPECT_TRUE(part.empty());
    part.append(u"\\again");  // the emptied list still works
    EXPECT_EQ(part.count(), 1);
  }
  all.append(u"\\last");
  EXPECT_EQ(all.count(), 44);
  EXPECT_EQ(*all.at(2), u"\\b");
  EXPECT_EQ(*fifth, u"\\m\\5");
  EXPECT_TRUE(all.at(8) == fifth);
  EXPECT_EQ(*PathList::previous(all.end()), u"\\last");

  PathList& alias = all;
  all = alias;  // copying onto itself changes nothing
  EXPECT_EQ(all.count(), 44);
  all.clear();
  EXPECT_TRUE(all.begin() == all.end());
  EXPECT_EQ(kept, u"\\m\\7");
}

// Records what the catalogue asks of playback and the screens.
struct RecordingHooks : CatalogueHooks {
  std::vector<std::u16string> played;
  int32_t position = -1;
  bool paused = false;
  int albumListRebuilds = 0;
  void playTrack(std::u16string_view path, int32_t positionSec, bool p) override {
    played.emplace_back(path);
    position = positionSec;
    paused = p;
  }
  void rebuildCurrentAlbumTracks() override { ++albumListRebuilds; }
};

class QueueTest : public CatalogueTest {
 protected:
  // The base SetUp goes first because it sets the root to scan. The tracks get the indices 0 to 2
  // in the order written here.
  void SetUp() override {
    CatalogueTest::SetUp();
    file("Music/A/1.mp3");
    file("Music/A/2.mp3");
    file("Music/B/3.mp3");
    buildLibrary();
    refreshMusicListRows();
    setCatalogueHooks(&hooks_);
  }
  // The hooks are taken out first, so the catalogue is not left with a pointer to hooks_ when the
  // fixture is destroyed.
  void TearDown() override {
    setCatalogueHooks(nullptr);
    CatalogueTest::TearDown();
  }
  RecordingHooks hooks_;
};

// loadQueue takes an index into the library's tracks, copies the library into the queue, notes the
// root it came from and starts the track at position 0.
TEST_F(QueueTest, PickingCopiesTheLibraryOnce) {
  loadQueue(1);
  EXPECT_EQ(albumCatalogue.currentIndex, 1);
  EXPECT_EQ(*albumCatalogue.currentTrack, path("Music/A/2.mp3"));
  EXPECT_EQ(hooks_.played, std::vector<std::u16string>{path("Music/A/2.mp3")});
  EXPECT_EQ(hooks_.position, 0);
  EXPECT_EQ(albumCatalogue.albumFlowCount, 2);
  EXPECT_EQ(albumCatalogue.loadedRoot, settings.libraryRoot);
  EXPECT_EQ(hooks_.albumListRebuilds, 1);

  // The root has not changed: the queue is the one taken before.
  albumCatalogue.allTracks.append(path("Music/B/4.mp3"));
  // Both lists are changed without a buildLibrary. The next pick sees the same root and keeps its
  // copy, so the queue stays at 3 tracks.
  albumCatalogue.browserEntries.append(path("Elsewhere"));
  loadQueue(2);
  EXPECT_EQ(albumCatalogue.playQueue.count(), 3);
  EXPECT_EQ(*albumCatalogue.currentTrack, path("Music/B/3.mp3"));
  EXPECT_EQ(items(albumCatalogue.albumFlowFolders),
            (std::vector<std::u16string>{path("Music/A"), path("Music/B")}));
}

TEST_F(QueueTest, ANewRootOrARebuildIsTakenOnTheNextPick) {
  loadQueue(0);
  file("Music/B/4.mp3");
  buildLibrary();
  EXPECT_EQ(albumCatalogue.playQueue.count(), 3);  // kept until the next pick
  // Index 3 exists only in the rebuilt library, so the new list has to be taken before the index
  // is checked against it.
  loadQueue(3);
  EXPECT_EQ(albumCatalogue.playQueue.count(), 4);
  EXPECT_EQ(*albumCatalogue.currentTrack, path("Music/B/4.mp3"));

  file("Other/o.mp3");
  settings.libraryRoot = path("Other");
  buildLibrary();
  loadQueue(0);
  EXPECT_EQ(items(albumCatalogue.playQueue), std::vector<std::u16string>{path("Other/o.mp3")});
}

TEST_F(QueueTest, PickingPastTheEndChangesNothing) {
  loadQueue(7);
  EXPECT_TRUE(hooks_.played.empty());
  EXPECT_EQ(albumCatalogue.currentIndex, -1);
}

TEST_F(QueueTest, ResumeFindsTheLastTrack) {
  settings.lastMusic = path("Music/A/2.mp3");
  // The pause flag and the position are handed on to playTrack, so the track comes back paused at
  // 42 seconds.
  settings.lastPaused = 1;
  playerState.resumePosition = 42;
  resumeLastTrack();
  EXPECT_EQ(albumCatalogue.currentIndex, 1);
  EXPECT_EQ(*albumCatalogue.currentTrack, path("Music/A/2.mp3"));
  EXPECT_EQ(hooks_.played, std::vector<std::u16string>{path("Music/A/2.mp3")});
  EXPECT_EQ(hooks_.position, 42);
  EXPECT_TRUE(hooks_.paused);
  EXPECT_EQ(playerState.screenMode, ModeNowPlaying);
  EXPECT_EQ(albumCatalogue.loadedRoot, settings.libraryRoot);
}

TEST_F(QueueTest, ResumeMatchesIgnoringCase) {
  // The library lists the track in other case than the saved path.
  albumCatalogue.allTracks.clear();
  albumCatalogue.allTracks.append(path("Music/a/1.MP3"));
  albumCatalogue.allTracks.append(path("MUSIC/A/2.MP3"));
  settings.lastMusic = path("Music/A/2.mp3");
  resumeLastTrack();
  EXPECT_EQ(albumCatalogue.currentIndex, 1);
}

TEST_F(QueueTest, ResumeWithoutTheTrack) {
  const struct {
    const char* name;
    std::string last;
  } cases[] = {{"file gone", "Music/A/9.mp3"}, {"outside the library", "Outside/x.mp3"}};
  file("Outside/x.mp3");
  // The second file does exist, so being on disk is not enough: a track must be in the library to
  // be resumed. Otherwise the music list is shown and nothing plays.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    settings.lastMusic = path(c.last);
    resumeLastTrack();
    EXPECT_TRUE(hooks_.played.empty());
    EXPECT_EQ(playerState.screenMode, ModeMusicList);
  }
}

}  // namespace
}  // namespace lumo
