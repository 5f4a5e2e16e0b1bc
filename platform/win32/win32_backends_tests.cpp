/*
 * Runs the Windows backends against the system itself: files, long paths, links, access lists,
 * processes, locks, registry settings and the proxy. File tests work in a TempDir of their own,
 * while the registry tests write under the current user's key and undo it through a fixture, a
 * guard object or the call under test. Where the system may silently ignore a request, as with
 * links and access lists, the test first reads back whether it took effect and skips the rest if
 * not. Small helpers bring paths, lists and registry values into a form that can be compared.
 */
#include <gtest/gtest.h>
#include <windows.h>
// windows.h first: the ACL header needs its types.
#include <aclapi.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/autostart.h"
#include "platform/captured_output.h"
#include "platform/command_line.h"
#include "platform/file_facts.h"
#include "platform/file_lock.h"
#include "platform/files.h"
#include "platform/long_names.h"
#include "platform/owner_only_file.h"
#include "platform/process.h"
#include "platform/settings_store.h"
#include "platform/single_instance.h"
#include "platform/system_proxy.h"
#include "platform/win32/command_line_quoting.h"
#include "platform/win32/volume_change_times.h"
#include "platform/win32/wide_path.h"
#include "platform/win32/wide_text.h"
#include "tests/support/temp_dir.h"

