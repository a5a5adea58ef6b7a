// Clocks of the platform layer (module PLI): the time of day, the monotonic
// clock and the chip's presentation time stamp.
#include "PLI.h"

#include <stdio.h>
#include <sys/time.h>
#include <time.h>

#include "PLIInternal.h"

namespace
{

// The presentation time stamp, low and high word.
const uint32_t kPTSLow = 0xB801B690;
const uint32_t kPTSHigh = 0xB801B694;

} // namespace

using pli_internal::driver;
using pli_internal::kSource;
using pli_internal::Openings;
using pli_internal::OpenOnFirstUse;

extern "C" {

uint64_t pli_getSCR(void)
{
    struct timeval now;
    gettimeofday(&now, nullptr);
    return (static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_usec)) *
           27u;
}

uint64_t pli_getMilliseconds(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000u +
           static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

int pli_getTime(struct tm* out)
{
    time_t now = time(nullptr);
    struct tm local;
    if (!localtime_r(&now, &local)) {
        printf("[%s:%d] get time fail\n", kSource, 230);
        return 0;
    }
    if (out) {
        out->tm_sec = local.tm_sec;
        out->tm_min = local.tm_min;
        out->tm_hour = local.tm_hour;
        out->tm_mday = local.tm_mday;
        out->tm_mon = local.tm_mon;
        out->tm_year = local.tm_year;
        out->tm_wday = local.tm_wday;
        out->tm_yday = local.tm_yday;
        out->tm_isdst = local.tm_isdst;
    }
    return 0;
}

int pli_print_time(char*, int)
{
    struct timeval now;
    gettimeofday(&now, nullptr);
    time_t seconds = now.tv_sec;
    struct tm local;
    if (!localtime_r(&seconds, &local))
        return 0;
    char text[64];
    strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    printf("%s.%03ld\n", text, static_cast<long>(now.tv_usec / 1000));
    return 0;
}

uint64_t pli_getPTS(void)
{
    // The first use opens the driver.
    OpenOnFirstUse();
    // A stamp is read whole through one opening of the driver, or is 0: a
    // close and an open between two reads would give words of two openings,
    // or one word with the 0 of a closed driver. Read again when the driver
    // was opened meanwhile; once closed, a read gives 0 until the next
    // opening. The reads never wait for an open or a close.
    for (;;) {
        const unsigned openings = Openings();
        if (driver() < 0)
            return 0;
        // Two registers: read the high word around the low one, and the low
        // one again when the high word moved in between.
        uint32_t high = pli_readReg32(kPTSHigh);
        uint32_t low = pli_readReg32(kPTSLow);
        uint32_t high2 = pli_readReg32(kPTSHigh);
        if (high2 != high)
            low = pli_readReg32(kPTSLow);
        if (Openings() == openings)
            return (static_cast<uint64_t>(high2) << 32) | low;
    }
}

} // extern "C"
