// A file as it stands (device, inode, size, modification and change time),
// for whatever is kept or remembered of a file between reads: the image
// cache, and the string tables that failed to load. Header-only, so that
// each area (and flashpane's reduced builds) has it, whatever else it links.
#pragma once

#include <sys/stat.h>
#include <time.h>

// An entry of another file (device and inode: a file renamed over it),
// size, modification or change time is another stamp. The change time tells
// a file rewritten with its old size and modification time put back (cp -p,
// tar, rsync -t, a coarse time stamp of the file system).
struct FileStamp {
    unsigned long long device;
    unsigned long long inode;
    long long size;
    long long mtimeSec;
    long mtimeNsec;
    long long ctimeSec;
    long ctimeNsec;
};

inline bool operator==(const FileStamp& a, const FileStamp& b)
{
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.mtimeSec == b.mtimeSec && a.mtimeNsec == b.mtimeNsec && a.ctimeSec == b.ctimeSec &&
           a.ctimeNsec == b.ctimeNsec;
}

// File times less than this far from the clock may still be shared by a
// write to come (FAT keeps 2 s, ext3 and small-inode ext4 whole seconds).
constexpr long long kFileTimeGranuleSec = 2;

// Whether t is at least the file system's time granule away from now, on
// either side: a write to come (at the clock's time) cannot then leave it
// as it is.
inline bool FarFromNow(const struct timespec& t, const struct timespec& now)
{
    const long long secs = (long long)t.tv_sec - (long long)now.tv_sec; // in 64 bits: no wrap
    if (secs > kFileTimeGranuleSec || secs < -kFileTimeGranuleSec - 1)
        return true;
    const long long nanos = secs * 1000000000LL + ((long long)t.tv_nsec - (long long)now.tv_nsec);
    const long long granule = kFileTimeGranuleSec * 1000000000LL;
    return nanos >= granule || nanos <= -granule;
}

// The stamp of a regular file; false when st is of no regular file, or when
// its modification or change time is within the granule of the clock: a
// write within it could leave the stamp as it is, so nothing of such a file
// may be kept or remembered.
inline bool StampFromStat(const struct stat& st, FileStamp* out)
{
    if (!S_ISREG(st.st_mode))
        return false;
    struct timespec now;
    if (clock_gettime(CLOCK_REALTIME, &now) != 0 || !FarFromNow(st.st_mtim, now) ||
        !FarFromNow(st.st_ctim, now))
        return false;
    out->device = (unsigned long long)st.st_dev;
    out->inode = (unsigned long long)st.st_ino;
    out->size = (long long)st.st_size;
    out->mtimeSec = (long long)st.st_mtim.tv_sec;
    out->mtimeNsec = (long)st.st_mtim.tv_nsec;
    out->ctimeSec = (long long)st.st_ctim.tv_sec;
    out->ctimeNsec = (long)st.st_ctim.tv_nsec;
    return true;
}
