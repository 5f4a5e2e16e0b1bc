/*
 * Stores the event before starting the upload, which sends the current one.
 */
#include "launcher/stats/report_event.h"

void reportEvent(CTallyLogThread& uploader, const std::string& id, const std::string& value) {
    uploader.setCurrentEvent(id, value);
    uploader.start();
}
