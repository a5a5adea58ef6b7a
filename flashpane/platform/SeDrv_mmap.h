// User-space driver of the 2D graphics engine (SE) behind "/dev/se0".
//
// The device only lets a process map three regions: the counters shared by
// every user of the engine, the 16 KiB command ring and the engine
// registers. Commands are collected in a buffer, copied into the ring on a
// flush, the engine is started by a register write, and completion is judged
// by comparing 64-bit instruction counts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

#include "FpResult.h"

// Shared counter block, as u32 words by byte offset / 4.
enum {
    SE_CNT_RING_BASE = 1,    // ring base address as the engine sees it
    SE_CNT_WRITE_PTR = 3,    // write pointer, same address space
    SE_CNT_RING_SIZE = 4,    // ring size in bytes
    SE_CNT_COMPLETED_LO = 6, // completed instruction count (u64, low word first)
    SE_CNT_COMPLETED_HI = 7,
    SE_CNT_ISSUED_LO = 8, // issued instruction count (u64)
    SE_CNT_ISSUED_HI = 9,
    SE_CNT_BUSY = 10, // 1 while a process writes the ring
};
const size_t SE_COUNTER_BYTES = 80;

// Engine registers, as u32 word indices of the register mapping.
enum {
    SE_REG_READ_PTR = 8,
    SE_REG_WRITE_PTR = 12,
    SE_REG_COLOR_FORMAT = 24, // + queue
    SE_REG_VO_LOCATION = 172, // 172 and 173
    SE_REG_CONTROL = 600,     // 7 starts the engine; bit 1 tested
    SE_REG_STATUS = 604,      // bit 0 set = idle
    SE_REG_INST_CNT_LO = 620,
    SE_REG_INST_CNT_HI = 624,
};
const size_t SE_REGISTER_BYTES = 2604;
const size_t SE_RING_BYTES = 0x4000;
const off_t SE_RING_OFFSET = 0x10140000;
const off_t SE_REGISTER_OFFSET = 0x1800C000;
const size_t SE_COMMAND_BUFFER_BYTES = 4 * 4096;

// Engine control call answered by se_ioctl: the record's two words receive
// the issued instruction count (low, high).
const uint32_t SE_IOC_GET_INST_COUNT = 0x40046B12;

const int SE_QUEUE_BUFFERS = 51;

struct se_dev {
    uint32_t pendingCount;                  // instructions buffered for the direct queue
    uint32_t cmdLength;                     // bytes buffered for the direct queue
    uint8_t* cmdBuffer;                     // 16 KiB buffer of the direct queue
    uint64_t queuedCount;                   // instructions handed to the per-queue buffers
    uint8_t* queueBuffer[SE_QUEUE_BUFFERS]; // indexed by the queue word >> 16
    volatile uint32_t* counters;
    volatile uint32_t* ring;
    volatile uint32_t* registers;
};
#if defined(__arm__) || defined(__mips__)
static_assert(sizeof(se_dev) == 240, "se_dev is 240 bytes on the target");
#endif

extern se_dev* pSeDeviceInfo;
// Register mapping, for the command library; null while the engine is closed.
extern volatile uint32_t* pSeRegisters;

HRESULT se_open();
void se_close();
int se_write(uint32_t queue, const void* bytes, int length, int count);
// HR_FAIL when the commands could not be handed to the engine (see WriteCmd).
HRESULT se_flush(int flag);
HRESULT se_ioctl(uint32_t command, uint32_t* record);
int se_checkfinish(uint32_t low, uint32_t high);
uint64_t UpdateInstCount();
// HR_FAIL when the ring had no room before the engine was found stalled
// (se_waitFor): the commands not yet written are dropped.
HRESULT WriteCmd(volatile uint32_t* counters, const void* bytes, int length, int count);

// A wait on the engine gives up once the engine has made no progress (its
// completed count and the ring's read pointer both unchanged) for this many
// milliseconds. However slowly a busy engine goes, its counts move; only a
// stalled engine stands still that long.
const unsigned SE_STALL_LIMIT_MS = 1000;
// Waits until done(context) holds, checking it about every pauseUs
// microseconds (0: in a short spin). When the engine makes no progress for
// SE_STALL_LIMIT_MS it prints a message naming the wait and returns false;
// a wait that begins while the engine still stands where an earlier wait
// gave up on it returns so at once (until the engine is closed: one opened
// again is waited for as a new one). Cancelled waits return false without a
// message.
bool se_waitFor(const char* wait, bool (*done)(void* context), void* context, unsigned pauseUs);
// true: every wait on the engine, in progress or to come, returns false at
// once, until called with false. For a program that closes its display
// path; safe in a signal handler.
void se_cancelWaits(bool cancel);
void QueueCmd(uint32_t queue, se_dev* dev, const void* bytes, int length, int count);
