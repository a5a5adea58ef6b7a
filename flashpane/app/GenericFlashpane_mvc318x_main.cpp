// flashpane's main: start order, the status-line loop and the shutdown.
#include <csignal>
#include <cstdio>
#include <cstring>

#include "GenericFlashpane_mvc318x.h"
#include "PLI_kcpu.h"
#include "pcb_enum.h"

#ifndef FLASHPANE_REVISION
#define FLASHPANE_REVISION "unknown"
#endif

int main()
{
    // Log lines reach the firmware writer's log as they are printed.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    setStatus(kInitialMessage);
    std::printf("\nFlashpane - Compiled at %s(%s %s)\n", FLASHPANE_REVISION, __TIME__, __DATE__);
    pli_init();
    pcb_enum_init();
    createLedThread();
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = sigintHandler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0; // no restart: a blocked wait returns and the signal is handled
    sigaction(SIGINT, &sa, nullptr);
    const bool ui = graphicInit([] { return startUI() != 0; });
    // A SIGINT during the start screen closes the display path now; no
    // display thread starts on a closed one.
    handlePendingSignal();
    if (ui && graphicsOpen())
        createDisplayThread(statusMessage);

    char line[256];
    while (readStatusLine(line, sizeof line)) {
        handleStatusLine(line);
        pauseAfterLine(1000);
    }
    pauseAfterLine(5000);
    stopDisplayThread();
    graphicDeInit();
    std::puts("Flashpane Completed..");
    return 0;
}
