// The engine's kernels (engine/kernels.h) against the reference procedures:
// every table of shortcuts this build and processor have, on seeded random
// scenes and on tables of edge cases, with every field of the engine state
// and every projected corner compared bit for bit after each call, and the
// maths calls a watching test sees. With --bench, each kernel's time beside
// its reference's on a 2116-vertex mesh.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/kernels.h"
#include "engine/state.h"
#include "platform/arith.h"
#include "platform/shortcuts.h"
#include "tests/check/check.h"

#if NK3D_FAST_PATHS
#include "engine/fast/kernels.h"
#include "engine/fast/shared_slots.h"
#endif

namespace {

uint32_t Bits(float x) { return std::bit_cast<uint32_t>(x); }

// The same stored float: the same bits, or two not-a-numbers. Where two
// not-a-numbers meet in an operation, the one it passes on (sign and
// payload) follows the operand order the compiler chose, and a float sum
// formed in extended precision may be compiled as one in single precision
// (the same value for every number): no procedure promises more than a
// not-a-number there, and nothing the demo does with a value looks further.
bool SameFloat(float a, float b) { return Bits(a) == Bits(b) || (std::isnan(a) && std::isnan(b)); }

// ---------------------------------------------------------------------------
// The tables held against the reference.

struct Table {
    const char* Name;
    const EngineKernels* Kernels;
};

std::vector<Table> ShortcutTables() {
    std::vector<Table> tables;
#if NK3D_FAST_PATHS
    tables.push_back({"double", &ShortcutKernels(false)});
    const char* vectors = VectorKernelsBuilt();
    if (vectors != nullptr && (shortcuts::Avx2() || shortcuts::Simd128())) {
        tables.push_back({vectors, &ShortcutKernels(true)});
    }
#endif
    return tables;
}

// What the shortcuts keep from pass to pass starts empty in each check, so
// that a failure plays again alone.
void ForgetKeptPlans() {
#if NK3D_FAST_PATHS
    Shared.RepresentedCount = 0;
#endif
}

// ---------------------------------------------------------------------------
// Every field of the engine state, compared bit for bit.

class Differences {
public:
    void Float(const char* name, float a, float b) {
        if (!SameFloat(a, b)) Add(std::string(name) + ": " + Show(a) + " against " + Show(b));
    }
    template <typename T>
    void Int(const char* name, T a, T b) {
        if (a != b) Add(std::string(name) + ": " + std::to_string(a) + " against " + std::to_string(b));
    }
    template <typename A>
    void Floats(const char* name, const A& a, const A& b) {
        int shown = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            if (!SameFloat(a[i], b[i]) && shown++ < 4) {
                Add(std::string(name) + "[" + std::to_string(i) + "]: " + Show(a[i]) + " against " + Show(b[i]));
            }
        }
    }
    template <typename A>
    void Ints(const char* name, const A& a, const A& b) {
        int shown = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            if (a[i] != b[i] && shown++ < 4) {
                Add(std::string(name) + "[" + std::to_string(i) + "]: " + std::to_string(a[i]) + " against " +
                    std::to_string(b[i]));
            }
        }
    }
    void Text(const char* name, const std::string& a, const std::string& b) {
        if (a != b) Add(std::string(name) + ": \"" + a + "\" against \"" + b + "\"");
    }
    const std::string& Found() const { return Text_; }

private:
    static std::string Show(float x) {
        char text[64];
        std::snprintf(text, sizeof text, "%.9g (%08x)", static_cast<double>(x), Bits(x));
        return text;
    }
    void Add(const std::string& line) { Text_ += "  " + line + "\n"; }
    std::string Text_;
};

