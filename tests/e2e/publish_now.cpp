/*
 * Runs the publisher's own publishBuild in-process and turns a false return into a fatal gtest
 * failure with its error text; ASSERT_TRUE requires the void return type.
 */
#include "tests/e2e/publish_now.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>

#include "tools/publish/publisher.h"

void publishNow(const std::string& buildFolder, const std::string& channelFolder,
                const std::string& version) {
    PublishOptions options;
    options.buildFolder = buildFolder;
    options.channelFolder = channelFolder;
    options.versionId = version;
    options.now = static_cast<int64_t>(std::time(nullptr));
    PublishReport report;
    std::string error;
    ASSERT_TRUE(publishBuild(options, report, error)) << error;
}
