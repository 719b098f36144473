// The drawing thread: the program's drawing calls hand their jobs over
// through a ring of fixed slots, one writer and one reader, and the thread
// runs them in order on the window.
//
// Why the pictures are the same: every job is the very call the program
// made, with the same arguments, run in the same order on the same window,
// and nothing else touches the window (or the raster's own scratch) until
// the jobs before are done. The window's bytes at any point where somebody
// looks are those the calls made on the program's thread would have left.
//
// Why a thread of its own and not just the CRC aside: a thread that only
// reads the window while the program draws the next picture makes every
// line of it move between the processors' caches twice a picture, which
// costs more than the CRC saved. The drawing thread keeps the window to
// itself; only the jobs' few bytes travel.
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>
#include <type_traits>

#if defined(__linux__)
#include <sched.h>
#endif

#include "platform/machine.h"
#include "platform/quiet_thread.h"

// A browser's page without shared memory has no second thread.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define NK3D_DRAWING_THREAD 0
#else
#define NK3D_DRAWING_THREAD 1
#endif

namespace pc {

bool DrawingAside = false;

namespace {

struct Slot {
    WindowJob Run;
    alignas(8) unsigned char Args[WindowJobBytes];
};
// The ring holds each slot's bytes as four words: what streaming stores write.
using SlotWords = std::array<long long, 4>;
static_assert(sizeof(Slot) == sizeof(SlotWords) && std::is_trivially_copyable_v<Slot>);
constexpr uint64_t SlotCount = 4096;  // 128 KiB: some twenty pictures of jobs
constexpr uint64_t Batch = 32;        // jobs shown at once, a kilobyte
alignas(64) SlotWords Ring[SlotCount];

// Jobs handed over and jobs done, counted from the thread's start; each
// written by one thread only, on lines of their own.
alignas(64) std::atomic<uint64_t> Posted{0};
alignas(64) std::atomic<uint64_t> Done{0};
// The program thread's own: its count of jobs handed over, and the last
// count of jobs done it read.
alignas(64) uint64_t PostedHere = 0;
uint64_t DoneSeen = 0;
uint64_t PublishedHere = 0;

// The drawing thread, with nothing to do for a while, sleeps on Wake; the
// program's thread wakes it with the next jobs (or to stop).
alignas(64) std::atomic<bool> Sleeping{false};
std::atomic<uint32_t> Wake{0};

#if NK3D_DRAWING_THREAD
alignas(64) std::atomic<bool> Stopping{false};
std::thread Drawer;
#endif

// A short pause inside a wait; now and then the processor is given up, so
// that a machine with fewer free processors than threads still goes on.
void Relax(uint32_t& spins) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
    if (++spins % 1024 == 0) std::this_thread::yield();
}

#if NK3D_DRAWING_THREAD

// How long the thread looks for more jobs before it sleeps: a demo played
// as fast as it goes hands some over every few microseconds, and waking a
// sleeping thread takes longer than that.
constexpr auto EagerFor = std::chrono::microseconds(50);

// Sleeps until Posted passes next or the thread is to stop. Sleeping is
// set before Posted is looked at, and Publish sets Posted before it looks
// at Sleeping (both in one total order): the one or the other sees the change.
void Sleep(uint64_t next) {
    const uint32_t wake = Wake.load(std::memory_order_seq_cst);
    Sleeping.store(true, std::memory_order_seq_cst);
    if (Posted.load(std::memory_order_seq_cst) == next && !Stopping.load(std::memory_order_seq_cst)) {
        Wake.wait(wake, std::memory_order_seq_cst);
    }
    Sleeping.store(false, std::memory_order_relaxed);
}

void Draw() {
    uint64_t next = 0;
    uint32_t spins = 0;
    auto idleSince = std::chrono::steady_clock::now();
    for (;;) {
        const uint64_t posted = Posted.load(std::memory_order_acquire);
        if (next == posted) {
            if (Stopping.load(std::memory_order_acquire)) return;
            Relax(spins);
            if (spins % 64 == 0 && std::chrono::steady_clock::now() - idleSince > EagerFor) {
                Sleep(next);
                idleSince = std::chrono::steady_clock::now();
            }
            continue;
        }
        for (; next != posted; ++next) {
            Slot slot;
            std::memcpy(&slot, Ring[next % SlotCount].data(), sizeof slot);
            slot.Run(Vga.Window, slot.Args);
            if ((next + 1) % Batch == 0) Done.store(next + 1, std::memory_order_release);
        }
        Done.store(next, std::memory_order_release);
        idleSince = std::chrono::steady_clock::now();
    }
}

#endif

// A job into its slot. The slot was read by the drawing thread the last
// time round the ring; an ordinary store would first take the line back
// from that processor's cache and wait for it. On x86-64 the job goes out
// in streaming stores that skip the caches (ordered by Publish's fence).
void StoreAround(SlotWords& place, const Slot& job) {
    SlotWords words;
    std::memcpy(words.data(), &job, sizeof words);
#if defined(__x86_64__)
    for (size_t k = 0; k < words.size(); ++k) __builtin_ia32_movnti64(&place[k], words[k]);
#else
    place = words;
#endif
}

void WakeDrawer() {
    if (!Sleeping.load(std::memory_order_seq_cst)) return;
    Wake.fetch_add(1, std::memory_order_seq_cst);
    Wake.notify_one();
}

// Jobs are made known to the thread in batches, and so are those it has
// done: each count shown moves a cache line from one processor to the other.
void Publish() {
    if (PublishedHere == PostedHere) return;
    PublishedHere = PostedHere;
#if defined(__x86_64__)
    __builtin_ia32_sfence();  // the streaming stores of StoreAround are seen first
#endif
    Posted.store(PostedHere, std::memory_order_seq_cst);
    WakeDrawer();
}

#if NK3D_DRAWING_THREAD

// Processors this program may run on.
unsigned Processors() {
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
#endif
    return std::thread::hardware_concurrency();
}

#endif

}  // namespace

