#pragma once

#include "engine/update_thread.h"
#include "net/vhttp.h"

// One connection of the item fetches: its own HTTP client, paced with all
// the others, and the queue position of the item it works on, which its
// progress and retries are reported for.
class UpdateThread::Fetcher final : public IHttpCallback {
  public:
    explicit Fetcher(UpdateThread& engine) : engine_(engine) {
        http.callback = this;
        http.setPacer(&engine.transfers_);
        http.speedTracking = true;
    }

    // The percentage shown is the oldest item's, so it never jumps between
    // items that happen to be fetched together.
    void onProgress(int32_t percentage) override {
        if (engine_.activity_.oldest() == index) {
            engine_.reporter().post(kUpdatePercent, percentage);
        }
    }
    void onRetryPause(uint32_t nextAttempt, uint32_t attempts, const std::string& cause,
                      uint32_t pauseMs) override {
        engine_.activity_.retrying(index, nextAttempt, attempts, cause, pauseMs);
    }

    VHttp http;
    size_t index = 0;  // written and read on the fetcher's own thread

  private:
    UpdateThread& engine_;
};