std::string Compare(const EngineState& a, const EngineState& b) {
    Differences d;
    d.Floats("VertX", a.VertX, b.VertX);
    d.Floats("VertY", a.VertY, b.VertY);
    d.Floats("VertZ", a.VertZ, b.VertZ);
    d.Floats("VertRadius", a.VertRadius, b.VertRadius);
    d.Floats("VertAngle", a.VertAngle, b.VertAngle);
    d.Ints("HeightMap", a.HeightMap, b.HeightMap);
    d.Float("AngleStep", a.AngleStep, b.AngleStep);
    d.Float("PivotU", a.PivotU, b.PivotU);
    d.Float("PivotV", a.PivotV, b.PivotV);
    d.Float("PointU", a.PointU, b.PointU);
    d.Float("PointV", a.PointV, b.PointV);
    d.Float("RotatedU", a.RotatedU, b.RotatedU);
    d.Float("RotatedV", a.RotatedV, b.RotatedV);
    d.Int("RotationPlane", a.RotationPlane, b.RotationPlane);
    d.Int("RotationAxis", a.RotationAxis, b.RotationAxis);
    for (int k = 0; k <= MaxObjects; ++k) {
        d.Float("ObjectCenter.X", a.ObjectCenter[k].X, b.ObjectCenter[k].X);
        d.Float("ObjectCenter.Y", a.ObjectCenter[k].Y, b.ObjectCenter[k].Y);
        d.Float("ObjectCenter.Z", a.ObjectCenter[k].Z, b.ObjectCenter[k].Z);
    }
    d.Int("CurrentObject", a.CurrentObject, b.CurrentObject);
    d.Float("PendingMove.DX", a.PendingMove.DX, b.PendingMove.DX);
    d.Float("PendingMove.DY", a.PendingMove.DY, b.PendingMove.DY);
    d.Float("PendingMove.DZ", a.PendingMove.DZ, b.PendingMove.DZ);
    d.Int("MoveCenter", a.MoveCenter, b.MoveCenter);
    d.Int("LocalModels", a.LocalModels, b.LocalModels);
    d.Int("FillPolygons", a.FillPolygons, b.FillPolygons);
    d.Int("BaseColor", a.BaseColor, b.BaseColor);
    d.Int("EdgeColor", a.EdgeColor, b.EdgeColor);
    d.Ints("PolygonColors", a.PolygonColors, b.PolygonColors);
    d.Int("ModelDrive", a.ModelDrive, b.ModelDrive);
    d.Text("ModelPath", a.ModelPath, b.ModelPath);
    d.Text("ModelDir", a.ModelDir, b.ModelDir);
    d.Text("ModelName", a.ModelName, b.ModelName);
    d.Int("VertexCount", a.VertexCount, b.VertexCount);
    d.Int("DrawLimit", a.DrawLimit, b.DrawLimit);
    d.Int("ViewDistance", a.ViewDistance, b.ViewDistance);
    d.Int("NearLimit", a.NearLimit, b.NearLimit);
    d.Float("ScreenCenterX", a.ScreenCenterX, b.ScreenCenterX);
    d.Float("ScreenCenterY", a.ScreenCenterY, b.ScreenCenterY);
    d.Float("AbsDU", a.AbsDU, b.AbsDU);
    d.Float("AbsDV", a.AbsDV, b.AbsDV);
    d.Float("PolarAngle", a.PolarAngle, b.PolarAngle);
    d.Int("VertexIndex", a.VertexIndex, b.VertexIndex);
    d.Int("FirstIndex", a.FirstIndex, b.FirstIndex);
    d.Int("LastIndex", a.LastIndex, b.LastIndex);
    d.Ints("QuadX", a.QuadX, b.QuadX);
    d.Ints("QuadY", a.QuadY, b.QuadY);
    d.Ints("LogoX", a.LogoX, b.LogoX);
    d.Ints("LogoY", a.LogoY, b.LogoY);
    d.Int("LogoCount", a.LogoCount, b.LogoCount);
    d.Float("ShadeDivisor", a.ShadeDivisor, b.ShadeDivisor);
    d.Float("ShadeOffset", a.ShadeOffset, b.ShadeOffset);
    d.Int("ClearEachFrame", a.ClearEachFrame, b.ClearEachFrame);
    d.Int("DrawEdges", a.DrawEdges, b.DrawEdges);
    d.Int("UseColorTable", a.UseColorTable, b.UseColorTable);
    d.Int("ClearColor", a.ClearColor, b.ClearColor);
    d.Int("LogoOffsetX", a.LogoOffsetX, b.LogoOffsetX);
    d.Int("LogoOffsetY", a.LogoOffsetY, b.LogoOffsetY);
    return d.Found();
}

using QuadList = std::vector<ProjectedQuad>;
using ShadeList = std::vector<QuadShades>;

// A frame's corner lists and their shades, one a quad.
struct FrameLists {
    QuadList Quads;
    ShadeList Shades;
};

std::string Compare(const FrameLists& a, const FrameLists& b) {
    std::string found;
    int shown = 0;
    for (size_t k = 0; k < a.Quads.size() && shown < 4; ++k) {
        Differences q;
        q.Ints("X", a.Quads[k].X, b.Quads[k].X);
        q.Ints("Y", a.Quads[k].Y, b.Quads[k].Y);
        q.Float("Depth", a.Quads[k].Depth, b.Quads[k].Depth);
        q.Int("Fill shade", a.Shades[k].Fill, b.Shades[k].Fill);
        q.Ints("Edge colours", a.Shades[k].Edge, b.Shades[k].Edge);
        if (!q.Found().empty()) {
            found += "  quad " + std::to_string(k) + " of the frame:\n" + q.Found();
            ++shown;
        }
    }
    return found;
}

// ---------------------------------------------------------------------------
// The maths calls a watching test sees: the function and the 80-bit
// argument's bits, in order.

struct SeenCall {
    MathCall Call;
    uint64_t Significand;
    uint16_t SignExponent;
    bool operator==(const SeenCall&) const = default;
};
std::vector<SeenCall>* Watching = nullptr;

void Watch(MathCall call, Real x) {
    SeenCall seen{call, 0, 0};
    std::memcpy(&seen.Significand, &x, 8);  // both 80-bit layouts: significand, then sign and exponent
    std::memcpy(&seen.SignExponent, reinterpret_cast<const char*>(&x) + 8, 2);
    Watching->push_back(seen);
}

// ---------------------------------------------------------------------------
// Two engines, one run by the reference and one by a table of shortcuts,
// taken through the same steps and compared after each.

// A step: what both sides do, given their table and their frame's lists.
using Step = std::function<void(const EngineKernels&, FrameLists&)>;

class Pair {
public:
    Pair(const EngineState& start, const Table& table, bool watched)
        : Table_(table),
          Watched_(watched),
          Reference_(std::make_unique<EngineState>(start)),
          Shortcut_(std::make_unique<EngineState>(start)),
          ReferenceFrame_(Unwritten()),
          ShortcutFrame_(Unwritten()) {}

