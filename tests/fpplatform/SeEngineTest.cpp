// The engine driver: mappings, the command ring, completion by counts.
#include <gtest/gtest.h>

#include <chrono>
#include <atomic>
#include <csignal>
#include <memory>
#include <pthread.h>
#include <string>
#include <thread>

#include "SeLibVantorin.h"
#include "SeTestSupport.h"

namespace
{

using Words = std::vector<uint32_t>;

// One register-write command of eight words.
Words writeRegisterCommand(uint32_t reg, uint32_t value)
{
    return {1u | reg << 4, value, 0xF, 0xF, 0xF, 0xF, 0xF, 0xF};
}

TEST_F(SeEngine, OpenMapsTheThreeRegionsAndCountsOpens)
{
    Open();
    EXPECT_EQ(engine.MappedOffsets(), (std::vector<off_t>{0, 0x10140000, 0x1800C000}));
    EXPECT_EQ(pSeRegisters, engine.registers());
    ASSERT_EQ(se_open(), HR_OK); // only counts
    EXPECT_EQ(engine.MappedOffsets().size(), 3u);
    se_close();
    uint32_t rec[2];
    EXPECT_EQ(se_ioctl(SE_IOC_GET_INST_COUNT, rec), HR_OK) << "the extra close closed the engine";
    se_close();
    EXPECT_EQ(pSeDeviceInfo, nullptr);
    EXPECT_EQ(se_ioctl(SE_IOC_GET_INST_COUNT, rec), HR_FAIL);
    se_close(); // one close too many is harmless
    EXPECT_EQ(se_open(), HR_OK);
}

TEST_F(SeEngine, MissingDeviceFailsAndEngineCallsFail)
{
    sim::Detach("/dev/se0");
    testing::internal::CaptureStdout();
    EXPECT_EQ(se_open(), HR_FAIL);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("SE Open File Error\nSE Error no is : 2\nSE Error description is : "),
              std::string::npos)
        << out;
    EXPECT_EQ(pSeDeviceInfo, nullptr);
    const Words cmd = writeRegisterCommand(144, 1);
    EXPECT_EQ(se_write(0, cmd.data(), 32, 7), 0);
    se_flush(0);
    EXPECT_EQ(se_checkfinish(0, 0), 1); // nothing can be outstanding
    uint32_t rec[2] = {9, 9};
    EXPECT_EQ(se_ioctl(SE_IOC_GET_INST_COUNT, rec), HR_FAIL);
    EXPECT_EQ(rec[0], 9u);
    sim::Attach("/dev/se0", &engine);
    EXPECT_EQ(se_open(), HR_OK);
}

TEST_F(SeEngine, FailedMappingResetsTheState)
{
    for (int which : {0, 1, 2}) {
        engine.failMapping = which;
        testing::internal::CaptureStderr();
        EXPECT_EQ(se_open(), HR_FAIL) << which;
        EXPECT_NE(testing::internal::GetCapturedStderr().find("Error mmapping the file"),
                  std::string::npos);
        EXPECT_EQ(pSeDeviceInfo, nullptr);
        EXPECT_EQ(pSeRegisters, nullptr);
        EXPECT_EQ(sim::OpenDeviceCount(), 0) << "descriptor left open";
    }
    engine.failMapping = -1;
    Open(); // a later open starts afresh
    se_close();
    EXPECT_EQ(pSeDeviceInfo, nullptr);
}

TEST_F(SeEngine, RingWrapsAroundAtItsEnd)
{
    Open();
    engine.SetRunning(false);
    const uint32_t base = sim::SeEngineModel::kRingBase;
    // The ring's size is the one the counter block gives, not the mapping's.
    for (const uint32_t size : {0x4000u, 0x2000u}) {
        SCOPED_TRACE(size);
        engine.counters()[se_words::kRingSize] = size;
        const uint32_t start = base + size - 64; // room for two commands before the end
        engine.counters()[se_words::kWritePtr] = start;
        engine.registers()[se_words::kRegReadPtr] = start;
        engine.registers()[se_words::kRegWritePtr] = start;
        const uint64_t issued = Issued(), completed = engine.Completed();
        const size_t consumed = engine.ConsumedWords().size();

        Words all;
        for (uint32_t i = 0; i < 4; ++i) {
            const Words c = writeRegisterCommand(144, 0x100 + i);
            all.insert(all.end(), c.begin(), c.end());
            ASSERT_EQ(se_write(0, c.data(), 32, 7), 32);
        }
        se_flush(0);
        EXPECT_EQ(engine.counters()[se_words::kWritePtr], base + 64);
        EXPECT_EQ(engine.registers()[se_words::kRegWritePtr], base + 64);
        EXPECT_EQ(engine.registers()[se_words::kRegControl], 7u);
        EXPECT_EQ(engine.counters()[se_words::kBusy], 0u);
        for (uint32_t i = 0; i < 16; ++i) {
            EXPECT_EQ(engine.ring()[(size - 64) / 4 + i], all[i]) << i;
            EXPECT_EQ(engine.ring()[i], all[16 + i]) << i;
        }
        EXPECT_EQ(Issued() - issued, 28u);
        EXPECT_EQ(se_checkfinish(0, 0), 0); // started, not yet run

        engine.RunPending();
        EXPECT_EQ(WordsSince(consumed), all);
        EXPECT_EQ(engine.Completed() - completed, 28u);
        EXPECT_EQ(engine.registers()[36], 0x103u); // the last value written to register 144
        EXPECT_EQ(se_checkfinish(0, 0), 1);
        engine.registers()[36] = 0;
    }
}

