// Test build of flashpane: the program's own main runs with the platform
// driver, graphics engine and display DMA models attached.
//   flashpane_sim [--png FILE] [--leds FILE] [--text FILE] [--requests FILE]
//                 [--lines FILE] [--stall-engine MS]
// Times are in ms on the monotonic clock (CLOCK_MONOTONIC, which
// std::chrono::steady_clock reads), the clock of the test that runs it.
// --png: the shown picture, rewritten at every show; --leds: pin 0 of the
// ISO GPIO block as "<ms> <level> <ms of the poll before>" lines, each change
// of it the program made through setISOGPIO as "# set <ms> <level> <held>"
// and the worst delay of the polls ("# worst poll delay <ms> ms"); --text:
// the renderer's calls; --requests: the display DMA requests as "<request>
// <record bytes in hex>"; --lines: each status line as the program took it,
// "<ms> line <text without its line end>", or "<ms> end" when it found the
// end of its input, each after "<ms> read <ms the call began> <held>"; after
// each pause that follows, "<ms> paused <ms it began> <held>"; and each show
// of its surface, "<ms> shown".
// held: how long the kernel kept the thread waiting for a processor while it
// was ready to run (its run-queue wait, /proc/thread-self/schedstat), in ms:
// for a change of the pin, since its thread last began a sleep; for a read,
// during it; for a pause, before its first sleep and since its last began
// (between, a late wake-up does not move the pause's end). The host's share of a delay, measured
// apart from the program's own code: time the program spends sleeping or working is not in it.
// --stall-engine: from MS milliseconds after the start screen was shown on,
// the graphics engine completes no command any more (0: from the start).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FpAuthDriverModel.h"
#include "GdmaModel.h"
#include "GPIO.h"
#include "RendererLog.h"
#include "SeEngineModel.h"
#include "SimDevice.h"

extern "C" int __real_main(int argc, char** argv);
extern "C" int __real_clock_nanosleep(clockid_t clock, int flags, const timespec* t,
                                      timespec* rest);
extern "C" void __real__Z14pauseAfterLinel(long ms);
extern "C" int __real__Z14DG_DisplayAreaiiiiiPviiihii(int handle, int x, int y, int w, int h,
                                                      void* surface, int srcX, int srcY,
                                                      int alphaMode, unsigned char alpha,
                                                      int keyMode, int key);
extern "C" int __real__Z10setISOGPIOii(int pin, int value);
extern "C" bool VELQUIN_REAL_READ_STATUS_LINE(char* line, size_t size);

namespace
{

// Never destroyed: the LED thread keeps running while the process exits.
sim::FpAuthDriverModel* auth;
sim::SeEngineModel* engine;
sim::GdmaModel* gdma;
std::string ledsPath, requestsPath;
FILE* linesFile = nullptr;

double nowMs()
{
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// This thread's run-queue wait so far, in ms (0 where the kernel does not
// keep it). Read with the system calls alone: stdio's and the allocator's
// locks are shared with the other threads, and one the host held while it
// had such a lock would hold this one too, unseen in its wait.
double heldMs()
{
    char text[128];
    ssize_t n = -1;
    const int fd = open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        n = read(fd, text, sizeof text - 1);
        close(fd);
    }
    unsigned long long run = 0, wait = 0;
    if (n <= 0)
        return 0;
    text[n] = '\0';
    return std::sscanf(text, "%llu %llu", &run, &wait) == 2 ? wait / 1e6 : 0;
}

// This thread's run-queue wait when it last began a sleep; -1 before one.
thread_local double heldAtSleep = -1;
// In a pause: the run-queue wait when its first sleep began (-1 before it).
thread_local bool inPause = false;
thread_local double heldAtFirstSleep = -1;

// Changes of pin 0 made through setISOGPIO.
struct PinChange {
    double ms;
    int level;
    double late;
};
std::mutex changesLock;
std::vector<PinChange> changes;
int pinLevel = 0;

void writeOutputs()
{
    if (!ledsPath.empty()) {
        const std::vector<sim::FpAuthDriverModel::GpioSample> t = auth->StopGpioTimeline();
        if (FILE* f = std::fopen(ledsPath.c_str(), "w")) {
            const double start = auth->StartMs();
            int last = -1;
            for (const sim::FpAuthDriverModel::GpioSample& s : t) {
                const int level = (s.enable0 & 1) ? static_cast<int>(s.data0 & 1) : 0;
                if (level != last)
                    std::fprintf(f, "%.1f %d %.1f\n", start + s.ms, level, start + s.before);
                last = level;
            }
            std::lock_guard<std::mutex> g(changesLock);
            for (const PinChange& c : changes)
                std::fprintf(f, "# set %.1f %d %.1f\n", c.ms, c.level, c.late);
            std::fprintf(f, "# worst poll delay %.1f ms\n", auth->WorstPollDelay());
            std::fclose(f);
        }
    }
    if (!requestsPath.empty())
        if (FILE* f = std::fopen(requestsPath.c_str(), "w")) {
            for (const sim::DriverRequest& r : gdma->Requests()) {
                std::fprintf(f, "%08lx", r.command);
                for (uint8_t b : r.bytes)
                    std::fprintf(f, " %02x", b);
                std::fprintf(f, "\n");
            }
            std::fclose(f);
        }
}

} // namespace