    // Runs step on both sides; false, with a failure naming what differs,
    // when they part.
    bool Run(const std::string& what, const Step& step) {
        std::vector<SeenCall> reference_calls, shortcut_calls;
        RunOn(*Reference_, ReferenceKernels, ReferenceFrame_, reference_calls, step);
        RunOn(*Shortcut_, *Table_.Kernels, ShortcutFrame_, shortcut_calls, step);
        std::string found = Compare(*Reference_, *Shortcut_) + Compare(ReferenceFrame_, ShortcutFrame_);
        if (reference_calls != shortcut_calls) {
            found += "  the maths calls: " + std::to_string(reference_calls.size()) + " against " +
                     std::to_string(shortcut_calls.size()) + ", not the same\n";
        }
        if (found.empty()) return true;
        ADD_FAILURE() << "the " << Table_.Name << " kernels part from the reference at " << what << " (seed "
                      << check::Seed() << "), reference against shortcut:\n"
                      << found;
        return false;
    }

    const EngineState& Reference() const { return *Reference_; }

private:
    static FrameLists Unwritten() {
        return {QuadList(MaxQuads, {{-1, -2, -3, -4}, {5, 6, 7, 8}, -9.5f}), ShadeList(MaxQuads, {9, {1, 2, 3, 4}})};
    }

    void RunOn(EngineState& side, const EngineKernels& kernels, FrameLists& frame, std::vector<SeenCall>& calls,
               const Step& step) const {
        Engine = side;
        if (Watched_) {
            Watching = &calls;
            WatchMathCall = Watch;
        }
        step(kernels, frame);
        WatchMathCall = nullptr;
        Watching = nullptr;
        side = Engine;
    }

    Table Table_;
    bool Watched_;
    std::unique_ptr<EngineState> Reference_, Shortcut_;
    FrameLists ReferenceFrame_, ShortcutFrame_;
};

// The steps of every kernel.
Step Prepare() {
    return [](const EngineKernels& k, FrameLists&) { k.PrepareRotation(); };
}
Step Turn(float delta) {
    return [delta](const EngineKernels& k, FrameLists&) { k.TurnAngles(delta); };
}
Step Apply() {
    return [](const EngineKernels& k, FrameLists&) { k.ApplyRotation(); };
}
Step About(uint8_t axis, float delta) {
    return [axis, delta](const EngineKernels& k, FrameLists&) { k.TurnAbout(axis, delta); };
}
Step Project(int quads) {
    return [quads](const EngineKernels& k, FrameLists& frame) { k.ProjectQuads(quads, frame.Quads.data()); };
}
Step Move(float dx, float dy, float dz) {
    return [dx, dy, dz](const EngineKernels& k, FrameLists&) { k.MoveVertices(dx, dy, dz); };
}
Step Shade(int quads, bool fills, bool edges) {
    return [=](const EngineKernels& k, FrameLists& frame) {
        k.ShadeQuads(quads, frame.Quads.data(), fills, edges, frame.Shades.data());
    };
}
// A change of the inputs between the kernels, made on both sides alike.
Step Change(std::function<void(EngineState&)> change) {
    return [change = std::move(change)](const EngineKernels&, FrameLists&) { change(Engine); };
}

// The steps, in order, on every table of shortcuts; each part stops at its
// first difference.
void ExpectSame(const EngineState& start, const std::vector<std::pair<std::string, Step>>& steps,
                bool watched = false) {
    for (const Table& table : ShortcutTables()) {
        ForgetKeptPlans();
        Pair pair(start, table, watched);
        for (const auto& [what, step] : steps) {
            if (!pair.Run(what, step)) break;
        }
    }
}

// ---------------------------------------------------------------------------
// Inputs.

constexpr float Odd = 1 + 0x1p-23f;  // 1 + 2^-24 lies halfway from it to 1
constexpr float Half = 0x1p-24f;
const float NaN = std::numeric_limits<float>::quiet_NaN();
const float Inf = std::numeric_limits<float>::infinity();

// Values at the edges of every stage: zeros of both signs, not-a-numbers
// of several payloads (one signalling), infinities, denormals, the largest
// and smallest floats, values that put a sum or a radius halfway between
// two floats, and the ends of the 24-bit integers.
const std::vector<float>& EdgeValues() {
    static const std::vector<float> values = {
        0.0f,
        -0.0f,
        NaN,
        -NaN,
        std::bit_cast<float>(0x7FC00001u),
        std::bit_cast<float>(0x7F800001u),
        Inf,
        -Inf,
        0x1p-149f,
        -0x1p-149f,
        0x1p-140f,
        std::numeric_limits<float>::min(),
        std::bit_cast<float>(0x007FFFFFu),
        std::numeric_limits<float>::max(),
        -std::numeric_limits<float>::max(),
        1e30f,
        -1e30f,
        1e-30f,
        Odd,
        Half,
        0x1p24f - 1,
        0x1p24f,
        -0x1p24f - 2,
        0.5f,
        -2.5f,
        157.5f,
    };
    return values;
}

// The angles near multiples of pi/2 (a few ulps either side), where a sine
// or cosine is near 0 or 1.
std::vector<float> AnglesNearQuarters() {
    std::vector<float> angles;
    for (int k = -8; k <= 8; ++k) {
        const float a = StoreFloat(HalfPi * k);
        for (int ulps = -2; ulps <= 2; ++ulps) {
            angles.push_back(k == 0 ? static_cast<float>(ulps) * 0x1p-149f
                                    : std::bit_cast<float>(Bits(a) + static_cast<uint32_t>(ulps)));
        }
    }
    for (float huge : {1e6f, 12345.678f, 1e10f, 1e20f, 3e38f, -7e15f}) angles.push_back(huge);
    return angles;
}

