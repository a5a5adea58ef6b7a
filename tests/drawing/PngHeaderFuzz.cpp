// PNG header reader on arbitrary files.
#include "ImageFuzzCommon.h"
#include "Platform_Lib/Graphics/DrawBitmap2.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = FuzzInputFile(data, size);
    DGIMAGEHDR* h = nullptr;
    bool interlaced = false;
    if (DG_GetPngHeader_int(path.c_str(), &h, &interlaced) == HR_OK) {
        if (h->width <= 0 || h->pitch < h->width || h->ENUM_IMG_TYPE != IMG_TYPE_PNG)
            __builtin_trap();
        DG_FreePngHeader(h);
    }
    return 0;
}
