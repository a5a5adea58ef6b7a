// Test build of flashpane: the program's own main runs with the platform
// driver, graphics engine and display DMA models attached.
//   flashpane_sim [--png FILE] [--text FILE] [--requests FILE] [--log FILE]
//                 [--script FILE]
// --script: the program runs on the event clock (EventClock.h), from 0 ms,
// and its input is the script's, one happening a line: "<ms> line <text>"
// (the text and a line end written to standard input), "<ms> eof" (its end),
// "<ms> sigint", "<ms> stall" (from then on the graphics engine completes
// no command). The engine's work takes no simulated time. Without a script
// it runs in real time on the standard input it is given.
// --png: the picture last shown, written as the program ends (a PNG
// encoding at every show would be most of the run's work); --text: the renderer's
// calls; --requests: the display DMA requests as "<request> <record bytes in
// hex>"; --log: what the program did, one record a line, each after its time
// in µs (simulated, or real since the start): "read <µs the call began>",
// then "line <text without its line end>" or "end" (of its input), as the
// program took them; "paused <µs it began> <ms asked>" after each pause of
// pauseAfterLine; "shown" for each show of its surface; "led <level asked>
// <level of pin 0 then>" for each change of the LED's pin (ISO GPIO pin 0)
// the program asked for; "out <text>" for each puts and printf (line ends
// as \n); "sigint" when the clock delivered SIGINT; "kill <signal>";
// "exit <status>" when main returned.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "EventClock.h"
#include "FpAuthDriverModel.h"
#include "GdmaModel.h"
#include "GenericFlashpane_mvc318x.h"
#include "GPIO.h"
#include "RendererLog.h"
#include "SeEngineModel.h"
#include "SimDevice.h"

extern "C" int __real_main(int argc, char** argv);
extern "C" void __real__Z14pauseAfterLinel(long ms);
extern "C" int __real__Z14DG_DisplayAreaiiiiiPviiihii(int handle, int x, int y, int w, int h,
                                                      void* surface, int srcX, int srcY,
                                                      int alphaMode, unsigned char alpha,
                                                      int keyMode, int key);
extern "C" int __real__Z10setISOGPIOii(int pin, int value);
extern "C" bool VELQUIN_REAL_READ_STATUS_LINE(char* line, size_t size);
extern "C" int __real_puts(const char* text);
extern "C" int __real_kill(pid_t pid, int sig);

namespace
{

// Never destroyed: the LED thread keeps running while the process exits.
sim::FpAuthDriverModel* auth;
sim::SeEngineModel* engine;
sim::GdmaModel* gdma;
std::string pngPath, requestsPath;
FILE* logFile = nullptr;
std::mutex logLock;
std::chrono::steady_clock::time_point realStart;
// Set by the script's "stall": the engine completes nothing from then on.
bool engineStalled = false;

long long NowUs()
{
    if (evclock::Started())
        return evclock::NowUs();
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 realStart)
        .count();
}

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* format, ...)
{
    if (!logFile)
        return;
    const long long us = NowUs();
    std::lock_guard<std::mutex> g(logLock);
    std::fprintf(logFile, "%lld ", us);
    va_list args;
    va_start(args, format);
    std::vfprintf(logFile, format, args);
    va_end(args);
    std::fputc('\n', logFile);
    std::fflush(logFile); // the program may end by SIGKILL
}

// Output text on one record: line ends as \n.
void LogOut(const std::string& text)
{
    std::string one;
    for (char c : text)
        one += c == '\n' ? std::string("\\n") : std::string(1, c);
    Log("out %s", one.c_str());
}

void writeOutputs()
{
    if (!pngPath.empty())
        gdma->WritePng(pngPath); // (none when nothing was shown)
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

// The engine carries out at once what the program started: its work takes
// no time on the event clock.
void Settle()
{
    if (!engineStalled && (engine->registers()[600] & 1))
        engine->RunPending();
}

void Other(const std::string& name)
{
    if (name == "stall") {
        engineStalled = true;
        Log("stall");
    }
}

const char* Name(void* (*start)(void*))
{
    return start == tty_led ? "tty_led" : start == displayThread ? "displayThread" : nullptr;
}

void Delivered(long long us)
{
    if (logFile) {
        std::lock_guard<std::mutex> g(logLock);
        std::fprintf(logFile, "%lld sigint\n", us);
        std::fflush(logFile);
    }
}

std::vector<evclock::Event> ReadScript(const std::string& path)
{
    std::vector<evclock::Event> script;
    std::ifstream in(path);
    for (std::string l; std::getline(in, l);) {
        std::istringstream s(l);
        evclock::Event e;
        std::string kind;
        if (!(s >> e.ms >> kind))
            continue;
        if (kind == "line") {
            e.kind = evclock::Event::Line;
            const size_t at = l.find(" line ");
            e.text = (at == std::string::npos ? "" : l.substr(at + 6)) + "\n";
        } else if (kind == "eof")
            e.kind = evclock::Event::Eof;
        else if (kind == "sigint")
            e.kind = evclock::Event::Sigint;
        else {
            e.kind = evclock::Event::Other;
            e.text = kind;
        }
        script.push_back(e);
    }
    return script;
}

} // namespace

