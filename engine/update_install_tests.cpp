/*
 * Plays whole runs of the engine against scripted server replies and compares what the window was
 * told, what lies on disk and what the record names. The replies are listed in the order the
 * engine asks for them: manifest, loading picture, archives, then the remaining items, whatever
 * order the manifest has. A reply out of place would hand one item another's bytes. An
 * installation that fails for the picture or an archive leaves the run going, while one that fails
 * for a remaining item ends it, and the cases here cover both.
 */
#include <gtest/gtest.h>

#include "engine/update_test_fixture.h"

namespace {

// The first run fills the folder and the record. In the second the notes precede the map, so they
// are in place when the map fails. installRemaining removes the record before its first item and
// writes it again on the failure, with notes at 2 and map still at 3.
TEST_F(FullVersion, AFailedInstallationRecordsWhatIsInPlace) {
    run(replies);
    items[0].version = 4;  // map
    items[3].version = 2;  // notes
    // The body served for the notes is unpacked, and "notes" is 5 bytes long.
    items[3].size = "5";
    const std::string recordBefore = TempDir::read(record());
    // A folder stands where the map goes: it cannot be installed.
    fs::remove(dir.file("data/map.pak"));
    fs::create_directory(dir.file("data/map.pak"));
    window.clear();
    run({ServerScript::reply(httpOk(manifestOf({items[3], items[0]}))),
         ServerScript::reply(httpOk("notes")),
         ServerScript::reply(httpOk(packLzmaAlone(mapBytes)))});
    EXPECT_EQ(messages().back(), kFailed);
    EXPECT_EQ(TempDir::read(dir.file("notes.txt")), "notes");
    auto recorded = readLocalRecord(record());
    ASSERT_EQ(recorded.size(), 4u);
    EXPECT_EQ(recorded[2].name, "map");
    EXPECT_EQ(recorded[2].version, 3);  // the old one, which the next run replaces
    EXPECT_EQ(recorded[3].name, "notes");
    EXPECT_EQ(recorded[3].version, 2);
    // Holds because the notes went up to version 2; an unchanged record would make the next run
    // fetch them again.
    EXPECT_NE(TempDir::read(record()), recordBefore);
}

// With no picture queued, installLoadingPicture reports it as current at once. The last phase then
// has a count of 0, so it neither removes nor writes the record and goes straight to kUpdateDone.
TEST_F(UpdateThreadTest, AnEmptyQueueStillAnnouncesThePicture) {
    run({ServerScript::reply(httpOk(manifestOf({})))});
    EXPECT_EQ(messages(), (Messages{{kUpdateLoadingPicture, 0}, {kUpdateDone, 0}}));
    EXPECT_FALSE(fs::exists(record()));
}

// The picture is erased from the queue once it is handled, so the last phase counts 0 items and
// skips its write. The picture's entry reaches the disk only when an archive or a later item
// causes the record to be written.
TEST_F(UpdateThreadTest, AQueueOfOnlyThePictureDoesNotWriteTheRecord) {
    run({ServerScript::reply(httpOk(manifestOf({item("loading_jpg", "loading.jpg")}))),
         ServerScript::reply(httpOk(packLzmaAlone("jpeg")))});
    EXPECT_EQ(messages(), (Messages{{kUpdateLoadingPicture, 0}, {kUpdateDone, 0}}));
    EXPECT_EQ(TempDir::read(dir.file("loading.jpg")), "jpeg");
    EXPECT_FALSE(fs::exists(record()));
}

// The folder at loading.jpg makes the installation fail. installLoadingPicture then leaves the
// picture out of the record but still drops it from the queue and returns true, so the next phases
// follow.
TEST_F(UpdateThreadTest, AFailedPictureInstallationIsReportedAndTheRunGoesOn) {
    fs::create_directory(dir.file("loading.jpg"));
    run({ServerScript::reply(
             httpOk(manifestOf({item("loading_jpg", "loading.jpg"), item("a", "a")}))),
         ServerScript::reply(httpOk(packLzmaAlone("jpeg"))),
         ServerScript::reply(httpOk(packLzmaAlone("a")))});
    // kUpdateLoadingPicture is missing because the picture never got into place. With the picture
    // gone from the queue, item a is number 1 of 1, which is 1 * 65536 + 1.
    EXPECT_EQ(messages(),
              (Messages{{kUpdateFailed, kFailedLater}, {kUpdateItem, 65536 + 1}, kDone}));
    // The text outlives the successful end of the run, since finishing posts kUpdateDone without
    // touching it.
    EXPECT_EQ(engine.errorText(), "更新错误,请关闭所有浏览器或注销后重试");
    EXPECT_EQ(recordedNames(), (std::vector<std::string>{"a"}));
}

// Windows' plain paths end at 260 characters.
TEST_F(UpdateThreadTest, AnItemBeyondTheOldPathLimitIsInstalled) {
    // Three names of 90 and two separators make 272 characters, and "/deep.txt" adds 9, so the
    // path is 281 long even before the root is put in front. Each single name stays well within
    // what file systems allow for one name.
    const std::string folder =
        std::string(90, 'a') + "/" + std::string(90, 'b') + "/" + std::string(90, 'c');
    FileItem deep = item("deep", folder + "/deep.txt");
    deep.path = folder;
    run({ServerScript::reply(httpOk(manifestOf({deep}))),
         ServerScript::reply(httpOk(packLzmaAlone("deep bytes")))});
    EXPECT_EQ(messages().back(), kDone);
    const std::string installed = dir.file(folder + "/deep.txt");
    EXPECT_GT(installed.size(), 260u);
    EXPECT_EQ(md5OfFile(installed), md5OfData("deep bytes", 10));
    EXPECT_EQ(recordedNames(), (std::vector<std::string>{"deep"}));
    platform::removeTree(dir.file(std::string(90, 'a')));
}

// The link itself has to give way to a regular file. Writing through it would change the target
// outside the root, which is why the target's bytes are checked as well as the new file's.
TEST_F(UpdateThreadTest, ALinkAtAnItemsPlaceIsReplacedAndItsTargetIsLeftAlone) {
    TempDir outside;
    const std::string victim = outside.write("system-tool", "system bytes");
    fs::create_directory(dir.file("tools"));
    fs::create_symlink(victim, dir.file("tools/helper"));
    FileItem helper = item("helper", "tools/helper");
    helper.path = "tools";
    run({ServerScript::reply(httpOk(manifestOf({helper}))),
         ServerScript::reply(httpOk(packLzmaAlone("item bytes")))});
    EXPECT_EQ(messages().back(), kDone);
    EXPECT_EQ(TempDir::read(victim), "system bytes");
    EXPECT_FALSE(fs::is_symlink(dir.file("tools/helper")));
    EXPECT_EQ(TempDir::read(dir.file("tools/helper")), "item bytes");
}

// The item is raw because a packed one would still carry an LZMA header and so have a body. Zero
// bytes must count as a complete fetch, and the old text must be replaced by an empty file instead
// of being kept.
TEST_F(UpdateThreadTest, AnEmptyItemIsFetchedAndInstalled) {
    FileItem empty = item("empty", "empty.txt");
    empty.unzip = "raw";
    empty.size = "0";
    dir.write("empty.txt", "old");
    run({ServerScript::reply(httpOk(manifestOf({empty}))), ServerScript::reply(httpOk(""))});
    EXPECT_EQ(messages().back(), kDone);
    EXPECT_EQ(TempDir::read(dir.file("empty.txt")), "");
    EXPECT_EQ(recordedNames(), (std::vector<std::string>{"empty"}));
}

// Archives and plain items alternate in the manifest, yet installArchives works through all
// archives first and keeps x and y for the last phase. Only those two are numbered, as 1 and 2 of
// 2, and the record follows the order of installation.
TEST_F(Archives, OnlyTheLastPhaseIsCounted) {
    run({ServerScript::reply(
             httpOk(manifestOf({archive("a1", "a1.7z"), item("x", "x"), archive("a2", "a2.7z"),
                                item("y", "y"), archive("a3", "a3.7z")}))),
         ServerScript::reply(httpOk(archiveOf("1.txt", "1"))),
         ServerScript::reply(httpOk(archiveOf("2.txt", "2"))),
         ServerScript::reply(httpOk(archiveOf("3.txt", "3"))),
         ServerScript::reply(httpOk(packLzmaAlone("x"))),
         ServerScript::reply(httpOk(packLzmaAlone("y")))});
    // Each archive posts its stated size in whole KiB, which is 0 for a size below 1024 bytes or
    // one that is not stated.
    Messages expected = {{kUpdateLoadingPicture, 0},
                         {kUpdatePresentKB, 0},
                         {kUpdatePresentKB, 0},
                         {kUpdatePresentKB, 0},
                         {kUpdateItem, kItemOf2 + 1},
                         {kUpdateItem, kItemOf2 + 2},
                         {kUpdateDone, 0}};
    EXPECT_EQ(messages(), expected);
    EXPECT_EQ(TempDir::read(dir.file("3.txt")), "3");
    EXPECT_EQ(recordedNames(), (std::vector<std::string>{"a1", "a2", "a3", "x", "y"}));
}

// The file name and the path point to different folders, and unrelated files stand at two places
// where the archive might be looked for. Unpacking must use the staged copy alone, so both files
// survive and nothing is left under downloads.
TEST_F(Archives, AnArchiveIsExtractedFromAndDeletedWhereItWasWritten) {
    FileItem nested = archive("nested", "packs/base.7z");
    nested.path = "downloads";
    dir.write("packs/base.7z", "an unrelated file");
    dir.write("base.7z", "another unrelated file");
    run({ServerScript::reply(httpOk(manifestOf({nested}))),
         ServerScript::reply(httpOk(archiveOf("inner/file.txt", "inside")))});
    EXPECT_EQ(messages().back(), kDone);
    EXPECT_EQ(TempDir::read(dir.file("inner/file.txt")), "inside");
    EXPECT_FALSE(fs::exists(dir.file("downloads/base.7z")));
    EXPECT_EQ(TempDir::read(dir.file("packs/base.7z")), "an unrelated file");
    EXPECT_EQ(TempDir::read(dir.file("base.7z")), "another unrelated file");
    EXPECT_EQ(recordedNames(), (std::vector<std::string>{"nested"}));
}

// The fetch succeeds, so the size is posted before the failure. installArchive then reports,
// removes the staged copy, writes the record without the archive and returns true, which lets x be
// installed and the run end with kUpdateDone.
TEST_F(Archives, AnArchiveThatDoesNotExtractIsAFailedInstallation) {
    run({ServerScript::reply(httpOk(manifestOf({archive("broken", "broken.7z"), item("x", "x")}))),
         ServerScript::reply(httpOk("no archive at all")),
         ServerScript::reply(httpOk(packLzmaAlone("x")))});
    EXPECT_EQ(messages(), (Messages{{kUpdateLoadingPicture, 0},
                                    {kUpdatePresentKB, 0},
                                    {kUpdateFailed, kFailedLater},
                                    {kUpdateItem, 65536 + 1},
                                    {kUpdateDone, 0}}));
    EXPECT_EQ(engine.errorText(), "解包错误");
    EXPECT_EQ(log.count("Archive broken cannot be listed"), 1);
    EXPECT_FALSE(fs::exists(dir.file("broken.7z")));
    // The staged copy is removed whether or not unpacking worked.
    EXPECT_FALSE(fs::exists(dir.file(".vela-work/broken.7z")));
    EXPECT_EQ(recordedNames(), (std::vector<std::string>{"x"}));
}

// An extractor that does not start is handled like a damaged archive: the failure is posted, the
// archive stays out of the record, and the run still reaches its end. With no entry recorded, the
// next run can try the archive again.
TEST_F(Archives, AnExtractorThatCannotStartIsAFailedInstallation) {
    engine.setExtractorPathForTesting(dir.file("no-such-extractor"));
    run({ServerScript::reply(httpOk(manifestOf({archive("a", "a.7z")}))),
         ServerScript::reply(httpOk(archiveOf("a.txt", "a")))});
    EXPECT_EQ(messages(), (Messages{{kUpdateLoadingPicture, 0},
                                    {kUpdatePresentKB, 0},
                                    {kUpdateFailed, kFailedLater},
                                    {kUpdateDone, 0}}));
    EXPECT_EQ(log.count("extract7z error:2"), 1);
    EXPECT_TRUE(recordedNames().empty());
}

TEST_F(Archives, AHostileArchiveFailsAndNothingOfItReachesTheRoot) {
    TempDir outside;
    const std::string victim = outside.write("victim.txt", "untouched");
    struct HostileCase {
        const char* name;
        HostileEntry kind;
        std::string logLine;
    };
    // A backslash entry is logged with forward slashes, so both parent-folder rows expect the same
    // line. The absolute-path row gives only the end of its line, which is enough because lines
    // are searched for the text.
    const HostileCase cases[] = {
        {"parent folder", HostileEntry::kParentFolder,
         "Archive bad refused: entry ../evil.txt leaves the folder"},
        {"parent folder, Windows separator", HostileEntry::kParentFolderBackslash,
         "Archive bad refused: entry ../evil.txt leaves the folder"},
        {"drive letter", HostileEntry::kDriveLetter,
         "Archive bad refused: entry C:/evil.txt leaves the folder"},
        {"absolute path", HostileEntry::kAbsolutePath, "leaves the folder"},
        {"link", HostileEntry::kLink, "Archive bad refused: entry link is a link or a device"},
        {"Windows link", HostileEntry::kWindowsLink,
         "Archive bad refused: entry link is a link or a device"},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new root and engine for each row keep files or record entries of one row from hiding
        // or causing a failure in the next.
        TempDir root;
        UpdateThread fresh;
        setUpOther(fresh, root.path());
        window.clear();
        log.clear();
        run({ServerScript::reply(httpOk(manifestOf({archive("bad", "bad.7z")}))),
             ServerScript::reply(httpOk(hostileArchive(c.kind, victim)))},
            fresh);
        EXPECT_EQ(messages(), (Messages{{kUpdateLoadingPicture, 0},
                                        {kUpdatePresentKB, 0},
                                        {kUpdateFailed, kFailedLater},
                                        {kUpdateDone, 0}}));
        EXPECT_EQ(fresh.errorText(), "解包错误");
        auto texts = log.texts();
        EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                                [&](const std::string& text) {
                                    return text.find(c.logLine) != std::string::npos;
                                }),
                  1);
        // One bad entry refuses the whole archive, so the root must stay empty of delivered files.
        EXPECT_TRUE(delivered(root).empty()) << ::testing::PrintToString(delivered(root));
        EXPECT_EQ(TempDir::read(victim), "untouched");
    }
}

