// The transport and the stubs against the channel and media-processor model:
// messages byte for byte, channel slots, blocking calls answered during the
// write or later, non-blocking calls, failed writes.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "MediaProcessorModel.h"
#include "SimDevice.h"
#include "RpcCatalog.h"
#include "rpc_procedures.h"
#include "rpc_stubs.h"

#if defined(__SANITIZE_ADDRESS__)
#define RPC_TEST_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RPC_TEST_LSAN 1
#endif
#endif
#ifdef RPC_TEST_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace
{

using sim::MediaProcessorModel;

// A stub keeps its result block once part of a message went out (the peer
// may still write the reply there): allocations in this scope are not leaks.
struct KeptBlockScope {
    explicit KeptBlockScope(bool active) : m_active(active)
    {
#ifdef RPC_TEST_LSAN
        if (m_active)
            __lsan_disable();
#endif
    }
    ~KeptBlockScope()
    {
#ifdef RPC_TEST_LSAN
        if (m_active)
            __lsan_enable();
#endif
    }
    bool m_active;
};
using sim::RpcCall;

uint32_t tid()
{
    return static_cast<uint32_t>(syscall(SYS_gettid));
}

bool replySignalBlocked()
{
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, RPC_REPLY_SIGNAL) == 1;
}

std::vector<uint8_t> be(uint32_t v)
{
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

disp_win_create_t fullScreenWindow()
{
    disp_win_create_t w;
    std::memset(&w, 0, sizeof w);
    w.plane = 1;
    w.rect = {0, 0, 720, 576};
    w.colorFormat = 39;
    w.colorKey = -1;
    return w;
}

class RpcTransport : public testing::Test
{
protected:
    void SetUp() override
    {
        model.Reset();
        ASSERT_EQ(0, openRPC());
    }
    void TearDown() override { EXPECT_TRUE(model.WaitForReplies(std::chrono::seconds(5))); }

    // The one call recorded since SetUp.
    RpcCall onlyCall()
    {
        std::vector<RpcCall> calls = model.Calls();
        EXPECT_EQ(1u, calls.size());
        return calls.empty() ? RpcCall() : calls[0];
    }

    MediaProcessorModel& model = MediaProcessorModel::Instance();
};

TEST_F(RpcTransport, OpeningTwiceKeepsTheChannels)
{
    int before[RPC_CHANNEL_COUNT];
    std::memcpy(before, rpcChannelFd, sizeof before);
    EXPECT_EQ(0, openRPC());
    EXPECT_EQ(0, std::memcmp(before, rpcChannelFd, sizeof before));
    for (int fd : rpcChannelFd)
        EXPECT_NE(nullptr, sim::DeviceOf(fd));
}

TEST_F(RpcTransport, BlockingCreateWindowMessageByteForByte)
{
    RPC_CLIENT client = initRPCClient(0x03, 100, 0);
    EXPECT_EQ(-1, client.peerId);
    disp_win_create_t window = fullScreenWindow();
    RPC_RESULT* result = rpc_proc_3184(&window, &client);
    ASSERT_NE(nullptr, result);
    ASSERT_NE(RPC_CALL_FAILED, static_cast<void*>(result));
    EXPECT_EQ(0, *result); // the first window of the plane
    EXPECT_FALSE(replySignalBlocked());

    RpcCall call = onlyCall();
    EXPECT_EQ(rpcChannelPath[3], call.device); // alternate descriptor of the default pair
    EXPECT_EQ(rpcChannelFd[3], call.fd);
    std::vector<uint8_t> expected = {0, 0, 0, 0x64, 0, 0, 0, 0, 0, 0, 0x0C, 0x70};
    for (uint8_t b : be(tid()))
        expected.push_back(b);
    for (uint8_t b : {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x1A})
        expected.push_back(b);
    for (uint8_t b : be(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(result))))
        expected.push_back(b);
    for (uint8_t b : {0, 0, 0,    1, 0, 0, 0, 0,    0x02, 0xD0, 0x02, 0x40, 0,
                      0, 0, 0x27, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0,    0})
        expected.push_back(b);
    EXPECT_EQ(54u, call.message.size());
    EXPECT_EQ(expected, call.message);
    EXPECT_EQ(call.writerTid, static_cast<pid_t>(tid()));
    std::free(result);

    result = rpc_proc_3184(&window, &client);
    ASSERT_NE(nullptr, result);
    EXPECT_EQ(1, *result); // the next window
    std::free(result);
    EXPECT_EQ(2, model.RepliesDelivered());
}