class Inputs {
public:
    explicit Inputs(const std::string& check) : Rng_(check::Random(check)) {}

    std::mt19937_64& Rng() { return Rng_; }
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(Rng_); }
    bool Chance(double p) { return std::bernoulli_distribution(p)(Rng_); }
    float Plain(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(Rng_); }
    float Edge() { return Pick(EdgeValues()); }
    template <typename T>
    T Pick(const std::vector<T>& from) {
        return from[static_cast<size_t>(Int(0, static_cast<int>(from.size()) - 1))];
    }
    // Mostly plain, now and then an edge value or x moved by a few ulps.
    float Value(float lo, float hi, double edges = 0.05) {
        const float x = Plain(lo, hi);
        if (Chance(edges)) return Chance(0.5) ? Edge() : Ulps(x, Int(-3, 3));
        return x;
    }
    static float Ulps(float x, int n) { return std::bit_cast<float>(Bits(x) + static_cast<uint32_t>(n)); }

private:
    std::mt19937_64 Rng_;
};

// A quad grid as the mesh sources build one: each quad with its own four
// slots, an inner grid point held by up to four of them.
void Grid(EngineState& e, Inputs& in, int columns, int rows, double edges) {
    std::vector<Vec3> points(static_cast<size_t>((columns + 1) * (rows + 1)));
    for (Vec3& p : points) p = {in.Value(-400, 700, edges), in.Value(-300, 500, edges), in.Value(-450, 2500, edges)};
    int slot = 1;
    for (int q = 0; q < columns * rows && slot + 3 <= LastVertexSlot; ++q) {
        const int gx = q % columns, gy = q / columns;
        const int cx[4] = {gx, gx + 1, gx + 1, gx}, cy[4] = {gy, gy, gy + 1, gy + 1};
        for (int n = 0; n < 4; ++n) {
            const Vec3& p = points[static_cast<size_t>(cy[n] * (columns + 1) + cx[n])];
            e.VertX[slot] = p.X;
            e.VertY[slot] = p.Y;
            e.VertZ[slot] = p.Z;
            ++slot;
        }
    }
}

// A random scene: a mesh of either kind over every slot, a count, and
// every field the kernels read.
EngineState Scene(Inputs& in) {
    EngineState e{};
    const double edges = in.Pick(std::vector<double>{0.0, 0.01, 0.1});
    if (in.Chance(0.6)) {
        Grid(e, in, in.Int(1, 40), in.Int(1, 40), edges);
    }
    for (int i = 1; i <= LastVertexSlot; ++i) {
        // Past the grid, and now and then within it, slots of their own.
        if (e.VertX[i] == 0.0f && e.VertY[i] == 0.0f && e.VertZ[i] == 0.0f ? in.Chance(0.9) : in.Chance(0.02)) {
            e.VertX[i] = in.Value(-400, 700, edges);
            e.VertY[i] = in.Value(-300, 500, edges);
            e.VertZ[i] = in.Value(-600, 2500, edges);
        }
        e.VertRadius[i] = in.Value(0, 600, edges);
        e.VertAngle[i] = in.Value(-10, 40, edges);
    }
    e.VertexCount = static_cast<uint16_t>(in.Chance(0.9)   ? in.Int(0, 1300)
                                          : in.Chance(0.5) ? in.Int(4990, 5010)
                                                           : in.Int(0, 65535));
    e.RotationAxis = static_cast<uint8_t>(in.Chance(0.95) ? in.Int(1, 3) : in.Int(0, 4));
    e.RotationPlane = static_cast<uint8_t>(in.Int(0, 3));
    e.CurrentObject = static_cast<uint8_t>(in.Int(1, MaxObjects));
    for (Vec3& c : e.ObjectCenter) {
        c = {in.Value(-100, 400, edges), in.Value(-100, 400, edges), in.Value(-100, 2500, edges)};
        if (in.Chance(0.1)) c.X = 0.0f;
        if (in.Chance(0.1)) c.Y = 0.0f;
        if (in.Chance(0.1)) c.Z = 0.0f;
    }
    e.PivotU = in.Value(-100, 400, edges);
    e.PivotV = in.Value(-100, 400, edges);
    e.PointU = in.Value(-100, 400);
    e.PointV = in.Value(-100, 400);
    e.RotatedU = in.Value(-100, 400);
    e.RotatedV = in.Value(-100, 400);
    e.AbsDU = in.Value(0, 400);
    e.AbsDV = in.Value(0, 400);
    e.PolarAngle = in.Value(-1, 7);
    e.VertexIndex = static_cast<uint16_t>(in.Int(0, 65535));
    e.FirstIndex = static_cast<uint16_t>(in.Int(0, 65535));
    e.LastIndex = static_cast<uint16_t>(in.Int(0, 65535));
    e.ScreenCenterX = in.Chance(0.8) ? 159.0f : in.Value(-400, 400, edges);
    e.ScreenCenterY = in.Chance(0.8) ? 100.0f : in.Value(-400, 400, edges);
    const std::vector<int> views = {500, 500, 500, 1, 2, 250, 32767, -32768, -500, 0, 7};
    e.ViewDistance = static_cast<int16_t>(in.Pick(views));
    e.NearLimit = in.Chance(0.8) ? Sub16(1, e.ViewDistance) : static_cast<int16_t>(in.Int(-32768, 32767));
    const std::vector<float> divisors = {5.0f, 5.0f, 5.0f, 2.5f, 0.7f, 3.0f, -4.0f, 0.0f, 1e-30f, 3e38f};
    e.ShadeDivisor = in.Chance(0.95) ? in.Pick(divisors) : in.Edge();
    e.ShadeOffset = in.Chance(0.5) ? 0.0f : in.Value(-300, 300, edges);
    e.EdgeColor = static_cast<uint8_t>(in.Int(0, 255));
    e.UseColorTable = in.Chance(0.2);
    return e;
}

