// The data model of the targets (32-bit ARM EABI, 32-bit MIPS o32, both
// little-endian), which every size and offset assertion of the tree assumes.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if !defined(__arm__) && !defined(__mips__)
#error "target-only checks: build them with cmake/toolchain-armel.cmake or toolchain-mipsel.cmake"
#endif

static_assert(sizeof(void*) == 4 && sizeof(long) == 4 && sizeof(size_t) == 4, "ILP32");
static_assert(sizeof(long long) == 8 && sizeof(wchar_t) == 4, "64-bit long long, 32-bit wchar_t");
// EABI and o32 align 64-bit members to 8 (i386 and the old ARM ABI to 4):
// records with such members get padding the layouts count on.
struct WithWide {
    uint32_t a;
    int64_t b;
    double c;
};
static_assert(offsetof(WithWide, b) == 8 && offsetof(WithWide, c) == 16 && sizeof(WithWide) == 24,
              "8-byte alignment of 64-bit members");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "little-endian targets");
#if defined(__arm__)
static_assert(std::is_unsigned<char>::value, "plain char is unsigned on ARM");
#else
static_assert(std::is_signed<char>::value, "plain char is signed on MIPS");
#endif

namespace
{

TEST(TargetModel, RunsWithTheLayoutsByteOrderAndCharSignedness)
{
    // Read back at run time under the emulator, not folded by the compiler.
    volatile uint32_t word = 0x11223344u;
    uint32_t copy = word;
    unsigned char bytes[4];
    std::memcpy(bytes, &copy, sizeof bytes);
    EXPECT_EQ(bytes[0], 0x44);
    EXPECT_EQ(bytes[3], 0x11);

    volatile char code = static_cast<char>(-56);
    const int widened = code;
#if defined(__arm__)
    EXPECT_EQ(widened, 200)
        << "a comparison with a negative code needs an explicit signed cast here";
#else
    EXPECT_EQ(widened, -56);
#endif
    EXPECT_EQ(static_cast<signed char>(code), -56);
}

} // namespace
