/*
 * Prints what a local record file holds: header fields, item count and raw body go to standard
 * output, even when the record turns out to be damaged. Only after that does the state decide
 * between exit status 0 and a failure message.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/local_record.h"
#include "platform/files.h"
#include "tools/vela/args.h"
#include "tools/vela/commands.h"

namespace {

const char kName[] = "record";

bool headerWasRead(RecordState state) {
    return state != RecordState::kMissing && state != RecordState::kShortHeader;
}

void printHeader(const RecordHeader& header) {
    std::printf("magic: %u%s\nreserved: %u\nbody length: %u\nwriting: %u\n", header.magic,
                header.magic == kRecordMagic ? "" : " (expected 2325)", header.reserved,
                header.bodyLength, header.writing);
}

}  // namespace

int runRecord(const std::vector<std::string>& arguments) {
    Args args;
    if (!args.parse(arguments, {})) {
        return usageError(kName, args.error());
    }
    if (args.positional().size() != 1) {
        return usageError(kName, "needs one FILE");
    }
    const std::string& path = args.positional()[0];
    RecordContents contents = inspectLocalRecord(path);
    if (contents.state == RecordState::kMissing) {
        // Opened again only to learn the cause: errno is read straight after the failed open,
        // before another call can change it. An open that succeeds leaves no errno to report.
        FILE* file = platform::openFile(path, "rb");
        const std::string cause = file ? "cannot be read" : std::strerror(errno);
        if (file) {
            std::fclose(file);
        }
        return fail(kName, "cannot open " + path + ": " + cause);
    }
    if (headerWasRead(contents.state)) {
        printHeader(contents.header);
    }
    if (!contents.body.empty()) {
        std::printf("items: %zu\n\n", contents.items.size());
        std::fwrite(contents.body.data(), 1, contents.body.size(), stdout);
    }
    if (contents.state != RecordState::kValid) {
        // Pushes out the buffered dump first, so that the failure message follows it where both
        // streams share a terminal.
        std::fflush(stdout);
        return fail(kName, path + ": damaged record: " + describeRecordState(contents.state));
    }
    return 0;
}
