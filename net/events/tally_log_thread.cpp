/*
 * Each start() adds a Run to runs_ and launches its worker, which waits for uploadLock_, works out
 * how long it may take, builds the token and the body and posts them. Only the owner's thread
 * changes the list; a worker touches just its own Run's finished flag. The destructor publishes a
 * deadline through leaveBy_ and then joins the workers, which read it once they hold the lock. A
 * run that ends before its transfer logs why and returns a default UploadOutcome.
 */
#include "net/events/tally_log_thread.h"

#include <algorithm>
#include <chrono>

#include "base/log.h"
#include "net/events/adapter_address.h"
#include "net/events/system_name.h"

int64_t CTallyLogThread::systemClock() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

CTallyLogThread::CTallyLogThread(TallySettings settings, Clock clock)
    : settings_(std::move(settings)), clock_(std::move(clock)) {}

CTallyLogThread::~CTallyLogThread() {
    const auto leaveBy = std::chrono::steady_clock::now() + uploadLimit_;
    // Has to be set before the first join: a queued run reads it when its turn comes, and would
    // otherwise take a full limit of its own.
    leaveBy_ = leaveBy.time_since_epoch().count();
    for (Run& run : runs_) {
        run.worker.join();
    }
}

void CTallyLogThread::setCurrentEvent(const std::string& id, const std::string& value) {
    currentEvent_ = makeTallyEvent(id, value);
}

std::future<UploadOutcome> CTallyLogThread::start() {
    // Collects only runs that have set their flag, so it does not wait for an upload in transfer,
    // and the list does not grow with every event of a session.
    joinFinishedRuns();
    std::promise<UploadOutcome> promise;
    std::future<UploadOutcome> outcome = promise.get_future();
    // The worker keeps a reference to this Run, which stays valid because a std::list does not
    // move its elements when others are added or erased.
    Run& run = runs_.emplace_back();
    run.worker =
        std::thread([this, &run, event = currentEvent_, promise = std::move(promise)]() mutable {
            promise.set_value(thread(event));
            // Set last, so a join after it waits only for the thread to leave. A caller can
            // therefore hold the outcome a moment before the run counts as finished; a later
            // start() or the destructor collects it.
            run.finished = true;
        });
    return outcome;
}

void CTallyLogThread::joinFinishedRuns() {
    for (auto run = runs_.begin(); run != runs_.end();) {
        if (run->finished) {
            // A std::thread must be joined before it is destroyed, even if its function has
            // already returned, or the program is terminated.
            run->worker.join();
            run = runs_.erase(run);
        } else {
            ++run;
        }
    }
}

std::chrono::milliseconds CTallyLogThread::timeLeft() const {
    using namespace std::chrono;
    const steady_clock::rep leaveBy = leaveBy_;
    if (leaveBy == kNotLeaving) {
        return uploadLimit_;
    }
    const auto left =
        steady_clock::time_point(steady_clock::duration(leaveBy)) - steady_clock::now();
    // With a limit of 400 ms and 150 ms left the result is 150 ms. Past the deadline it is zero or
    // negative, which thread() takes as the sign to drop the event.
    return std::min(uploadLimit_, duration_cast<milliseconds>(left));
}

UploadOutcome CTallyLogThread::thread(const TallyEvent& event) {
    std::lock_guard<std::mutex> lock(uploadLock_);
    // Asked only once the lock is held, so the time spent queueing counts against the shared
    // deadline.
    const std::chrono::milliseconds limit = timeLeft();
    if (limit <= std::chrono::milliseconds::zero()) {
        log(MAIN, WARN, "tally log eventid:%s not sent: the program is ending", event.id.c_str());
        return {};
    }
    return upload(event, limit);
}

UploadOutcome CTallyLogThread::upload(const TallyEvent& event, std::chrono::milliseconds limit) {
    TallyFacts facts;
    facts.deviceId = deviceIdOf(GetAdapterAddressText());
    // Read once, so the token and the body carry the same time.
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
    UploadOutcome outcome = postTallyReport(settings_.endpoint, tallyHeaderEntry(*token), *body,
                                            limit, settings_.proxy);
    log(MAIN, INFO, "tally log eventid:%s eventvalue:%s", event.id.c_str(), event.value.c_str());
    // Only a failed transfer counts as a failure here; an HTTP error status such as 500 is logged
    // by the other branch.
    if (outcome.status == UploadOutcome::Status::kTransferFailed) {
        logError(MAIN, "CTallyLogThread Upload Failed ! Code:%d Reason:%s", outcome.curlCode,
                 outcome.reason.c_str());
    } else {
        log(MAIN, INFO, "CTallyLogThread Upload Succesed !!!   ReponseCode:%ld",
            outcome.responseCode);
    }
    return outcome;
}