// The program's sleeps: the host's delay in waking the thread from one, and
// in running it after, counts from its start.
extern "C" int __wrap_clock_nanosleep(clockid_t clock, int flags, const timespec* t, timespec* rest)
{
    heldAtSleep = heldMs();
    if (inPause && heldAtFirstSleep < 0)
        heldAtFirstSleep = heldAtSleep;
    return __real_clock_nanosleep(clock, flags, t, rest);
}

// The LED's pin as the program sets it, each change with how long the host
// held its thread since the thread last began a sleep.
extern "C" int __wrap__Z10setISOGPIOii(int pin, int value)
{
    const double ms = nowMs();
    const double late = heldMs() - std::max(0.0, heldAtSleep);
    const int rc = __real__Z10setISOGPIOii(pin, value);
    const int level = value ? 1 : 0;
    if (pin == 0) {
        std::lock_guard<std::mutex> g(changesLock);
        if (level != pinLevel)
            changes.push_back({ms, level, late});
        pinLevel = level;
    }
    return rc;
}

// Each status line as the program takes it, and the end of its input.
extern "C" bool VELQUIN_WRAP_READ_STATUS_LINE(char* line, size_t size)
{
    const double begun = nowMs(), held = heldMs();
    const bool got = VELQUIN_REAL_READ_STATUS_LINE(line, size);
    if (linesFile) {
        const double ms = nowMs();
        std::fprintf(linesFile, "%.1f read %.1f %.1f\n", ms, begun, heldMs() - held);
        if (got) {
            std::string text = line;
            if (!text.empty() && text.back() == '\n')
                text.pop_back();
            std::fprintf(linesFile, "%.1f line %s\n", ms, text.c_str());
        } else
            std::fprintf(linesFile, "%.1f end\n", ms);
        std::fflush(linesFile);
    }
    return got;
}

// The program's pauses, with the host's share of them.
extern "C" void __wrap__Z14pauseAfterLinel(long ms)
{
    const double begun = nowMs(), held = heldMs();
    inPause = true;
    heldAtFirstSleep = -1;
    __real__Z14pauseAfterLinel(ms);
    inPause = false;
    const double heldIn =
        heldAtFirstSleep < 0 ? heldMs() - held : heldAtFirstSleep - held + heldMs() - heldAtSleep;
    if (linesFile) {
        std::fprintf(linesFile, "%.1f paused %.1f %.1f\n", nowMs(), begun, heldIn);
        std::fflush(linesFile);
    }
}

// Each show of the program's surface.
extern "C" int __wrap__Z14DG_DisplayAreaiiiiiPviiihii(int handle, int x, int y, int w, int h,
                                                      void* surface, int srcX, int srcY,
                                                      int alphaMode, unsigned char alpha,
                                                      int keyMode, int key)
{
    const int rc = __real__Z14DG_DisplayAreaiiiiiPviiihii(handle, x, y, w, h, surface, srcX, srcY,
                                                          alphaMode, alpha, keyMode, key);
    if (linesFile) { // (one record a call: the display thread's beside the main thread's)
        std::fprintf(linesFile, "%.1f shown\n", nowMs());
        std::fflush(linesFile);
    }
    return rc;
}

extern "C" int __wrap_main(int argc, char** argv)
{
    std::string png, text;
    int stallMs = -1;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string opt = argv[i];
        if (opt == "--png")
            png = argv[i + 1];
        else if (opt == "--leds")
            ledsPath = argv[i + 1];
        else if (opt == "--text")
            text = argv[i + 1];
        else if (opt == "--requests")
            requestsPath = argv[i + 1];
        else if (opt == "--lines")
            linesFile = std::fopen(argv[i + 1], "w");
        else if (opt == "--stall-engine")
            stallMs = std::atoi(argv[i + 1]);
    }
    auth = new sim::FpAuthDriverModel();
    engine = new sim::SeEngineModel();
    gdma = new sim::GdmaModel();
    gdma->pngOnShow = png;
    if (!text.empty())
        g_rendererLog = std::fopen(text.c_str(), "w");
    sim::Attach("/dev/auth", auth);
    sim::Attach("/dev/se0", engine);
    sim::Attach("/dev/gdma0", gdma);
    auth->StartGpioTimeline();
    if (stallMs == 0)
        engine->SetRunning(false);
    else if (stallMs > 0)
        std::thread([stallMs] {
            while (gdma->RequestsOf(sim::GdmaModel::kWinConfig).empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            std::this_thread::sleep_for(std::chrono::milliseconds(stallMs));
            engine->SetRunning(false);
        }).detach();
    std::atexit(writeOutputs);
    char* programArgs[] = {argv[0], nullptr};
    return __real_main(1, programArgs);
}
