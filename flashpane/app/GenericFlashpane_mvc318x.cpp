// flashpane: the progress screen shown while the firmware writer writes new
// firmware. Reads the writer's status lines on standard input, draws the
// screen through the graphics engine, shows it through the display DMA and
// blinks the status LED on ISO GPIO pin 0 until its input ends.
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "GenericFlashpane_mvc318x.h"

#include "DirectGraphicsOnBoard2.h"
#include "GPIO.h"
#include "PLI_kcpu.h"
#include "SeDrv_mmap.h"
#include "pcb_enum.h"
#include "render.h"

namespace
{

const char kSource[] = "GenericFlashpane_mvc318x";
const char kFontPath[] = "/tmp/font.ttf";
const char kCompleted[] = "Install Completed !";

// Display DMA set-up requests (type 'z') and their records, little-endian.
const unsigned long GDMA_IOC_INPUT_SIZE = 0x40047A00;
const unsigned long GDMA_IOC_OUTPUT_WINDOW = 0x40047A09;
const unsigned long GDMA_IOC_VFLIP = 0x40047A10;

struct gdma_output_window_t {
    uint32_t reserved;
    uint16_t x, y, width, height;
};
static_assert(sizeof(gdma_output_window_t) == 12, "output window record is 12 bytes");

struct gdma_input_size_t {
    uint32_t reserved;
    uint16_t inX, inY, inWidth, inHeight;
    uint16_t outX, outY, outWidth, outHeight;
    uint8_t enable;
    uint8_t pad[3];
};
static_assert(sizeof(gdma_input_size_t) == 24, "input size record is 24 bytes");
static_assert(offsetof(gdma_input_size_t, outWidth) == 16, "output width at 16");
static_assert(offsetof(gdma_input_size_t, enable) == 20, "enable byte at 20");

const uint32_t kLightGrey = 0xFFF0F0F0;
const uint32_t kOrange = 0xFFFF6600;
const uint32_t kLightBlue = 0xFF99CCFF;
const uint32_t kPaleOrange = 0xFFFFCC99;
const uint32_t kGreen = 0xFF00FF00;

// Every write of statusMessage and every read-and-copy of it hold this.
pthread_mutex_t statusMutex = PTHREAD_MUTEX_INITIALIZER;
char lastMessage[256];
int progressX = 30;
// One byte, written by the main thread and read by tty_led.
std::atomic<unsigned char> ledState{LED_IDLE};
static_assert(sizeof ledState == 1, "the LED state is one byte");
int dispWidth, dispHeight;
const uint16_t uiWidth = 720, uiHeight = 576;
int gdmaFd = 0;
int displayWindow = 0;
SURFACEHANDLE screenSurface = nullptr;
FontRenderer* fontRenderer = nullptr;
pthread_t displayThreadId;
bool displayThreadStarted = false;

// Stop request of the display thread, which otherwise sleeps a second a pass.
pthread_mutex_t stopMutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t stopCond;
bool stopDisplay = false;

// Set by SIGINT and by the stop of the display thread: the display path is
// about to close, so the drawing steps still to come are skipped, and the
// engine's waits are cancelled (se_cancelWaits) so that a step in progress
// ends at once.
// Written from the signal handler: lock-free on every target (the 32-bit ARM
// builds through the kernel's atomic helpers, which the compiler cannot see).
std::atomic<bool> stopDrawing{false};
static_assert(ATOMIC_BOOL_LOCK_FREE >= 1, "set from the signal handler");
bool graphicsClosed = false;

// Standard input, read in pieces; the main thread's status lines come from it.
char inputBuffer[4096];
size_t inputStart = 0, inputEnd = 0;
bool inputEnded = false;
// A recorded SIGINT is acted on within this time wherever the main thread waits.
const int kSignalCheckMs = 100;

void setStatusInstall(const char* name)
{
    pthread_mutex_lock(&statusMutex);
    std::snprintf(statusMessage, sizeof statusMessage, "Install %s", name);
    pthread_mutex_unlock(&statusMutex);
}

// Sleeps ms milliseconds of the monotonic clock; a signal does not cut it short.
void sleepMs(long ms, const timespec* from = nullptr)
{
    timespec t;
    if (from)
        t = *from;
    else
        clock_gettime(CLOCK_MONOTONIC, &t);
    t.tv_sec += ms / 1000;
    t.tv_nsec += (ms % 1000) * 1000000L;
    if (t.tv_nsec >= 1000000000L) {
        t.tv_nsec -= 1000000000L;
        ++t.tv_sec;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
    }
}

void drawText(int x, int y, const char* text)
{
    if (stopDrawing)
        return;
    fontRenderer->DG_TextOut(screenSurface, x, y, 500, 80, static_cast<int>(0xFF0000FF),
                             static_cast<int>(0xFFCC99FF), const_cast<char*>(text), 3, 0, -1,
                             nullptr, 0, 0, 0, 0, 16384, PIXELFORMAT_AS_SURFACE, 0.0f, -1.0f, -1,
                             -1, -1, -1, -1, -1, nullptr);
}

void fill(int x, int y, int w, int h, uint32_t colour)
{
    if (stopDrawing)
        return;
    DG_DrawRectangle(screenSurface, x, y, w, h, colour, 0);
}

// Waits until the engine has carried out queue 0's commands; an engine that
// does not finish in time fails the wait (DG_WaitCmdDone) and drawing goes on.
void waitEngine()
{
    if (!stopDrawing)
        DG_WaitCmdDone(0);
}

// Threads the program starts leave SIGINT to the main thread, which reads
// the input and acts on the signal.
bool startThread(pthread_t* id, void* (*body)(void*), void* arg)
{
    sigset_t block, saved;
    sigemptyset(&block);
    sigaddset(&block, SIGINT);
    pthread_sigmask(SIG_BLOCK, &block, &saved);
    const int rc = pthread_create(id, nullptr, body, arg);
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    return rc == 0;
}

} // namespace

