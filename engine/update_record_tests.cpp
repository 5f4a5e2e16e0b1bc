/*
 * Runs the engine twice on one folder to check what the local record carries from the first run to
 * the second: with its writing flag set in between, and with a manifest that no longer names one
 * item.
 */
#include <gtest/gtest.h>

#include "engine/update_test_fixture.h"

namespace {

TEST_F(FullVersion, ARecordLeftHalfWrittenMakesEverythingNew) {
    run(replies);
    std::string bytes = TempDir::read(record());
    bytes[8] = 1;  // the writing flag
    dir.write("s3ver.dat", bytes);
    window.clear();
    run(replies);
    // One connection for the manifest and one for each of the four items, though the first run had
    // installed them all.
    EXPECT_EQ(server->connectionCount(), 5);
    EXPECT_EQ(messages().back(), kDone);
}

TEST_F(UpdateThreadTest, TheRecordKeepsItemsThatLeftTheManifest) {
    run({ServerScript::reply(httpOk(manifestOf({item("a", "a"), item("b", "b")}))),
         ServerScript::reply(httpOk(packLzmaAlone("a1"))),
         ServerScript::reply(httpOk(packLzmaAlone("b1")))});
    run({ServerScript::reply(httpOk(manifestOf({item("a", "a", 2)}))),
         ServerScript::reply(httpOk(packLzmaAlone("a2")))});
    auto recorded = readLocalRecord(record());
    // The second run starts from the items it read from the record, so b stays and a is replaced
    // at its old position.
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0].name, "a");
    EXPECT_EQ(recorded[0].version, 2);
    EXPECT_EQ(recorded[1].name, "b");
    EXPECT_EQ(TempDir::read(dir.file("a")), "a2");
}

}  // namespace