float Delta(Inputs& in) { return in.Chance(0.9) ? in.Value(-7, 7) : in.Edge(); }

// A change of the mesh between two kernels: vertices moved, one set to an
// edge value, angles changed, or the whole mesh moved by a pending move.
Step RandomChange(Inputs& in) {
    const int kind = in.Int(0, 3);
    const int slot = in.Int(1, LastVertexSlot), other = in.Int(1, LastVertexSlot);
    const float value = in.Chance(0.5) ? in.Edge() : in.Value(-400, 700), step = in.Value(-40, 40);
    return Change([=](EngineState& e) {
        switch (kind) {
        case 0: e.VertX[slot] = value; break;
        case 1:
            e.VertY[slot] = e.VertY[other];
            e.VertZ[slot] = value;
            break;
        case 2: e.VertAngle[slot] = value; break;
        default:
            for (int i = 1; i <= LastVertexSlot; ++i) e.VertZ[i] = StoreFloat(static_cast<Real>(e.VertZ[i]) + step);
            break;
        }
    });
}

// The quads a frame takes up to a bound, as RenderFrame counts them.
int QuadsBelow(int bound) { return bound < 2 ? 0 : std::min((bound - 2) / 4 + 1, MaxQuads); }

// Every check has a table of shortcuts to hold against the reference.
class EngineCheck : public testing::Test {
protected:
    void SetUp() override {
        if (ShortcutTables().empty()) GTEST_SKIP() << "this build has no shortcuts";
    }
};

// ---------------------------------------------------------------------------
// Random scenes.

TEST_F(EngineCheck, RandomScenesThroughEveryKernel) {
    Inputs in("engine/random scenes");
    for (int n = 0; n < 60; ++n) {
        const EngineState start = Scene(in);
        std::vector<std::pair<std::string, Step>> steps;
        for (int k = 0; k < 8; ++k) {
            const std::string at = "scene " + std::to_string(n) + " step " + std::to_string(k);
            switch (in.Int(0, 7)) {
            case 0: steps.emplace_back(at + " PrepareRotation", Prepare()); break;
            case 1: steps.emplace_back(at + " TurnAngles", Turn(Delta(in))); break;
            case 2: steps.emplace_back(at + " ApplyRotation", Apply()); break;
            case 3:
                steps.emplace_back(
                    at + " TurnAbout",
                    About(static_cast<uint8_t>(in.Chance(0.95) ? in.Int(1, 3) : in.Int(0, 4)), Delta(in)));
                break;
            case 4:
                steps.emplace_back(at + " ProjectQuads", Project(QuadsBelow(in.Int(0, in.Chance(0.9) ? 1400 : 65535))));
                break;
            case 5: steps.emplace_back(at + " MoveVertices", Move(Delta(in), Delta(in), Delta(in))); break;
            case 6:
                steps.emplace_back(at + " ShadeQuads", Shade(QuadsBelow(in.Int(0, in.Chance(0.9) ? 1400 : 65535)),
                                                             in.Chance(0.7), in.Chance(0.7)));
                break;
            default: steps.emplace_back(at + " a change", RandomChange(in)); break;
            }
        }
        SCOPED_TRACE(testing::Message() << "scene " << n << ", VertexCount " << start.VertexCount);
        ExpectSame(start, steps);
        if (HasFailure()) return;
    }
}

// While a test watches the maths calls it sees the very calls of the
// reference: the shortcuts, which skip them, leave the pass to it.
TEST_F(EngineCheck, AWatchingTestSeesTheReferencesMathsCalls) {
    Inputs in("engine/watched");
    for (int n = 0; n < 4; ++n) {
        EngineState start = Scene(in);
        start.VertexCount = static_cast<uint16_t>(in.Int(0, 300));
        ExpectSame(start,
                   {{"PrepareRotation", Prepare()},
                    {"TurnAngles", Turn(0.16f)},
                    {"ApplyRotation", Apply()},
                    {"TurnAbout", About(2, 0.3f)},
                    {"ProjectQuads", Project(QuadsBelow(start.VertexCount))}},
                   true);
    }
}

// ---------------------------------------------------------------------------
// Edge cases.

// A start with every slot plain and a grid over the first ones: the common
// ground of the tables below, which then change what each case is about.
EngineState PlainScene(const std::string& check, int count) {
    Inputs in(check);
    EngineState e{};
    Grid(e, in, 12, 10, 0.0);
    for (int i = 4 * 120 + 1; i <= LastVertexSlot; ++i) {
        e.VertX[i] = in.Plain(-400, 700);
        e.VertY[i] = in.Plain(-300, 500);
        e.VertZ[i] = in.Plain(-400, 2500);
    }
    for (int i = 1; i <= LastVertexSlot; ++i) {
        e.VertRadius[i] = in.Plain(0, 600);
        e.VertAngle[i] = in.Plain(-7, 30);
    }
    e.VertexCount = static_cast<uint16_t>(count);
    e.RotationAxis = 2;
    e.CurrentObject = 1;
    e.ObjectCenter[1] = {160.0f, 100.0f, 100.0f};
    e.PivotU = 160.0f;
    e.PivotV = 100.0f;
    e.RotationPlane = 1;
    e.PolarAngle = 1.25f;
    e.ScreenCenterX = 159.0f;
    e.ScreenCenterY = 100.0f;
    e.ViewDistance = 500;
    e.NearLimit = -499;
    return e;
}

