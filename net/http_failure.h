#pragma once

// What a failed HTTP call means for its caller: transient failures (time-out,
// refused, reset, a 5xx, a body cut short) may pass with time; permanent ones
// (a 4xx, a body over its limit, an answer that cannot be the requested
// thing) will not, so asking again is pointless.
enum class HttpFailure { kNone, kTransient, kPermanent };
