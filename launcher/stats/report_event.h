#pragma once

#include <string>

#include "net/events/tally_log_thread.h"

// The launcher's one way to report a usage event: the pair becomes the
// uploader's current event and a new upload thread sends it. Returns at
// once; a failed upload is the uploader's business, never the person's.
void reportEvent(CTallyLogThread& uploader, const std::string& id, const std::string& value);