namespace {

// Checks the quoting by its effect: a joined line must split into the same arguments, whatever the
// line looks like. The hard cases are a backslash before a closing quote, as can happen with
// C:\dir\, and an empty argument, which would vanish without quotes of its own.
TEST(CommandLineQuoting, SplittingGivesBackTheArguments) {
    const struct {
        const char* name;
        std::vector<std::string> arguments;
    } cases[] = {
        {"plain", {"C:\\game\\VelaClient.exe", "pid=0,", "user"}},
        {"blanks", {"C:\\Program Files\\game\\VelaClient.exe", "two words", "\t"}},
        {"quotes", {"a.exe", "say \"hi\"", "\"", "ID=1,Key=\"k\""}},
        {"backslashes", {"a.exe", "C:\\dir\\", "a\\\\b", "tail\\\"quote", "\\\\"}},
        {"empty", {"a.exe", "", "x"}},
    };
    for (const auto& c : cases) {
        const std::string line = platform::win32::joinCommandLine(c.arguments);
        EXPECT_EQ(platform::splitCommandLine(line), c.arguments) << c.name << ": " << line;
    }
}

// Plain Windows paths end at MAX_PATH (260); the backends take longer ones.
TEST(Win32Files, PathsBeyondTheOldLimitWork) {
    TempDir dir;
    std::string folder = dir.path();
    // Three names of 100 letters add 303 characters with their slashes. Each name stays below the
    // 255 that one file name may have, so what is tried is the length of the whole path.
    for (char letter : {'a', 'b', 'c'}) {
        folder += "/" + std::string(100, letter);
        ASSERT_TRUE(platform::createDirectory(folder)) << folder.size();
        EXPECT_TRUE(platform::isDirectory(folder));
    }
    const std::string file = folder + "/data.pak";
    ASSERT_GT(file.size(), 260u);
    FILE* written = platform::openFile(file, "wb");
    ASSERT_NE(written, nullptr);
    std::fputs("bytes", written);
    std::fclose(written);
    EXPECT_EQ(platform::fileSizeOf(file), 5u);
    EXPECT_EQ(platform::entryKind(file), platform::EntryKind::kFile);
    EXPECT_EQ(platform::fileFactsOf(file).value_or(platform::FileFacts{}).size, 5u);
    ASSERT_TRUE(platform::renameEntry(file, folder + "/moved.pak"));
    EXPECT_EQ(platform::folderEntries(folder), std::vector<std::string>{"moved.pak"});
    // Removal starts at the first folder, whose path may still be short, so the walk down must
    // itself cope with the long paths below.
    EXPECT_TRUE(platform::removeTree(dir.path() + "/" + std::string(100, 'a')));
    EXPECT_EQ(platform::folderEntries(dir.path()), std::vector<std::string>{});
}

// Wine takes long plain paths as well, so the form itself is checked: on
// Windows a plain path of 260 characters or more fails in every file call.
TEST(Win32Files, LongPathsTakeTheFormWithoutALimit) {
    using platform::win32::widePath;
    EXPECT_EQ(widePath("C:/game/data/map.pak"), L"C:\\game\\data\\map.pak");
    // deep has 248 characters, so "C:" before it makes 250, past the 248 at which widePath changes
    // form though still below MAX_PATH.
    const std::string deep = "/" + std::string(120, 'a') + "/" + std::string(120, 'b') + "/x.pak";
    EXPECT_EQ(widePath("C:" + deep),
              L"\\\\?\\C:" + platform::win32::widen(platform::nativePath(deep)));
    // The ".." must be gone before the prefix is added, since a prefixed path is taken literally.
    EXPECT_EQ(widePath("C:/game/../game" + deep),
              L"\\\\?\\C:\\game" + platform::win32::widen(platform::nativePath(deep)));
    EXPECT_EQ(widePath("//server/share" + deep),
              L"\\\\?\\UNC\\server\\share" + platform::win32::widen(platform::nativePath(deep)));
    EXPECT_EQ(platform::win32::withoutLongPrefix(widePath("C:" + deep)),
              platform::win32::widen(platform::nativePath("C:" + deep)));
}

// Brings two spellings of a path together: forward slashes, small letters. The unsigned char
// parameter keeps bytes above 127, as in UTF-8 names, from reaching tolower as negative values.
std::string comparable(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    std::transform(path.begin(), path.end(), path.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return path;
}

TEST(Win32Files, ShortNamesExpandToTheNamesTheyStandFor) {
    TempDir dir;
    const std::string key = dir.write("publisher keys/publisher.pem", "key");
    const std::optional<std::string> shortKey = platform::shortPathForTesting(key);
    ASSERT_TRUE(shortKey);
    const std::string longKey = platform::canonicalPath(key).value_or("");
    // If the short name were the long one, the expansion below would pass without doing anything.
    ASSERT_NE(comparable(*shortKey), comparable(longKey));
    EXPECT_EQ(comparable(platform::expandShortNames(*shortKey)), comparable(longKey));
    // What does not exist yet is kept as given.
    EXPECT_EQ(comparable(platform::expandShortNames(*shortKey + "/missing/NEW~1.TXT")),
              comparable(longKey + "/missing/new~1.txt"));
}

TEST(VolumeChangeTimes, TheKindsOfFatKeepNone) {
    EXPECT_TRUE(platform::win32::fileSystemKeepsChangeTimes(L"NTFS"));
    EXPECT_TRUE(platform::win32::fileSystemKeepsChangeTimes(L"ReFS"));
    // EXFAT is not spelled as in the list the code compares with, so it shows that case is
    // ignored.
    for (const wchar_t* fat : {L"FAT", L"FAT32", L"exFAT", L"EXFAT"}) {
        EXPECT_FALSE(platform::win32::fileSystemKeepsChangeTimes(fat))
            << platform::win32::narrow(fat);
    }
}

// Names are UTF-8 inside the programs and UTF-16 at the system, so a
// Chinese folder works whatever the system's code page (the test list runs
// this under Wine with a Chinese and with a Western one).
TEST(Win32Files, ChineseAndBlankFolderNamesWorkWhateverTheCodePage) {
    TempDir dir;
    const std::string folder = dir.path() + "/岚烬 游戏/";
    ASSERT_TRUE(platform::createDirectory(folder));
    EXPECT_TRUE(platform::isDirectory(folder));
    FILE* file = platform::openFile(folder + "Data.PAK", "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("bytes", file);
    std::fclose(file);
    EXPECT_EQ(platform::fileSizeOf(folder + "Data.PAK"), 5u);
    // The name comes back as it was asked for, data.pak, although the entry on disk is Data.PAK.
    EXPECT_EQ(platform::findInFolderNoCase(folder, "data.pak"), folder + "data.pak");
    EXPECT_FALSE(platform::findInFolderNoCase(folder, "missing.pak"));
    EXPECT_EQ(platform::folderEntries(dir.path()), std::vector<std::string>{"岚烬 游戏"});
}

TEST(Win32Files, ExecutablePathNamesThisProgram) {
    const std::string path = platform::executablePath();
    EXPECT_NE(path.find("platform_win32_tests"), std::string::npos) << path;
    EXPECT_TRUE(platform::fileSizeOf(path));
}

// Lets a test compare folder entries without relying on the order in which the system lists them.
std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Win32Files, EntriesAreToldApartAndTreesRemoved) {
    TempDir dir;
    dir.write("tree/a.txt", "a");
    dir.write("tree/sub/b.txt", "b");
    using platform::EntryKind;
    EXPECT_EQ(platform::entryKind(dir.file("tree")), EntryKind::kDirectory);
    EXPECT_EQ(platform::entryKind(dir.file("tree/a.txt")), EntryKind::kFile);
    EXPECT_EQ(platform::entryKind(dir.file("none")), EntryKind::kMissing);
    EXPECT_EQ(sorted(*platform::folderEntries(dir.file("tree"))),
              (std::vector<std::string>{"a.txt", "sub"}));
    EXPECT_FALSE(platform::folderEntries(dir.file("none")));
    EXPECT_TRUE(platform::removeTree(dir.file("tree")));
    EXPECT_EQ(platform::entryKind(dir.file("tree")), EntryKind::kMissing);
}

// A link inside a tree goes with the tree; what it points at stays.
TEST(Win32Files, LinksAreRemovedNotFollowed) {
    TempDir dir;
    const std::string outside = dir.write("outside/kept.txt", "kept");
    dir.write("tree/a.txt", "a");
    const std::string link = dir.file("tree/link");
    ::CreateSymbolicLinkW(platform::win32::widen(platform::nativePath(link)).c_str(),
                          platform::win32::widen(platform::nativePath(dir.file("outside"))).c_str(),
                          SYMBOLIC_LINK_FLAG_DIRECTORY);
    // The entries are counted to see whether a link was stored: a.txt and the link make 2, and 1
    // means there is no link to test.
    if (platform::folderEntries(dir.file("tree"))->size() != 2) {
        GTEST_SKIP() << "the system made no link (Wine reports one made and stores none)";
    }
    // The link points at a folder but must be reported as a link; a removal that took it for a
    // folder could descend into it and delete kept.txt.
    EXPECT_EQ(platform::entryKind(link), platform::EntryKind::kLink);
    EXPECT_TRUE(platform::removeTree(dir.file("tree")));
    EXPECT_EQ(TempDir::read(outside), "kept");
}

TEST(Win32Files, NewFilesRenamesAndRemovals) {
    TempDir dir;
    const std::string path = dir.file("new.part");
    FILE* file = platform::createNewFile(path);
    ASSERT_NE(file, nullptr);
    std::fputs("new", file);
    EXPECT_TRUE(platform::flushToDisk(file));
    std::fclose(file);
    EXPECT_EQ(platform::createNewFile(path), nullptr) << "an existing file is not created again";

    const std::string target = dir.write("Data.pak", "old");
    // The target exists already, so the rename has to replace it: "new" is read where "old" was.
    EXPECT_TRUE(platform::renameEntry(path, target));
    EXPECT_EQ(TempDir::read(target), "new");
    EXPECT_EQ(platform::entryKind(path), platform::EntryKind::kMissing);
    EXPECT_TRUE(platform::removeEntry(target));
    EXPECT_FALSE(platform::removeEntry(target));
}

TEST(Win32Files, UniqueFoldersAndCanonicalPaths) {
    TempDir dir;
    const auto first = platform::makeUniqueFolder(dir.file("work-"));
    const auto second = platform::makeUniqueFolder(dir.file("work-"));
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_TRUE(platform::isDirectory(*first));

    dir.write("sub/x", "");
    const std::string name = first->substr(first->find_last_of("\\/") + 1);
    const auto canonical = platform::canonicalPath(dir.file("sub/../" + name));
    ASSERT_TRUE(canonical);
    // Two spellings of one folder must give one canonical path, with forward slashes and no "..".
    EXPECT_EQ(platform::canonicalPath(*first), canonical);
    EXPECT_EQ(canonical->find(".."), std::string::npos) << *canonical;
    EXPECT_EQ(canonical->find('\\'), std::string::npos) << *canonical;
    EXPECT_FALSE(platform::canonicalPath(dir.file("none")));
}

// GetNamedSecurityInfoW hands over a descriptor that its caller must release with LocalFree.
struct SecurityFree {
    void operator()(PSECURITY_DESCRIPTOR descriptor) const { ::LocalFree(descriptor); }
};

struct AccessList {
    // -1 means the list could not be read, which keeps that apart from a list of 0 entries.
    int entries = -1;
    bool isProtected = false;
};

AccessList accessListOf(const std::string& path) {
    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    AccessList list;
    if (::GetNamedSecurityInfoW(platform::win32::widen(platform::nativePath(path)).c_str(),
                                SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &acl,
                                nullptr, &descriptor) != ERROR_SUCCESS) {
        return list;
    }
    // acl points into the descriptor, so the descriptor must live until the entries are counted;
    // the owner frees it on return.
    std::unique_ptr<void, SecurityFree> owner(descriptor);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ::GetSecurityDescriptorControl(descriptor, &control, &revision);
    // An absent list counts as 0 too, so accessListsAreKept needs the protected flag as well.
    list.entries = acl ? acl->AceCount : 0;
    list.isProtected = (control & SE_DACL_PROTECTED) != 0;
    return list;
}

// Whether the file system keeps an access list set on a file: an empty,
// protected one must read back as such.
bool accessListsAreKept(const std::string& path) {
    // An ACL header alone, with no room for entries. Set on a file it grants access to nobody, so
    // the path given here should be a probe file that is not needed afterwards.
    ACL empty{};
    ::InitializeAcl(&empty, sizeof empty, ACL_REVISION);
    std::wstring wide = platform::win32::widen(platform::nativePath(path));
    ::SetNamedSecurityInfoW(wide.data(), SE_FILE_OBJECT,
                            DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                            nullptr, nullptr, &empty, nullptr);
    // The set call's result is not asked, because a system may report success and store nothing;
    // what reads back decides.
    const AccessList list = accessListOf(path);
    return list.entries == 0 && list.isProtected;
}

// An existing file keeps its text, a missing one is created empty, and a folder is refused. These
// are checked ahead of the skip; the list itself is checked only where lists are kept.
TEST(Win32Files, OwnerOnlyFilesShutOthersOut) {
    TempDir dir;
    const std::string path = dir.write("log/update.log", "kept");
    ASSERT_TRUE(platform::makeOwnerOnlyFile(path));
    EXPECT_EQ(TempDir::read(path), "kept");
    EXPECT_TRUE(platform::makeOwnerOnlyFile(dir.file("log/new.log")));
    EXPECT_EQ(platform::fileSizeOf(dir.file("log/new.log")), 0u);
    EXPECT_FALSE(platform::makeOwnerOnlyFile(dir.file("log")));

    if (!accessListsAreKept(dir.write("probe", ""))) {
        GTEST_SKIP() << "the system keeps no access lists (Wine accepts them and stores none)";
    }
    // The list is protected from the folder's and names the current user alone.
    const AccessList list = accessListOf(path);
    EXPECT_EQ(list.entries, 1);
    EXPECT_TRUE(list.isProtected);
}

TEST(Win32Process, CapturedOutputIsKeptUpToTheLimit) {
    const struct {
        const char* name;
        size_t maxBytes;
        std::string output;
        bool overflowed;
    } cases[] = {
        {"whole", 100, "one two\r\n", false},
        {"cut", 3, "one", true},
    };
    for (const auto& c : cases) {
        // No blank stands before the & because echo would print it. The output is "one two" and a
        // line end, 9 bytes: a limit of 100 keeps it whole, a limit of 3 keeps "one" and sets
        // overflowed. The status 3 must come back in both cases, so cutting the output may not cut
        // the run short.
        const platform::CapturedRun run =
            platform::runAndCapture({"cmd.exe", "/c", "echo one two& exit 3"}, c.maxBytes);
        ASSERT_TRUE(run.outcome.started) << c.name;
        EXPECT_EQ(run.outcome.exitStatus, 3) << c.name;
        EXPECT_EQ(run.output, c.output) << c.name;
        EXPECT_EQ(run.overflowed, c.overflowed) << c.name;
    }
    EXPECT_FALSE(platform::runAndCapture({"none-such-program.exe"}, 10).outcome.started);
}

TEST(Win32Process, RunAndWaitGivesTheExitStatus) {
    const platform::ProcessOutcome outcome = platform::runAndWait({"cmd.exe", "/c", "exit 7"});
    ASSERT_TRUE(outcome.started);
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitStatus, 7);
}

TEST(Win32Process, AMissingProgramIsNotStarted) {
    TempDir dir;
    const platform::ProcessOutcome outcome = platform::runAndWait({dir.file("none.exe")});
    EXPECT_FALSE(outcome.started);
    // A failed start can be told from a program that ran and failed: started is false and
    // startError is not 0.
    EXPECT_NE(outcome.startError, 0);
    EXPECT_FALSE(platform::startDetached({dir.file("none.exe")}, platform::StartMode::kHidden));
}

TEST(Win32Locks, FileLockOwnersAndNamedMutexesExcludeEachOther) {
    TempDir dir;
    platform::FileLock first, second;
    ASSERT_TRUE(first.open(dir.file("s3ver.dat.lock")));
    ASSERT_TRUE(second.open(dir.file("s3ver.dat.lock")));
    // Both objects are in one process and open the same file, so the lock has to belong to the
    // FileLock object, not to the process. Closing the first frees it for the second.
    ASSERT_TRUE(first.tryLock());
    EXPECT_FALSE(second.tryLock());
    first.close();
    EXPECT_TRUE(second.tryLock());

    auto held = platform::acquireSingleInstance("VELA_WIN32_TEST_INSTANCE");
    ASSERT_TRUE(held);
    EXPECT_FALSE(platform::acquireSingleInstance("VELA_WIN32_TEST_INSTANCE"));
    // The name is held as long as the returned object lives; reset gives it up, and the next call
    // can take it.
    held.reset();
    EXPECT_TRUE(platform::acquireSingleInstance("VELA_WIN32_TEST_INSTANCE"));
}

}  // namespace

