// The drawing threads: the ring of fixed slots the program's thread writes
// the jobs into, the threads that run them on their bands, and how each side
// waits for the other.
//
// Neither side ever wakes the other: a wake-up of a thread asleep on another
// processor costs the waker tens of microseconds on a virtual machine (the
// host has to be asked to run that processor again), more than the jobs it
// hands over take. A thread without work naps a short while and looks
// again; so does the program's thread when it has to wait, which the
// threads' share of the window makes rare.
//
// Why threads of their own and not just the CRC on another thread: a thread
// that only reads the window while the program draws the next picture makes
// every line of it move between the processors' caches twice a picture,
// which costs more than the CRC saved. Each drawing thread keeps its band to
// itself; only the jobs' few bytes travel.
#include "platform/drawing_threads.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

#include "platform/host.h"
#include "platform/shortcuts.h"
#include "platform/signal_blocking_thread.h"

// A browser's page without shared memory has no second thread.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define NK3D_DRAWING_THREADS 0
#else
#define NK3D_DRAWING_THREADS 1
#endif

// The jobs go into the ring in streaming stores on x86-64, except in a build
// that asks for the portable stores (NK3D_PORTABLE_STORES, which a thread
// checker needs: it cannot see the streaming stores).
#if defined(__SANITIZE_THREAD__)
#define NK3D_STREAMING_STORES 0
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define NK3D_STREAMING_STORES 0
#endif
#endif
#ifndef NK3D_STREAMING_STORES
#if defined(__x86_64__) && !NK3D_PORTABLE_STORES
#define NK3D_STREAMING_STORES 1
#else
#define NK3D_STREAMING_STORES 0
#endif
#endif

namespace pc {

DrawingThreads Drawing;  // the machine's; the host starts and stops them

namespace {

struct Slot {
    DrawingJob Run;
    alignas(8) unsigned char Args[DrawingJobBytes];
};

// Jobs are shown to the threads in batches, and so are those they have
// done: each count shown moves a cache line from one processor to another.
constexpr uint64_t Batch = 32;
// A napping thread goes back to work when this many jobs wait for it (or
// when the program's thread waits for it): about a picture's worth, so that
// the naps are few and the thread is never far behind (the frame log waits
// for a picture's CRC a few pictures on).
constexpr uint64_t WorkAt = 256;
// A nap: short beside the time the ring's jobs take the program's thread
// to hand over (a few hundred microseconds), so that it never fills.
constexpr auto NapFor = std::chrono::microseconds(40);

#if NK3D_DRAWING_THREADS

// The program thread's band against each drawing thread's, in rows: the
// program's thread has the demo's other work besides.
constexpr uint32_t OwnShare = 1;
constexpr uint32_t ThreadShare = 2;

// Where the threads run. A scheduler that sees every idle processor of a
// virtual machine as busy (the host has taken it back) wakes a sleeping
// thread on the processor of the thread that woke it: the drawing thread
// then takes turns with the program's on one processor while the others
// idle. So each thread is kept off the processor the program's thread runs
// on at the start: all the others are the one thread's, or with more, each
// has one of its own.
struct Placement {
#if defined(__linux__)
    cpu_set_t Allowed{};
    int Program = -1;  // the program thread's processor; -1 where it cannot be told
#endif
    unsigned Count = 0;