// The counts around the lane width and the quads, the mesh's end and the
// storage's: 0 to 13, 4Q to 4Q + 3, and those near the last slot.
std::vector<int> EdgeCounts() {
    std::vector<int> counts;
    for (int n = 0; n <= 13; ++n) counts.push_back(n);
    for (int n = 476; n <= 483; ++n) counts.push_back(n);
    for (int n = LastBuiltQuadStart - 1; n <= LastVertexSlot + 2; ++n) counts.push_back(n);
    counts.push_back(65535);
    return counts;
}

TEST_F(EngineCheck, EveryKernelAtTheEdgeCounts) {
    for (int count : EdgeCounts()) {
        SCOPED_TRACE(testing::Message() << "VertexCount " << count);
        const EngineState start = PlainScene("engine/edge counts", count);
        ExpectSame(start, {{"PrepareRotation", Prepare()},
                           {"TurnAngles", Turn(0.16f)},
                           {"ApplyRotation", Apply()},
                           {"TurnAbout", About(1, 0.2f)},
                           {"TurnAbout", About(3, -0.1f)},
                           {"ProjectQuads", Project(QuadsBelow(count))},
                           {"ShadeQuads", Shade(QuadsBelow(count), true, true)},
                           {"MoveVertices", Move(0.5f, -3.0f, Odd)}});
        if (HasFailure()) return;
    }
}

// The polar form where a point stops the four-lane runs or the shared plan
// (a not-a-number, whose angle may be that of the point before; an infinite
// or overflowing difference), where it lies on the pivot or its lines, and
// where the result lies halfway between two floats. Each point goes to one
// slot of a mesh of 4Q + r slots, at its start, in its middle, in the last
// quad and in the last slot, which always goes alone.
TEST_F(EngineCheck, PolarFormOfEdgePoints) {
    struct Point {
        const char* What;
        float U, V;  // relative to the pivot (160, 100) unless absolute
        bool Absolute;
    };
    const Point points[] = {
        {"not a number in U", NaN, 5, true},
        {"not a number in V on the pivot's line", 160, NaN, true},
        {"a signalling not-a-number", std::bit_cast<float>(0x7F800001u), 3, true},
        {"an infinite U", Inf, 4, true},
        {"a difference that overflows", -3.4e38f, 100, true},
        {"on the pivot", 0, 0, false},
        {"on the pivot, -0", -0.0f, -0.0f, false},
        {"a denormal off the pivot", 0x1p-149f, -0x1p-149f, false},
        {"straight above", 0, 10, false},
        {"straight below", 0, -10, false},
        {"straight left", -10, 0, false},
        {"straight right", 10, 0, false},
        {"a radius halfway between floats", Half, 0, true},
        {"a quotient just past halfway", 160 - (0x1p24f - 1), 100 + 0x1p-17f, true},
        {"huge", 3e38f, -3e38f, true},
    };
    for (int r = 0; r < 4; ++r) {
        const int count = 4 * 60 + r;
        for (const Point& p : points) {
            for (int slot : {1, 2, 93, 94, count - 3, count - 1, count}) {
                if (slot < 1) continue;
                SCOPED_TRACE(testing::Message() << p.What << " in slot " << slot << " of " << count);
                EngineState start = PlainScene("engine/polar edges", count);
                start.RotationAxis = 3;
                start.ObjectCenter[1] = {160.0f, 100.0f, 40.0f};
                // Plane 3: U = x, V = y about (160, 100).
                start.VertX[slot] = p.Absolute ? p.U : 160.0f + p.U;
                start.VertY[slot] = p.Absolute ? p.V : 100.0f + p.V;
                // A grid point repeated in other slots keeps its copies.
                ExpectSame(start, {{"PrepareRotation", Prepare()},
                                   {"ApplyRotation", Apply()},
                                   {"TurnAbout", About(3, 0.5f)},
                                   {"TurnAbout", About(1, 0.5f)}});
                if (HasFailure()) return;
            }
        }
    }
}

// The pivot itself at the edges, and the centres whose zero components
// choose another plane, with the axes outside 1 to 3 that leave the plane
// as it was (0 at the start: no plane, nothing written).
TEST_F(EngineCheck, PivotsAndPlanesAtTheEdges) {
    const float pivots[] = {0.0f, -0.0f, NaN, Inf, -Inf, 0x1p-149f, 3e38f, Odd};
    for (float pivot : pivots) {
        for (uint8_t axis : {0, 1, 2, 3, 4}) {
            for (uint8_t plane : {0, 1, 2, 3}) {
                SCOPED_TRACE(testing::Message() << "centre component " << pivot << ", axis " << int{axis}
                                                << ", plane before " << int{plane});
                EngineState start = PlainScene("engine/pivots", 4 * 30 + 1);
                start.RotationAxis = axis;
                start.RotationPlane = plane;
                start.ObjectCenter[1] = {pivot, 100.0f, pivot};
                ExpectSame(start, {{"PrepareRotation", Prepare()},
                                   {"TurnAngles", Turn(0.25f)},
                                   {"ApplyRotation", Apply()},
                                   {"TurnAbout", About(axis, 0.3f)}});
                if (HasFailure()) return;
            }
        }
    }
}

