// The performance log and its VCD file, the hardware semaphore and the
// watchpoints, against the driver models.
#include "PliFixture.h"

#include "TestFiles.h"

#include <thread>

namespace
{

using pli_test::At;
using pli_test::PliTest;
using pli_test::Words;
using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::SetCpuInfo;

const unsigned long kAlloc = 0x40086B02;
const unsigned long kFree = 0x00006B03;

// Info words of log entries.
uint32_t task(uint32_t id, uint32_t cpu)
{
    return 0x40000000u | cpu << 24 | id;
}
uint32_t event(uint32_t id, uint32_t cpu)
{
    return 0x20000000u | cpu << 24 | id;
}
uint32_t interrupt(uint32_t id, uint32_t cpu, bool entering)
{
    return (entering ? 0x10000000u : 0) | cpu << 24 | id;
}

const char kTwoProcessors[] = "processor\t: 0\nmodel name\t: ARMv7 Processor rev 1 (v7l)\n\n"
                              "processor\t: 1\nmodel name\t: ARMv7 Processor rev 1 (v7l)\n\n";

const char kHeader[] = "$date\n Jan 1, 1900 0:00:00\n$end\n\n"
                       "$version\n System Performance Graph\n$end\n\n"
                       "$timescale\n 1000 ns\n$end\n\n";

class PliLog : public PliTest
{
protected:
    const std::string path = "/tmp/perf.vcd";

    void SetUp() override
    {
        PliTest::SetUp();
        SetCpuInfo(kTwoProcessors);
        Init();
    }

