/*
 * Runs each stage and fault through both functions in a row and compares the text the person would
 * read, so a wrong cause and a wrong wording both fail.
 */
#include "launcher/download/download_failure.h"

#include <gtest/gtest.h>

#include "tests/support/named_rows.h"

namespace {

// The wording is spelled out here and not taken from the function, so that a changed text is
// noticed.
constexpr char kNetwork[] = "网络连接中断，请检查网络后继续下载";
constexpr char kServer[] = "服务器资源获取失败，请稍后继续下载";
constexpr char kDisk[] = "磁盘空间不足，请清理磁盘后继续下载";
constexpr char kSignature[] = "版本文件校验失败，请稍后继续下载";

// The inner braces in the rows below fill the NamedRow base, whose name RowName uses for the
// test's name.
struct FailureRow : NamedRow {
    intptr_t stage;
    FetchFault fault;
    const char* said;
};

class DownloadFailureText : public ::testing::TestWithParam<FailureRow> {};

TEST_P(DownloadFailureText, NamesWhatThePersonCanMend) {
    EXPECT_STREQ(downloadFailureText(downloadFailureOf(GetParam().stage, GetParam().fault)),
                 GetParam().said);
}

// Stages that need the fault appear with several faults. Those that decide alone are given kNone.
INSTANTIATE_TEST_SUITE_P(
    Causes, DownloadFailureText,
    ::testing::Values(
        FailureRow{{"manifest unanswered"}, kManifestNotFetched, FetchFault::kUnanswered, kNetwork},
        FailureRow{{"manifest not there"}, kManifestNotFetched, FetchFault::kRefused, kServer},
        FailureRow{{"item unanswered"}, kFailedLater, FetchFault::kUnanswered, kNetwork},
        FailureRow{{"item not there"}, kFailedLater, FetchFault::kRefused, kServer},
        FailureRow{{"answer no manifest"}, kNotAManifest, FetchFault::kNone, kServer},
        FailureRow{{"disk too small"}, kDiskTooSmall, FetchFault::kNone, kDisk},
        FailureRow{{"disk filled"}, kFailedLater, FetchFault::kNotStored, kDisk},
        FailureRow{{"unsigned"}, kMetadataUnsigned, FetchFault::kNone, kSignature},
        FailureRow{{"expired"}, kMetadataExpired, FetchFault::kNone, kSignature},
        FailureRow{{"not installed"},
                   kFailedLater,
                   FetchFault::kNone,
                   "安装文件写入失败，请稍后继续下载"}),
    RowName());

}  // namespace
