// RPC channel devices and the media processors answering them.
#include "MediaProcessorModel.h"

#include "SimDevice.h"

#include "rpc_procedures.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace sim
{

namespace
{

const char* const kChannelPaths[] = {"/dev/rpc0", "/dev/rpc1", "/dev/rpc4",  "/dev/rpc5",
                                     "/dev/rpc8", "/dev/rpc9", "/dev/rpc14", "/dev/rpc15"};
const uint32_t kDisplayProgram = 100;
const uint32_t kRemoteAllocProgram = 98;
const uint32_t kHeaderSize = 28;
const uint32_t kDefaultPoolBase = 0x86000000u;
const uint32_t kDefaultPoolSize = 64u << 20;

uint32_t be32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

void putBe32(std::vector<uint8_t>& out, uint32_t v)
{
    out.assign({uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

pid_t threadId()
{
    return static_cast<pid_t>(syscall(SYS_gettid));
}

struct PendingReply {
    std::chrono::steady_clock::time_point due;
    void* block;
    std::vector<uint8_t> bytes;
    pid_t task;
};

} // namespace

uint32_t RpcCall::Word(size_t offset) const
{
    return offset + 4 <= param.size() ? be32(&param[offset]) : 0;
}

uint16_t RpcCall::Half(size_t offset) const
{
    return offset + 2 <= param.size() ? uint16_t((param[offset] << 8) | param[offset + 1]) : 0;
}

uint8_t RpcCall::Byte(size_t offset) const
{
    return offset < param.size() ? param[offset] : 0;
}

// One channel device; every write goes to the model.
class RpcChannelDevice : public Device
{
public:
    RpcChannelDevice(MediaProcessorModel* model, std::string path)
        : m_model(model), m_path(std::move(path))
    {
    }
    ssize_t Write(int fd, const void* buf, size_t count) override
    {
        return m_model->Write(m_path, fd, buf, count);
    }

private:
    MediaProcessorModel* m_model;
    std::string m_path;
};

struct MediaProcessorModel::State {
    mutable std::mutex lock;
    std::condition_variable wake;    // worker: new pending reply
    std::condition_variable drained; // waiters: nothing pending
    std::vector<RpcCall> calls;
    std::map<std::pair<uint32_t, uint32_t>, Answer> answers;
    std::map<uint32_t, int32_t> nextWindow; // per plane
    uint32_t poolBase = kDefaultPoolBase, poolSize = kDefaultPoolSize, poolUsed = 0;
    bool fromOwnThread = false;
    std::chrono::milliseconds delay{0};
    std::deque<PendingReply> pending;
    int inFlight = 0; // taken off the queue, not yet delivered
    int delivered = 0;
    int failCount = 0;
    ssize_t failResult = -1;
    int failErrno = EIO;
    bool workerStarted = false;
    std::vector<RpcChannelDevice*> devices;
};

MediaProcessorModel& MediaProcessorModel::Instance()
{
    // Lives for the whole process: the product keeps its channels open.
    static MediaProcessorModel* model = new MediaProcessorModel;
    return *model;
}

MediaProcessorModel::MediaProcessorModel() : m_state(new State)
{
    for (const char* path : kChannelPaths) {
        auto* device = new RpcChannelDevice(this, path);
        m_state->devices.push_back(device);
        Attach(path, device);
    }
    Reset();
}

void MediaProcessorModel::Reset()
{
    WaitForReplies(std::chrono::seconds(5));
    std::lock_guard<std::mutex> g(m_state->lock);
    State& s = *m_state;
    s.calls.clear();
    s.answers.clear();
    s.nextWindow.clear();
    s.poolBase = kDefaultPoolBase;
    s.poolSize = kDefaultPoolSize;
    s.poolUsed = 0;
    s.fromOwnThread = false;
    s.delay = std::chrono::milliseconds(0);
    s.delivered = 0;
    s.failCount = 0;

    State* st = m_state;
    s.answers[{kDisplayProgram, 3184}] = [st](const RpcCall& call, std::vector<uint8_t>& reply) {
        std::lock_guard<std::mutex> g(st->lock);
        int32_t& next = st->nextWindow[call.Word(0)];
        int32_t id = next < 16 ? next++ : -1;
        putBe32(reply, static_cast<uint32_t>(id));
        return true;
    };
    for (const RpcProcedureInfo& p : rpcProcedureTable) {
        if (p.procedure == 3184 || std::strcmp(p.result, "RPC_RESULT") != 0)
            continue;
        s.answers[{kDisplayProgram, p.procedure}] = [](const RpcCall&,
                                                       std::vector<uint8_t>& reply) {
            putBe32(reply, 0);
            return true;
        };
    }
    s.answers[{kRemoteAllocProgram, 1}] = [st](const RpcCall& call, std::vector<uint8_t>& reply) {
        std::lock_guard<std::mutex> g(st->lock);
        uint64_t size = (uint64_t(call.Word(0)) + 4095) & ~uint64_t(4095);
        uint32_t address = 0;
        if (size != 0 && st->poolUsed + size <= st->poolSize) {
            address = st->poolBase + st->poolUsed;
            st->poolUsed += static_cast<uint32_t>(size);
        }
        putBe32(reply, address);
        return true;
    };
}

std::vector<RpcCall> MediaProcessorModel::Calls() const
{
    std::lock_guard<std::mutex> g(m_state->lock);
    return m_state->calls;
}

std::vector<RpcCall> MediaProcessorModel::CallsOn(const std::string& device) const
{
    std::vector<RpcCall> out;
    for (RpcCall& c : Calls())
        if (c.device == device)
            out.push_back(std::move(c));
    return out;
}

std::vector<RpcCall> MediaProcessorModel::CallsOf(uint32_t program, uint32_t procedure) const
{
    std::vector<RpcCall> out;
    for (RpcCall& c : Calls())
        if (c.complete && c.programNumber == program && c.procedureNumber == procedure)
            out.push_back(std::move(c));
    return out;
}

void MediaProcessorModel::SetAnswer(uint32_t program, uint32_t procedure, Answer answer)
{
    std::lock_guard<std::mutex> g(m_state->lock);
    m_state->answers[{program, procedure}] = std::move(answer);
}

void MediaProcessorModel::AnswerValue(uint32_t program, uint32_t procedure, int32_t value)
{
    SetAnswer(program, procedure, [value](const RpcCall&, std::vector<uint8_t>& reply) {
        putBe32(reply, static_cast<uint32_t>(value));
        return true;
    });
}

void MediaProcessorModel::NoAnswer(uint32_t program, uint32_t procedure)
{
    std::lock_guard<std::mutex> g(m_state->lock);
    m_state->answers.erase({program, procedure});
}

void MediaProcessorModel::SetRemoteMemory(uint32_t base, uint32_t size)
{
    std::lock_guard<std::mutex> g(m_state->lock);
    m_state->poolBase = base;
    m_state->poolSize = size;
    m_state->poolUsed = 0;
}

void MediaProcessorModel::ReplyDuringWrite()
{
    std::lock_guard<std::mutex> g(m_state->lock);
    m_state->fromOwnThread = false;
}

void MediaProcessorModel::ReplyFromOwnThread(std::chrono::milliseconds delay)
{
    std::lock_guard<std::mutex> g(m_state->lock);
    m_state->fromOwnThread = true;
    m_state->delay = delay;
}

bool MediaProcessorModel::WaitForReplies(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> g(m_state->lock);
    return m_state->drained.wait_for(
        g, timeout, [this] { return m_state->pending.empty() && m_state->inFlight == 0; });
}

int MediaProcessorModel::RepliesDelivered() const
{
    std::lock_guard<std::mutex> g(m_state->lock);
    return m_state->delivered;
}

void MediaProcessorModel::FailWrites(int count, ssize_t result, int error)
{
    std::lock_guard<std::mutex> g(m_state->lock);
    m_state->failCount = count;
    m_state->failResult = result;
    m_state->failErrno = error;
}

namespace
{

// The blocks the calling thread allocated last. malloc and calloc of the
// simulated objects are wrapped, and a stub allocates its result block just
// before it writes its message, so the block that the 32-bit reply address
// names is among them: on 64-bit hosts it is found here by that address,
// without guessing the lost high half.
const unsigned kRecentBlocks = 16;
struct RecentBlocks {
    void* block[kRecentBlocks];
    size_t size[kRecentBlocks];
    unsigned next;
};
thread_local RecentBlocks recentBlocks; // zero-initialised: usable inside malloc

void noteBlock(void* block, size_t size)
{
    if (block == nullptr)
        return;
    RecentBlocks& r = recentBlocks;
    unsigned i = r.next++ % kRecentBlocks;
    r.block[i] = block;
    r.size[i] = size;
}

// The newest of the blocks whose address has the reply address as its low
// 32 bits, with its size; null when the thread allocated none.
void* replyBlock(const RecentBlocks& seen, uint32_t address, size_t* size)
{
    for (unsigned k = 1; k <= kRecentBlocks; ++k) {
        unsigned i = (seen.next - k) % kRecentBlocks;
        uintptr_t block = reinterpret_cast<uintptr_t>(seen.block[i]);
        if (block != 0 && static_cast<uint32_t>(block) == address) {
            *size = seen.size[i];
            return seen.block[i];
        }
    }
    return nullptr;
}

void deliver(void* block, const std::vector<uint8_t>& bytes, pid_t task)
{
    std::memcpy(block, bytes.data(), bytes.size());
    syscall(SYS_tgkill, getpid(), task, SIGUSR1);
}

} // namespace

ssize_t MediaProcessorModel::Write(const std::string& device, int fd, const void* buf, size_t count)
{
    const RecentBlocks seen = recentBlocks; // before the model allocates anything itself
    State& s = *m_state;
    RpcCall call;
    call.device = device;
    call.fd = fd;
    call.writerTid = threadId();
    {
        std::lock_guard<std::mutex> g(s.lock);
        if (s.failCount > 0) {
            --s.failCount;
            if (s.failResult < 0) {
                errno = s.failErrno;
                return -1;
            }
            count = std::min(count, static_cast<size_t>(s.failResult));
            call.message.assign(static_cast<const uint8_t*>(buf),
                                static_cast<const uint8_t*>(buf) + count);
            s.calls.push_back(call); // partial: recorded, never answered
            return static_cast<ssize_t>(count);
        }
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(buf);
    call.message.assign(bytes, bytes + count);
    if (count >= kHeaderSize) {
        call.programNumber = be32(bytes);
        call.versionNumber = be32(bytes + 4);
        call.procedureNumber = be32(bytes + 8);
        call.taskId = be32(bytes + 12);
        call.peerId = be32(bytes + 16);
        call.paramSize = be32(bytes + 20);
        call.replyAddress = be32(bytes + 24);
        call.param.assign(bytes + kHeaderSize, bytes + count);
        call.complete = call.paramSize == count - kHeaderSize;
    }
    Answer answer;
    {
        std::lock_guard<std::mutex> g(s.lock);
        s.calls.push_back(call);
        auto it = s.answers.find({call.programNumber, call.procedureNumber});
        if (call.complete && call.taskId != 0 && call.replyAddress != 0 && it != s.answers.end())
            answer = it->second;
    }
    if (!answer)
        return static_cast<ssize_t>(count);
    std::vector<uint8_t> reply;
    if (!answer(call, reply))
        return static_cast<ssize_t>(count);

    std::unique_lock<std::mutex> g(s.lock);
    size_t blockSize = 0;
    void* block = replyBlock(seen, call.replyAddress, &blockSize);
    if (block == nullptr) {
        std::fprintf(stderr,
                     "MediaProcessorModel: no block at reply address 0x%08x, reply dropped\n",
                     call.replyAddress);
        return static_cast<ssize_t>(count);
    }
    if (reply.size() > blockSize)
        reply.resize(blockSize); // never beyond the caller's block
    if (!s.fromOwnThread) {
        deliver(block, reply,
                static_cast<pid_t>(call.taskId)); // held pending: the caller blocked it
        ++s.delivered;
        return static_cast<ssize_t>(count);
    }
    s.pending.push_back({std::chrono::steady_clock::now() + s.delay, block, std::move(reply),
                         static_cast<pid_t>(call.taskId)});
    if (!s.workerStarted) {
        s.workerStarted = true;
        std::thread([this] {
            State& st = *m_state;
            std::unique_lock<std::mutex> lk(st.lock);
            for (;;) {
                if (st.pending.empty()) {
                    st.wake.wait(lk);
                    continue;
                }
                auto due = st.pending.front().due;
                if (std::chrono::steady_clock::now() < due) {
                    st.wake.wait_until(lk, due);
                    continue;
                }
                PendingReply r = std::move(st.pending.front());
                st.pending.pop_front();
                ++st.inFlight;
                ++st.delivered; // counted before the caller can wake and look
                lk.unlock();
                deliver(r.block, r.bytes, r.task);
                lk.lock();
                --st.inFlight;
                if (st.pending.empty() && st.inFlight == 0)
                    st.drained.notify_all();
            }
        }).detach();
    }
    s.wake.notify_one();
    return static_cast<ssize_t>(count);
}

} // namespace sim

// Every allocation of the simulated objects passes here (see noteBlock).
extern "C" {
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);

void* __wrap_malloc(size_t size)
{
    void* block = __real_malloc(size);
    sim::noteBlock(block, size);
    return block;
}

void* __wrap_calloc(size_t count, size_t size)
{
    void* block = __real_calloc(count, size);
    sim::noteBlock(block, count * size); // no overflow when it succeeded
    return block;
}
}

namespace sim
{
namespace
{
// The channels exist from start-up, as the devices of the board do.
[[maybe_unused]] const bool channelsAttached = (MediaProcessorModel::Instance(), true);
} // namespace

} // namespace sim