TEST_F(SeEngine, FullBufferFlushCompletes)
{
    Open();
    // 512 commands fill the 16 KiB buffer exactly: as large as the ring, or
    // larger than a smaller one, which is never filled completely, so the
    // flush goes in pieces.
    for (const uint32_t size : {0x4000u, 0x1000u}) {
        SCOPED_TRACE(size);
        engine.counters()[se_words::kRingSize] = size;
        const uint64_t issued = Issued(), completed = engine.Completed();
        const size_t consumed = engine.ConsumedWords().size();
        for (uint32_t i = 0; i < 512; ++i)
            SE_WriteRegister(0, 0, 160, i);
        EXPECT_EQ(pSeDeviceInfo->cmdLength, 16384u);
        se_flush(0);
        SE_WaitComplete(0);
        EXPECT_EQ(pSeDeviceInfo->cmdLength, 0u);
        EXPECT_EQ(engine.Completed() - completed, 512u * 7);
        EXPECT_EQ(Issued() - issued, 512u * 7);
        EXPECT_EQ(engine.ConsumedWords().size() - consumed, 512u * 8);
        EXPECT_EQ(engine.registers()[40], 511u);
        engine.registers()[40] = 0;
    }
    EXPECT_TRUE(engine.Errors().empty());
}

TEST_F(SeEngine, OneCommandMoreThanTheBufferStopsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            se_open();
            for (uint32_t i = 0; i < 513; ++i)
                SE_WriteRegister(0, 0, 160, i);
        },
        "pSeDeviceInfo->cmdLength\\+dwCommandLength <= \\(4\\*4096\\)");
}

TEST_F(SeEngine, IdleFallbackPullsTheIssuedCountBack)
{
    Open();
    SE_SetConstColor(0, 1);
    SE_Flush(0);
    SE_WaitComplete(0);
    ASSERT_EQ(engine.Completed(), 7u);
    // Another process counted instructions that this engine will never run.
    engine.counters()[se_words::kIssuedLo] = 1000;
    engine.SetRunning(false);
    engine.registers()[se_words::kRegControl] = 2; // busy: no fallback yet
    EXPECT_EQ(se_checkfinish(0, 1u << 28), 0);
    EXPECT_EQ(Issued(), 1000u);
    engine.registers()[se_words::kRegControl] = 0;
    EXPECT_EQ(se_checkfinish(0, 1u << 28), 1);
    EXPECT_EQ(Issued(), 7u);
}

TEST_F(SeEngine, CheckFinishAgainstAnExplicitCount)
{
    Open();
    engine.SetRunning(false);
    SE_SetConstColor(0, 1);
    SE_Flush(0);
    // Count 7 is not reached while the engine has not run; the queue number
    // in the top bits of high is no part of the count.
    EXPECT_EQ(se_checkfinish(7, 0x10000000), 0);
    EXPECT_EQ(se_checkfinish(0, 0x00000001), 0);
    engine.RunPending();
    EXPECT_EQ(se_checkfinish(7, 0x10000000), 1);
    EXPECT_EQ(engine.counters()[se_words::kCompletedLo], 7u); // refreshed from the registers
    EXPECT_EQ(se_checkfinish(8, 0), 1) << "idle with an empty ring counts as done";
}

TEST_F(SeEngine, IoctlAnswersOnlyTheIssuedCount)
{
    Open();
    engine.counters()[se_words::kIssuedLo] = 0x11223344;
    engine.counters()[se_words::kIssuedHi] = 5;
    uint32_t rec[2] = {1, 0};
    EXPECT_EQ(se_ioctl(SE_IOC_GET_INST_COUNT, rec), HR_OK);
    EXPECT_EQ(rec[0], 0x11223344u);
    EXPECT_EQ(rec[1], 5u);
    uint32_t other[4] = {1, 2, 3, 4};
    EXPECT_EQ(se_ioctl(0x80046B0F, other), HR_FAIL);
    EXPECT_EQ(other[0], 1u);
    EXPECT_EQ(other[3], 4u);
}

