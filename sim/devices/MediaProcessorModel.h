// Model of the RPC channel devices and the media processors behind them.
//
// The eight channel devices ("/dev/rpc0", "/dev/rpc1", "/dev/rpc4",
// "/dev/rpc5", "/dev/rpc8", "/dev/rpc9", "/dev/rpc14", "/dev/rpc15") are
// attached when the process starts and stay attached: the product opens them
// once and never closes them. Every message written is decoded (28-byte
// header, big-endian words) and recorded with its bytes and channel. A call
// whose header carries a task id is answered: the model writes the reply, in
// wire form, into the caller's result block and raises the user signal 1 on
// that task, either inside the write (default) or later from its own thread.
//
// Default answers (restored by Reset):
//   program 100, procedure 3184  display window create: the next window id of
//                                 the plane in the argument's first word
//                                 (0, 1, ... 15, then -1)
//   program 100, 3186 and 3188   0
//   program 100, any other procedure whose result is RPC_RESULT: 0
//   program 98, procedure 1      remote memory allocation: an address from
//                                 the remote pool (SetRemoteMemory), sizes
//                                 rounded up to 4096; 0 once it is used up
// Anything else gets no reply (the caller would wait forever).
//
// On 64-bit hosts the 32-bit reply address of the header cannot hold a
// pointer. malloc and calloc of simulated programs are wrapped and record the
// last blocks each thread allocated; the reply goes to the newest of the
// calling thread's blocks whose address ends in those 32 bits (the result
// block the stub allocated just before its write), never beyond its size.
#pragma once

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace sim
{

struct RpcCall {
    std::string device; // channel the message was written to
    int fd = -1;
    pid_t writerTid = 0; // thread that wrote it
    uint32_t programNumber = 0;
    uint32_t versionNumber = 0;
    uint32_t procedureNumber = 0;
    uint32_t taskId = 0;
    uint32_t peerId = 0;
    uint32_t paramSize = 0;
    uint32_t replyAddress = 0;
    std::vector<uint8_t> message; // every byte of the write
    std::vector<uint8_t> param;   // the bytes behind the header
    bool complete = false;        // a whole header and paramSize bytes after it

    // Big-endian values of the argument at a byte offset (0 beyond its end).
    uint32_t Word(size_t offset) const;
    uint16_t Half(size_t offset) const;
    uint8_t Byte(size_t offset) const;
};

class MediaProcessorModel
{
public:
    // Wire-form reply bytes for a call; return false to send no reply.
    using Answer = std::function<bool(const RpcCall& call, std::vector<uint8_t>& reply)>;

    static MediaProcessorModel& Instance();

    // Forgets the calls, restores the default answers, the remote pool,
    // replies during the write, no failing writes.
    void Reset();

    std::vector<RpcCall> Calls() const;
    std::vector<RpcCall> CallsOn(const std::string& device) const;
    std::vector<RpcCall> CallsOf(uint32_t program, uint32_t procedure) const;

    void SetAnswer(uint32_t program, uint32_t procedure, Answer answer);
    // Replies with one big-endian 32-bit value.
    void AnswerValue(uint32_t program, uint32_t procedure, int32_t value);
    void NoAnswer(uint32_t program, uint32_t procedure);
    // Pool of remote memory for program 98 (default 0x86000000, 64 MiB).
    void SetRemoteMemory(uint32_t base, uint32_t size);

    // Replies are written and signalled inside the write (default) ...
    void ReplyDuringWrite();
    // ... or by the model's own thread, delay after the write.
    void ReplyFromOwnThread(std::chrono::milliseconds delay);
    // Waits until no reply is pending; false on time-out.
    bool WaitForReplies(std::chrono::milliseconds timeout);
    // Replies written so far (since Reset).
    int RepliesDelivered() const;

    // The next count writes return result (a short count writes that many
    // bytes; -1 writes nothing and sets errno to error).
    void FailWrites(int count, ssize_t result, int error = EIO);

private:
    MediaProcessorModel();
    friend class RpcChannelDevice;
    ssize_t Write(const std::string& device, int fd, const void* buf, size_t count);
    struct State;
    State* m_state;
};

} // namespace sim
