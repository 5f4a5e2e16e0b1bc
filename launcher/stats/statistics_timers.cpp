/*
 * Turns the expiry of a statistics timer into a usage event sent through the window context's
 * reportEvent. State, bytes and rate are read from the window at that moment, so the event
 * describes the download as it is when the timer fires. Each timer handled here is stopped on its
 * first expiry except TIMER_SPEED_EVENT, which goes on reporting.
 */
#include "launcher/stats/statistics_timers.h"

#include "launcher/download/progress_texts.h"
#include "launcher/stats/download_events.h"
#include "launcher/ui/main_window_layout.h"

CStatisticsTimers::CStatisticsTimers(CVelaLauncherDlg& window,
                                     std::function<std::string()> systemName)
    : window_(window), systemName_(std::move(systemName)) {}

void CStatisticsTimers::onTimer(int32_t timerId) {
    const ReportEvent& report = window_.context().reportEvent;
    switch (timerId) {
        case TIMER_OS_EVENT: {
            window_.stopTimer(timerId);
            const DownloadEvent event = systemClassEvent(systemName_());
            report(event.id, event.value);
            break;
        }
        case TIMER_PROGRESS_EVENT:
            window_.stopTimer(timerId);
            report(progressBandEvent(fraction(), BandMoment::kRunning), "");
            break;
        case TIMER_PAUSE_EVENT:
            window_.stopTimer(timerId);
            report(progressBandEvent(fraction(), BandMoment::kPaused), "");
            break;
        case TIMER_SPEED_EVENT:
            reportSpeedClass();
            break;
        case TIMER_FINAL_SPEED_EVENT:
            window_.stopTimer(timerId);
            reportSpeedClass();
            break;
    }
}

// A paused download skips its slot.
void CStatisticsTimers::reportSpeedClass() {
    const int32_t state = window_.uiState();
    if (state != kStateDownloading && state != kStateComplete) {
        return;
    }
    const int32_t rate = window_.engine().transfers().readout().kibPerSecond;
    // The clamp comes before the cast because -1 as uint32_t is 4294967295, which would land in
    // the fastest class.
    window_.context().reportEvent(speedClassEvent(rate > 0 ? static_cast<uint32_t>(rate) : 0), "");
}

float CStatisticsTimers::fraction() {
    // The readout leaves out doneBeforeBytes, so both are added: 300 before and 200 now count as
    // 500 of the total.
    return progressFraction(window_.doneBeforeBytes + window_.engine().transfers().readout().bytes,
                            window_.totalBytes);
}