char statusMessage[256];
volatile sig_atomic_t pendingSignal = 0;

void setStatus(const char* text)
{
    pthread_mutex_lock(&statusMutex);
    std::snprintf(statusMessage, sizeof statusMessage, "%s", text);
    pthread_mutex_unlock(&statusMutex);
}

void copyStatus(char* out)
{
    pthread_mutex_lock(&statusMutex);
    std::memcpy(out, statusMessage, sizeof statusMessage);
    pthread_mutex_unlock(&statusMutex);
    out[sizeof statusMessage - 1] = '\0';
}

unsigned char ledStateNow()
{
    return ledState.load(std::memory_order_relaxed);
}

void trimTrailingSpace(char* text)
{
    size_t n = std::strlen(text);
    while (n > 0 && std::strchr(" \t\n\v\f\r", text[n - 1])) // never reads before the text
        text[--n] = '\0';
}

void setLedState(unsigned char state)
{
    ledState.store(state, std::memory_order_relaxed);
}

void ledThreadCleanup(void*)
{
    setLedState(LED_IDLE);
}

namespace
{

struct Step {
    int level;
    long ms;
};

// Planned end of the last cycle played; the next cycle starts there when it
// follows at once, so the pattern keeps its timing over many cycles and a
// late wake-up is made up in the next steps.
timespec cycleEnd;
bool cycleEndSet = false;

// One cycle of a pattern, each step timed from the cycle's start.
void playCycle(const Step* steps, size_t count)
{
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    if (cycleEndSet)
        start = cycleEnd;
    long at = 0;
    for (size_t i = 0; i < count; ++i) {
        setISOGPIO(0, steps[i].level);
        at += steps[i].ms;
        sleepMs(at, &start);
    }
    cycleEnd = start;
    cycleEnd.tv_sec += at / 1000;
    cycleEnd.tv_nsec += (at % 1000) * 1000000L;
    if (cycleEnd.tv_nsec >= 1000000000L) {
        cycleEnd.tv_nsec -= 1000000000L;
        ++cycleEnd.tv_sec;
    }
    cycleEndSet = true;
}

} // namespace

