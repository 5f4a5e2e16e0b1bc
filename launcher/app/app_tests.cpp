/*
 * Checks the edition profiles, the install-folder and download-state helpers, the launcher command
 * line and the browser emulation decision. Profiles are built on made-up hosts and a
 * MemorySettings, whose texts map the tests fill by hand and read back, so the stored value names
 * are checked along with the values. The table tests loop over rows and add the row's name to a
 * failure message. Where settings are needed, a test or row builds its own, so nothing stored
 * carries over.
 */
#include <gtest/gtest.h>

#include "launcher/app/browser_emulation.h"
#include "launcher/app/channel_base.h"
#include "launcher/app/launcher_command_line.h"
#include "launcher/app/string_table.h"
#include "launcher/testing/memory_settings.h"
#include "platform/path_limit.h"

namespace {

// Both hosts must be set: the login pages are built from the first, the partner edition's
// agreement links from the second.
DeploymentSettings hosts() {
    DeploymentSettings deployment;
    deployment.officialSiteHost = "www.example.test";
    deployment.partnerLoginHost = "login.partner.test";
    return deployment;
}

TEST(Editions, TheTwoProfilesDifferWhereTheyShould) {
    MemorySettings settings;
    CChannelBase official(hosts(), settings);
    CVelaOrbis orbis(hosts(), settings);

    EXPECT_EQ(official.loginUrl, "https://www.example.test/gamer/2024/index.shtml");
    EXPECT_EQ(orbis.loginUrl, "https://www.example.test/gamer/2024/orbis.shtml");
    EXPECT_EQ(official.instanceName, "LAUNCHER_BASE_DOV");
    EXPECT_EQ(orbis.instanceName, "LAUNCHER_ORBIS_DOV");
    EXPECT_TRUE(official.linkTable.empty());
    EXPECT_EQ(orbis.linkTable.at(10),
              "https://login.partner.test/resource/protocol.html?type=1&aids=1,2,3,6,7,10#a1");
    EXPECT_EQ(orbis.linkTable.at(11),
              "https://login.partner.test/resource/protocol.html?type=1&aids=1,2,3,6,7,10#a2");
    EXPECT_EQ(orbis.installDirValue, "resdir_orbis");
    EXPECT_EQ(orbis.downloadStateValue, "downloadstate_orbismini");
    EXPECT_EQ(orbis.clientSubfolder, "velaorbis/vela/");
    // EXPECT_STREQ compares the characters; EXPECT_EQ on two C strings would compare their
    // addresses.
    EXPECT_STREQ(launcherString(official.titleId), "岚烬下载器");
    EXPECT_STREQ(launcherString(orbis.titleId), "Orbis岚烬下载器");
    // The casts give both list elements one type, without which the loop's braced list could not
    // be deduced. These values are ones the partner profile leaves as the base class set them.
    for (const CChannelBase* edition :
         {static_cast<const CChannelBase*>(&official), static_cast<const CChannelBase*>(&orbis)}) {
        EXPECT_TRUE(edition->secondUrl.empty());
        EXPECT_EQ(edition->pageRect.left, 360);
        EXPECT_EQ(edition->pageRect.bottom, 378);
        EXPECT_EQ(edition->pid, 0);
        EXPECT_TRUE(edition->useIE);
    }
}

TEST(Editions, StoresTheInstallFolderAndTheDownloadStateUnderItsNames) {
    MemorySettings settings;
    CVelaOrbis orbis(hosts(), settings);
    EXPECT_EQ(orbis.loadInstallDir(), "");
    // An empty folder is not written, so the map stays empty instead of gaining an empty
    // "resdir_orbis".
    orbis.saveInstallDir("");
    EXPECT_TRUE(settings.texts.empty());

    orbis.saveInstallDir("D:/Games/velaorbis/vela/");
    orbis.setDownloadComplete(true);

    EXPECT_EQ(settings.texts.at("resdir_orbis"), "D:/Games/velaorbis/vela/");
    EXPECT_EQ(settings.texts.at("downloadstate_orbismini"), "1");
    EXPECT_EQ(orbis.loadInstallDir(), "D:/Games/velaorbis/vela/");
    EXPECT_TRUE(orbis.isDownloadComplete());
    // The stored folder loses its last five characters, "vela/", before "launcher/Ashen_Vigil.exe"
    // is added.
    EXPECT_EQ(orbis.installedClientPath(), "D:/Games/velaorbis/launcher/Ashen_Vigil.exe");

    // The base edition answers with an empty path whatever the settings hold.
    CChannelBase official(hosts(), settings);
    EXPECT_EQ(official.installedClientPath(), "");
}

TEST(Editions, ReadsTheInstallFolderWholeUpToThePathLimitAndNeverHalfACharacter) {
    MemorySettings settings;
    CVelaOrbis orbis(hosts(), settings);
    std::string longFolder = "/games/";
    // Each round adds 13 bytes, four characters of three bytes and a '/', so the 7-byte start
    // grows to 1008 bytes. The path limit has to be at least that for the whole folder to come
    // back.
    while (longFolder.size() < 1000) {
        longFolder += "岚烬游戏/";
    }
    settings.texts["resdir_orbis"] = longFolder;
    EXPECT_TRUE(orbis.loadInstallDir() == longFolder);

    // One byte of room is left below the limit, so a read that stops there takes just the first of
    // the three bytes of the next character. That lone byte must be dropped, leaving the 'd's.
    const std::string upToTheLimit(platform::pathLimitBytes() - 1, 'd');
    settings.texts["resdir_orbis"] = upToTheLimit + "岚烬";
    EXPECT_TRUE(orbis.loadInstallDir() == upToTheLimit);
}

TEST(Editions, DownloadIsCompleteOnlyForAStoredOne) {
    struct Row {
        const char* name;
        const char* stored;  // nullptr: missing
        bool complete;
    };
    // The state is read by atol: it skips leading blanks, stops at the first non-digit and gives 0
    // when there is no number. So " 1" and "1x" count as 1, while an empty text counts as 0.
    const Row rows[] = {
        {"one", "1", true},
        {"one with text after", "1x", true},
        {"zero", "0", false},
        {"two", "2", false},
        {"empty", "", false},
        {"missing", nullptr, false},
        {"leading blanks", " 1", true},
    };
    for (const Row& row : rows) {
        MemorySettings settings;
        // A missing row stores nothing at all, which differs from storing an empty text, though
        // both end as not complete.
        if (row.stored) {
            settings.texts["downloadstate_orbismini"] = row.stored;
        }
        CVelaOrbis orbis(hosts(), settings);
        EXPECT_EQ(orbis.isDownloadComplete(), row.complete) << row.name;
    }
}

TEST(Editions, InstalledClientPathInBothSeparatorForms) {
    struct Row {
        const char* name;
        const char* stored;
        bool backslashes;
        const char* path;
    };
    // The cut is five characters, the length of "vela/", whatever they are: "abcde" goes just as
    // "vela/" does. A folder shorter than that is used up entirely, so "ab" leaves the bare
    // relative path, but an empty one gives no path at all.
    const Row rows[] = {
        {"windows form", "D:/Games/velaorbis/vela/", true,
         "D:\\Games\\velaorbis\\launcher\\Ashen_Vigil.exe"},
        {"unix form", "/home/a/velaorbis/vela/", false,
         "/home/a/velaorbis/launcher/Ashen_Vigil.exe"},
        {"characters cut unchecked", "D:/Games/x/abcde", true,
         "D:\\Games\\x\\launcher\\Ashen_Vigil.exe"},
        {"doubled separators collapse", "D:\\\\Games\\velaorbis\\vela\\", true,
         "D:\\Games\\velaorbis\\launcher\\Ashen_Vigil.exe"},
        {"shorter than the cut", "ab", false, "launcher/Ashen_Vigil.exe"},
        {"nothing stored", "", false, ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(installedClientPathFrom(row.stored, "velaorbis/vela/", row.backslashes), row.path)
            << row.name;
    }
}

TEST(LauncherCommandLine, SetsTheLoginUrlFromLoginurlItems) {
    struct Row {
        const char* name;
        const char* commandLine;
        const char* loginUrl;
    };
    // Items are separated by ';' and an item's parts by '#'. The second part is the URL, and what
    // follows a further '#' is ignored, so "loginurl#u#v" gives "u". A name without a second part
    // changes nothing.
    const Row rows[] = {
        {"empty", "", "edition"},
        {"upper case name", "LOGINURL#u", "u"},
        {"extra parts", "loginurl#u#v", "u"},
        {"name alone", "loginurl", "edition"},
        {"among others", "x#y;loginurl#https://a.test/p?q=1;z", "https://a.test/p?q=1"},
        {"later wins", "loginurl#a;loginurl#b", "b"},
        {"other names", "login#u;url#v", "edition"},
    };
    for (const Row& row : rows) {
        // Set afresh for each row, so a result of "edition" shows that the command line left the
        // URL alone.
        std::string loginUrl = "edition";
        applyLauncherCommandLine(row.commandLine, loginUrl);
        EXPECT_EQ(loginUrl, row.loginUrl) << row.name;
    }
}

TEST(BrowserEmulation, DecidesFromTheStoredValueAndTheInstalledVersion) {
    using Action = BrowserEmulation::Action;
    struct Row {
        const char* name;
        bool exists;
        std::optional<std::string> version;
        Action action;
        uint32_t value;
    };
    // The value is the major version times 1000: "11.0.19041.1" gives 11000 and "9" gives 9000. In
    // the rows that write nothing the value keeps its default of 0.
    const Row rows[] = {
        {"a stored value stays", true, "11.0.19041.1", Action::kKeep, 0},
        {"full version", false, "11.0.19041.1", Action::kWrite, 11000},
        {"major only", false, "9", Action::kWrite, 9000},
        {"no version", false, std::nullopt, Action::kNoBrowser, 0},
        {"empty version", false, "", Action::kNoBrowser, 0},
        {"not a number", false, "x.1", Action::kNoBrowser, 0},
    };
    for (const Row& row : rows) {
        const BrowserEmulation decision = decideBrowserEmulation(row.exists, row.version);
        EXPECT_EQ(decision.action, row.action) << row.name;
        EXPECT_EQ(decision.value, row.value) << row.name;
    }
}

}  // namespace
