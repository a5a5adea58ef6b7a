// 1,000 start/close cycles of the keyboard, full and partial closes in turn:
// LeakSanitizer (sanitizer builds) finds no leak, and after the first ten
// cycles neither the heap in use nor the resident memory grows.
#include <gtest/gtest.h>
#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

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

TEST(KeyboardCycles, ThousandStartCloseCycles)
{
    // Large blocks always from mmap and one arena for every thread: what is
    // measured is what the keyboard holds, not where glibc keeps it.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_ARENA_MAX, 1);
    ASSERT_NE(kbdhost::Host().surface, nullptr);
    const int cycles = 1000;
    Usage at10;
    for (int i = 0; i < cycles; ++i) {
        kbdhost::Configure();
        kbdhost::Start();
        ASSERT_NE(m_pVKeyBoardMenu, nullptr);
        kbdhost::Key(CMD_SELECT);
        kbdhost::Key(CMD_RIGHT);
        ASSERT_EQ(kbdhost::Key(CMD_PLAY), 1);
        closeKeyboard(i % 2 == 1);
        // The stand-in host records every call the settings store makes.
        sim::HostServices::Instance().Reset();
        if (i == 9)
            at10 = Now();
    }
    Usage at1000 = Now();
    fprintf(stderr,
            "after 10 cycles: resident %ld KiB (anonymous %ld), heap %zu bytes; "
            "after %d: resident %ld KiB (anonymous %ld), heap %zu bytes\n",
            at10.rss, at10.anon, at10.heap, cycles, at1000.rss, at1000.anon, at1000.heap);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // (Sanitizers keep freed memory in quarantine: no measure there.)
    EXPECT_LT(at1000.heap, at10.heap + 256 * 1024) << "the heap in use grew";
    // Resident memory moves by whole pages as DirectFB's threads and the
    // allocator's caches settle; a leak of one control per cycle would be
    // far more.
    EXPECT_LT(at1000.anon - at10.anon, 4096) << "anonymous resident memory grew";
#endif
}

} // namespace