// The line names the folder 7-Zip and not the program below it, so taking the folder's place is
// already enough for a refusal. Its different case does not get it past the check.
TEST_F(Archives, AnEntryOnTheDeploymentsOwnFilesFailsTheArchive) {
    run({ServerScript::reply(httpOk(manifestOf({archive("bad", "bad.7z")}))),
         ServerScript::reply(httpOk(archiveOf("7-Zip/7z.exe", "not an extractor")))});
    EXPECT_EQ(messages()[2], kFailed);
    EXPECT_EQ(log.count("Archive bad refused: entry 7-Zip would replace the extractor"), 1);
    EXPECT_TRUE(delivered(dir).empty());
}

// All rows share one root, where settings.ini must remain the only delivered file. Windows would
// open "settings.ini." as settings.ini, and SETTIN~1.INI has the form of its short name, six
// letters, a tilde and a number.
TEST_F(Archives, AnEntryWindowsWouldReadAsAnotherFileAStreamOrADeviceFailsTheArchive) {
    dir.write("settings.ini", "the settings");
    const std::pair<const char*, const char*> entries[] = {
        {"settings.ini.", "ends with a dot or a blank, which Windows drops"},
        {"SETTIN~1.INI", "has the form of a short name, which Windows may take for another file"},
        {"7-zip./7z.exe", "ends with a dot or a blank, which Windows drops"},
        {"a.txt:x", "names a data stream"},
        {"data/con.txt", "names a device"},
        {"NUL", "names a device"},
    };
    for (const auto& [entry, fault] : entries) {
        SCOPED_TRACE(entry);
        window.clear();
        log.clear();
        run({ServerScript::reply(httpOk(manifestOf({archive("bad", "bad.7z")}))),
             ServerScript::reply(httpOk(archiveWithEntry(entry)))});
        // The failure is the third message, after the loading picture and the archive's size.
        EXPECT_EQ(messages()[2], kFailed);
        // The entry is logged with the case it has in the archive, such as SETTIN~1.INI.
        EXPECT_EQ(log.count(std::string("Archive bad refused: entry ") + entry + " " + fault), 1);
        EXPECT_EQ(delivered(dir), (std::vector<std::string>{"settings.ini"}));
        EXPECT_EQ(TempDir::read(dir.file("settings.ini")), "the settings");
    }
}

}  // namespace
