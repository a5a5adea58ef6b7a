// A fuzz target for the replay program: it prints the size of each input.
#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t size)
{
    std::printf("input of %zu bytes\n", size);
    return 0;
}
