// The streaming PNG decoder on arbitrary files, read in uneven pieces.
#include "ImageFuzzCommon.h"
#include "Platform_Lib/Graphics/DrawBitmap2.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = FuzzInputFile(data, size);
    dec_info_sw state;
    if (open_decompress_PNG_File(const_cast<char*>(path.c_str()), &state, 0, 0, 0, 0) != HR_OK)
        return 0;
    static char buffer[4099];
    unsigned piece = 8;
    long long total = 0;
    int n;
    while ((n = read_PNG_Data(&state, buffer, piece)) > 0) {
        total += n;
        if (total > 4LL * 4096 * 4096 + 8)
            __builtin_trap(); // more than the image holds
        piece = piece * 3 % 4099 + 5;
    }
    close_PNG_File(&state);
    return 0;
}