    void Keep(std::thread& thread, unsigned d) const {
#if defined(__linux__)
        if (Program < 0) return;
        cpu_set_t set;
        if (Count == 1) {
            set = Allowed;
            CPU_CLR(Program, &set);
        } else {
            // The d + 1st allowed processor after the program's, round the set.
            int cpu = Program;
            for (unsigned step = 0; step <= d;) {
                cpu = (cpu + 1) % CPU_SETSIZE;
                if (CPU_ISSET(cpu, &Allowed)) ++step;
            }
            CPU_ZERO(&set);
            CPU_SET(cpu, &set);
        }
        pthread_setaffinity_np(thread.native_handle(), sizeof set, &set);  // a refusal leaves it anywhere
#else
        (void)thread;
        (void)d;
#endif
    }
};

Placement PlaceThreads(unsigned count) {
    Placement placement;
    placement.Count = count;
#if defined(__linux__)
    if (sched_getaffinity(0, sizeof placement.Allowed, &placement.Allowed) == 0) {
        const int cpu = sched_getcpu();
        if (cpu >= 0 && CPU_ISSET(cpu, &placement.Allowed)) placement.Program = cpu;
    }
#endif
    return placement;
}

#endif

// A job into its slot. The slot was read by the drawing threads the last
// time round the ring; an ordinary store would first take the line back
// from their processors' caches and wait for it. With streaming stores the
// job skips the caches (ordered by Publish's fence), straight from the
// words it came in.
void WriteSlot(std::array<long long, 4>& place, DrawingJob run, const DrawingJobArgs& args) {
#if NK3D_STREAMING_STORES
    static_assert(sizeof args.Words == DrawingJobBytes && sizeof place == sizeof run + sizeof args.Words);
    __builtin_ia32_movnti64(&place[0], std::bit_cast<long long>(run));
    for (size_t k = 0; k < std::size(args.Words); ++k) {
        __builtin_ia32_movnti64(&place[k + 1], static_cast<long long>(args.Words[k]));
    }
#else
    static_assert(sizeof(Slot) == sizeof place && std::is_trivially_copyable_v<Slot>);
    Slot job{run, {}};
    std::memcpy(job.Args, args.Words, sizeof job.Args);
    std::memcpy(place.data(), &job, sizeof place);
#endif
}

}  // namespace

uint64_t DrawingThreads::DoneByAll() const {
    uint64_t done = Drawers_[0].Done.load(std::memory_order_acquire);
    for (unsigned d = 1; d < DrawerCount_; ++d) {
        done = std::min(done, Drawers_[d].Done.load(std::memory_order_acquire));
    }
    return done;
}

// Naps until there are WorkAt jobs for the thread at next, or jobs the
// program's thread waits for, or the threads are to stop.
void DrawingThreads::Nap(uint64_t next) {
    for (;;) {
        std::this_thread::sleep_for(NapFor);
        if (Stopping_.load(std::memory_order_acquire)) return;
        const uint64_t posted = Posted_.load(std::memory_order_acquire);
        if (posted - next >= WorkAt) return;
        if (posted != next && Waiting_.load(std::memory_order_acquire)) return;
    }
}

void DrawingThreads::Draw(Drawer& self) {
    const WindowBand band = self.Band;
    uint64_t next = self.Done.load(std::memory_order_relaxed);
    for (;;) {
        const uint64_t posted = Posted_.load(std::memory_order_acquire);
        if (next == posted) {
            if (Stopping_.load(std::memory_order_acquire)) return;
            Nap(next);
            continue;
        }
        for (; next != posted; ++next) {
            Slot slot;
            std::memcpy(&slot, Ring_[next % SlotCount].data(), sizeof slot);
            slot.Run(band, slot.Args);
            if ((next + 1) % Batch == 0) self.Done.store(next + 1, std::memory_order_release);
        }
        self.Done.store(next, std::memory_order_release);
    }
}

// The jobs handed over are shown to the threads.
void DrawingThreads::Publish() {
    if (PublishedHere_ == PostedHere_) return;
    PublishedHere_ = PostedHere_;
#if NK3D_STREAMING_STORES
    __builtin_ia32_sfence();  // the streaming stores of WriteSlot are seen first
#endif
    Posted_.store(PostedHere_, std::memory_order_release);
}

uint64_t DrawingThreads::HandOver(DrawingJob run, const DrawingJobArgs& args) {
    // A full ring waits for the threads to free a batch of slots.
    if (PostedHere_ - DoneSeen_ >= SlotCount) {
        DoneSeen_ = DoneByAll();
        if (PostedHere_ - DoneSeen_ >= SlotCount) WaitFor(PostedHere_ - SlotCount + Batch);
    }
    WriteSlot(Ring_[PostedHere_ % SlotCount], run, args);
    if (++PostedHere_ % Batch == 0) Publish();
    return PostedHere_;
}

void DrawingThreads::ShowJobs() {
    if (Running_) Publish();
}

bool DrawingThreads::Done(uint64_t ticket) {
    if (!Running_) return true;  // stopping did every job
    if (DoneSeen_ < ticket) DoneSeen_ = DoneByAll();
    return DoneSeen_ >= ticket;
}

void DrawingThreads::WaitFor(uint64_t ticket) {
    if (!Running_ || DoneSeen_ >= ticket) return;
    Publish();
    // The threads are told, so that those napping start on the jobs at once
    // instead of waiting for more.
    Waiting_.store(true, std::memory_order_release);
    while ((DoneSeen_ = DoneByAll()) < ticket) std::this_thread::sleep_for(NapFor);
    Waiting_.store(false, std::memory_order_relaxed);
}

bool DrawingThreads::Start(unsigned wanted) {
#if NK3D_DRAWING_THREADS
    if (Running_) return true;
    // The threads are one of the shortcuts: the reference draws every call
    // where it is made. One processor stays the program's.
    const unsigned processors = UsableProcessors();
    if (!shortcuts::On() || processors < 2 || wanted == 0) return false;
    const unsigned count = std::min({wanted, processors - 1, MaxDrawingThreads});
    Stopping_.store(false);
    // Counts go on from the last threads' (a ticket is never given twice).
    PublishedHere_ = DoneSeen_ = PostedHere_;
    Posted_.store(PostedHere_);
    // The window in bands of whole rows: the program thread's from offset 0,
    // which has its other work besides, a smaller one; then the threads',
    // the last to the window's end.
    constexpr uint32_t Rows = VisibleBytes / 320;
    const uint32_t ownRows = Rows * OwnShare / (OwnShare + count * ThreadShare);
    Own_ = {Vga.Window, 0, 320 * ownRows, 0};
    const Placement placement = PlaceThreads(count);
    DrawerCount_ = 0;
    for (unsigned d = 0; d < count; ++d) {
        Drawer& drawer = Drawers_[d];
        const uint32_t first = 320 * (ownRows + (Rows - ownRows) * d / count);
        const uint32_t last = d + 1 == count ? WindowSize : 320 * (ownRows + (Rows - ownRows) * (d + 1) / count);
        drawer.Band = {Vga.Window, first, last, d + 1};
        drawer.Done.store(PostedHere_);
        try {
            drawer.Thread = StartThreadBlockingSignals([this, &drawer] { Draw(drawer); });
        } catch (const std::system_error&) {
            break;
        }
        placement.Keep(drawer.Thread, d);
        ++DrawerCount_;
    }
    if (DrawerCount_ == count) {
        Running_ = true;
        return true;
    }
    // Not every thread could be had: those that started go, and drawing
    // stays on the program's thread.
    StopThreads();
    return false;
#else
    (void)wanted;
    return false;
#endif
}

// Every thread started ends, once the jobs handed over are done.
void DrawingThreads::StopThreads() {
    Publish();
    Stopping_.store(true, std::memory_order_release);
    for (unsigned d = 0; d < DrawerCount_; ++d) Drawers_[d].Thread.join();
    DrawerCount_ = 0;
}

void DrawingThreads::Stop() {
    if (!Running_) return;
    Finish();
    StopThreads();
    Running_ = false;
}

}  // namespace pc
