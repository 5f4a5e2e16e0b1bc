/*
 * Runs the installer on real temporary folders and checks what a user or the window would notice:
 * the files on disk, the posted messages, the stored error text and the log. Items come from
 * fetched or raw, which write the contents to a staging folder first, because install moves an
 * existing file and neither downloads nor unpacks. The fixture supplies the root, window and error
 * text; the plug-in table uses a window and error text of its own for each case.
 */
#include "engine/item_installer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/engine_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/recording_window.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace {

// Member order matters: root is built from dir and must be declared after it.
class ItemInstallerTest : public ::testing::Test {
  protected:
    bool install(const FileItem& item, const std::string& publisherKey) {
        ItemInstaller installer(root, publisherKey, UpdateReporter(&window, errorText));
        return installer.install(item);
    }
    bool install(const FileItem& item) {
        return install(item, TestPublisher::instance().publicKey());
    }

    // An item as the engine hands it over: its contents fetched, checked and
    // staged in a file of their own.
    FileItem fetched(const std::string& file, const std::string& contents) {
        // The counter gives each staged file its own name, so a test can prepare several items
        // without one overwriting another.
        FileItem item;
        item.name = file;
        item.file = file;
        item.staged = staging.write("staged-" + std::to_string(++stagedCount), contents);
        return item;
    }
    FileItem raw(const std::string& file, const std::string& contents) {
        FileItem item = fetched(file, contents);
        item.unzip = "raw";
        return item;
    }

    // Compares the whole list of messages, so a second report of the same failure would show up
    // too.
    void expectFailure(const std::string& text) {
        EXPECT_EQ(errorText.get(), text);
        EXPECT_EQ(window.messages(),
                  (std::vector<RecordingWindow::Message>{{UPDATE_MSG, kUpdateFailed, 0}}));
    }

    TempDir dir;
    TempDir staging;
    int stagedCount = 0;
    std::string root = dir.path() + "/";
    RecordingWindow window;
    ErrorText errorText;
    LogCapture log;
};

TEST_F(ItemInstallerTest, DeliveredProgramsAreRunnableAndDataIsNot) {
    namespace fs = std::filesystem;
    // The literal is split after \x7f because E is a hex digit and would otherwise be read as part
    // of the escape. The contents carry the ELF and #! marks by which programs are commonly known;
    // the plain data has neither.
    ASSERT_TRUE(install(raw("client.exe", std::string("\x7f"
                                                      "ELF",
                                                      4) +
                                              "rest of a program")));
    ASSERT_TRUE(install(raw("start.sh", "#!/bin/sh\n")));
    ASSERT_TRUE(install(raw("map.pak", "plain data")));
    auto runnable = [&](const char* name) {
        return (fs::status(root + name).permissions() & fs::perms::owner_exec) != fs::perms::none;
    };
    EXPECT_TRUE(runnable("client.exe"));
    EXPECT_TRUE(runnable("start.sh"));
    EXPECT_FALSE(runnable("map.pak"));
}

TEST_F(ItemInstallerTest, WritesBelowTheItemsPath) {
    // Only the last component of the file name is used, and the item's path decides the folder:
    // a/b/c.dll with path x lands at x/c.dll. The folder x does not exist beforehand, so install
    // has to make it.
    FileItem item = fetched("a/b/c.dll", "library bytes");
    item.path = "x";
    ASSERT_TRUE(install(item));
    EXPECT_EQ(TempDir::read(root + "x/c.dll"), "library bytes");
    EXPECT_TRUE(window.messages().empty());
}

TEST_F(ItemInstallerTest, TheLocalNameIsTheLastComponentOfEitherSeparator) {
    ASSERT_TRUE(install(fetched("a\\b.txt", "text")));
    EXPECT_EQ(TempDir::read(root + "b.txt"), "text");
}

TEST_F(ItemInstallerTest, ItemsNotPackedAreWrittenAsDelivered) {
    // The contents are themselves a packed stream, so any attempt to unpack them here would leave
    // "x" on disk instead.
    ASSERT_TRUE(install(raw("pack.7z", packLzmaAlone("x"))));
    EXPECT_EQ(TempDir::read(root + "pack.7z"), packLzmaAlone("x"));
}

TEST_F(ItemInstallerTest, AnEmptyFileIsWrittenEmpty) {
    dir.write("empty.txt", "old");
    // Empty contents still come with a staged file, so this is not the failure for missing data,
    // which depends on the staged path being empty. The old text must be gone.
    ASSERT_TRUE(install(fetched("empty.txt", "")));
    EXPECT_EQ(TempDir::read(root + "empty.txt"), "");
}

TEST_F(ItemInstallerTest, OnlyTheLoadingPictureAnnouncesItself) {
    // The item's name decides, not its file: loading_jpg matches even though the file is
    // loading.jpg. The second item only begins with that name and posts nothing.
    FileItem picture = fetched("ui/loading.jpg", "jpeg");
    picture.name = "loading_jpg";
    ASSERT_TRUE(install(picture));
    ASSERT_TRUE(install(fetched("loading_jpg.other", "jpeg")));
    EXPECT_EQ(window.messages(),
              (std::vector<RecordingWindow::Message>{{UPDATE_MSG, kUpdateLoadingPicture, 0}}));
}