TEST_F(RpcTransport, DisplayRecordsGoOutWithTheirEncodedLengths)
{
    RPC_CLIENT client = initRPCClient(0x03, 100, 0);
    disp_win_create_t create = fullScreenWindow();
    disp_win_config_t config;
    std::memset(&config, 0x33, sizeof config);
    disp_win_update_t update;
    std::memset(&update, 0x44, sizeof update);
    std::free(rpc_proc_3184(&create, &client));
    std::free(rpc_proc_3186(&config, &client));
    std::free(rpc_proc_3188(&update, &client));
    std::vector<RpcCall> calls = model.Calls();
    ASSERT_EQ(3u, calls.size());
    const uint32_t procedures[] = {3184, 3186, 3188};
    const uint32_t sent[] = {26, 82, 58};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(procedures[i], calls[i].procedureNumber);
        EXPECT_EQ(sent[i], calls[i].paramSize);
        EXPECT_EQ(28 + sent[i], calls[i].message.size());
        EXPECT_TRUE(calls[i].complete);
    }
    // The message buffer starts cleared: skipped bytes reach the peer as 0.
    for (size_t i : {14, 15, 29, 30, 31})
        EXPECT_EQ(0, calls[1].param[i]) << i;
    EXPECT_EQ(0x33, calls[1].Byte(28));
    EXPECT_EQ(0x4444u, calls[2].Half(4));
}

