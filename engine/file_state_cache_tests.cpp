/*
 * Pins down when recorded file facts may stand in for hashing a file again, and when they must
 * not. Most tests fill a cache with remember, print it to text and parse it back with a chosen
 * root and write time, because a cache that was only filled in memory vouches for nothing. The
 * times are fixed nanosecond counts, so the rules about racy entries can be tested without
 * waiting. The last test works on real files and a saved cache, and so has to sleep before it
 * records them. Settled keys are covered at the end: they live in the same text and are dropped as
 * soon as an entry changes.
 */
#include "engine/file_state_cache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/md5.h"
#include "tests/support/temp_dir.h"

namespace {

// Nanoseconds in a second, the unit of the times in this file.
constexpr int64_t kSecond = 1000000000;
constexpr char kRoot[] = "/games/ash";
// Stands for a recorded digest in the form remember accepts: 32 lower-case hex digits. It need not
// match any file's contents, as the tests only compare it with what the cache gives back.
constexpr char kMd5[] = "9a0364b9e99bb480dd25e1f0284c8555";

// A file last changed at second 1000 (and a few nanoseconds, as a file
// system with fine times gives them).
platform::FileFacts factsOfAFile() {
    // The change time lies 220 ns after the modification time, so a mix-up of the two would show.
    // Tests that need different facts alter their own copy.
    platform::FileFacts facts;
    facts.size = 7;
    facts.modifiedNs = 1000 * kSecond + 120;
    facts.changedNs = 1000 * kSecond + 340;
    facts.device = 2049;
    facts.fileId = 131077;
    return facts;
}

// Looked at, and written, a minute after the file last changed.
constexpr int64_t kLookedAt = 1060 * kSecond + 17;

// Prints a cache of two entries that share the same facts. Tests rely on that count and on both
// names. seenNs is the moment of looking stored with each entry; the moment of writing is not set
// here but passed to parse by the caller.
std::string cacheText(const platform::FileFacts& facts, int64_t seenNs = kLookedAt) {
    FileStateCache cache(kRoot);
    cache.remember("data/map.pak", facts, kMd5, seenNs);
    cache.remember("readme.txt", facts, "00000000000000000000000000000000", seenNs);
    return cache.print();
}

TEST(FileStateCache, VouchesOnlyForAFileWhoseEveryFactIsTheRecordedOne) {
    const platform::FileFacts recorded = factsOfAFile();
    // Parsing the printed text gives the cache a write time, kLookedAt, which is a minute after
    // the change. Without that step even the unchanged facts would not be vouched for.
    FileStateCache cache = FileStateCache::parse(cacheText(recorded), kRoot, kLookedAt);
    EXPECT_EQ(cache.entries(), 2u);
    EXPECT_EQ(cache.vouchedMd5("data/map.pak", recorded), kMd5);
    EXPECT_EQ(cache.vouchedMd5("data/other.pak", recorded), std::nullopt);

    // Captureless lambdas convert to plain function pointers, so a row needs nothing heavier.
    struct Change {
        const char* name;
        void (*apply)(platform::FileFacts&);
    };
    const Change changes[] = {
        {"another size", [](platform::FileFacts& f) { f.size += 1; }},
        {"another modification time", [](platform::FileFacts& f) { f.modifiedNs += 1; }},
        {"another change time", [](platform::FileFacts& f) { f.changedNs += 1; }},
        {"another device", [](platform::FileFacts& f) { f.device += 1; }},
        {"another file at the name", [](platform::FileFacts& f) { f.fileId += 1; }},
    };
    // Each row starts from a new copy of the recorded facts, so exactly one fact differs. A step
    // of one is enough: facts are compared for equality, not for being newer or larger.
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        platform::FileFacts now = recorded;
        change.apply(now);
        EXPECT_EQ(cache.vouchedMd5("data/map.pak", now), std::nullopt);
    }
}

// FAT and exFAT keep no change time: a program could write such a file and
// set its modification time back, leaving every fact the cache recorded.
TEST(FileStateCache, AFileWithoutAChangeTimeIsNeverVouchedFor) {
    platform::FileFacts facts = factsOfAFile();
    facts.changedNs = platform::kNoChangeTime;
    FileStateCache cache = FileStateCache::parse(cacheText(facts), kRoot, kLookedAt);
    ASSERT_EQ(cache.entries(), 2u);
    // The digest is still recorded, and recordedMd5 returns it without comparing facts. Only
    // vouchedMd5 refuses, so the entry was not lost in parsing.
    EXPECT_EQ(cache.recordedMd5("data/map.pak"), kMd5);
    EXPECT_EQ(cache.vouchedMd5("data/map.pak", facts), std::nullopt);
}