    // Stops the log into path; returns what was printed.
    std::string Stop(int expected = 0)
    {
        out.Start();
        EXPECT_EQ(pli_stopLog(path.c_str()), expected);
        return out.Take();
    }
};

TEST_F(PliLog, InitAllocatesTheBufferAndHandsItToTheDriver)
{
    struct Case {
        int size;
        uint32_t allocated;
    };
    for (const Case& c : {Case{0, 0x600000}, Case{1000, 1000}, Case{1005, 1000}}) {
        SCOPED_TRACE(c.size);
        driver->ClearRequests();
        driver->timeScale = 90 + c.size;
        ASSERT_EQ(pli_initLog(c.size), 0);
        EXPECT_EQ(driver->RequestsOf(kAlloc).at(0).bytes, Words({c.allocated, 0}));
        EXPECT_STREQ(record_pointer->name, "log buffe"); // cut to 9
        EXPECT_NE(log_struct.address, 0u);
        EXPECT_EQ(log_struct.size, c.allocated);
        EXPECT_EQ(driver->RequestsOf(0x40086B0B).at(0).bytes,
                  Words({log_struct.address, c.allocated}));
        EXPECT_EQ(time_scale, 90 + c.size);

        out.Start();
        EXPECT_EQ(pli_initLog(c.size), 1);
        EXPECT_EQ(out.Take(), "error, log mechanism is in use...\n");

        uint32_t buffer = log_struct.address;
        EXPECT_EQ(pli_freeLog(), 0);
        EXPECT_EQ(driver->RequestsOf(0x00006B0C).size(), 1u);
        EXPECT_EQ(driver->RequestsOf(kFree).at(0).value, buffer);
        EXPECT_EQ(log_struct.address, 0u);
        EXPECT_EQ(log_struct.size, 0u);
        EXPECT_EQ(record_pointer, nullptr);
    }
    out.Start();
    EXPECT_EQ(pli_freeLog(), 1);
    EXPECT_EQ(out.Take(), "error, log mechanism must be initialized first...\n");
}

TEST_F(PliLog, NoLogWithoutMemory)
{
    driver->outOfMemory = true;
    out.Start();
    EXPECT_EQ(pli_initLog(1000), 1);
    out.Take();
    EXPECT_EQ(log_struct.address, 0u);
    EXPECT_TRUE(driver->RequestsOf(0x40086B0B).empty());
    driver->outOfMemory = false;
    EXPECT_EQ(pli_initLog(1000), 0); // and the next try may succeed
}

TEST_F(PliLog, NoLogLargerThanABufferCanBe)
{
    // The size field of an allocation has 28 bits; the bits above it are
    // the kind of memory. A ring of such a size would be larger than its
    // buffer and the driver would write beyond it.
    for (int size : {0x10000040, -8, static_cast<int>(0x80000000u)}) {
        SCOPED_TRACE(size);
        driver->ClearRequests();
        out.Start();
        EXPECT_EQ(pli_initLog(size), 1);
        out.Take();
        EXPECT_EQ(log_struct.address, 0u);
        EXPECT_EQ(log_struct.size, 0u);
        EXPECT_TRUE(driver->Requests().empty());
        if (log_struct.address)
            pli_freeLog();
    }
}

TEST_F(PliLog, StartEventAndFlushReachTheDriver)
{
    ASSERT_EQ(pli_initLog(64), 0);
    EXPECT_EQ(pli_startLog(), 0);
    EXPECT_TRUE(driver->Logging());
    EXPECT_EQ(pli_logEvent(12), 0);
    EXPECT_EQ(driver->RequestsOf(0x00006B11).at(0).value, 12u);
    driver->SetResult(0x40086B06, 5);
    EXPECT_EQ(pli_flushMemory(0x1000, 0x20), 5);
    EXPECT_EQ(driver->RequestsOf(0x40086B06).at(0).bytes, Words({0x1000, 0x20}));
}

TEST_F(PliLog, StopWithoutALogRefuses)
{
    EXPECT_EQ(Stop(1), "error, log mechanism must be initialized first...\n");
    EXPECT_TRUE(driver->RequestsOf(0x80086B0E).empty());
    EXPECT_FALSE(FileExists(path));
}

TEST_F(PliLog, WriterRefusesAStartOutsideTheLog)
{
    unsigned char elsewhere[16];
    out.Start();
    pli_writeVcdLog(path.c_str(), elsewhere, 0); // no log at all
    ASSERT_EQ(pli_initLog(64), 0);
    unsigned char* buffer = At(log_struct.address);
    for (unsigned char* oldest : {buffer + 64, buffer + 4, buffer - 8})
        pli_writeVcdLog(path.c_str(), oldest, 1);
    std::string printed = out.Take();
    std::string once = "error, log mechanism must be initialized first...\n";
    EXPECT_EQ(printed, once + once + once + once);
    EXPECT_FALSE(FileExists(path));
}

TEST_F(PliLog, StopRefusesAnOffsetTheDriverCannotHaveWritten)
{
    ASSERT_EQ(pli_initLog(64), 0);
    for (uint32_t offset : {12u, 64u, 72u}) {
        driver->SetStopAnswer(offset, 0);
        std::string printed = Stop(1);
        EXPECT_EQ(printed, "error, log offset " + std::to_string(offset) + " is invalid...\n");
        EXPECT_FALSE(FileExists(path));
    }
}

TEST_F(PliLog, OneTaskPerProcessorGivesTwoScopes)
{
    ASSERT_EQ(pli_initLog(64), 0);
    driver->SetTaskName(5, "init");
    driver->SetTaskName(7, "kswapd0");
    driver->LogEntry(1000, task(5, 0));
    driver->LogEntry(1270, task(7, 1));
    EXPECT_EQ(Stop(), "cpu count: 2 \nwriting log data...done\n");

    // Both wires rise; no task was running before, so nothing falls.
    std::string expected = std::string(kHeader) + "$scope module SP0 $end\n"
                                                  "$var wire 1 000 task[000005]:init $end\n"
                                                  "$upscope $end\n"
                                                  "$scope module SP1 $end\n"
                                                  "$var wire 1 001 task[000007]:kswapd0 $end\n"
                                                  "$upscope $end\n"
                                                  "$enddefinitions  $end\n\n"
                                                  "$dumpvars\n"
                                                  "0 000\n"
                                                  "0 001\n"
                                                  "#0\n1 000\n"
                                                  "#10\n1 001\n";
    EXPECT_EQ(ReadFile(path), expected);
    // The flush covered the whole buffer before reading.
    EXPECT_EQ(driver->RequestsOf(0x40086B06).at(0).bytes, Words({log_struct.address, 64}));
}

TEST_F(PliLog, EveryKindOfEntryInOrderOfAppearance)
{
    driver->timeScale = 27;
    ASSERT_EQ(pli_initLog(256), 0);
    driver->SetTaskName(1, "a-sixteen-char-n"); // exactly 16: no terminator from the driver
    driver->SetTaskName(2, "idle");
    const uint32_t entries[][2] = {
        {100, task(1, 0)},
        {127, interrupt(33, 0, true)},
        {154, interrupt(33, 0, false)},
        {154, event(4, 1)},
        {181, task(2, 0)}, // replaces task 1 on CPU 0
        {208, task(2, 0)}, // the same task again: nothing falls
        {235, task(1, 1)}, // task 1 of CPU 1 is a signal of its own
    };
    for (const auto& e : entries)
        driver->LogEntry(e[0], e[1]);
    EXPECT_EQ(Stop(), "cpu count: 2 \nwriting log data...done\n");

    std::string expected = std::string(kHeader) +
                           "$scope module SP0 $end\n"
                           "$var wire 1 001 interrupt33 $end\n"
                           "$var wire 1 000 task[000001]:a-sixteen-char-n $end\n"
                           "$var wire 1 003 task[000002]:idle $end\n"
                           "$upscope $end\n"
                           "$scope module SP1 $end\n"
                           "$var wire 1 004 task[000001]:a-sixteen-char-n $end\n"
                           "$var wire 1 002 event4 $end\n"
                           "$upscope $end\n"
                           "$enddefinitions  $end\n\n"
                           "$dumpvars\n0 000\n0 001\n0 002\n0 003\n0 004\n"
                           "#0\n1 000\n"
                           "#1\n1 001\n"
                           "#2\n0 001\n"
                           "#2\n1 002\n0 002\n"
                           "#3\n1 003\n0 000\n"
                           "#4\n1 003\n"
                           "#5\n1 004\n";
    EXPECT_EQ(ReadFile(path), expected);
}

TEST_F(PliLog, TimesComeFromTheTickTotal)
{
    // 10 ticks at a time with a scale of 27: adding truncated quotients
    // would never advance.
    driver->timeScale = 27;
    ASSERT_EQ(pli_initLog(64), 0);
    for (uint32_t i = 0; i < 4; i++)
        driver->LogEntry(i * 10, interrupt(1, 0, i % 2 == 0));
    Stop();
    std::string body = ReadFile(path);
    EXPECT_EQ(body.substr(body.find("$dumpvars")),
              "$dumpvars\n0 000\n#0\n1 000\n#0\n0 000\n#0\n1 000\n#1\n0 000\n");
}

TEST_F(PliLog, AWrappedRingStartsAtItsOldestEntry)
{
    driver->timeScale = 1;
    ASSERT_EQ(pli_initLog(32), 0); // four entries
    // Six entries: the fifth and sixth overwrite the first two, and the
    // counter wraps at 2^32 between the fourth and the fifth.
    const uint32_t stamps[] = {0xFFFFFF00u, 0xFFFFFF10u, 0xFFFFFF20u, 0xFFFFFFF0u, 0x10u, 0x20u};
    for (uint32_t i = 0; i < 6; i++)
        driver->LogEntry(stamps[i], event(i, 0));
    EXPECT_EQ(Stop(), "cpu count: 2 \nwriting log data...done\n");
    std::string body = ReadFile(path);
    std::string changes = body.substr(body.find("$dumpvars"));
    // Events 2..5 in order; a step across the counter's wrap counts one
    // tick less than the plain difference.
    EXPECT_EQ(changes, "$dumpvars\n0 000\n0 001\n0 002\n0 003\n"
                       "#0\n1 000\n0 000\n"
                       "#208\n1 001\n0 001\n"
                       "#239\n1 002\n0 002\n"
                       "#255\n1 003\n0 003\n");
    EXPECT_NE(body.find("$var wire 1 000 event2 $end\n$var wire 1 001 event3 $end\n"
                        "$var wire 1 002 event4 $end\n$var wire 1 003 event5 $end\n"),
              std::string::npos);
}

TEST_F(PliLog, AnEmptyRingHasNoValueChanges)
{
    ASSERT_EQ(pli_initLog(32), 0);
    EXPECT_EQ(Stop(), "cpu count: 2 \nwriting log data...done\n");
    EXPECT_EQ(ReadFile(path), std::string(kHeader) + "$scope module SP0 $end\n$upscope $end\n"
                                                     "$scope module SP1 $end\n$upscope $end\n"
                                                     "$enddefinitions  $end\n\n$dumpvars\n");
}

TEST_F(PliLog, FullTablesStopTheWriterBeforeTheFile)
{
    struct Case {
        const char* message;
        uint32_t (*info)(uint32_t id);
        uint32_t limit;
    };
    const Case cases[] = {
        {"too many tasks...\n", [](uint32_t id) { return task(id, 0); }, 400},
        {"too many events...\n", [](uint32_t id) { return event(id, 1); }, 40},
        {"too many interrupts...\n", [](uint32_t id) { return interrupt(id, 0, true); }, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        for (uint32_t count : {c.limit, c.limit + 1}) {
            unlink(path.c_str());
            ASSERT_EQ(pli_initLog(static_cast<int>(8 * (count + 1))), 0);
            for (uint32_t id = 0; id < count; id++)
                driver->LogEntry(id, c.info(id));
            std::string printed = Stop();
            if (count == c.limit) {
                EXPECT_EQ(printed, "cpu count: 2 \nwriting log data...done\n");
                EXPECT_TRUE(FileExists(path));
            } else {
                EXPECT_EQ(printed, std::string("cpu count: 2 \n") + c.message);
                EXPECT_FALSE(FileExists(path));
            }
            pli_freeLog();
        }
    }
}

TEST_F(PliLog, ProcessorCountComesFromCpuinfo)
{
    SetCpuInfo("model name\t: one core\nBogoMIPS\t: 100\n");
    ASSERT_EQ(pli_initLog(32), 0);
    driver->LogEntry(1, task(3, 1)); // a processor the count does not know
    EXPECT_EQ(Stop(), "cpu count: 1 \nwriting log data...error cpu id: 1 \ndone\n");
    std::string body = ReadFile(path);
    EXPECT_EQ(body.find("SP1"), std::string::npos);
    EXPECT_NE(body.find("#0\n1 000\n"), std::string::npos); // the entry is still used
}

TEST_F(PliLog, ARingChangedBetweenThePassesEndsTheFileNotTheHost)
{
    ASSERT_EQ(pli_initLog(32), 0);
    driver->LogEntry(1, task(3, 0));
    driver->LogEntry(2, task(4, 0));
    uint32_t buffer = log_struct.address;
    driver->onTaskName = [buffer](uint32_t) {
        uint32_t info = event(9, 0);
        memcpy(At(buffer) + 12, &info, 4); // the second entry becomes an unknown event
    };
    EXPECT_EQ(
        Stop(),
        "cpu count: 2 \nwriting log data...event_record error in record index...[20000009]\n");
    driver->onTaskName = nullptr;
    std::string body = ReadFile(path);
    EXPECT_EQ(body.substr(body.size() - 12), "#0\n1 000\n#0\n");
}

TEST_F(PliTest, HardwareSemaphoreRequestsAndTheProcessMutex)
{
    Init();
    driver->SetResult(0x00006B14, 3);
    EXPECT_EQ(pli_initHWSem(), 1);
    EXPECT_EQ(pli_lockHWSem(), 1);
    EXPECT_EQ(pli_unlockHWSem(), 3);
    std::vector<sim::DriverRequest> sent = driver->Requests();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].command, 0x00006B12u);
    EXPECT_EQ(sent[1].command, 0x00006B13u);
    EXPECT_EQ(sent[2].command, 0x00006B14u);