TEST_F(RpcTransport, ChannelSlotFollowsTheFlagBits)
{
    const struct {
        uint32_t flags;
        int slot;
    } cases[] = {
        {0x00, 5}, {0x02, 3}, {0x04, 7}, {0x06, 2}, {0x08, 0}, {0x0A, 1},
        {0x10, 6}, {0x12, 4}, {0x14, 6}, {0x0C, 7}, {0x1E, 4}, {0x18, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        model.Reset();
        RPC_CLIENT client = initRPCClient(c.flags, 7, 1);
        EXPECT_EQ(nullptr, rpc_proc_3210(nullptr, &client));
        RpcCall call = onlyCall();
        EXPECT_EQ(rpcChannelPath[c.slot], call.device);
        EXPECT_EQ(rpcChannelFd[c.slot], call.fd);
    }
}

TEST_F(RpcTransport, NonBlockingCallSendsNoTaskAndReturnsNull)
{
    RPC_CLIENT client = initRPCClient(0x02, 100, 0);
    disp_win_create_t window = fullScreenWindow();
    ASSERT_FALSE(replySignalBlocked());
    EXPECT_EQ(nullptr, rpc_proc_3184(&window, &client));
    EXPECT_FALSE(replySignalBlocked());
    RpcCall call = onlyCall();
    EXPECT_EQ(0u, call.taskId);
    EXPECT_EQ(0u, call.replyAddress);
    EXPECT_EQ(26u, call.paramSize);
    EXPECT_EQ(0, model.RepliesDelivered());
}

TEST_F(RpcTransport, VoidArgumentsSendTheHeaderOnly)
{
    RPC_CLIENT client = initRPCClient(0x03, 100, 0);
    RPC_RESULT* r = rpc_proc_3210(nullptr, &client);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(0, *r);
    std::free(r);
    // 3032 returns the 13-byte RPC_ARG_3031.
    model.SetAnswer(100, 3032, [](const RpcCall&, std::vector<uint8_t>& reply) {
        reply = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
        return true;
    });
    RPC_ARG_3031* bytes = rpc_proc_3032(nullptr, &client);
    ASSERT_NE(nullptr, bytes);
    EXPECT_EQ(1, bytes->f1);
    EXPECT_EQ(13, bytes->f13);
    std::free(bytes);
    for (const RpcCall& c : model.Calls()) {
        EXPECT_EQ(0u, c.paramSize);
        EXPECT_EQ(28u, c.message.size());
    }
}

TEST_F(RpcTransport, ResultRecordIsDecodedInPlace)
{
    // 1095 returns the 80-byte RPC_ARG_1100: long, u_long x14, u_short x2,
    // u_char x4, char x2, u_long x2.
    model.SetAnswer(100, 1095, [](const RpcCall& call, std::vector<uint8_t>& reply) {
        reply.assign(80, 0);
        std::vector<uint8_t> first = be(call.Word(0) + 1);
        std::copy(first.begin(), first.end(), reply.begin());
        reply[60] = 0xAB; // first u_short
        reply[61] = 0xCD;
        reply[64] = 0x7F; // first u_char
        std::vector<uint8_t> last = be(0x01020304);
        std::copy(last.begin(), last.end(), reply.begin() + 76);
        return true;
    });
    RPC_CLIENT client = initRPCClient(0x03, 100, 0);
    int32_t arg = 41;
    RPC_ARG_1100* r = rpc_proc_1095(&arg, &client);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(42, r->f1);
    EXPECT_EQ(0xABCD, r->f16);
    EXPECT_EQ(0x7F, r->f18);
    EXPECT_EQ(0x01020304u, r->f25);
    std::free(r);
    EXPECT_EQ(4u, onlyCall().paramSize);
}

TEST_F(RpcTransport, DelayedReplyFromTheModelsThread)
{
    model.ReplyFromOwnThread(std::chrono::milliseconds(50));
    model.AnswerValue(100, 3186, 1234);
    RPC_CLIENT client = initRPCClient(0x03, 100, 0);
    disp_win_config_t config;
    std::memset(&config, 0, sizeof config);
    RPC_RESULT* r = rpc_proc_3186(&config, &client);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(1234, *r);
    EXPECT_FALSE(replySignalBlocked());
    std::free(r);
    EXPECT_EQ(1, model.RepliesDelivered());
}

TEST_F(RpcTransport, ADelayedReplyIsCountedByTheTimeItsCallerWakes)
{
    model.ReplyFromOwnThread(std::chrono::milliseconds(1));
    RPC_CLIENT client = initRPCClient(0x03, 100, 0);
    RPC_ARG_20 arg = {0, 0, 0, 0, 0};
    for (int i = 1; i <= 100; ++i) {
        RPC_RESULT* r = rpc_proc_20(&arg, &client);
        ASSERT_NE(nullptr, r);
        ASSERT_NE(RPC_CALL_FAILED, static_cast<void*>(r));
        std::free(r);
        ASSERT_EQ(i, model.RepliesDelivered());
    }
}

TEST_F(RpcTransport, EachThreadWaitsForItsOwnReply)
{
    model.ReplyFromOwnThread(std::chrono::milliseconds(30));
    model.SetAnswer(100, 20, [](const RpcCall& call, std::vector<uint8_t>& reply) {
        reply = be(call.taskId); // the caller's own task id comes back
        return true;
    });
    const int threads = 4, callsEach = 5;
    std::vector<int> wrong(threads, 0);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([t, &wrong] {
            RPC_CLIENT client = initRPCClient(0x03, 100, 0);
            for (int i = 0; i < callsEach; ++i) {
                RPC_ARG_20 arg = {t, i, 0, 0, 0};
                RPC_RESULT* r = rpc_proc_20(&arg, &client);
                if (r == nullptr || r == RPC_CALL_FAILED || static_cast<uint32_t>(*r) != tid())
                    ++wrong[t];
                if (r != nullptr && r != RPC_CALL_FAILED)
                    std::free(r);
            }
        });
    }
    for (std::thread& th : pool)
        th.join();
    for (int t = 0; t < threads; ++t)
        EXPECT_EQ(0, wrong[t]) << "thread " << t;
    EXPECT_EQ(threads * callsEach, model.RepliesDelivered());
}

