// Shared slots: which slots repeat an earlier one, found by hashing the
// coordinates' bits, and the plan of a pass that computes each once.
//
// Why the results are the same: every pass planned here (the polar form,
// the turn, the projection) stores for a slot a value computed from that
// slot's inputs and the pass's common values alone, by the same code
// whatever the slot; so two slots whose inputs have the same bits get the
// same bits. The representatives are only a guess, kept from the last time
// the coordinates were hashed: each pass checks every slot's own inputs
// against its representative's, and a slot that differs is computed.
#include "engine/shared_slots.h"

#include <algorithm>
#include <array>
#include <bit>

#include "engine/fast_paths.h"
#include "platform/arith.h"

namespace {

// The first slot found with the same X, Y and Z bits, for slots 1 to
// RepresentedCount; a slot past it is its own.
std::array<int32_t, LastVertexSlot + 1> Representative;
int RepresentedCount = 0;

// The plan's arrays, kept from pass to pass so that no pass allocates.
std::array<int32_t, SharedRoom> ComputeSlots;
std::array<int32_t, LastVertexSlot + 1> SourceOf;

// The open hash table of the coordinates while the representatives are
// found: slot numbers, 0 for an empty place; twice the slots and more.
constexpr int TableSize = 16384;
static_assert(TableSize >= 2 * (LastVertexSlot + 1));
std::array<int32_t, TableSize> Table;

uint32_t Bits(float x) { return std::bit_cast<uint32_t>(x); }

bool SameCoordinates(int a, int b) {
    const EngineState& e = Engine;
    return Bits(e.VertX[a]) == Bits(e.VertX[b]) && Bits(e.VertY[a]) == Bits(e.VertY[b]) &&
           Bits(e.VertZ[a]) == Bits(e.VertZ[b]);
}

void FindRepresentatives(int count) {
    const EngineState& e = Engine;
    Table.fill(0);
    for (int i = 1; i <= count; ++i) {
        uint64_t h = Bits(e.VertX[i]) * 0x9E3779B97F4A7C15ull;
        h ^= Bits(e.VertY[i]) * 0xC2B2AE3D27D4EB4Full;
        h ^= Bits(e.VertZ[i]) * 0x165667B19E3779F9ull;
        uint32_t place = static_cast<uint32_t>(h >> 50) & (TableSize - 1);
        for (;;) {
            const int32_t slot = Table[place];
            if (slot == 0) {
                Table[place] = i;
                Representative[i] = i;
                break;
            }
            if (SameCoordinates(slot, i)) {
                Representative[i] = slot;
                break;
            }
            place = (place + 1) & (TableSize - 1);
        }
    }
    RepresentedCount = count;
}

// One planning pass over Arrays input arrays; returns the number of slots
// whose representative's inputs differed from their own.
template <int Arrays>
int Plan(const float* const* inputs, int count, int& computed) {
    const uint32_t* in[Arrays];
    for (int a = 0; a < Arrays; ++a) in[a] = reinterpret_cast<const uint32_t*>(inputs[a]);
    int32_t* const source = SourceOf.data();
    int32_t* const compute = ComputeSlots.data();
    const int32_t* const rep = Representative.data();
    const int represented = std::min(count, RepresentedCount);
    int m = 0, misses = 0;
    for (int i = 1; i <= count; ++i) {
        const int r = i <= represented ? rep[i] : i;
        uint32_t differ = 0;
        for (int a = 0; a < Arrays; ++a) differ |= in[a][i] ^ in[a][r];
        // Without branches: whether a slot repeats its representative
        // follows the mesh's layout, no pattern a predictor learns.
        const bool shares = r != i && differ == 0;
        source[i] = shares ? source[r] : m;
        compute[m] = i;
        m += shares ? 0 : 1;
        misses += r != i && differ != 0 ? 1 : 0;
    }
    computed = m;
    return misses;
}

int Plan(const float* const* inputs, int arrays, int count, int& computed) {
    return arrays == 2 ? Plan<2>(inputs, count, computed) : Plan<3>(inputs, count, computed);
}

}  // namespace

bool PlanSharedPass(const float* const* inputs, int arrays, int count, SharedPlan& plan) {
    if (!FastPathsOn || WatchMathCall != nullptr || count < 1 || count > LastVertexSlot) return false;
    // A new mesh (more slots, or many slots that no longer repeat their
    // representatives) is hashed anew; a few odd slots are just computed.
    if (count > RepresentedCount) FindRepresentatives(count);
    int computed = 0;
    if (Plan(inputs, arrays, count, computed) > count / 16) {
        FindRepresentatives(count);
        Plan(inputs, arrays, count, computed);
    }
    plan.Count = count;
    plan.Computed = computed;
    plan.Padded = (computed + 3) / 4 * 4;
    plan.Compute = ComputeSlots.data();
    plan.Source = SourceOf.data();
    return true;
}

bool ExtendSharedPlan(SharedPlan& plan, int count) {
    if (count < plan.Count || count > LastVertexSlot || plan.Compute != ComputeSlots.data()) return false;
    for (int i = plan.Count + 1; i <= count; ++i) {
        SourceOf[i] = plan.Computed;
        ComputeSlots[plan.Computed++] = i;
    }
    plan.Count = count;
    plan.Padded = (plan.Computed + 3) / 4 * 4;
    return true;
}

void GatherShared(const SharedPlan& plan, const float* in, float* out) {
    for (int k = 0; k < plan.Computed; ++k) out[k] = in[plan.Compute[k]];
    for (int k = plan.Computed; k < plan.Padded; ++k) out[k] = out[plan.Computed - 1];
}

void ScatterShared(const SharedPlan& plan, const float* in0, float* out0, const float* in1, float* out1) {
    const int32_t* const source = plan.Source;
    for (int i = 1; i <= plan.Count; ++i) {
        const int32_t k = source[i];
        out0[i] = in0[k];
        out1[i] = in1[k];
    }
}

void ScatterShared(const SharedPlan& plan, const int16_t* in0, int16_t* out0, const int16_t* in1, int16_t* out1,
                   const float* in2, float* out2) {
    const int32_t* const source = plan.Source;
    for (int i = 1; i <= plan.Count; ++i) {
        const int32_t k = source[i];
        out0[i] = in0[k];
        out1[i] = in1[k];
        out2[i] = in2[k];
    }
}
