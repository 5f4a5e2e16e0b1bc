#pragma once

#include <map>
#include <mutex>

namespace platform {

// A yes or no about a volume, asked once per volume and remembered: file
// look-ups run on several threads at once, and the question costs a call to
// the system each time.
template <typename Volume>
class PerVolumeAnswers {
  public:
    template <typename Ask>
    bool get(Volume volume, Ask ask) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            const auto known = answers_.find(volume);
            if (known != answers_.end()) {
                return known->second;
            }
        }
        const bool answer = ask();
        std::lock_guard<std::mutex> lock(mutex_);
        answers_.emplace(volume, answer);
        return answer;
    }

  private:
    std::mutex mutex_;
    std::map<Volume, bool> answers_;
};

}  // namespace platform