// The LED's pin as the program sets it, and as it then stands.
extern "C" int __wrap__Z10setISOGPIOii(int pin, int value)
{
    static int asked = 0, level = 0; // (one LED thread)
    const int rc = __real__Z10setISOGPIOii(pin, value);
    if (pin == 0) {
        const bool enabled = *auth->Register(ISO_GPIO_OUTPUT_ENABLE0) & 1;
        const int now = enabled ? static_cast<int>(*auth->Register(ISO_GPIO_DATA0) & 1) : 0;
        const int want = value ? 1 : 0;
        if (want != asked || now != level)
            Log("led %d %d", want, now);
        asked = want;
        level = now;
    }
    return rc;
}

// Each status line as the program takes it, and the end of its input.
extern "C" bool VELQUIN_WRAP_READ_STATUS_LINE(char* line, size_t size)
{
    const long long begun = NowUs();
    const bool got = VELQUIN_REAL_READ_STATUS_LINE(line, size);
    Log("read %lld", begun);
    if (got) {
        std::string text = line;
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        Log("line %s", text.c_str());
    } else
        Log("end");
    return got;
}

extern "C" void __wrap__Z14pauseAfterLinel(long ms)
{
    const long long begun = NowUs();
    __real__Z14pauseAfterLinel(ms);
    Log("paused %lld %ld", begun, ms);
}

// Each show of the program's surface.
extern "C" int __wrap__Z14DG_DisplayAreaiiiiiPviiihii(int handle, int x, int y, int w, int h,
                                                      void* surface, int srcX, int srcY,
                                                      int alphaMode, unsigned char alpha,
                                                      int keyMode, int key)
{
    const int rc = __real__Z14DG_DisplayAreaiiiiiPviiihii(handle, x, y, w, h, surface, srcX, srcY,
                                                          alphaMode, alpha, keyMode, key);
    Log("shown");
    return rc;
}

extern "C" int __wrap_puts(const char* text)
{
    LogOut(std::string(text) + "\n");
    return __real_puts(text);
}

extern "C" int __wrap_printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    char small[512];
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(small, sizeof small, format, again);
    va_end(again);
    std::string text = small;
    if (n >= static_cast<int>(sizeof small)) {
        std::vector<char> big(static_cast<size_t>(n) + 1);
        va_copy(again, args);
        std::vsnprintf(big.data(), big.size(), format, again);
        va_end(again);
        text = big.data();
    }
    va_end(args);
    LogOut(text);
    return std::fputs(text.c_str(), stdout) < 0 ? -1 : n;
}

extern "C" int __wrap_kill(pid_t pid, int sig)
{
    Log("kill %d", sig);
    if (sig == SIGKILL)
        writeOutputs(); // the program ends here
    return __real_kill(pid, sig);
}

extern "C" int __wrap_main(int argc, char** argv)
{
    realStart = std::chrono::steady_clock::now();
    std::string text, scriptPath;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string opt = argv[i];
        if (opt == "--png")
            pngPath = argv[i + 1];
        else if (opt == "--text")
            text = argv[i + 1];
        else if (opt == "--requests")
            requestsPath = argv[i + 1];
        else if (opt == "--log")
            logFile = std::fopen(argv[i + 1], "w");
        else if (opt == "--script")
            scriptPath = argv[i + 1];
    }
    auth = new sim::FpAuthDriverModel();
    engine = new sim::SeEngineModel();
    gdma = new sim::GdmaModel();
    if (!text.empty())
        g_rendererLog = std::fopen(text.c_str(), "w");
    sim::Attach("/dev/auth", auth);
    sim::Attach("/dev/se0", engine);
    sim::Attach("/dev/gdma0", gdma);
    std::atexit(writeOutputs);
    if (!scriptPath.empty()) {
        engine->SetRunning(false); // its work is done by Settle
        evclock::Hooks hooks;
        hooks.settle = Settle;
        hooks.other = Other;
        hooks.name = Name;
        hooks.delivered = Delivered;
        evclock::Start(ReadScript(scriptPath), hooks);
    }
    char* programArgs[] = {argv[0], nullptr};
    const int rc = __real_main(1, programArgs);
    Log("exit %d", rc);
    return rc;
}