TEST_F(RpcTransport, FailedWriteReturnsMinusOneAndRestoresTheMask)
{
    RPC_CLIENT blocking = initRPCClient(0x03, 100, 0);
    RPC_CLIENT plain = initRPCClient(0x02, 100, 0);
    disp_win_create_t window = fullScreenWindow();
    const struct {
        RPC_CLIENT* client;
        ssize_t result;
        const char* printed;
        size_t recorded;
    } cases[] = {
        {&blocking, -1, "cnt: -1, size_ToShm: 54\n", 0},
        {&blocking, 10, "cnt: 10, size_ToShm: 54\n", 1},
        {&plain, -1, "cnt: -1, size_ToShm: 54\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printed);
        model.Reset();
        model.FailWrites(1, c.result);
        testing::internal::CaptureStdout();
        void* r;
        {
            KeptBlockScope kept(c.result > 0);
            r = rpc_proc_3184(&window, c.client);
        }
        EXPECT_EQ(c.printed, testing::internal::GetCapturedStdout());
        EXPECT_EQ(RPC_CALL_FAILED, r);
        EXPECT_FALSE(replySignalBlocked());
        EXPECT_EQ(c.recorded, model.Calls().size());
        EXPECT_EQ(0, model.RepliesDelivered());
    }
    // The thread's next blocking call works as before.
    model.Reset();
    RPC_RESULT* r = rpc_proc_3184(&window, &blocking);
    ASSERT_NE(RPC_CALL_FAILED, static_cast<void*>(r));
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(0, *r);
    std::free(r);
}

TEST_F(RpcTransport, WaitReplyWithoutABlockingSendReturnsAtOnce)
{
    std::string fresh, afterPlain;
    std::thread([&] {
        testing::internal::CaptureStdout();
        waitReply(); // never sent
        fresh = testing::internal::GetCapturedStdout();
    }).join();
    std::thread([&] {
        RPC_CLIENT client = initRPCClient(0x00, 100, 0);
        rpc_proc_3210(nullptr, &client);
        testing::internal::CaptureStdout();
        waitReply(); // its last send did not block
        afterPlain = testing::internal::GetCapturedStdout();
    }).join();
    EXPECT_EQ("**********Error in waitReply**********\n", fresh);
    EXPECT_EQ("**********Error in waitReply**********\n", afterPlain);
}

TEST_F(RpcTransport, RemoteAllocationThroughTheStubForm)
{
    // The platform layer's program 98 call: argument and result one xdr_int.
    RPC_CLIENT client = initRPCClient(0x13, 98, 0);
    int32_t size = 100;
    int32_t* first = rpcStub<xdr_int, xdr_int>(1, &size, &client);
    ASSERT_NE(nullptr, first);
    size = 8192;
    int32_t* second = rpcStub<xdr_int, xdr_int>(1, &size, &client);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(0x86000000u, static_cast<uint32_t>(*first));
    EXPECT_EQ(0x86001000u, static_cast<uint32_t>(*second));
    std::free(first);
    std::free(second);
    std::vector<RpcCall> calls = model.CallsOf(98, 1);
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ(rpcChannelPath[4], calls[0].device); // alternate descriptor of pair C
    EXPECT_EQ(4u, calls[0].paramSize);
    EXPECT_EQ(100u, calls[0].Word(0));

    model.SetRemoteMemory(0x87000000u, 4096);
    size = 4096;
    int32_t* fits = rpcStub<xdr_int, xdr_int>(1, &size, &client);
    int32_t* none = rpcStub<xdr_int, xdr_int>(1, &size, &client);
    EXPECT_EQ(0x87000000u, static_cast<uint32_t>(*fits));
    EXPECT_EQ(0, *none); // the pool is used up
    std::free(fits);
    std::free(none);
}

// The platform layer's own stub: the steps written out, a malloc'd result.
int32_t* remoteAllocByHand(int32_t* size, RPC_CLIENT* client)
{
    int32_t* result = static_cast<int32_t*>(std::malloc(4));
    RPC_STRUCT header = fillRPCHeader(client, result);
    if (submitRPC(&header, 1, client->flags, xdrproc<xdr_int>, size, 4) != 0)
        return nullptr;
    waitReply();
    XDR x;
    xdrmem_create(&x, reinterpret_cast<char*>(result), 4, XDR_DECODE);
    xdr_int(&x, result);
    return result;
}

TEST_F(RpcTransport, HandWrittenStubGetsItsReplyWhereverItsBlockLies)
{
    // Blocks of other threads freed here end up reused by this thread's
    // malloc: the reply must still reach the block the header names.
    std::vector<void*> foreign(64);
    std::thread([&] {
        for (void*& p : foreign)
            p = std::malloc(4);
    }).join();
    for (void* p : foreign)
        std::free(p);
    RPC_CLIENT client = initRPCClient(0x13, 98, 0);
    for (int i = 0; i < 8; ++i) {
        int32_t size = 4096;
        int32_t* r = remoteAllocByHand(&size, &client);
        ASSERT_NE(nullptr, r);
        EXPECT_EQ(0x86000000u + 4096u * i, static_cast<uint32_t>(*r));
        std::free(r);
    }
}

TEST_F(RpcTransport, ReplyGoesToTheCallersBlockNotToAnAliasOfItsAddress)
{
    if (sizeof(void*) == 4)
        GTEST_SKIP() << "the reply address is the block's own address";
    // A result block mapped apart from the heap, and a writable page near the
    // heap whose addresses share the block's low 32 bits: only the block the
    // caller allocated may receive the reply.
    const size_t big = size_t(64) << 20; // above malloc's mapping threshold
    char* block = static_cast<char*>(std::malloc(big));
    ASSERT_NE(nullptr, block);
    const uintptr_t lowMask = 0xFFFFFFFFu;
    void* small = std::malloc(4);
    uintptr_t high = reinterpret_cast<uintptr_t>(small) & ~lowMask;
    std::free(small);
    static char staticByte;
    if (high ==
        (reinterpret_cast<uintptr_t>(block) & ~lowMask)) // small blocks from the same region
        high = reinterpret_cast<uintptr_t>(&staticByte) & ~lowMask;
    const uintptr_t low = reinterpret_cast<uintptr_t>(block) & lowMask;
    void* want = reinterpret_cast<void*>(high | (low & ~uintptr_t(0xFFF)));
    void* page = mmap(want, 8192, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (page != want) {
        if (page != MAP_FAILED)
            munmap(page, 8192);
        std::free(block);
        GTEST_SKIP() << "no room for the alias page";
    }
    RPC_CLIENT client = initRPCClient(0x13, 98, 0);
    RPC_STRUCT header = fillRPCHeader(&client, block);
    int32_t size = 4096;
    ASSERT_EQ(0, submitRPC(&header, 1, client.flags, xdrproc<xdr_int>, &size, 4));
    waitReply();
    XDR x;
    xdrmem_create(&x, block, 4, XDR_DECODE);
    int32_t address = 0;
    xdr_int(&x, &address);
    EXPECT_EQ(0x86000000u, static_cast<uint32_t>(address));
    const std::vector<char> untouched(8192, 0);
    EXPECT_EQ(0, std::memcmp(untouched.data(), page, 8192));
    munmap(page, 8192);
    std::free(block);
}

TEST_F(RpcTransport, AReplyLongerThanTheResultStopsAtTheBlocksEnd)
{
    model.SetAnswer(100, 20, [](const RpcCall&, std::vector<uint8_t>& reply) {
        reply = {0, 0, 0, 7, 0xDE, 0xAD, 0xBE, 0xEF}; // 8 bytes for a 4-byte result
        return true;
    });
    RPC_CLIENT client = initRPCClient(0x03, 100, 0);
    RPC_ARG_20 arg = {1, 2, 3, 4, 5};
    RPC_RESULT* r = rpc_proc_20(&arg, &client);
    ASSERT_NE(nullptr, r);
    ASSERT_NE(RPC_CALL_FAILED, static_cast<void*>(r));
    EXPECT_EQ(7, *r);
    std::free(r);
}

TEST_F(RpcTransport, AResultThatCannotBeDecodedFailsTheCall)
{
    // A result routine wider than its block (8-byte hyper, 4-byte block)
    // cannot decode the reply: the call fails, whatever the reply said.
    model.SetAnswer(100, 20, [](const RpcCall&, std::vector<uint8_t>& reply) {
        reply = {0, 0, 0, 7};
        return true;
    });
    RPC_CLIENT client = initRPCClient(0x03, 100, 0);
    RPC_ARG_20 arg = {1, 2, 3, 4, 5};
    void* r = rpcStubCall(20, xdrproc<xdr_RPC_ARG_20>, &arg, sizeof arg, xdrproc<xdr_u_hyper>, 4,
                          &client);
    EXPECT_EQ(RPC_CALL_FAILED, r);
    // The same reply through a routine that fits decodes.
    int32_t* ok = static_cast<int32_t*>(
        rpcStubCall(20, xdrproc<xdr_RPC_ARG_20>, &arg, sizeof arg, xdrproc<xdr_long>, 4, &client));
    ASSERT_NE(RPC_CALL_FAILED, static_cast<void*>(ok));
    EXPECT_EQ(7, *ok);
    std::free(ok);
}

TEST_F(RpcTransport, EveryStubSendsItsProcedureAndArgument)
{
    ASSERT_EQ(rpcProcedureCount, rpcStubCatalogSize);
    RPC_CLIENT plain = initRPCClient(0x00, 100, 0);
    RPC_CLIENT blocking = initRPCClient(0x01, 100, 0);
    alignas(8) uint8_t arg[1024];
    std::memset(arg, 0, sizeof arg);
    for (int i = 0; i < rpcStubCatalogSize; ++i) {
        const RpcProcedureInfo& p = rpcProcedureTable[i];
        SCOPED_TRACE(p.procedure);
        ASSERT_EQ(p.procedure, rpcStubCatalog[i].procedure);
        model.Reset();
        EXPECT_EQ(nullptr, rpcStubCatalog[i].call(arg, &plain));
        bool plainResult = std::strcmp(p.result, "RPC_RESULT") == 0;
        if (plainResult) {
            void* r = rpcStubCatalog[i].call(arg, &blocking);
            ASSERT_NE(nullptr, r);
            ASSERT_NE(RPC_CALL_FAILED, r);
            EXPECT_EQ(0, *static_cast<RPC_RESULT*>(r));
            std::free(r);
        }
        std::vector<RpcCall> calls = model.Calls();
        ASSERT_EQ(plainResult ? 2u : 1u, calls.size());
        for (const RpcCall& c : calls) {
            EXPECT_EQ(p.procedure, c.procedureNumber);
            EXPECT_EQ(p.argLength, c.paramSize);
            EXPECT_EQ(28 + p.argLength, c.message.size());
            EXPECT_EQ(rpcChannelPath[5], c.device);
        }
    }
}

bool_t failingArgument(XDR*, void*, uint32_t)
{
    return 0;
}

TEST_F(RpcTransport, AnArgumentThatCannotBeEncodedEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO); // the message goes to standard output
            RPC_CLIENT client = initRPCClient(0x02, 100, 0);
            RPC_STRUCT header = fillRPCHeader(&client, nullptr);
            int32_t value = 0;
            submitRPC(&header, 20, client.flags, failingArgument, &value, 4);
        },
        testing::ExitedWithCode(1), "(^|\n)XDR error \n$");
}

} // namespace

namespace
{

TEST(RpcTransportUnopened, CallsBeforeOpeningFailWithoutTouchingTheMask)
{
    // A fresh process (threadsafe death tests re-run the program) in which
    // openRPC has not run yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            RPC_CLIENT client = initRPCClient(0x03, 100, 0);
            void* r = rpc_proc_3210(nullptr, &client);
            bool ok = r == RPC_CALL_FAILED && !replySignalBlocked() &&
                      MediaProcessorModel::Instance().Calls().empty();
            std::exit(ok ? 0 : 2);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
