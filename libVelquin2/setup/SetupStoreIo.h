// The store's file work in this process: the bound of one call, the lock that
// serialises every store's loads and saves, and the reads and copies that
// never wait on what is not a regular file.
#pragma once

#include <stddef.h>
#include <time.h>

// The end of one call of the store: every wait of the call (for the store
// lock behind another thread, for another process's save of each file) and
// its work share one bound. Made by the call the host (or a timer) made, and
// handed down to everything it does; once it is spent, each later wait tries
// once and gives up.
class StoreDeadline
{
public:
    static const long kBoundMs = 5000;
    StoreDeadline();
    // Time left, 0 or less once spent.
    long RemainingMs() const;
    // Time since the call began.
    long ElapsedMs() const;
    // The end on the monotonic clock.
    timespec End() const;

private:
    long long m_endMs; // on the monotonic clock
};

// A store call's hold on its thread's cancellation. A cancel that the C
// library acts on inside one of its calls (a write, a read, an fsync, a
// pause, the write of a message) unwinds from a signal handler, and on ARM
// the unwinder can lose the thread's frames there: the thread ends without
// its owners' releases, and the store's lock, the copy mutex and the
// descriptors stay held by a thread that is gone. So each store call holds
// cancels off while it runs (nested calls too), and a cancel its caller
// allows acts only at the call's waits (ActOnCancel), in the store's own
// frames, where every owner frees what it holds.
class StoreCancels
{
public:
    StoreCancels();
    ~StoreCancels();
    StoreCancels(const StoreCancels&) = delete;
    StoreCancels& operator=(const StoreCancels&) = delete;

private:
    int m_state;
};

// A wait of a store call that is done (a file call returned, a pause
// ended): a cancel that came meanwhile acts here, when the call's caller
// allows it. Nothing outside a store call.
void ActOnCancel();

// Held by the loaders, the savers, fcopy and the auto-save tick, so that a
// host Sync and a tick on two threads never interleave and what they keep
// about pending saves is read and written under it. Recursive: a loader
// saves and copies while it holds it. Waited for in turn (first come, first
// served) until the call's deadline; when that passes first, the call's file
// work fails as a wait for another process's save does, and `what`, when
// not null, is named in a message as left for the next save.
class StoreIoLock
{
public:
    StoreIoLock(const StoreDeadline& deadline, const char* what);
    ~StoreIoLock();
    StoreIoLock(const StoreIoLock&) = delete;
    StoreIoLock& operator=(const StoreIoLock&) = delete;
    bool Held() const { return m_held; }

private:
    StoreCancels m_cancels; // first: for all of the call, the wait included
    bool m_held;
};

// Opens path for reading without waiting on it: a FIFO or a device in its
// place is never waited on. Anything but a regular file is closed again,
// with a message naming it, and counts as a damaged copy (-2); a file that
// does not open gives -1 with its errno and no message.
int OpenForReading(const char* path);
// Reads up to length bytes of a file opened for reading: how many came, -1
// on an error.
long ReadUpTo(int fd, unsigned char* data, size_t length);

// fcopy within a call's deadline.
int CopyFile(const char* dst, const char* src, const StoreDeadline& deadline);
// CopyFile of a settings file whose signature holds: 0, -1 when the copy
// failed, -2 when src is not a whole signed settings file (dst untouched).
int CopySignedUserFile(const char* dst, const char* src, const StoreDeadline& deadline);
// QM047_Recover_Factory_to_Etc within a call's deadline.
void RecoverFactoryToEtc(const StoreDeadline& deadline);
