// The lock that serialises every store's loads and saves in this process.
#pragma once

// Held by the loaders, the savers, fcopy and the auto-save tick, so that a
// host Sync and a tick on two threads never interleave and what they keep
// about pending saves is read and written under it. Recursive: a loader
// saves and copies while it holds it.
class StoreIoLock
{
public:
    StoreIoLock();
    ~StoreIoLock();
    StoreIoLock(const StoreIoLock&) = delete;
    StoreIoLock& operator=(const StoreIoLock&) = delete;
};