namespace {

constexpr char kTestKey[] = "Software\\Morrow Works\\Vela Tests\\";

// The store's key goes with the test.
class RegistrySettings : public ::testing::Test {
  protected:
    // Runs after a failed assertion as well, so one test's values do not reach the next. The key
    // is named without the closing backslash of kTestKey.
    void TearDown() override {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Morrow Works\\Vela Tests");
    }
};

TEST_F(RegistrySettings, TextsAndNumbersAreKeptApartAndTextsAreCut) {
    const std::unique_ptr<platform::SettingsStore> store = platform::openUserSettings(kTestKey);
    EXPECT_FALSE(store->readText("resdir", 255));
    ASSERT_TRUE(store->writeText("resdir", "D:\\岚烬 游戏/velaorbis/vela/"));
    ASSERT_TRUE(store->writeNumber("AutoRun", 1));
    EXPECT_EQ(store->readText("resdir", 255), "D:\\岚烬 游戏/velaorbis/vela/");
    // The limit counts UTF-8 bytes: "D:\" takes 3 and 岚 another 3, which makes 6.
    EXPECT_EQ(store->readText("resdir", 6), "D:\\岚");
    EXPECT_EQ(store->readNumber("AutoRun"), 1u);
    // Asking for a value under the other type gives nothing, not a converted value.
    EXPECT_FALSE(store->readNumber("resdir"));
    EXPECT_FALSE(store->readText("AutoRun", 255));
}

TEST_F(RegistrySettings, AutoRunIsTheQuotedProgramUnderTheUsersRunKey) {
    const std::unique_ptr<platform::Autostart> autostart = platform::openAutostart("VelaTestEntry");
    ASSERT_TRUE(autostart->enable("Orbis", "C:\\岚烬 游戏\\VelaLauncher.exe"));
    const std::unique_ptr<platform::SettingsStore> run =
        platform::openUserSettings("Software\\Microsoft\\Windows\\CurrentVersion\\Run\\");
    // The path holds a blank, so the entry must be quoted to show where the program's name ends.
    EXPECT_EQ(run->readText("VelaTestEntry", 255), "\"C:\\岚烬 游戏\\VelaLauncher.exe\"");
    EXPECT_TRUE(autostart->disable());
    EXPECT_FALSE(run->readText("VelaTestEntry", 255));
    EXPECT_TRUE(autostart->disable());
}

// The user's manual proxy as Internet Options keeps it: the plain values
// and the connection's settings record, which is what the system reads
// first. Both are set for one test and put back as they were.
class UserProxyRegistry {
  public:
    // Reads the present values before a test changes them; saved_[i] belongs to kValues[i], which
    // the destructor relies on to put them back.
    UserProxyRegistry() {
        for (const Value& value : kValues) {
            saved_.push_back(read(value));
        }
    }
    ~UserProxyRegistry() {
        for (size_t i = 0; i < saved_.size(); ++i) {
            write(kValues[i], saved_[i]);
        }
    }
    UserProxyRegistry(const UserProxyRegistry&) = delete;
    UserProxyRegistry& operator=(const UserProxyRegistry&) = delete;

