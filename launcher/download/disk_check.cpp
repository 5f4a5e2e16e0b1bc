#include "launcher/download/disk_check.h"

uint64_t bytesStillNeeded(float requiredGB, uint64_t doneBytes) {
    const float package = requiredGB * 1024.0f * 1024.0f * 1024.0f;
    const float done = static_cast<float>(static_cast<double>(doneBytes));
    const float need = package - done;
    return need > 0.0f ? static_cast<uint64_t>(need) : 0;
}

bool diskHoldsRest(std::optional<uint64_t> freeBytes, float requiredGB, uint64_t doneBytes) {
    return freeBytes.value_or(UINT64_MAX) >= bytesStillNeeded(requiredGB, doneBytes);
}
