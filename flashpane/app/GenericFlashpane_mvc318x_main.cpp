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
    sa.sa_flags = 0; // no restart: a blocked read returns and the signal is handled
    sigaction(SIGINT, &sa, nullptr);
    if (graphicInit([] { return startUI() != 0; }))
        createDisplayThread(statusMessage);

    char line[256];
    for (;;) {
        if (!std::fgets(line, sizeof line, stdin)) {
            if (pendingSignal && ferror(stdin)) {
                clearerr(stdin);
                handlePendingSignal();
                continue;
            }
            break;
        }
        handlePendingSignal();
        handleStatusLine(line);
        pauseAfterLine(1000);
    }
    pauseAfterLine(5000);
    stopDisplayThread();
    graphicDeInit();
    std::puts("Flashpane Completed..");
    return 0;
}
