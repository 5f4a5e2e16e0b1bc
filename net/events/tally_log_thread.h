#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <list>
#include <mutex>
#include <string>
#include <thread>

#include "net/events/tally_report.h"
#include "net/events/tally_upload.h"

// The launcher's one usage-event uploader. Each start() uploads the current
// event on a thread of its own; uploads run one after another, nothing is
// retried or stored.
//
// setCurrentEvent, start and the destructor belong to the owner's thread.
// Each run takes its own copy of the event when it starts, so a later post
// never replaces an event that has not been sent. The destructor waits for
// the runs still going, so the last event of a session is not lost, but all
// of them together get no more than one upload's time: the one in transfer
// keeps its own bound, the ones after it share what is left of that time,
// and those that find none left are dropped.
//
// Not a ThreadIf: that base keeps one worker and joins it before starting
// again, which would hold the posting window until the previous upload ended.
class CTallyLogThread {
  public:
    // Whole seconds since 1970-01-01 UTC.
    using Clock = std::function<int64_t()>;
    static int64_t systemClock();

    explicit CTallyLogThread(TallySettings settings, Clock clock = &systemClock);
    ~CTallyLogThread();
    CTallyLogThread(const CTallyLogThread&) = delete;
    CTallyLogThread& operator=(const CTallyLogThread&) = delete;

    // The event of the next start(): "cus_" + id, the value without '\', '/',
    // '<' and '>'.
    void setCurrentEvent(const std::string& id, const std::string& value);
    // Uploads the current event on a new thread. Callers that want the
    // outcome wait on the future; the launcher drops it.
    std::future<UploadOutcome> start();

    void setUploadLimitForTesting(std::chrono::milliseconds limit) { uploadLimit_ = limit; }

  private:
    struct Run {
        std::thread worker;
        std::atomic<bool> finished{false};
    };

    // One upload run, on its worker thread, holding the upload lock throughout.
    UploadOutcome thread(const TallyEvent& event);
    UploadOutcome upload(const TallyEvent& event, std::chrono::milliseconds limit);
    // What the next upload may take: its whole limit, or once the owner is
    // leaving, what is left of the time the leaving began with.
    std::chrono::milliseconds timeLeft() const;
    void joinFinishedRuns();

    CurlLibraryScope curl_;
    const TallySettings settings_;
    const Clock clock_;
    std::chrono::milliseconds uploadLimit_ = kTallyUploadLimit;
    TallyEvent currentEvent_{"0", ""};
    std::mutex uploadLock_;
    static constexpr std::chrono::steady_clock::rep kNotLeaving =
        std::chrono::steady_clock::duration::max().count();
    // Steady-clock ticks at which the runs still waiting are given up; set
    // once, by the destructor.
    std::atomic<std::chrono::steady_clock::rep> leaveBy_{kNotLeaving};
    std::list<Run> runs_;
};
