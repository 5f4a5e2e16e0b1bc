/*
 * Maps the command line to PublishOptions, has publishBuild do the work and reports the result.
 * Notes and errors go to stderr, the summary to stdout. The optional list of new files is written
 * once publishing has succeeded, so a failure there returns an error although the version is
 * already in the channel.
 */
#include <cstdio>
#include <ctime>

#include "tools/publish/channel_signing.h"
#include "tools/publish/file_bytes.h"
#include "tools/publish/parallel_tasks.h"
#include "tools/publish/publisher.h"
#include "tools/vela/args.h"
#include "tools/vela/commands.h"

namespace {

// Ends every line with a newline; an empty list gives an empty text.
bool writeLines(const std::string& path, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return replaceFileBytes(path, text);
}

}  // namespace

// Turns a build folder into a channel version that the updater and the
// launcher read.
int runPublish(const std::vector<std::string>& arguments) {
    Args args;
    // The four pattern options may be repeated and gather all their values; for the others that
    // take a value, the last one counts.
    if (!args.parse(arguments, {{"version", true},
                                {"manifest", true},
                                {"previous", true},
                                {"archive", true, true},
                                {"store", true, true},
                                {"plugin", true, true},
                                {"sign", true, true},
                                {"sign-key", true},
                                {"channel", true},
                                {"expires", true},
                                {"loading", true},
                                {"no-chunks", false},
                                {"new-files", true}})) {
        return usageError("publish", args.error());
    }
    if (args.positional().size() != 2 || !args.has("version")) {
        return usageError("publish", "expects BUILD_DIR CHANNEL_DIR --version ID");
    }
    PublishOptions options;
    options.buildFolder = args.positional()[0];
    options.channelFolder = args.positional()[1];
    options.versionId = args.value("version");
    // value() gives "" for an option that was left out.
    options.previousVersionFolder = args.value("previous");
    options.signingKey = args.value("sign-key");
    options.channelName = args.value("channel");
    // The clock is read once, here, and handed on with the options.
    options.now = static_cast<int64_t>(std::time(nullptr));
    // Without --expires the default in PublishOptions stays.
    if (args.has("expires") && !parseDuration(args.value("expires"), options.signaturesLast)) {
        return usageError("publish", "--expires takes a duration such as 30d, 12h, 90m or 3600s");
    }
    options.rules.archivePatterns = args.values("archive");
    options.rules.storePatterns = args.values("store");
    options.rules.pluginPatterns = args.values("plugin");
    options.rules.signPatterns = args.values("sign");
    options.rules.loadingPicture = args.value("loading");
    options.rules.manifestName = args.value("manifest");
    options.workers = coreCount();
    options.chunks = !args.has("no-chunks");
    PublishReport report;
    std::string error;
    bool published = publishBuild(options, report, error);
    // Printed before the result is looked at, so notes gathered ahead of a failure are shown too.
    for (const std::string& note : report.notes) {
        std::fprintf(stderr, "vela publish: note: %s\n", note.c_str());
    }
    if (!published) {
        return fail("publish", error);
    }
    if (args.has("new-files") && !writeLines(args.value("new-files"), report.newFiles)) {
        return fail("publish", "cannot write " + args.value("new-files"));
    }
    // The casts make the arguments match %llu, whatever integer type the report uses.
    std::printf("published %zu items, %llu bytes (%llu on the server), as version %s of %s\n",
                report.itemCount, static_cast<unsigned long long>(report.installedBytes),
                static_cast<unsigned long long>(report.publishedBytes), options.versionId.c_str(),
                options.channelFolder.c_str());
    // With --no-chunks the chunk line is left out rather than printed with zeros.
    if (options.chunks) {
        std::printf("%zu new chunks, %llu bytes\n", report.newChunks,
                    static_cast<unsigned long long>(report.newChunkBytes));
    }
    return 0;
}
