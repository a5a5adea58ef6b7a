// Bitmap, tagged bitmap and "MV" header reader on arbitrary files.
#include "ImageFuzzCommon.h"
#include "Platform_Lib/Graphics/DrawBitmap2.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = FuzzInputFile(data, size);
    DGIMAGEHDR* h = nullptr;
    if (DG_GetBmpHeader(path.c_str(), &h) == HR_OK) {
        // A header that was accepted describes rows that fit an int.
        if (h->pitch < 0 || h->bytes_per_pixel < 1 || h->filename == nullptr)
            __builtin_trap();
        DG_FreeBmpHeader(h);
    } else if (h != nullptr) {
        __builtin_trap();
    }
    return 0;
}
