// Power-loss injection for files: counts the write, fsync and rename calls
// that reach real files (device models excluded) and, from a chosen call on,
// fails every one with EIO, as if the power had gone at that moment. Hooks
// let a test stop a caller at the file calls it makes.
#pragma once

#include <cstddef>
#include <sys/types.h>
#include <time.h>

namespace sim
{

enum class FileOp { Write, Fsync, Rename };

// From the n-th counted call on (1-based), every write, fsync and rename
// fails; counting starts now. 0 counts without failing.
void FailFileOpsFrom(int n);
// Stops failing and counting.
void StopFailingFileOps();
// Calls counted since the last FailFileOpsFrom.
int FileOpCount();
// Called by the wrappers: true when this call must fail.
bool FileFaultHit(FileOp op);

// Called by the write wrapper before every write to a real file (device
// models excluded) with the call's arguments: a test can pause a writer
// there, or end its process halfway. Null for none.
using WriteHook = void (*)(int fd, const void* buf, size_t count);
void SetWriteHook(WriteHook hook);
WriteHook CurrentWriteHook();

// Called by the nanosleep wrapper before the product's sleeps (a writer
// that waits for another writer's lock sleeps between its tries): a test
// can see that a caller is waiting, on which thread, and for how long.
// Null for none.
using SleepHook = void (*)(const timespec* duration);
void SetSleepHook(SleepHook hook);

// Called by the open wrappers after every open of a real file (device models
// excluded) with the path and the result, before the caller sees it: a test
// can change what the path names between the open and the caller's next
// look at it. errno is kept for the caller. Null for none.
using OpenHook = void (*)(const char* path, int fd);
void SetOpenHook(OpenHook hook);
OpenHook CurrentOpenHook();

// Called by the open wrappers before every open of a real file (device
// models excluded) with the path: a test can put something else at the path
// between a caller's look at it and its open. Null for none.
using BeforeOpenHook = void (*)(const char* path);
void SetBeforeOpenHook(BeforeOpenHook hook);
BeforeOpenHook CurrentBeforeOpenHook();

// Called by the read wrapper after every read of a real file (device models
// excluded) with the descriptor and the result: a test can count the bytes
// a caller read of a file. Null for none.
using ReadHook = void (*)(int fd, ssize_t got);
void SetReadHook(ReadHook hook);
ReadHook CurrentReadHook();

// The file calls and sleeps the wrappers pass through on real files (device
// models excluded). Open, Close, Read, Write, Fsync and Sleep are
// cancellation points; Rename and Unlink are not.
enum class FileCall { Open, Close, Read, Write, Fsync, Rename, Unlink, Sleep };

// Called on the calling thread before each such call (after = false) and
// once it returned (after = true), errno kept for the caller: a test can
// cancel the thread at the call's start, or as the call returns, where the C
// library may act on a cancel after the kernel has done the call. Null for
// none.
using CallHook = void (*)(FileCall call, bool after);
void SetCallHook(CallHook hook);
// Called by the wrappers.
void FileCallHook(FileCall call, bool after);

} // namespace sim