TEST_F(SeEngine, StoppedEngineStaysStill)
{
    // Once the engine is stopped, the ring and the counts stay as they are,
    // however the stop falls against a consumption under way.
    Open();
    for (uint32_t i = 0; i < 400; ++i) {
        for (uint32_t k = 0; k < 200; ++k)
            SE_SetConstColor(0, i);
        SE_Flush(0);
        for (volatile uint32_t spin = 0; spin < (i % 40) * 500; ++spin) {
        }
        engine.SetRunning(false);
        const uint32_t readPtr = engine.registers()[se_words::kRegReadPtr];
        const uint32_t count = engine.registers()[se_words::kRegCountLo];
        std::this_thread::sleep_for(std::chrono::microseconds(60));
        ASSERT_EQ(engine.registers()[se_words::kRegReadPtr], readPtr)
            << "consumed after the stop, round " << i;
        ASSERT_EQ(engine.registers()[se_words::kRegCountLo], count)
            << "counted after the stop, round " << i;
        engine.SetRunning(true);
        SE_WaitComplete(0);
    }
    EXPECT_EQ(engine.Completed(), 400u * 200 * 7);
}

TEST_F(SeEngine, QueueOneSharesTheDirectQueue)
{
    Open();
    SE_SetConstAlpha(1, 0x55);
    EXPECT_EQ(pSeDeviceInfo->cmdLength, 32u);
    SE_Flush(1);
    SE_WaitComplete(1);
    EXPECT_EQ(engine.Completed(), 7u);
    EXPECT_EQ(engine.registers()[40], 0x55u);
}

// The look a wait takes at whether it is done: the third look runs the
// engine, so a wait that gives up at once has looked twice (its first look
// and the last one before it gives up).
struct Looks {
    sim::SeEngineModel* engine;
    int n;
};
bool doneOnTheThirdLook(void* context)
{
    Looks* looks = static_cast<Looks*>(context);
    if (++looks->n == 3)
        looks->engine->RunPending();
    return se_checkfinish(0, 0) != 0;
}