// The turn of angles near multiples of pi/2, huge and not-a-number, with
// radii at the edges, in every plane; and the sums of the angles with
// deltas at the edges.
TEST_F(EngineCheck, TurnsOfEdgeAnglesAndRadii) {
    const std::vector<float> angles = AnglesNearQuarters();
    std::vector<float> radii = {0.0f, -0.0f, 0x1p-149f, 1.0f, 250.0f, Odd, 1.5f, 3e38f, NaN, Inf};
    for (uint8_t plane : {0, 1, 2, 3}) {
        for (const float pivot : {100.0f, Half, 0.0f, -3e38f, NaN}) {
            SCOPED_TRACE(testing::Message() << "plane " << int{plane} << ", pivot " << pivot);
            EngineState start = PlainScene("engine/turns", 4 * 120 + 3);
            start.RotationPlane = plane;
            start.PivotU = pivot;
            for (int i = 1; i <= 4 * 121; ++i) {
                start.VertAngle[i] = angles[static_cast<size_t>(i) % angles.size()];
                start.VertRadius[i] = radii[static_cast<size_t>(i / 3) % radii.size()];
            }
            std::vector<std::pair<std::string, Step>> steps = {{"ApplyRotation", Apply()}};
            for (float delta : EdgeValues()) steps.emplace_back("TurnAngles", Turn(delta));
            steps.emplace_back("ApplyRotation", Apply());
            ExpectSame(start, steps);
            if (HasFailure()) return;
        }
    }
}

// The projection of depths at and around the eye, behind it, huge and
// not-a-number, huge and halfway coordinates, with other views and near
// limits (0 among them: a factor that is not finite).
TEST_F(EngineCheck, ProjectionOfEdgeVertices) {
    const float zs[] = {-500.0f,
                        Inputs::Ulps(-500.0f, 1),
                        Inputs::Ulps(-500.0f, -1),
                        -499.5f,
                        -499.99997f,
                        -1e6f,
                        0.0f,
                        -0.0f,
                        1000.0f,
                        3e38f,
                        -3e38f,
                        NaN,
                        Inf,
                        -Inf,
                        0x1p-149f};
    const float xs[] = {160.5f, 161.5f, 157.5f, 1e9f, -1e9f, 3e38f, NaN, Inf, 0x1p-149f, 159.0f};
    for (int16_t view : {500, 1, -1, 0, 32767, -32768}) {
        for (int16_t near : {int16_t(1 - view), int16_t(0), int16_t(-32768)}) {
            SCOPED_TRACE(testing::Message() << "view " << view << ", near limit " << near);
            EngineState start = PlainScene("engine/projection", 4 * 200);
            start.ViewDistance = view;
            start.NearLimit = near;
            int slot = 1;
            for (float z : zs) {
                for (float x : xs) {
                    start.VertX[slot] = x;
                    start.VertY[slot] = -x;
                    start.VertZ[slot] = z;
                    slot += 3;  // corners of different quads and places
                }
            }
            ExpectSame(start, {{"ProjectQuads", Project(200)}, {"ProjectQuads", Project(MaxQuads)}});
            if (HasFailure()) return;
        }
    }
}

// The shades of depths whose fill shade or edge colour lies on a rounding
// point (z / divisor a half, z + offset putting it there, an edge colour
// less a half), a few ulps either side of one, huge, infinite and not a
// number, with divisors of both signs, 0 and tiny, the colour table on and
// off; and moves at the edges.
TEST_F(EngineCheck, ShadesAndMovesOfEdgeDepths) {
    std::vector<float> zs = {12.5f, 17.5f, -12.5f, 2.5f, 0.0f, -0.0f, 1300.0f,   -9997.75f,
                             1e30f, 3e38f, -3e38f, NaN,  Inf,  -Inf,  0x1p-149f, 0x1p24f + 2};
    for (float z : {12.5f, 17.5f, 1262.5f, -7.5f}) {
        for (int ulps = -3; ulps <= 3; ++ulps) zs.push_back(Inputs::Ulps(z, ulps));
    }
    const float divisors[] = {5.0f, 2.5f, 0.7f, -5.0f, 0.0f, -0.0f, 1e-30f, 3e38f, NaN, Inf, 0x1p-149f};
    const float offsets[] = {0.0f, 10.0f, 2.5f, -0x1p-24f, 3e38f};
    for (float divisor : divisors) {
        for (float offset : offsets) {
            SCOPED_TRACE(testing::Message() << "divisor " << divisor << ", offset " << offset);
            EngineState start = PlainScene("engine/shades", 4 * 100);
            start.ShadeDivisor = divisor;
            start.ShadeOffset = offset;
            start.EdgeColor = 253;
            for (int i = 1; i <= 4 * 100; ++i) start.VertZ[i] = zs[static_cast<size_t>(i * 7) % zs.size()];
            ExpectSame(start, {{"ProjectQuads", Project(100)},
                               {"ShadeQuads", Shade(100, true, true)},
                               {"the colour table", Change([](EngineState& e) {
                                    e.UseColorTable = true;
                                    e.EdgeColor = 0;
                                })},
                               {"ShadeQuads fills", Shade(100, true, false)},
                               {"ShadeQuads edges", Shade(100, false, true)},
                               {"MoveVertices", Move(offset, divisor, -0.0f)},
                               {"MoveVertices", Move(Odd, Half, NaN)},
                               {"ShadeQuads", Shade(100, true, true)}});
            if (HasFailure()) return;
        }
    }
}

