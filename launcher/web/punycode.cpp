/*
 * Converts one UTF-8 host label to its DNS form. The text is first decoded to code points with A
 * to Z lowered; a label that is all ASCII is returned at that stage, and any other goes through
 * the Punycode encoder. Malformed UTF-8 and labels over kMaxCodePoints give nothing, and that
 * length limit also keeps the encoder's 32-bit arithmetic from overflowing.
 */
#include "launcher/web/punycode.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr uint32_t kBase = 36;
constexpr uint32_t kTMin = 1;
constexpr uint32_t kTMax = 26;
constexpr uint32_t kSkew = 38;
constexpr uint32_t kDamp = 700;
constexpr uint32_t kInitialBias = 72;
constexpr uint32_t kInitialN = 128;
// Long enough for any label DNS takes; longer ones are not host names.
constexpr size_t kMaxCodePoints = 256;

// Strict decoder: one bad sequence rejects the whole text. The lead byte's high bits give the
// sequence length, and 0 marks a byte that cannot start one.
std::optional<std::vector<uint32_t>> codePointsOf(const std::string& text) {
    std::vector<uint32_t> points;
    for (size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const size_t length = lead < 0x80         ? 1
                              : (lead >> 5) == 6  ? 2
                              : (lead >> 4) == 14 ? 3
                              : (lead >> 3) == 30 ? 4
                                                  : 0;
        if (length == 0 || at + length > text.size()) {
            return std::nullopt;
        }
        uint32_t point = length == 1 ? lead : lead & (0x7f >> length);
        for (size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xc0) != 0x80) {
                return std::nullopt;
            }
            point = (point << 6) | (next & 0x3f);
        }
        // Smallest code point allowed for each length, indexed by length. It rejects overlong
        // forms, such as "/" written in two bytes; surrogates and values past 0x10ffff are refused
        // too.
        static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < kSmallest[length] || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff)) {
            return std::nullopt;
        }
        if (point >= 'A' && point <= 'Z') {
            point += 'a' - 'A';
        }
        points.push_back(point);
        at += length;
    }
    return points;
}

// Expects 0 to 35: 0 to 25 give a to z, 26 to 35 give 0 to 9.
char digit(uint32_t value) {
    return static_cast<char>(value < 26 ? 'a' + value : '0' + value - 26);
}

// Computes the bias for the next number from the delta just written, so that digit thresholds
// follow the size of recent deltas. For a first delta of 745 with 6 points, 745 / 700 is 1 and 36
// * 1 / 39 gives bias 0.
uint32_t adapt(uint32_t delta, uint32_t points, bool first) {
    delta = first ? delta / kDamp : delta / 2;
    delta += delta / points;
    uint32_t k = 0;
    while (delta > ((kBase - kTMin) * kTMax) / 2) {
        delta /= kBase - kTMin;
        k += kBase;
    }
    return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

// The encoder of RFC 3492, section 6.3.
std::string encode(const std::vector<uint32_t>& points) {
    std::string output;
    for (const uint32_t point : points) {
        if (point < 0x80) {
            output.push_back(static_cast<char>(point));
        }
    }
    const auto basic = static_cast<uint32_t>(output.size());
    if (basic > 0) {
        output.push_back('-');
    }
    uint32_t n = kInitialN;
    uint32_t delta = 0;
    uint32_t bias = kInitialBias;
    for (uint32_t handled = basic; handled < points.size(); ++delta, ++n) {
        // Finds the smallest code point not yet written; one exists as long as handled is below
        // the size.
        uint32_t next = UINT32_MAX;
        for (const uint32_t point : points) {
            if (point >= n) {
                next = std::min(next, point);
            }
        }
        // At most 256 times 0x10ffff, which fits in 32 bits.
        delta += (next - n) * (handled + 1);
        n = next;
        for (const uint32_t point : points) {
            if (point < n) {
                ++delta;
            } else if (point == n) {
                // Writes delta as digits of varying base, lowest first. For "bücher" delta is 124
                // * 6 + 1 = 745, written as "kva", so the label becomes "xn--bcher-kva".
                uint32_t q = delta;
                for (uint32_t k = kBase;; k += kBase) {
                    const uint32_t t = k <= bias ? kTMin : k >= bias + kTMax ? kTMax : k - bias;
                    if (q < t) {
                        break;
                    }
                    output.push_back(digit(t + (q - t) % (kBase - t)));
                    q = (q - t) / (kBase - t);
                }
                output.push_back(digit(q));
                bias = adapt(delta, handled + 1, handled == basic);
                delta = 0;
                ++handled;
            }
        }
    }
    return output;
}

}  // namespace

std::optional<std::string> punycodeLabel(const std::string& label) {
    const std::optional<std::vector<uint32_t>> points = codePointsOf(label);
    if (!points || points->size() > kMaxCodePoints) {
        return std::nullopt;
    }
    // An empty label passes this test too and comes back empty.
    if (std::all_of(points->begin(), points->end(), [](uint32_t point) { return point < 0x80; })) {
        return std::string(points->begin(), points->end());
    }
    return "xn--" + encode(*points);
}
