// Remembered sines, cosines and arc tangents: direct-mapped tables keyed by
// the arguments' bits. A miss computes and replaces; nothing is ever wrong,
// only recomputed.
#include "engine/trig_memo.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace {

constexpr int TableBits = 12;  // 4,096 entries: a whole mesh's distinct angles fit
constexpr uint32_t TableSize = 1u << TableBits;

uint32_t Slot(uint64_t key) {
    return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - TableBits));
}

struct SinCosEntry {
    uint32_t Key;
    bool Held;
    SinCos Value;
};
SinCosEntry SinCosTable[TableSize];  // the last sine and cosine of each slot's angle

struct ArcTanEntry {
    uint64_t Key;
    bool Held;
    Real Value;
};
ArcTanEntry ArcTanTable[TableSize];  // the last arc tangent of each slot's pair

}  // namespace

SinCos SinCosOf(float angle) {
    const uint32_t key = std::bit_cast<uint32_t>(angle);
    SinCosEntry& entry = SinCosTable[Slot(key)];
    if (!entry.Held || entry.Key != key) {
        Real sine, cosine;
        SinAndCos(angle, sine, cosine);
        entry = {key, true, {sine, cosine}};
    }
    return entry.Value;
}

Real ArcTanOf(float dv, float du) {
    const uint64_t key = uint64_t{std::bit_cast<uint32_t>(du)} << 32 | std::bit_cast<uint32_t>(dv);
    ArcTanEntry& entry = ArcTanTable[Slot(key)];
    if (!entry.Held || entry.Key != key) {
        entry = {key, true, ArcTan(static_cast<Real>(dv) / du)};
    }
    return entry.Value;
}