void* tty_led(void*)
{
    static const Step burn[] = {{1, 300}, {0, 300}, {1, 300}, {0, 1500}};
    static const Step success[] = {{1, 300}, {0, 300}, {1, 300}, {0, 300}, {1, 300},
                                   {0, 300}, {1, 300}, {0, 300}, {1, 300}, {0, 1500}};
    static const Step failure[] = {{1, 300}, {0, 300}};
    pli_setThreadName("tty_led");
    pthread_cleanup_push(ledThreadCleanup, nullptr);
    for (;;) {
        switch (ledState.load(std::memory_order_relaxed)) {
        case LED_BURN:
            playCycle(burn, sizeof burn / sizeof burn[0]);
            break;
        case LED_SUCCESS:
            playCycle(success, sizeof success / sizeof success[0]);
            break;
        case LED_FAIL:
            playCycle(failure, sizeof failure / sizeof failure[0]);
            break;
        default:
            setISOGPIO(0, 0);
            cycleEndSet = false;
            sleepMs(20); // an idle pass, not a spin
            break;
        }
    }
    pthread_cleanup_pop(0);
    return nullptr;
}

int createLedThread()
{
    pthread_t id;
    if (!startThread(&id, tty_led, nullptr)) {
        std::printf("[%s:%d] can't create thread.\n", kSource, 766);
        return 0;
    }
    pthread_detach(id);
    return 1;
}

void sigintHandler(int sig)
{
    pendingSignal = sig;
    if (sig == SIGINT) {
        stopDrawing = true;
        se_cancelWaits(true);
    }
}

int gdmaInit()
{
    gdmaFd = open("/dev/gdma0", O_RDWR);
    if (gdmaFd < 0) {
        std::puts("Flashpane open gdma error!");
        return 0;
    }
    uint32_t vflip = 0;
    const int rc = ioctl(gdmaFd, GDMA_IOC_VFLIP, &vflip);
    std::printf("Flashpane close VFLIP....return = %d\n", rc);
    gdma_output_window_t out = {0, 0, 0, static_cast<uint16_t>(dispWidth),
                                static_cast<uint16_t>(dispHeight)};
    ioctl(gdmaFd, GDMA_IOC_OUTPUT_WINDOW, &out);
    gdma_input_size_t in;
    std::memset(&in, 0, sizeof in);
    in.inWidth = uiWidth;
    in.inHeight = uiHeight;
    in.outWidth = static_cast<uint16_t>(dispWidth);
    in.outHeight = static_cast<uint16_t>(dispHeight);
    in.enable = 1;
    ioctl(gdmaFd, GDMA_IOC_INPUT_SIZE, &in);
    displayWindow = DG_GetDisplayHandle(0);
    return 1;
}

bool graphicInit(bool (*startUi)())
{
    std::printf("Flashpane %s\n", "graphicInit");
    dispWidth = 1920;
    dispHeight = 1080;
    std::printf("Flashpane DISP = %d*%d\n", dispWidth, dispHeight);
    pli_init();
    se_open();
    DG_Init();
    gdmaInit();
    return startUi();
}

void graphicDeInit()
{
    graphicsClosed = true;
    std::printf("\033[1;31m\"%s()\"\033[m\n", "graphicDeInit");
    se_close();
    DG_UnInit();
}

void showGraphic(void*)
{
    if (stopDrawing)
        return;
    DG_DisplayArea(displayWindow, 0, 0, dispWidth, dispHeight, screenSurface, 0, 0, 2, 255, 0, -1);
}

void drawStartScreen()
{
    SURFACEDESC desc;
    std::memset(&desc, 0, sizeof desc);
    desc.size = SURFACEDESC_SIZE;
    desc.height = uiHeight;
    desc.width = uiWidth;
    desc.flags = SURFACEDESC_FLAGS;
    desc.format = PIXELFORMAT_RGBA8888;
    desc.layout = 1;
    DG_InitGraphicPool();
    screenSurface = DG_CreateSurface(&desc);
    fill(0, 0, 720, 40, kLightGrey);
    fill(0, 40, 720, uiHeight - 80, kOrange);
    fill(0, uiHeight - 40, 720, 40, kLightGrey);
    fill(80, 80, 560, 100, kLightBlue);
    drawText(100, 100, "Start Installation...");
    waitEngine();
    showGraphic(nullptr);
}