// The passes one after another as the scenes make them, with the inputs
// changed between them where a plan kept from before no longer holds (a
// moved vertex, an angle changed between the preparation and the turn, a
// not-a-number in a slot that others repeat, one whose angle is that of the
// last slot shared), for counts 4Q to 4Q + 3.
TEST_F(EngineCheck, KeptPlansThroughTheScenesSteps) {
    for (int count : {4 * 120 - 3, 4 * 120 - 2, 4 * 120 - 1, 4 * 120}) {
        SCOPED_TRACE(testing::Message() << "VertexCount " << count);
        EngineState start = PlainScene("engine/kept plans", count);
        start.ObjectCenter[1] = {3.0f, -1.5f, 2.0f};
        const int last_shared = (count - 1) / 4 * 4;
        ExpectSame(start,
                   {{"TurnAbout about x", About(1, 0.3f)},
                    {"TurnAbout about y", About(2, 0.2f)},
                    {"ProjectQuads", Project(QuadsBelow(count))},
                    {"a repeated vertex moved",
                     Change([](EngineState& e) { e.VertX[29] = StoreFloat(static_cast<Real>(e.VertX[29]) + 0.5f); })},
                    {"TurnAbout about z", About(3, 0.1f)},
                    {"PrepareRotation", Prepare()},
                    {"an angle changed", Change([](EngineState& e) { e.VertAngle[8] = 1.0f; })},
                    {"TurnAngles", Turn(0.05f)},
                    {"ApplyRotation", Apply()},
                    {"the mesh moved", Change([](EngineState& e) {
                         for (int i = 1; i <= LastVertexSlot; ++i)
                             e.VertY[i] = StoreFloat(static_cast<Real>(e.VertY[i]) - 2);
                     })},
                    {"ProjectQuads", Project(QuadsBelow(count))},
                    {"the first slot alone on the pivot's line, not a number", Change([last_shared](EngineState& e) {
                         e.VertZ[last_shared + 1] = e.ObjectCenter[e.CurrentObject].Z;
                         e.VertY[last_shared + 1] = NaN;
                     })},
                    {"TurnAbout about x", About(1, 0.25f)},
                    {"a repeated slot not a number", Change([](EngineState& e) { e.VertX[3] = NaN; })},
                    {"TurnAbout about y", About(2, 0.1f)},
                    {"ProjectQuads", Project(QuadsBelow(count))},
                    {"PrepareRotation", Prepare()}});
        if (HasFailure()) return;
    }
}

// ---------------------------------------------------------------------------
// Benches: each kernel on a 2116-vertex mesh, as the terrain's, beside its
// reference.

const EngineKernels& Fastest() {
#if NK3D_FAST_PATHS
    return ShortcutKernels(shortcuts::Avx2() || shortcuts::Simd128());
#else
    return ReferenceKernels;
#endif
}

QuadList BenchQuads(MaxQuads);
ShadeList BenchShades(MaxQuads);

constexpr int BenchVertices = 4 * 23 * 23;

void BenchScene() {
    Engine = PlainScene("engine/bench", BenchVertices);
    Inputs in("engine/bench grid");
    Grid(Engine, in, 23, 23, 0.0);
    Engine.ObjectCenter[1] = {150.0f, 150.0f, 220.0f};
    Engine.ShadeDivisor = 5.0f;
    Engine.EdgeColor = 250;
    ReferenceKernels.PrepareRotation();
    ReferenceKernels.ProjectQuads(BenchVertices / 4, BenchQuads.data());
}

// clang-format off
const bool Registered =
    check::Add({"engine/prepare-rotation", BenchScene,
                [] { ReferenceKernels.PrepareRotation(); }, [] { Fastest().PrepareRotation(); }}) &&
    check::Add({"engine/turn-angles", BenchScene,
                [] { ReferenceKernels.TurnAngles(1e-7f); }, [] { Fastest().TurnAngles(1e-7f); }}) &&
    check::Add({"engine/apply-rotation", BenchScene,
                [] { ReferenceKernels.ApplyRotation(); }, [] { Fastest().ApplyRotation(); }}) &&
    check::Add({"engine/turn-about", BenchScene,
                [] { ReferenceKernels.TurnAbout(2, 0.01f); }, [] { Fastest().TurnAbout(2, 0.01f); }}) &&
    check::Add({"engine/project-quads", BenchScene,
                [] { ReferenceKernels.ProjectQuads(BenchVertices / 4, BenchQuads.data()); },
                [] { Fastest().ProjectQuads(BenchVertices / 4, BenchQuads.data()); }}) &&
    check::Add({"engine/move-vertices", BenchScene,
                [] { ReferenceKernels.MoveVertices(1e-7f, 0, -1e-7f); },
                [] { Fastest().MoveVertices(1e-7f, 0, -1e-7f); }}) &&
    check::Add({"engine/shade-quads", BenchScene,
                [] { ReferenceKernels.ShadeQuads(BenchVertices / 4, BenchQuads.data(), true, true, BenchShades.data()); },
                [] { Fastest().ShadeQuads(BenchVertices / 4, BenchQuads.data(), true, true, BenchShades.data()); }});
// clang-format on

}  // namespace