// An engine found stalled before any instruction stands where every engine
// stands when it is opened (no instruction done, the read pointer at the
// ring's start). A wait that begins on that same engine, still there, gives
// up at once; an engine opened afterwards is a new one, waited for.
TEST_F(SeEngine, OnlyTheEngineFoundStalledFailsAWaitAtOnce)
{
    sim::Detach("/dev/se0");
    const struct {
        const char* name;
        bool reopen;
        bool cancelled; // waits cancelled before the close, undone after it
        bool waited;
    } cases[] = {
        {"the same engine, still where it stood", false, false, false},
        {"the engine closed and opened again", true, false, true},
        {"waits cancelled, the engine closed, opened again, waits undone", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto stalled = std::make_unique<sim::SeEngineModel>();
        stalled->SetRunning(false);
        sim::Attach("/dev/se0", stalled.get());
        ASSERT_EQ(se_open(), HR_OK);
        SE_SetConstColor(0, 1);
        SE_Flush(0);
        testing::internal::CaptureStdout();
        EXPECT_EQ(SE_WaitComplete(0), HR_FAIL);
        std::string out = testing::internal::GetCapturedStdout();
        ASSERT_NE(out.find("SE_WaitComplete: the graphics engine made no progress"),
                  std::string::npos)
            << out;

        std::unique_ptr<sim::SeEngineModel> next;
        sim::SeEngineModel* waitedOn = stalled.get();
        if (c.reopen) {
            if (c.cancelled)
                se_cancelWaits(true);
            se_close();
            ASSERT_EQ(pSeDeviceInfo, nullptr);
            next = std::make_unique<sim::SeEngineModel>();
            next->SetRunning(false);
            sim::Attach("/dev/se0", next.get());
            ASSERT_EQ(se_open(), HR_OK);
            if (c.cancelled)
                se_cancelWaits(false);
            waitedOn = next.get();
        }
        SE_SetConstColor(0, 2);
        SE_Flush(0);
        Looks looks = {waitedOn, 0};
        testing::internal::CaptureStdout();
        EXPECT_EQ(se_waitFor("next wait", doneOnTheThirdLook, &looks, 0), c.waited);
        out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(looks.n, c.waited ? 3 : 2);
        EXPECT_EQ(out.find("next wait: the graphics engine made no progress") != std::string::npos,
                  !c.waited)
            << out;
        while (pSeDeviceInfo)
            se_close();
        sim::Detach("/dev/se0");
    }
    sim::Attach("/dev/se0", &engine);
}

// Counts past 32 bits: the completed count's low word wraps into its high
// word while commands are outstanding, and completion is still judged by
// the whole count, both against the issued count and against an explicit one.
TEST_F(SeEngine, CountsThatCarryIntoTheHighWord)
{
    const struct {
        const char* name;
        uint64_t start;
    } cases[] = {
        {"the low word wraps during the command", 0xFFFFFFFDull},
        {"the low word wraps at its last instruction", 0xFFFFFFF9ull},
        {"the low word wraps right after it", 0xFFFFFFF8ull},
        {"the high word carries again", 0x1FFFFFFFEull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine.SetRunning(false);
        engine.SetCount(c.start);
        Open();
        SE_SetConstColor(0, 1); // 7 instructions
        SE_Flush(0);
        const uint64_t target = c.start + 7;
        EXPECT_EQ(Issued(), target);
        uint32_t rec[2] = {};
        ASSERT_EQ(se_ioctl(SE_IOC_GET_INST_COUNT, rec), HR_OK);
        EXPECT_EQ(se_checkfinish(0, 0), 0) << "not done before the engine ran";
        EXPECT_EQ(se_checkfinish(rec[0], rec[1]), 0);
        EXPECT_EQ(se_checkfinish(0, 1u << 28), 0);
        engine.RunPending();
        EXPECT_EQ(engine.Completed(), target);
        EXPECT_EQ(se_checkfinish(rec[0], rec[1]), 1);
        EXPECT_EQ(se_checkfinish(0, 0), 1);
        EXPECT_EQ(UpdateInstCount(), target);
        // Another command, waited for by the engine's own thread.
        engine.SetRunning(true);
        SE_SetConstColor(0, 2);
        SE_Flush(0);
        EXPECT_EQ(SE_WaitComplete(0), HR_OK);
        EXPECT_EQ(engine.Completed(), target + 7);
        EXPECT_EQ(Issued(), target + 7);
        while (pSeDeviceInfo)
            se_close();
    }
}

bool queueZeroDone(void*)
{
    return se_checkfinish(0, 0) != 0;
}

// Signals handled by the waiting thread, counted by its handler.
std::atomic<int> signalsHandled{0};

// Signals that reach the waiting thread (a handler without restart, so each
// cuts its pause short) neither end a wait nor make it take the engine for
// stalled: a slow engine is still waited for, in both forms of the wait. The
// engine is stopped and runs one command per signal, each signal sent once
// the wait has looked at the engine and handled before the command runs: all
// of them land while the wait is in progress, however busy the machine.
TEST_F(SeEngine, SignalsDuringAWaitDoNotEndIt)
{
    struct sigaction action = {}, saved;
    action.sa_handler = [](int) { ++signalsHandled; };
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &action, &saved), 0);
    struct Restore {
        sim::SeEngineModel& engine;
        struct sigaction saved;
        ~Restore()
        {
            engine.SetRunning(true);
            sigaction(SIGUSR1, &saved, nullptr);
        }
    } restore{engine, saved};
    Open();
    const struct {
        const char* name;
        unsigned pauseUs;
    } cases[] = {{"pausing between looks", 1000}, {"spinning between looks", 0}};
    const int kCommands = 20, kInstructions = 7; // each SE_SetConstColor
    // Far beyond the time of all the looks and signals, however busy the machine.
    const auto bound = std::chrono::seconds(60);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine.SetRunning(false);
        const uint64_t before = engine.Completed();
        for (int i = 0; i < kCommands; ++i)
            SE_SetConstColor(0, i);
        SE_Flush(0);
        const int handledBefore = signalsHandled;
        const pthread_t waiter = pthread_self();
        std::atomic<bool> ended{false};
        std::string missed; // read once the signaller is joined
        std::thread signaller([&] {
            const auto end = std::chrono::steady_clock::now() + bound;
            for (int i = 0; i < kCommands && missed.empty() && !ended; ++i) {
                engine.MarkLooks();
                while (!engine.WaitForALook(std::chrono::milliseconds(10)) && !ended)
                    if (std::chrono::steady_clock::now() > end) {
                        missed = "no look at the engine before command " + std::to_string(i);
                        break;
                    }
                if (!missed.empty() || ended)
                    break;
                const int seen = signalsHandled;
                pthread_kill(waiter, SIGUSR1);
                while (signalsHandled == seen && std::chrono::steady_clock::now() < end)
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
                if (signalsHandled == seen)
                    missed = "signal " + std::to_string(i) + " was not handled";
                engine.RunPending(kInstructions);
            }
            engine.RunPending(); // the rest, so that the wait ends after a miss too
        });
        testing::internal::CaptureStdout();
        const bool done = se_waitFor("signalled wait", queueZeroDone, nullptr, c.pauseUs);
        ended = true;
        signaller.join();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(done);
        EXPECT_EQ(out, "");
        ASSERT_EQ(missed, "");
        EXPECT_EQ(signalsHandled - handledBefore, kCommands);
        EXPECT_EQ(engine.Completed(), before + kCommands * kInstructions);
    }
}

} // namespace