// A file changed within the time resolution of the moment it was looked at,
// or of the moment the cache was written, may have changed again unseen.
TEST(FileStateCache, RacyEntriesAreNotTrusted) {
    const platform::FileFacts facts = factsOfAFile();
    // seenNs is stored with the entry and writtenNs is handed to parse as the cache's own time.
    // Both must lie far enough after the change for the entry to be vouched for.
    struct Row {
        const char* name;
        int64_t seenNs;
        int64_t writtenNs;
        bool vouched;
    };
    // The change is at 1000 s + 340 ns. Seen and written one second later, at 1001 s + 340 ns, the
    // entry holds; 5000000 ns (5 ms) later for either moment is too soon. A write time of exactly
    // 1001 s is only 340 ns less than in the first row, yet it fails, because a whole second
    // suggests coarse times and calls for a wider margin. At 1004 s that margin is met.
    const int64_t changed = facts.changedNs;
    const Row rows[] = {
        {"looked at and written long after", changed + kSecond, changed + kSecond, true},
        {"looked at within a tick of the change", changed + 5000000, changed + kSecond, false},
        {"written within a tick of the change", changed + kSecond, changed + 5000000, false},
        {"looked at before the change", changed - 1, changed + kSecond, false},
        // Whole seconds in the cache's own time: a coarse file system.
        {"coarse times, a second after", changed + kSecond, 1001 * kSecond, false},
        {"coarse times, three seconds after", changed + 3 * kSecond, 1004 * kSecond, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FileStateCache cache =
            FileStateCache::parse(cacheText(facts, row.seenNs), kRoot, row.writtenNs);
        ASSERT_EQ(cache.entries(), 2u);
        EXPECT_EQ(cache.vouchedMd5("data/map.pak", facts).has_value(), row.vouched);
    }
}

TEST(FileStateCache, AFileSeenAgainAsItWasChangesNothing) {
    FileStateCache cache = FileStateCache::parse(cacheText(factsOfAFile()), kRoot, kLookedAt);
    // Only the moment of looking is later here. Were that to count as a change, a run that found
    // nothing new would still have to write the cache again.
    cache.remember("data/map.pak", factsOfAFile(), kMd5, kLookedAt + kSecond);
    EXPECT_FALSE(cache.changed());
    platform::FileFacts rewritten = factsOfAFile();
    // A different fact makes a different entry even though the digest stays the same, so the cache
    // has to be saved.
    rewritten.modifiedNs += kSecond;
    cache.remember("data/map.pak", rewritten, kMd5, kLookedAt + kSecond);
    EXPECT_TRUE(cache.changed());
    // A racy entry takes a later look, which may settle it.
    FileStateCache racy = FileStateCache::parse(
        cacheText(factsOfAFile(), factsOfAFile().changedNs + 1000), kRoot, kLookedAt);
    // The entry was seen 1000 ns after the change, so it is racy. The next call has equal facts
    // and digest too, but its look comes a minute after the change; this time the later moment
    // must be stored, or the file would be hashed on every run.
    ASSERT_EQ(racy.vouchedMd5("data/map.pak", factsOfAFile()), std::nullopt);
    racy.remember("data/map.pak", factsOfAFile(), kMd5, kLookedAt);
    EXPECT_TRUE(racy.changed());
}

TEST(FileStateCache, AnUnsavedCacheVouchesForNothing) {
    FileStateCache cache(kRoot);
    cache.remember("data/map.pak", factsOfAFile(), kMd5, kLookedAt);
    EXPECT_EQ(cache.vouchedMd5("data/map.pak", factsOfAFile()), std::nullopt);
}

// Whatever is wrong with a cache, it counts as none at all.
TEST(FileStateCache, ADamagedOrForeignCacheVouchesForNothing) {
    // The whole text is first shown to parse to two entries, so the zeros below come from the
    // damage and not from a bad sample.
    const std::string text = cacheText(factsOfAFile());
    ASSERT_EQ(FileStateCache::parse(text, kRoot, kLookedAt).entries(), 2u);
    EXPECT_EQ(FileStateCache::parse(text, "/games/other", kLookedAt).entries(), 0u);
    EXPECT_EQ(FileStateCache::parse(text, "/games", kLookedAt).entries(), 0u);
    EXPECT_EQ(FileStateCache::parse(text, "", kLookedAt).entries(), 0u);
    // The length stays below the full size, so the last cut removes just the final newline. Even
    // that must be refused.
    for (size_t length = 0; length < text.size(); ++length) {
        SCOPED_TRACE("cut to " + std::to_string(length) + " bytes");
        EXPECT_EQ(FileStateCache::parse(text.substr(0, length), kRoot, kLookedAt).entries(), 0u);
    }
    // Flipping the lowest bit always yields a different byte, so every position is really altered,
    // whether it falls in the head, an entry or the closing line with its count and digest.
    for (size_t at = 0; at < text.size(); ++at) {
        SCOPED_TRACE("byte " + std::to_string(at) + " altered");
        std::string damaged = text;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x01);
        EXPECT_EQ(FileStateCache::parse(damaged, kRoot, kLookedAt).entries(), 0u);
    }
}

