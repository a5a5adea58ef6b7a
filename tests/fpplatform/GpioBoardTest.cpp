// ISO GPIO pins through the register window, and the board parameters.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <dirent.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "GPIO.h"
#include "PliTestSupport.h"
#include "TestFiles.h"
#include "pcb_enum.h"

namespace
{

class FpGpio : public FpPli
{
protected:
    uint32_t Reg(uint32_t r) { return *auth.Register(r); }
};

TEST_F(FpGpio, PinBitsAtTheRegisterAddresses)
{
    Init();
    *auth.Register(ISO_GPIO_OUTPUT_ENABLE0) = 0xA0A0A0A0;
    *auth.Register(ISO_GPIO_DATA0) = 0x0A0A0A0A;
    EXPECT_EQ(setISOGPIO(0, 1), 0);
    EXPECT_EQ(Reg(0xB8061100), 0xA0A0A0A1u);
    EXPECT_EQ(Reg(0xB8061108), 0x0A0A0A0Bu);
    EXPECT_EQ(setISOGPIO(0, 0), 0);
    EXPECT_EQ(Reg(0xB8061100), 0xA0A0A0A1u); // still an output
    EXPECT_EQ(Reg(0xB8061108), 0x0A0A0A0Au); // at level 0, nothing else changed

    struct Case {
        int pin, value;
        uint32_t enable, data; // register pair of the pin
        uint32_t bit;
    };
    const Case cases[] = {{31, 5, 0xB8061100, 0xB8061108, 1u << 31},
                          {32, 1, 0xB8061104, 0xB806110C, 1u << 0},
                          {33, 1, 0xB8061104, 0xB806110C, 1u << 1},
                          {48, 1, 0xB8061104, 0xB806110C, 1u << 16}};
    for (const Case& c : cases) {
        EXPECT_EQ(setISOGPIO(c.pin, c.value), 0);
        EXPECT_TRUE(Reg(c.enable) & c.bit) << c.pin;
        EXPECT_TRUE(Reg(c.data) & c.bit) << c.pin;
    }
    EXPECT_EQ(Reg(0xB806110C), 0x10003u);
}

TEST_F(FpGpio, PinAboveTheBlockStopsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Init();
    EXPECT_DEATH(setISOGPIO(49, 1), "GPIO:490: int setISOGPIO\\(int, int\\)");
    EXPECT_DEATH(setISOGPIO(-1, 1), "GPIO:490");
}

TEST_F(FpGpio, WithoutAWindowNothingIsWritten)
{
    EXPECT_EQ(setISOGPIO(0, 1), -1);
    EXPECT_EQ(Reg(0xB8061108), 0u);
}

TEST_F(FpGpio, LedTimelineIsTimeStamped)
{
    Init();
    auth.StartGpioTimeline(200);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    setISOGPIO(0, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    setISOGPIO(0, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const std::vector<sim::FpAuthDriverModel::GpioSample> t = auth.StopGpioTimeline();
    // The first sample seeing the pin high, then the first seeing it low again.
    size_t on = 0;
    while (on < t.size() && !(t[on].data0 & 1))
        ++on;
    ASSERT_LT(on, t.size());
    size_t off = on;
    while (off < t.size() && (t[off].data0 & 1))
        ++off;
    ASSERT_LT(off, t.size());
    EXPECT_EQ(t[on].enable0 & 1, 1u);
    EXPECT_EQ(t.size(), off + 1) << "one sample per change";
    EXPECT_GE(t[off].ms - t[on].ms, 20.0);
    EXPECT_LE(t[off].ms - t[on].ms, 1000.0);
}

const std::string kBoard = "/sys/moventa_boards/pcb_enum";

struct BoardFile {
    std::string name, text;
};

void writeBoard(const std::vector<BoardFile>& files)
{
    testing_support::WriteFile(kBoard + "/.keep", "");
    unlink((kBoard + "/.keep").c_str());
    for (const BoardFile& f : files)
        testing_support::WriteFile(kBoard + "/" + f.name, f.text);
}

void removeBoard()
{
    if (DIR* d = opendir(kBoard.c_str())) {
        while (const dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                unlink((kBoard + "/" + e->d_name).c_str());
        closedir(d);
    }
    rmdir(kBoard.c_str());
}

class BoardParameters : public ::testing::Test
{
protected:
    void TearDown() override { removeBoard(); }

    std::vector<std::pair<std::string, uint64_t>> Parse(int* rc, size_t* entries)
    {
        pcb_enum_t* table = nullptr;
        *rc = pcb_enum_parse(&table);
        std::vector<std::pair<std::string, uint64_t>> out;
        *entries = 0;
        if (table) {
            for (pcb_enum_t* e = table; e->name; ++e)
                out.emplace_back(e->name, e->value);
            *entries = out.size();
            EXPECT_EQ(table[out.size()].value, 0u); // the terminator
            pcb_enum_free(table);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(BoardParameters, ValuesInEveryBase)
{
    writeBoard({{"hex", "0x10\n"},
                {"octal", "010"},
                {"decimal", "42\n"},
                {"wide", "0xFFFFFFFFFFFFFFFF\n"},
                {"empty", ""}});
    ASSERT_EQ(symlink("/nowhere", (kBoard + "/dangling").c_str()), 0); // does not open: skipped
    int rc = 0;
    size_t n = 0;
    const auto values = Parse(&rc, &n);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(values,
              (std::vector<std::pair<std::string, uint64_t>>{{"decimal", 42},
                                                             {"empty", 0},
                                                             {"hex", 16},
                                                             {"octal", 8},
                                                             {"wide", 0xFFFFFFFFFFFFFFFFull}}));
}

TEST_F(BoardParameters, EmptyAndMissingFolder)
{
    writeBoard({});
    int rc = 0;
    size_t n = 9;
    EXPECT_TRUE(Parse(&rc, &n).empty());
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(n, 0u);

    removeBoard();
    testing::internal::CaptureStdout();
    pcb_enum_t* table = nullptr;
    EXPECT_EQ(pcb_enum_parse(&table), -1);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "miss /sys/moventa_boards/pcb_enum\n");
    EXPECT_EQ(table, nullptr);
}

TEST_F(BoardParameters, EntriesAddedDuringTheReadFindNoRoom)
{
    // The folder grows while it is read: the table holds what was counted
    // and its terminator, never more (the sanitizer build sees any overrun).
    writeBoard({{"first", "1"}});
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; !done; ++i) {
            const std::string path = kBoard + "/p" + std::to_string(i % 400);
            if (i % 800 < 400)
                testing_support::WriteFile(path, "0x7\n");
            else
                unlink(path.c_str());
        }
    });
    for (int round = 0; round < 300; ++round) {
        pcb_enum_t* table = nullptr;
        ASSERT_EQ(pcb_enum_parse(&table), 0);
        ASSERT_NE(table, nullptr);
        size_t n = 0;
        while (table[n].name)
            ++n;
        EXPECT_EQ(table[n].value, 0u);
        pcb_enum_free(table);
    }
    done = true;
    writer.join();
}

TEST_F(BoardParameters, PrintOnlyAndProgramTable)
{
    writeBoard({{"panel", "0x3\n"}});
    testing::internal::CaptureStdout();
    EXPECT_EQ(pcb_enum_parse(nullptr), 0);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "/sys/moventa_boards/pcb_enum/panel  0x3\n");

    EXPECT_EQ(pcb_enum_init(), 0);
    ASSERT_NE(g_pcb_enum, nullptr);
    EXPECT_STREQ(g_pcb_enum[0].name, "panel");
    EXPECT_EQ(g_pcb_enum[0].value, 3u);
    EXPECT_EQ(g_pcb_enum[1].name, nullptr);
}

} // namespace