int startUI()
{
    if (access(kFontPath, F_OK) != 0) {
        std::printf("flashpane - startUI...file not found  ( %s) \n", kFontPath);
        return 0;
    }
    fontRenderer = new (std::nothrow) FontRenderer(const_cast<char*>(kFontPath));
    // A font the glyph engine cannot open gives a renderer without engine,
    // which must not draw.
    if (!fontRenderer || fontRenderer->getFontEngineType() == 0) {
        delete fontRenderer;
        fontRenderer = nullptr;
        std::puts("flashpane - startUI FontRenderer fault..");
        return 0;
    }
    fontRenderer->SetHeight(32);
    fontRenderer->SetPAR(11, 12);
    drawStartScreen();
    return 1;
}

void forEachMessagePiece(const char* message,
                         void (*piece)(int index, const char* text, void* context), void* context)
{
    // "\nn" before the message: the first piece loses only the "n", as every
    // piece after a backslash loses its first letter. The work copy holds
    // both characters, the whole message and its terminator.
    char work[2 + 256];
    std::snprintf(work, sizeof work, "\nn%.255s", message);
    char* save = nullptr;
    int i = 0;
    for (char* p = strtok_r(work, "\\\n", &save); p; p = strtok_r(nullptr, "\\\n", &save), ++i)
        piece(i, p + 1, context);
}

namespace
{

void drawMessagePiece(int i, const char* text, void*)
{
    fill(80, 80 + 50 * i, 560, 100, kPaleOrange);
    drawText(100, 100 + 50 * i, text);
}

} // namespace

// The message is statusMessage, read through copyStatus under its mutex.
void* displayThread(void*)
{
    for (;;) {
        char msg[256];
        copyStatus(msg);

        bool last = false;
        if (std::strncmp(msg, "ERR_MSG", 7) == 0) {
            fill(80, 180, 560, 40, kPaleOrange);
            const char* colon = std::strchr(msg, ':');
            drawText(100, 160, colon ? colon + 1 : "");
            fill(0, 300, 720, 80, kOrange);
            last = true;
        } else {
            if (std::strcmp(msg, lastMessage) != 0) {
                std::memcpy(lastMessage, msg, sizeof lastMessage);
                fill(0, 40, 720, 250, kOrange);
                forEachMessagePiece(msg, drawMessagePiece, nullptr);
            }
            if (std::strcmp(msg, kCompleted) == 0) {
                fill(0, 300, 720, 80, kOrange);
                last = true;
            }
        }
        if (last)
            break;
        fill(progressX, 300, 20, 80, kGreen);
        progressX = (progressX + 30) % 720;
        if (progressX == 0) {
            progressX = 30;
            fill(0, 300, 720, 80, kOrange);
        }
        waitEngine();
        waitEngine();
        showGraphic(nullptr);
        if (stopDrawing)
            return nullptr; // the display path is closing: nothing more to draw

        timespec until;
        clock_gettime(CLOCK_MONOTONIC, &until);
        ++until.tv_sec;
        pthread_mutex_lock(&stopMutex);
        while (!stopDisplay && pthread_cond_timedwait(&stopCond, &stopMutex, &until) != ETIMEDOUT) {
        }
        const bool stop = stopDisplay;
        pthread_mutex_unlock(&stopMutex);
        if (stop)
            return nullptr;
    }
    waitEngine();
    waitEngine();
    showGraphic(nullptr);
    if (stopDrawing)
        return nullptr;
    std::printf("Flashpane thread... show lastest graphic.");
    std::fflush(stdout);
    return nullptr;
}

int createDisplayThread(char* message)
{
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&stopCond, &attr);
    pthread_condattr_destroy(&attr);
    if (!startThread(&displayThreadId, displayThread, message)) {
        std::printf("[%s:%d] can't create thread.\n", kSource, 504);
        return 0;
    }
    displayThreadStarted = true;
    return 1;
}