    void setManualProxy(const std::string& servers, const std::string& bypass) {
        const DWORD enabled = 1;
        // The numbers are places in kValues. The plain values and the record carry the same texts,
        // so both sources give the system one answer.
        write(kValues[0], Saved{REG_DWORD, bytesOf(&enabled, sizeof enabled)});
        write(kValues[1], Saved{REG_SZ, wideBytes(servers)});
        write(kValues[2], Saved{REG_SZ, wideBytes(bypass)});
        write(kValues[3], Saved{REG_BINARY, connectionRecord(servers, bypass)});
    }

  private:
    struct Value {
        const wchar_t* key;
        const wchar_t* name;
    };
    struct Saved {
        DWORD type = REG_NONE;  // REG_NONE: the value was absent
        std::vector<BYTE> bytes;
    };
    static constexpr const wchar_t* kSettings =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
    static constexpr const wchar_t* kConnections =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";
    // setManualProxy picks these by position, so their order must stay as it is.
    static constexpr Value kValues[] = {{kSettings, L"ProxyEnable"},
                                        {kSettings, L"ProxyServer"},
                                        {kSettings, L"ProxyOverride"},
                                        {kConnections, L"DefaultConnectionSettings"}};

    static std::vector<BYTE> bytesOf(const void* data, size_t size) {
        const BYTE* begin = static_cast<const BYTE*>(data);
        return std::vector<BYTE>(begin, begin + size);
    }
    // A REG_SZ value counts its terminating null, so "ab" gives 6 bytes.
    static std::vector<BYTE> wideBytes(const std::string& text) {
        const std::wstring wide = platform::win32::widen(text);
        return bytesOf(wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
    }
    // Its version, a change counter, the kind (direct and manual proxy),
    // then each text after its length, the servers, the bypass list and an
    // empty configuration script address.
    static std::vector<BYTE> connectionRecord(const std::string& servers,
                                              const std::string& bypass) {
        std::vector<BYTE> record;
        // Appends 4 bytes, lowest first: 3 becomes 03 00 00 00.
        auto number = [&record](DWORD n) {
            const std::vector<BYTE> bytes = bytesOf(&n, sizeof n);
            record.insert(record.end(), bytes.begin(), bytes.end());
        };
        auto text = [&](const std::string& t) {
            // The length is in bytes, with no terminating null after the text: "<local>" writes 7
            // and then its 7 characters. An empty text writes just the length 0.
            number(static_cast<DWORD>(t.size()));
            record.insert(record.end(), t.begin(), t.end());
        };
        number(0x46);
        number(1);
        number(3);
        text(servers);
        text(bypass);
        text("");
        record.resize(record.size() + 32, 0);
        return record;
    }
    static Saved read(const Value& value) {
        Saved saved;
        DWORD size = 0;
        // The first call has no buffer and gives type and size; the second fetches the bytes. On
        // failure a fresh Saved goes back, so a missing value carries REG_NONE.
        if (::RegGetValueW(HKEY_CURRENT_USER, value.key, value.name, RRF_RT_ANY, &saved.type,
                           nullptr, &size) != ERROR_SUCCESS) {
            return {};
        }
        saved.bytes.resize(size);
        ::RegGetValueW(HKEY_CURRENT_USER, value.key, value.name, RRF_RT_ANY, nullptr,
                       saved.bytes.data(), &size);
        return saved;
    }
    static void write(const Value& value, const Saved& saved) {
        HKEY key = nullptr;
        if (::RegCreateKeyExW(HKEY_CURRENT_USER, value.key, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              &key, nullptr) != ERROR_SUCCESS) {
            return;
        }
        // The value was absent before the test, so putting it back means deleting it.
        if (saved.type == REG_NONE) {
            ::RegDeleteValueW(key, value.name);
        } else {
            ::RegSetValueExW(key, value.name, 0, saved.type, saved.bytes.data(),
                             static_cast<DWORD>(saved.bytes.size()));
        }
        ::RegCloseKey(key);
    }

    std::vector<Saved> saved_;
};

TEST(SystemProxy, IsTheUsersManualProxyAndItsBypassList) {
    // Must exist before the proxy is set, as it saves the user's values; its destructor restores
    // them at the end of the test even when an expectation fails.
    UserProxyRegistry registry;
    registry.setManualProxy("http=proxy.lan:3128;https=proxy.lan:3129", "<local>;*.example.com");
    const platform::SystemProxy proxy = platform::userSystemProxy();
    EXPECT_EQ(proxy.servers, "http=proxy.lan:3128;https=proxy.lan:3129");
    EXPECT_EQ(proxy.bypass, "<local>;*.example.com");
}

}  // namespace