// The digest proves no more than that the text is whole: anyone can write
// one, so a count far beyond the lines must not be believed for sizing.
TEST(FileStateCache, ACountBeyondItsLinesVouchesForNothing) {
    // Everything before the closing line, head included, is kept and digested anew, so the digest
    // is right and the count is the only thing wrong. With two entries, 3 is one too many, and
    // 18446744073709551615 is the largest 64-bit value, where adding to it or multiplying it would
    // overflow.
    const std::string text = cacheText(factsOfAFile());
    const std::string entries = text.substr(0, text.rfind("end "));
    for (const char* count : {"3", "1000000000", "18446744073709551615"}) {
        SCOPED_TRACE(count);
        const std::string claimed =
            entries + "end " + count + " " + md5OfData(entries.data(), entries.size()) + "\n";
        EXPECT_EQ(FileStateCache::parse(claimed, kRoot, kLookedAt).entries(), 0u);
    }
}

TEST(FileStateCache, NamesTheLineFormatCannotHoldAreNotRemembered) {
    // The first three calls are dropped without an error: a newline would split the entry line, an
    // empty name names no file, and the digest must be in lower case. Spaces are allowed and have
    // to survive printing and parsing.
    FileStateCache cache(kRoot);
    cache.remember("two\nlines", factsOfAFile(), kMd5, kLookedAt);
    cache.remember("", factsOfAFile(), kMd5, kLookedAt);
    cache.remember("upper.bin", factsOfAFile(), "9A0364B9E99BB480DD25E1F0284C8555", kLookedAt);
    EXPECT_EQ(cache.entries(), 0u);
    cache.remember("a name with spaces.txt", factsOfAFile(), kMd5, kLookedAt);
    FileStateCache read = FileStateCache::parse(cache.print(), kRoot, kLookedAt);
    EXPECT_EQ(read.vouchedMd5("a name with spaces.txt", factsOfAFile()), kMd5);
}

TEST(FileStateCache, SavedAndLoadedForItsOwnFolderOnly) {
    TempDir root;
    TempDir other;
    const std::string path = root.file("s3ver.dat.state");
    // A file that does not exist loads as an empty cache, so a first run needs no special case.
    EXPECT_EQ(FileStateCache::load(path, root.path()).entries(), 0u);
    FileStateCache cache = FileStateCache::load(path, root.path());
    cache.remember("readme.txt", factsOfAFile(), kMd5, kLookedAt);
    ASSERT_TRUE(cache.save(path));
    EXPECT_FALSE(cache.changed());
    // A trailing slash still names the same folder, so the entry is kept; a different folder gets
    // nothing.
    EXPECT_EQ(FileStateCache::load(path, root.path() + "/").entries(), 1u);
    EXPECT_EQ(FileStateCache::load(path, other.path()).entries(), 0u);
    // A cache for a folder that cannot be named is never written.
    FileStateCache rootless = FileStateCache::load(path, root.file("missing"));
    rootless.remember("readme.txt", factsOfAFile(), kMd5, kLookedAt);
    EXPECT_FALSE(rootless.save(path));
    // The refused save must also leave the earlier cache file as it was.
    EXPECT_EQ(FileStateCache::load(path, root.path()).entries(), 1u);
}

constexpr char kKeyA[] = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
constexpr char kKeyB[] = "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";

