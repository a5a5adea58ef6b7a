// RPC transport to the media processors.
//
// A call is one message written to an RPC channel device: the 28-byte header
// RPC_STRUCT, big-endian words, followed by the argument in the XDR variant.
// A blocking call then sleeps until the reply signal arrives; the other side
// has put the reply, in wire form, into the caller's result buffer by then.
//
// Before the first call openRPC() opens the channels, makes the wait key and
// sets the reply-signal handler (once per process).
#pragma once

#include <csignal>
#include <cstdint>
#include <pthread.h>

#include "rpc_xdr.h"

// Option bits of RPC_CLIENT::flags.
#define RPC_BLOCKING 0x01    // wait for the reply
#define RPC_ALT_CHANNEL 0x02 // alternate descriptor of the selected pair
#define RPC_GROUP_A 0x04
#define RPC_GROUP_B 0x08
#define RPC_GROUP_C 0x10

// The platform's user signal 1, raised on the calling thread when its reply
// is in place (16 on MIPS Linux).
#define RPC_REPLY_SIGNAL SIGUSR1

#define RPC_CHANNEL_COUNT 8

// The handle a caller keeps; never on the wire.
struct RPC_CLIENT {
    uint32_t flags;
    uint32_t programNumber;
    uint32_t versionNumber;
    int32_t peerId; // -1 as made by initRPCClient
};
static_assert(sizeof(RPC_CLIENT) == 16, "four words");

// Message header; on the wire the same seven words, each big-endian.
struct RPC_STRUCT {
    uint32_t programNumber;
    uint32_t versionNumber;
    uint32_t procedureNumber;
    uint32_t taskId; // calling thread when blocking, else 0
    uint32_t peerId;
    uint32_t paramSize;    // encoded argument bytes after the header
    uint32_t replyAddress; // caller's result buffer, 0 when not blocking
};
static_assert(sizeof(RPC_STRUCT) == 28, "header is 28 bytes");

#define RPC_HEADER_SIZE 28

// Reply wait of one thread, kept under rpcWaitKey.
struct RPC_WAIT_BLOCK {
    sigset_t replySet;           // only RPC_REPLY_SIGNAL
    sigset_t savedMask;          // mask before the last blocking send
    sigset_t waitMask;           // savedMask without RPC_REPLY_SIGNAL
    volatile sig_atomic_t done;  // set by the reply-signal handler
    volatile sig_atomic_t armed; // a blocking send waits for its reply
};

// Process-wide state made by openRPC.
extern int rpcChannelFd[RPC_CHANNEL_COUNT];
extern pthread_key_t rpcWaitKey;
// Device opened into each channel slot.
extern const char* const rpcChannelPath[RPC_CHANNEL_COUNT];

// Opens the eight channel devices, makes rpcWaitKey and sets sig_none as the
// reply-signal handler. Runs once per process: later calls return at once.
// Returns 0, or -1 when a device or the key could not be made.
int openRPC();
// Handler of RPC_REPLY_SIGNAL: marks the running thread's reply as arrived.
void sig_none(int signo);

RPC_CLIENT initRPCClient(uint32_t flags, uint32_t programNumber, uint32_t versionNumber);
// Header for one call; replyBuffer is the result buffer (null when the client
// does not block).
RPC_STRUCT fillRPCHeader(const RPC_CLIENT* client, void* replyBuffer);
// The calling thread's own task id, the target of its reply signal.
uint32_t getTaskId();

// Encodes argp with xdrArg behind the header and writes the message to the
// channel that flags select. Returns 0 when the whole message was written,
// 1 otherwise. A failed blocking send restores the thread's signal mask.
int submitRPC(RPC_STRUCT* header, uint32_t procedureNumber, uint32_t flags, xdrproc_t xdrArg,
              void* argp, uint32_t argSize);
// submitRPC that also reports what write() returned in *count (-1 when the
// message could not be built or nothing was written).
int submitRPCMessage(RPC_STRUCT* header, uint32_t procedureNumber, uint32_t flags, xdrproc_t xdrArg,
                     void* argp, uint32_t argSize, int* count);
// Picks the channel, arms the reply wait of a blocking call and writes the
// buffer in one write(); returns what write() returned.
int writeRPCDevice(uint32_t flags, const char* buffer, uint32_t length);
// Sleeps until the reply of the thread's last blocking send has arrived,
// then restores the thread's signal mask.
void waitReply();

bool_t xdr_RPC_STRUCT(XDR* xdrs, RPC_STRUCT* header);