    EXPECT_EQ(pli_hwInit(), 1);
    EXPECT_EQ(g_HwMutex.tag, OSAL_TAG_MUTEX);
    EXPECT_EQ(pli_hwLock(), 1);
    HRESULT other = HR_OK;
    std::thread([&] { other = osal_MutexTryLock(&g_HwMutex); }).join();
    EXPECT_EQ(other, HR_FAIL);
    EXPECT_EQ(pli_hwUnlock(), HR_OK);
    std::thread([&] {
        other = osal_MutexTryLock(&g_HwMutex);
        osal_MutexUnlock(&g_HwMutex);
    }).join();
    EXPECT_EQ(other, HR_OK);
    osal_MutexDestroy(&g_HwMutex);
}

TEST(PliWatch, SetAndClearGoThroughTheWatchDevice)
{
    sim::WatchModel watch;
    sim::Attach("/dev/watch", &watch);
    EXPECT_EQ(pli_setWatchPoint(0x80001000, 2), 1);
    uint32_t address = 0, type = 0;
    EXPECT_TRUE(watch.Armed(&address, &type));
    EXPECT_EQ(address, 0x80001000u);
    EXPECT_EQ(type, 2u);
    EXPECT_EQ(watch.RequestsOf(0x40086A02).at(0).bytes, Words({0x80001000, 2}));
    EXPECT_EQ(pli_clrWatchPoint(), 1);
    EXPECT_FALSE(watch.Armed(nullptr, nullptr));
    EXPECT_EQ(sim::OpenDeviceCount(), 0);

    watch.failOpen = true;
    pli_test::Output out;
    out.Start();
    EXPECT_EQ(pli_setWatchPoint(0x1000, 1), 0);
    EXPECT_EQ(pli_clrWatchPoint(), 0);
    EXPECT_EQ(out.Take(), "can't open /dev/watch\ncan't open /dev/watch\n");
    EXPECT_EQ(watch.Requests().size(), 2u);
    sim::Detach("/dev/watch");

#if !defined(__arm__)
    // Only ARM builds can read the debug unit; elsewhere nothing is set.
    address = type = 9;
    EXPECT_EQ(pli_getWatchPoint(&address, &type), 1);
    EXPECT_EQ(address, 0u);
    EXPECT_EQ(type, 0u);
#endif
}

} // namespace
