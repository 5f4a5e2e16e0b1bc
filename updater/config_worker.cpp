/*
 * Runs one pass on its own thread: fetch the channel configuration, check its signature where
 * required, read the version and start the engine on that version's folder. Each step that fails
 * ends the pass with its own outcome, which thread() passes to onEnd unless a stop was requested.
 */
#include "updater/config_worker.h"

#include "base/log.h"
#include "engine/channel_config.h"
#include "engine/channel_signature.h"
#include "net/tls_client.h"
#include "platform/files.h"
#include "updater/updater_constants.h"

void ConfigWorker::start(Settings settings) {
    // The worker thread reads the settings and uses http_, so both are set up before it starts.
    settings_ = std::move(settings);
    http_.callback = settings_.retries;
    http_.setBodyLimit(kMaxChannelDocumentBytes);
    trustCaFile(settings_.caFile);
    ThreadIf::start();
}

// The flag goes up before the abort, so the worker never takes the broken
// fetch for a failed one.
void ConfigWorker::stop() {
    ThreadIf::stop();
    http_.abort();
    joinThread();
}

void ConfigWorker::thread() {
    const Outcome outcome = fetchAndStart();
    if (!stopRequested && settings_.onEnd) {
        settings_.onEnd(outcome);
    }
}

ConfigWorker::Outcome ConfigWorker::fetchAndStart() {
    RefPtr<MemStream> body =
        http_.requestDocument(settings_.contentServerHost, kChannelConfigPath, 10000, 999);
    // An aborted fetch also leaves no body, so this check comes first and keeps a stop from being
    // logged as an error.
    if (stopRequested) {
        return Outcome::kNotFetched;
    }
    if (!body) {
        logError(RES, "Get config file err");
        return Outcome::kNotFetched;
    }
    // The signature is checked before the version is read, so a refused document never chooses a
    // folder. The check records no serial.
    if (settings_.requireSignedMetadata) {
        switch (acceptChannelMetadata(http_, settings_.contentServerHost, kChannelConfigPath,
                                      body->data(), body->size(), settings_.updaterFolder,
                                      settings_.publisherKey, SerialRecord::kCheckOnly)) {
            case MetadataCheck::kAccepted:
                break;
            case MetadataCheck::kUnsigned:
                return Outcome::kUnsigned;
            case MetadataCheck::kReplayed:
                return Outcome::kReplayed;
            case MetadataCheck::kExpired:
                return Outcome::kExpired;
        }
    }
    std::string versionId;
    if (!readChannelVersion(body->data(), body->size(), versionId)) {
        return Outcome::kUnusable;
    }
    versionId_ = versionId;
    // The engine gets its window, folders and server before it starts running on them.
    engine_.setWindow(settings_.window);
    engine_.setLocalRoot(settings_.updaterFolder);
    engine_.setServer(settings_.contentServerHost + kChannelFolder + versionId);
    // A delivered updater is moved over this program once the run ends.
    engine_.setStandIn(kNewProgramName, platform::executablePath());
    engine_.start();
    return Outcome::kEngineStarted;
}
