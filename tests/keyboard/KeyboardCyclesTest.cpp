// 1,000 start/close cycles of the keyboard, full and partial closes in turn:
// LeakSanitizer (sanitizer builds) finds no leak, and after the first ten
// cycles neither the heap in use nor the resident memory grows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "HostServicesStandIn.h"
#include "KbdHostSetup.h"

namespace
{

// A KiB line of /proc/self/status ("VmRSS:", "RssAnon:").
long StatusKiB(const char* key)
{
    FILE* f = fopen("/proc/self/status", "r");
    char line[256];
    long v = -1;
    while (f && fgets(line, sizeof line, f))
        if (strncmp(line, key, strlen(key)) == 0)
            v = atol(line + strlen(key));
    if (f)
        fclose(f);
    return v;
}

struct Usage {
    long rss = 0;    // KiB
    long anon = 0;   // KiB
    size_t heap = 0; // bytes in use (heap and mmapped blocks)
};

Usage Now()
{
    struct mallinfo2 m = mallinfo2();
    return Usage{StatusKiB("VmRSS:"), StatusKiB("RssAnon:"), m.uordblks + m.hblkhd};
}

// The keyboard prints a few hundred lines per cycle; nothing here reads
// them, so standard output goes to /dev/null until Restore (gtest writes its
// own messages there too: restore before any assertion).
class QuietStdout
{
public:
    QuietStdout()
    {
        fflush(stdout);
        m_saved = dup(STDOUT_FILENO);
        int null = open("/dev/null", O_WRONLY);
        if (m_saved >= 0 && null >= 0)
            dup2(null, STDOUT_FILENO);
        if (null >= 0)
            close(null);
    }
    ~QuietStdout() { Restore(); }
    void Restore()
    {
        if (m_saved < 0)
            return;
        fflush(stdout);
        dup2(m_saved, STDOUT_FILENO);
        close(m_saved);
        m_saved = -1;
    }

private:
    int m_saved = -1;
};

// One start, typing and confirm, and close; what went wrong, or empty.
std::string Cycle(bool full)
{
    kbdhost::Configure();
    kbdhost::Start();
    if (!m_pVKeyBoardMenu)
        return "no start menu after startKeyboard";
    kbdhost::Key(CMD_SELECT);
    kbdhost::Key(CMD_RIGHT);
    int confirmed = kbdhost::Key(CMD_PLAY);
    if (confirmed != 1)
        return "PLAY answered " + std::to_string(confirmed) + " instead of 1";
    closeKeyboard(full);
    // The stand-in host records every call the settings store makes.
    sim::HostServices::Instance().Reset();
    // DirectFB destroys released surfaces later, on its event dispatcher
    // thread: the keyboard's drawing releases some hundred per cycle. Back
    // to back on a loaded machine the cycles outrun that thread, the
    // backlog holds megabytes of pixels (heap in use and, by fragmentation,
    // resident memory stay up after it is worked off). A host's user opens
    // the keyboard seconds apart; here each cycle waits for it.
    if (!kbdhost::Settle())
        return "DirectFB's event dispatcher did not catch up within 30 seconds";
    return "";
}

TEST(KeyboardCycles, ThousandStartCloseCycles)
{
    // Large blocks always from mmap and one arena for every thread: what is
    // measured is what the keyboard holds, not where glibc keeps it.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_ARENA_MAX, 1);
    ASSERT_NE(kbdhost::Host().surface, nullptr);
    const int cycles = 1000;
    Usage at10;
    QuietStdout quiet;
    std::string failure;
    int i = 0;
    for (; i < cycles && failure.empty(); ++i) {
        failure = Cycle(i % 2 == 1);
        if (i == 9)
            at10 = Now();
    }
    Usage at1000 = Now();
    quiet.Restore();
    ASSERT_EQ(failure, "") << "in cycle " << i - 1;
    fprintf(stderr,
            "after 10 cycles: resident %ld KiB (anonymous %ld), heap %zu bytes; "
            "after %d: resident %ld KiB (anonymous %ld), heap %zu bytes\n",
            at10.rss, at10.anon, at10.heap, cycles, at1000.rss, at1000.anon, at1000.heap);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // (Sanitizers keep freed memory in quarantine: no measure there.)
    // DirectFB's and the allocator's own caches fill over the first
    // cycles (some 70 to 100 KB by cycle 1,000, flat from about 1,750 on);
    // a leaked control or surface per cycle would be far more.
    EXPECT_LT(at1000.heap, at10.heap + 256 * 1024) << "the heap in use grew";
    // Resident memory moves by whole pages as DirectFB's threads and the
    // allocator's caches settle; a leak of one control per cycle would be
    // far more.
    EXPECT_LT(at1000.anon - at10.anon, 4096) << "anonymous resident memory grew";
#endif
}

} // namespace
