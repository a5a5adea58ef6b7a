// The clock and the file times the library sees, as the drawing tests set
// them: the wall clock moved ahead (files written look that much older), and
// file times kept in whole seconds, as FAT, ext3 or ext4 with small inodes
// keep them.
#pragma once

namespace dfbtest
{

// From now on CLOCK_REALTIME reads this many seconds later than before.
void AdvanceClock(int seconds);
// The clock as the kernel keeps it again.
void ResetClock();
// While on, fstat and stat give modification and change times in whole
// seconds (the nanoseconds dropped).
void WholeSecondFileTimes(bool on);

// Moves the clock past the file systems' time granule (2 s): files written
// until now are drawn as files written long before are.
inline void LetFileTimesSettle()
{
    AdvanceClock(3);
}

} // namespace dfbtest