TEST(FileStateCache, SettledKeysAreKeptNewestFirstUntilAnEntryChanges) {
    FileStateCache cache = FileStateCache::parse(cacheText(factsOfAFile()), kRoot, kLookedAt);
    // Settling a key again moves it to the front without a second copy: A, B, A gives A, B. The
    // order must survive printing and parsing as well.
    cache.settle(kKeyA);
    cache.settle(kKeyB);
    cache.settle(kKeyA);
    EXPECT_EQ(cache.settledKeys(), (std::vector<std::string>{kKeyA, kKeyB}));
    FileStateCache read = FileStateCache::parse(cache.print(), kRoot, kLookedAt);
    EXPECT_EQ(read.settledKeys(), cache.settledKeys());
    EXPECT_EQ(read.entries(), 2u);
    // Six more keys, from all '0' to all '5', join the two already there. The list stops at its
    // limit, and the newest key is still in front.
    for (char c = '0'; c < '6'; ++c) {
        read.settle(std::string(32, c));
    }
    EXPECT_EQ(read.settledKeys().size(), FileStateCache::kMostSettledKeys);
    EXPECT_EQ(read.settledKeys().front(), std::string(32, '5'));

    struct Change {
        const char* name;
        void (*apply)(FileStateCache&);
    };
    const Change changes[] = {
        {"a file remembered anew",
         [](FileStateCache& c) { c.remember("new.bin", factsOfAFile(), kMd5, kLookedAt); }},
        {"a file forgotten", [](FileStateCache& c) { c.forget("readme.txt"); }},
        {"files left out", [](FileStateCache& c) { c.keepOnly({"data/map.pak"}); }},
    };
    // Each row parses the same text anew, since the first change already empties the list of keys.
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        FileStateCache changed = FileStateCache::parse(cache.print(), kRoot, kLookedAt);
        change.apply(changed);
        EXPECT_TRUE(changed.settledKeys().empty());
        EXPECT_TRUE(changed.changed());
    }
    // Calls that alter nothing must leave the keys alone: the same facts seen a second later, and
    // a keepOnly that names both entries.
    FileStateCache same = FileStateCache::parse(cache.print(), kRoot, kLookedAt);
    same.remember("data/map.pak", factsOfAFile(), kMd5, kLookedAt + kSecond);
    same.keepOnly({"data/map.pak", "readme.txt"});
    EXPECT_EQ(same.settledKeys().size(), 2u);
    EXPECT_FALSE(same.changed());
}

TEST(FileStateCache, SettledKeysHoldOnlyWhileEveryFileKeepsItsFacts) {
    TempDir root;
    const std::string path = root.file("s3ver.dat.state");
    root.write("a.bin", "aaa");
    root.write("b.bin", "bbb");
    const std::string folder = root.path() + "/";
    // Records both files as they are now and saves the cache with one settled key. Both get the
    // same digest although their contents differ, which shows that the later check goes by facts
    // and does not hash. ASSERT_TRUE needs a function returning void and leaves only this lambda
    // when it fails.
    auto settle = [&] {
        // Files written just before the cache would be racy.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        FileStateCache cache = FileStateCache::load(path, root.path());
        for (const char* name : {"a.bin", "b.bin"}) {
            cache.remember(name, *platform::fileFactsOf(root.file(name)), kMd5, systemClockNs());
        }
        cache.settle(kKeyA);
        ASSERT_TRUE(cache.save(path));
    };
    settle();
    EXPECT_EQ(FileStateCache::settledKeysIfEveryFileHolds(FileStateCache::read(path, root.path()),
                                                          folder),
              std::vector<std::string>{kKeyA});

    // These changes capture the folder and the path, so they need std::function where the earlier
    // tables use function pointers.
    struct Row {
        const char* name;
        std::function<void()> change;
    };
    // The rewritten file grows from three bytes to four, so its size gives it away even where
    // times are coarse. The unsettled row leaves both files untouched: forgetting an entry has
    // already dropped the keys from the saved cache.
    const Row rows[] = {
        {"a file rewritten", [&] { root.write("b.bin", "bbbb"); }},
        {"a file gone", [&] { std::filesystem::remove(root.file("a.bin")); }},
        {"the cache unsettled",
         [&] {
             FileStateCache cache = FileStateCache::load(path, root.path());
             cache.forget("b.bin");
             ASSERT_TRUE(cache.save(path));
         }},
        {"the cache damaged", [&] { std::filesystem::resize_file(path, 40); }},
    };
    // The row before may have removed a file or damaged the cache, so the files are written and
    // settled again first. A damaged cache loads as empty, which lets settle start over.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        root.write("a.bin", "aaa");
        root.write("b.bin", "bbb");
        settle();
        row.change();
        EXPECT_TRUE(FileStateCache::settledKeysIfEveryFileHolds(
                        FileStateCache::read(path, root.path()), folder)
                        .empty());
    }
}

}  // namespace
