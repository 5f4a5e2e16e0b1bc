#pragma once

#include <cstdint>

#include "engine/update_messages.h"

// Why the engine's run ended before the package was complete, as the person
// is told: each cause is something they can mend before they continue.
enum class DownloadFailure {
    kNetwork,    // the content server could not be reached
    kServer,     // it answered, but not with the package's files
    kDisk,       // the install folder's disk is too small or took no more bytes
    kSignature,  // the version was not signed by the publisher
    kInstall,    // a file arrived but could not be put in the install folder
};

// The cause of the engine's failure message (stage: its lParam) with the
// fault of the fetch it reports.
DownloadFailure downloadFailureOf(intptr_t stage, FetchFault fault);

// The status line's text for a cause.
const char* downloadFailureText(DownloadFailure failure);
