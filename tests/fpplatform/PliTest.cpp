// flashpane's platform layer over "/dev/auth": initialisation, the register
// window, contiguous memory with its three address forms and the records.
#include <gtest/gtest.h>

#include <cstring>

#include "PliTestSupport.h"

namespace
{

using Request = sim::FpAuthDriverModel::Request;

uint32_t addressOf(const void* p)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

TEST_F(FpPli, InitHandsTheIdentificationRecordOnce)
{
    Capture();
    ASSERT_EQ(pli_init(), 0);
    EXPECT_EQ(Captured(), "pli initialization...\n");
    EXPECT_EQ(auth.IdRecord(), std::string("Moventa DVR\0\0\0\0\0\0\0\0\0", 20));
    const std::vector<Request> r = auth.Requests();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].command, 0x80146B01u);
    EXPECT_EQ(r[1].command, 0x20006B09u);
    EXPECT_EQ(start_addr, auth.WindowBase());

    const int fd = dvr_auth;
    Capture();
    EXPECT_EQ(pli_init(), 1);
    EXPECT_EQ(Captured(), "open pli interface twice...\n");
    EXPECT_EQ(dvr_auth, fd);
    EXPECT_EQ(sim::DeviceOf(fd), &auth);
    EXPECT_EQ(auth.Requests().size(), 2u);
}

TEST_F(FpPli, FailedInitLeavesNoRegisterWindow)
{
    sim::Detach("/dev/auth");
    Capture();
    EXPECT_EQ(pli_init(), 1);
    EXPECT_EQ(Captured(), "pli initialization...\ncan't open device file...\n");
    sim::Attach("/dev/auth", &auth);

    auth.failInit = true;
    EXPECT_EQ(pli_init(), 1);
    EXPECT_EQ(dvr_auth, 0);
    EXPECT_EQ(start_addr, 0u);
    EXPECT_EQ(sim::OpenDeviceCount(), 0);
    EXPECT_EQ(pli_getIOAddress(0xB8008004), nullptr);
    EXPECT_EQ(pli_readReg32(0xB8008004), 0u); // the smallest granule
    EXPECT_EQ(pli_writeReg32(0xB8061108, 1), -1);
    // Without a driver nothing is allocated, and no error is taken for an address.
    EXPECT_EQ(pli_allocContinuousMemoryMesg("x", 100, nullptr, nullptr), nullptr);

    auth.failInit = false;
    Init(); // a later init is not refused as a second one
}

TEST_F(FpPli, RegisterWindow)
{
    auth.startOverride = 0x40000000;
    Init();
    EXPECT_EQ(pli_getIOAddress(0xB8008004), reinterpret_cast<void*>(0x7FF08004));
    pli_close();

    auth.startOverride = 0;
    Init();
    EXPECT_EQ(pli_getIOAddress(0xB8008004), const_cast<uint32_t*>(auth.Register(0xB8008004)));
    auth.SetGranuleBits(2);
    EXPECT_EQ(pli_readReg32(0xB8008004) >> 16 & 3, 2u);
    EXPECT_EQ(pli_writeReg32(0xB8061108, 0x1234), 0);
    EXPECT_EQ(*auth.Register(0xB8061108), 0x1234u);
}

TEST_F(FpPli, RoundUpToAPowerOfTwo)
{
    const uint32_t cases[][2] = {{0, 16},
                                 {1, 16},
                                 {16, 16},
                                 {17, 32},
                                 {4096, 4096},
                                 {5000, 8192},
                                 {0x80000000, 0x80000000},
                                 {0x80000001, 0x80000000}};
    for (const auto& c : cases)
        EXPECT_EQ(pli_roundUpPow2(c[0]), c[1]) << c[0];
}