TEST_F(ItemInstallerTest, AnItemWithoutDataFails) {
    FileItem item = fetched("a", "x");
    // The staged path is what install looks at, so clearing it is enough even though the file
    // still exists.
    item.staged.clear();
    EXPECT_FALSE(install(item));
    expectFailure("数据为空");
}

TEST_F(ItemInstallerTest, ALinkAtTheItemsPlaceIsReplacedAndItsTargetIsLeftAlone) {
    TempDir outside;
    outside.write("system.bin", "system bytes");
    std::filesystem::create_directory(root + "tools");
    std::filesystem::create_symlink(outside.file("system.bin"), root + "tools/7z");
    FileItem item = fetched("tools/7z", "item bytes");
    item.path = "tools";
    // A rename replaces the link itself, whereas opening the target for writing would have
    // followed it and overwritten system.bin.
    ASSERT_TRUE(install(item));
    EXPECT_EQ(TempDir::read(outside.file("system.bin")), "system bytes");
    EXPECT_FALSE(std::filesystem::is_symlink(root + "tools/7z"));
    EXPECT_EQ(TempDir::read(root + "tools/7z"), "item bytes");
}

TEST_F(ItemInstallerTest, AFolderLinkedElsewhereBelowTheRootStillTakesItsItems) {
    TempDir elsewhere;
    // Unlike a link at the target's own name, a link among its parent folders is followed, so the
    // file lands in the linked folder.
    std::filesystem::create_directory_symlink(elsewhere.path(), root + "data");
    FileItem item = fetched("data/map.pak", "map");
    item.path = "data";
    ASSERT_TRUE(install(item));
    EXPECT_EQ(TempDir::read(elsewhere.file("map.pak")), "map");
}

TEST_F(ItemInstallerTest, ATargetThatCannotBeOpenedFails) {
    // A file cannot be renamed over a folder. The installer sees the folder at the target and
    // reports that it could not open it, rather than that writing failed.
    std::filesystem::create_directory(root + "taken");
    EXPECT_FALSE(install(fetched("taken", "x")));
    expectFailure("更新错误,请关闭所有浏览器或注销后重试");
    EXPECT_EQ(log.count("Open file " + root + "taken err"), 1);
}

struct PluginCase {
    const char* name;
    const char* library;
    const char* signedAs;  // null: unsigned
    bool installed;
    const char* errorText;
    const char* logFormat;  // %s: the target path
};

// The first row is signed as Plugin.so but installed as plugin.so, so the case of the name does
// not matter. A missing signature and one for another name end the same way as a library that does
// not load.
const PluginCase kPluginCases[] = {
    {"registered", VELA_PLUGIN_OK, "Plugin.so", true, "", ""},
    {"unsigned", VELA_PLUGIN_OK, nullptr, false, "加载错误", "load library %s err"},
    {"signed as another library", VELA_PLUGIN_OK, "other.so", false, "加载错误",
     "load library %s err"},
    {"without init", VELA_PLUGIN_NO_INIT, "plugin.so", false, "调用错误1", "get reg func err: %s"},
    {"init fails", VELA_PLUGIN_FAILS, "plugin.so", false, "调用错误2", "register err: %s"},
};

TEST_F(ItemInstallerTest, PlugInsAreVerifiedLoadedAndRegistered) {
    for (const PluginCase& c : kPluginCases) {
        SCOPED_TRACE(c.name);
        // A new window and error text keep the counts to this case. The log belongs to the fixture
        // and is cleared instead.
        RecordingWindow caseWindow;
        ErrorText caseError;
        const std::string library =
            c.signedAs ? TestPublisher::instance().signedBytes(c.library, c.signedAs)
                       : TempDir::read(c.library);
        FileItem item = raw("bin/plugin.so", library);
        item.path = "plugins";
        item.init = true;
        ItemInstaller installer(root, TestPublisher::instance().publicKey(),
                                UpdateReporter(&caseWindow, caseError));
        log.clear();
        EXPECT_EQ(installer.install(item), c.installed);
        EXPECT_EQ(caseError.get(), c.errorText);
        // A plug-in that failed stays on disk; only its registration failed.
        EXPECT_EQ(TempDir::read(root + "plugins/plugin.so"), library);
        if (!c.installed) {
            std::string line = c.logFormat;
            line.replace(line.find("%s"), 2, root + "plugins/plugin.so");
            EXPECT_EQ(log.count(line), 1);
            EXPECT_EQ(caseWindow.messages().size(), 1u);
        }
    }
}

TEST_F(ItemInstallerTest, WithoutAPublisherKeyNoPlugInLoads) {
    FileItem item =
        raw("plugin.so", TestPublisher::instance().signedBytes(VELA_PLUGIN_OK, "plugin.so"));
    // The signature is valid for this name, so the empty key alone causes the refusal.
    item.init = true;
    EXPECT_FALSE(install(item, ""));
    expectFailure("加载错误");
}

}  // namespace