// Brings the display thread to a stop (it finishes the pass it is in) and
// joins it, so that nothing draws while the display path is closed.
void stopDisplayThread()
{
    static bool joined = false;
    if (!displayThreadStarted || joined)
        return;
    stopDrawing = true;
    se_cancelWaits(true);
    pthread_mutex_lock(&stopMutex);
    stopDisplay = true;
    pthread_cond_signal(&stopCond);
    pthread_mutex_unlock(&stopMutex);
    pthread_join(displayThreadId, nullptr);
    joined = true;
}

// What SIGINT does, run by the main thread once the handler has recorded it.
void handlePendingSignal()
{
    const int sig = pendingSignal;
    if (!sig)
        return;
    pendingSignal = 0;
    std::puts("Flashpane Hanler got SIGINT");
    if (sig == SIGINT) {
        stopDisplayThread();
        graphicDeInit();
    }
    if (displayThreadStarted) {
        std::fflush(stdout);
        kill(getpid(), SIGKILL); // ends the whole process
    }
}

bool graphicsOpen()
{
    return !graphicsClosed;
}

// The one-second pause after a line, slept in slices: a SIGINT meanwhile is
// handled within a slice, also one that came just before a slice began.
void pauseAfterLine(long ms)
{
    timespec until;
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += ms / 1000;
    until.tv_nsec += (ms % 1000) * 1000000L;
    if (until.tv_nsec >= 1000000000L) {
        until.tv_nsec -= 1000000000L;
        ++until.tv_sec;
    }
    for (;;) {
        handlePendingSignal();
        timespec now, slice;
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec > until.tv_sec ||
            (now.tv_sec == until.tv_sec && now.tv_nsec >= until.tv_nsec))
            return;
        slice = now;
        slice.tv_nsec += kSignalCheckMs * 1000000L;
        if (slice.tv_nsec >= 1000000000L) {
            slice.tv_nsec -= 1000000000L;
            ++slice.tv_sec;
        }
        if (slice.tv_sec > until.tv_sec ||
            (slice.tv_sec == until.tv_sec && slice.tv_nsec > until.tv_nsec))
            slice = until;
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &slice, nullptr);
    }
}

bool readStatusLine(char* line, size_t size)
{
    size_t n = 0;
    for (;;) {
        while (inputStart < inputEnd && n + 1 < size) {
            const char c = inputBuffer[inputStart++];
            line[n++] = c;
            if (c == '\n')
                break;
        }
        if (n > 0 && (line[n - 1] == '\n' || n + 1 >= size || inputEnded)) {
            line[n] = '\0';
            return true;
        }
        if (inputEnded)
            return false;
        // Waiting for input: the signal check comes at least every slice, so
        // a SIGINT recorded before the wait began is not left to the next line.
        handlePendingSignal();
        pollfd in = {0, POLLIN, 0};
        const int ready = poll(&in, 1, kSignalCheckMs);
        if (ready < 0 && errno != EINTR)
            inputEnded = true;
        if (ready <= 0)
            continue;
        const ssize_t got = read(0, inputBuffer, sizeof inputBuffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            inputEnded = true;
        else {
            inputStart = 0;
            inputEnd = static_cast<size_t>(got);
        }
    }
}

void handleStatusLine(char* line)
{
    trimTrailingSpace(line);
    if (std::strcmp(line, "START_BURN") == 0)
        setLedState(LED_BURN);
    if (std::strcmp(line, "BURN_FAIL") == 0) {
        setLedState(LED_FAIL);
        setStatus("Install Failed !");
    } else if (std::strcmp(line, "BURN_SUCCESS") == 0) {
        setLedState(LED_SUCCESS);
        setStatus(kCompleted);
    } else if (std::strncmp(line, "PARTNAME", 8) == 0) {
        const char* colon = std::strchr(line, ':');
        if (colon)
            setStatusInstall(colon + 1);
    } else if (std::strncmp(line, "ERR_MSG", 7) == 0) {
        if (std::strchr(line, ':'))
            setStatus(line);
    }
}