namespace machine {

uint64_t HandOver(WindowJob run, const void* args, size_t size) {
    // A full ring waits for the thread to free a slot.
    uint32_t spins = 0;
    while (PostedHere - DoneSeen >= SlotCount) {
        Publish();
        DoneSeen = Done.load(std::memory_order_acquire);
        if (PostedHere - DoneSeen >= SlotCount) Relax(spins);
    }
    Slot staged{run, {}};
    std::memcpy(staged.Args, args, size < WindowJobBytes ? size : WindowJobBytes);
    StoreAround(Ring[PostedHere % SlotCount], staged);
    if (++PostedHere % Batch == 0) Publish();
    return PostedHere;
}

}  // namespace machine

uint64_t ReadAside(WindowJob run, const void* args, size_t size) { return machine::HandOver(run, args, size); }

bool JobDone(uint64_t ticket) {
    if (DoneSeen < ticket) DoneSeen = Done.load(std::memory_order_acquire);
    return DoneSeen >= ticket;
}

void WaitForJob(uint64_t ticket) {
    if (DoneSeen >= ticket) return;
    Publish();
    uint32_t spins = 0;
    while (DoneSeen < ticket) {
        DoneSeen = Done.load(std::memory_order_acquire);
        if (DoneSeen < ticket) Relax(spins);
    }
}

namespace machine {

void HandOverDrawing() {
    if (DrawingAside) Publish();
}

}  // namespace machine

void FinishDrawing() {
    if (DrawingAside) WaitForJob(PostedHere);
}

bool StartDrawingAside() {
#if NK3D_DRAWING_THREAD
    if (DrawingAside) return true;
    if (Processors() < 2) return false;
    Posted.store(0);
    Done.store(0);
    Stopping.store(false);
    PostedHere = DoneSeen = PublishedHere = 0;
    try {
        Drawer = StartQuietThread(Draw);
    } catch (const std::system_error&) {
        return false;
    }
    DrawingAside = true;
    return true;
#else
    return false;
#endif
}

void StopDrawingAside() {
#if NK3D_DRAWING_THREAD
    if (!DrawingAside) return;
    FinishDrawing();
    Stopping.store(true, std::memory_order_seq_cst);
    WakeDrawer();
    Drawer.join();
    DrawingAside = false;
#endif
}

}  // namespace pc
