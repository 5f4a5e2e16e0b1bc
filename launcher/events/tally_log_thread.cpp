/*
 * Uploads usage events, each on a worker thread of its own, so the caller goes on at once and can
 * take the result from a future. The current event is set first; start copies it into a new
 * worker, which builds a token and a body and posts them. Workers share one lock, so uploads run
 * one at a time. The runs and the current event have no lock, so calls to start and
 * setCurrentEvent must not overlap.
 */
#include "launcher/events/tally_log_thread.h"

#include <chrono>

#include "base/log.h"
#include "launcher/events/adapter_address.h"
#include "launcher/events/system_name.h"

int64_t CTallyLogThread::systemClock() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

CTallyLogThread::CTallyLogThread(TallySettings settings, Clock clock)
    : settings_(std::move(settings)), clock_(std::move(clock)) {}

CTallyLogThread::~CTallyLogThread() {
    // Workers use this object's members, so destruction waits for each started upload, including
    // those still queued on the lock.
    for (Run& run : runs_) {
        run.worker.join();
    }
}

void CTallyLogThread::setCurrentEvent(const std::string& id, const std::string& value) {
    currentEvent_ = makeTallyEvent(id, value);
}

std::future<UploadOutcome> CTallyLogThread::start() {
    joinFinishedRuns();
    std::promise<UploadOutcome> promise;
    std::future<UploadOutcome> outcome = promise.get_future();
    // The worker keeps a reference to its entry, so runs_ needs a container whose elements stay
    // put while others are added or erased.
    Run& run = runs_.emplace_back();
    run.worker =
        std::thread([this, &run, event = currentEvent_, promise = std::move(promise)]() mutable {
            promise.set_value(thread(event));
            // Set after the outcome is delivered, so joining a finished run waits only for the
            // thread to exit.
            run.finished = true;
        });
    return outcome;
}

void CTallyLogThread::joinFinishedRuns() {
    for (auto run = runs_.begin(); run != runs_.end();) {
        if (run->finished) {
            run->worker.join();
            run = runs_.erase(run);
        } else {
            ++run;
        }
    }
}

UploadOutcome CTallyLogThread::thread(const TallyEvent& event) {
    std::lock_guard<std::mutex> lock(uploadLock_);
    TallyFacts facts;
    facts.deviceId = deviceIdOf(GetAdapterAddressText());
    // Read once, so the token and the body are built from the same time text.
    facts.timeStamp = timeStampText(clock_());
    std::optional<std::string> token = tallyToken(settings_, facts.timeStamp);
    if (!token) {
        logError(MAIN, "CTallyLogThread::thread() pJsonRoot == NULL");
        return {};
    }
    facts.deviceModel = GetSystemName();
    std::optional<std::string> body = tallyBody(settings_, event, facts);
    if (!body) {
        logError(MAIN, "CTallyLogThread::thread() pJsonRoot == NULL 2");
        return {};
    }
    UploadOutcome outcome =
        postTallyReport(settings_.endpoint, tallyHeaderEntry(*token), *body, settings_.proxy);
    log(MAIN, INFO, "tally log eventid:%s eventvalue:%s", event.id.c_str(), event.value.c_str());
    if (outcome.status == UploadOutcome::Status::kTransferFailed) {
        logError(MAIN, "CTallyLogThread Upload Failed ! Code:%d Reason:%s", outcome.curlCode,
                 outcome.reason.c_str());
    } else {
        log(MAIN, INFO, "CTallyLogThread Upload Succesed !!!   ReponseCode:%ld",
            outcome.responseCode);
    }
    return outcome;
}