TEST_F(FpPli, AllocationRecordsAndAddressForms)
{
    Init();
    const uint32_t requested = total_size, allocated = alloc_size;
    struct Case {
        const char* name;
        uint32_t size, recordedSize, recordedAlloc;
        const char* recordedName;
    };
    const Case cases[] = {
        {"tiny", 100, 4096, 4096, "tiny"},
        {"graphics", 5000, 5000, 8192, "graphics"},
        {"averyverylongname", 0x20000, 0x20000, 0x20000, "averyvery"},
    };
    for (const Case& c : cases) {
        uint32_t alias = 0, phys = 0;
        void* cached = pli_allocContinuousMemoryMesg(c.name, c.size, &alias, &phys);
        ASSERT_NE(cached, nullptr) << c.name;
        EXPECT_EQ(alias, addressOf(cached) + 0x20000000u);
        EXPECT_EQ(auth.CachedOf(phys), addressOf(cached));
        EXPECT_EQ(phys % 4096, 0u);

        const std::vector<Request> r = auth.Requests();
        ASSERT_GE(r.size(), 2u);
        EXPECT_EQ(r[r.size() - 2].command, 0x20006B03u);
        EXPECT_EQ(r[r.size() - 2].a, c.recordedSize);
        EXPECT_EQ(r.back().command, 0x80086B1Eu);
        EXPECT_EQ(r.back().a, phys);
        EXPECT_EQ(r.back().b, c.recordedSize);

        ASSERT_NE(record_pointer, nullptr);
        EXPECT_EQ(record_pointer->address, addressOf(cached));
        EXPECT_EQ(record_pointer->attribute, 0u);
        EXPECT_EQ(record_pointer->size, c.recordedSize);
        EXPECT_EQ(record_pointer->allocSize, c.recordedAlloc);
        EXPECT_STREQ(record_pointer->name, c.recordedName);

        // The cached address and its uncached alias are the same memory.
        std::memset(reinterpret_cast<void*>(static_cast<uintptr_t>(alias)), 0x5A, c.recordedSize);
        EXPECT_EQ(static_cast<unsigned char*>(cached)[c.recordedSize - 1], 0x5A);
    }
    EXPECT_EQ(total_size - requested, 4096u + 5000u + 0x20000u);
    EXPECT_EQ(alloc_size - allocated, 4096u + 8192u + 0x20000u);
}

TEST_F(FpPli, SizeLimits)
{
    Init();
    const size_t before = auth.Requests().size();
    EXPECT_EQ(pli_allocContinuousMemoryMesg("zero", 0, nullptr, nullptr), nullptr);
    // 2^28 and more is refused, not cut to its low 28 bits.
    Capture();
    EXPECT_EQ(pli_allocContinuousMemoryMesg("huge", 0x10000100, nullptr, nullptr), nullptr);
    EXPECT_EQ(Captured(), "[PLI] allocation failure... Allocate size = 268435712\n");
    EXPECT_EQ(auth.Requests().size(), before);
}

TEST_F(FpPli, ListAllMemory)
{
    Init();
    void* p = pli_allocContinuousMemoryMesg("listed", 300, nullptr, nullptr);
    ASSERT_NE(p, nullptr);
    Capture();
    pli_listAllMemory();
    const std::string out = Captured();
    char line[128];
    std::snprintf(line, sizeof line, "\taddress: %p, size: %8d, alloc: %8d, message: %s \n", p,
                  4096, 4096, "listed");
    EXPECT_EQ(out.find(std::string("memory allocated by pli:\n") + line), 0u) << out;
    char totals[128];
    std::snprintf(
        totals, sizeof totals,
        "all memory requested by kcpu pli:\t%8d\nall memory allocated by kcpu pli:\t%8d\n",
        static_cast<int>(total_size), static_cast<int>(alloc_size));
    EXPECT_EQ(out.substr(out.size() - std::strlen(totals)), totals);
}

TEST_F(FpPli, FlushThreadNamesAndDiscardedCalls)
{
    Init();
    pli_flushRange(0x02001000, 0x02003000);
    const Request r = auth.Requests().back();
    EXPECT_EQ(r.command, 0x80086B22u);
    EXPECT_EQ(r.a, 0x02001000u);
    EXPECT_EQ(r.b, 0x2000u);

    EXPECT_EQ(pli_setThreadName("tty_led"), 0);
    EXPECT_EQ(pli_setThreadName("a-name-longer-than-sixteen"), 0);
    EXPECT_EQ(auth.ThreadNames(), (std::vector<std::string>{"tty_led", "a-name-longer-t"}));

    Capture();
    EXPECT_EQ(pli_allocGraphicMemory(4096, nullptr), nullptr);
    EXPECT_EQ(Captured(), "<<< This function is discarded >>>\n");
}

} // namespace
