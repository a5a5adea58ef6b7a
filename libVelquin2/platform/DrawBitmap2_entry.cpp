// The thin image-drawing entry points: each fixes some arguments of the
// common PNG drawer or of the bitmap drawer.
#include "Platform_Lib/Graphics/DirectGraphicsOnBoard3.h"
#include "Platform_Lib/Graphics/DrawBitmap2.h"

namespace
{

unsigned Cap(unsigned v, int limit)
{
    return v > (unsigned)limit ? (unsigned)limit : v;
}

// Percentages of the image turned into a source rectangle: a start of 100 or
// more is 0, a size of 100 or more the whole dimension.
void PercentRect(const DGIMAGEHDR* h, unsigned sxP, unsigned syP, unsigned swP, unsigned shP,
                 unsigned* sx, unsigned* sy, unsigned* sw, unsigned* sh)
{
    unsigned w = (unsigned)h->width, hh = (unsigned)h->height;
    *sx = sxP <= 99 ? w * sxP / 100 : 0;
    *sy = syP <= 99 ? hh * syP / 100 : 0;
    *sw = swP <= 99 ? w * swP / 100 : w;
    *sh = shP <= 99 ? hh * shP / 100 : hh;
}

HRESULT DrawPercent(void* handleDes, char* path, unsigned x, unsigned y, unsigned w, unsigned h,
                    bool keepAspect, unsigned sxP, unsigned syP, unsigned swP, unsigned shP,
                    _COLORKEYMODE keyMode, unsigned colorKey, _ALPHAMODE alphaMode,
                    unsigned char alpha1, unsigned char alpha2, int* width, int* height, bool* stop,
                    bool last)
{
    DGIMAGEHDR* header = nullptr;
    if (DG_GetPngHeader(path, &header) != HR_OK)
        return HR_FAIL;
    if (width)
        *width = header->width;
    if (height)
        *height = header->height;
    unsigned sx, sy, sw, sh;
    PercentRect(header, sxP, syP, swP, shP, &sx, &sy, &sw, &sh);
    HRESULT r = DG_DrawPngCommon(handleDes, x, y, w, h, keepAspect, header, sx, sy, sw, sh, keyMode,
                                 colorKey, alphaMode, alpha1, alpha2, stop, last);
    DG_FreePngHeader(header);
    return r;
}

} // namespace

HRESULT DG_DrawBitmapCommon(void* handleDes, unsigned x, unsigned y, unsigned w, unsigned h,
                            DGIMAGEHDR* header, unsigned sx, unsigned sy, unsigned sw, unsigned sh,
                            _COLORKEYMODE keyMode, unsigned colorKey, _ALPHAMODE alphaMode,
                            unsigned char alpha1, unsigned char alpha2, int)
{
    if (!header)
        return HR_FAIL;
    if (header->ENUM_IMG_TYPE != IMG_TYPE_PNG)
        return HR_OK; // bitmaps and Mvt images are not drawn here
    printf("DG_DrawBitmapCommon x=%d,y=%d,w=%d,h=%d ,sx=%d,sy=%d,sw=%d,sh=%d ,width=%d ,height=%d,"
           "filename=%s,ENUM_IMG_TYPE=%d,ori_width=%d,ori_height%d\n",
           x, y, w, h, sx, sy, sw, sh, header->width, header->height,
           header->filename ? header->filename : "(null)", header->ENUM_IMG_TYPE, header->ori_width,
           header->ori_height);
    return DG_DrawPngCommon(handleDes, x, y, w, h, false, header, sx, sy, sw, sh, keyMode, colorKey,
                            alphaMode, alpha1, alpha2, nullptr, false);
}

HRESULT DG_DrawPngFileEx1(void* handleDes, char* path, unsigned x, unsigned y, unsigned w,
                          unsigned h, bool keepAspect, unsigned sxP, unsigned syP, unsigned swP,
                          unsigned shP, _COLORKEYMODE keyMode, unsigned colorKey,
                          _ALPHAMODE alphaMode, unsigned char alpha1, unsigned char alpha2,
                          bool* stop)
{
    return DrawPercent(handleDes, path, x, y, w, h, keepAspect, sxP, syP, swP, shP, keyMode,
                       colorKey, alphaMode, alpha1, alpha2, nullptr, nullptr, stop, false);
}

extern "C" {

HRESULT DG_DrawPng(void* handleDes, unsigned x, unsigned y, DGIMAGEHDR* header, bool* stop)
{
    if (!header)
        return HR_FAIL;
    unsigned w = (unsigned)header->width, h = (unsigned)header->height;
    return DG_DrawPngCommon(handleDes, x, y, w, h, false, header, 0, 0, w, h, COLORKEY_NONE, 0,
                            ALPHAMODE_0, 255, 0, stop, false);
}

HRESULT DG_DrawPngEx(void* handleDes, unsigned x, unsigned y, unsigned w, unsigned h,
                     DGIMAGEHDR* header, _COLORKEYMODE keyMode, unsigned colorKey, bool* stop)
{
    if (!header)
        return HR_FAIL;
    w = Cap(w, header->width);
    h = Cap(h, header->height);
    return DG_DrawPngCommon(handleDes, x, y, w, h, false, header, 0, 0, w, h, keyMode, colorKey,
                            ALPHAMODE_0, 255, 0, stop, false);
}

HRESULT DG_DrawPngEx1(void* handleDes, unsigned x, unsigned y, unsigned w, unsigned h,
                      DGIMAGEHDR* header, unsigned sx, unsigned sy, unsigned sw, unsigned sh,
                      _COLORKEYMODE keyMode, unsigned colorKey, _ALPHAMODE alphaMode,
                      unsigned char alpha1, unsigned char alpha2, bool* stop)
{
    if (!header)
        return HR_FAIL;
    return DG_DrawPngCommon(handleDes, x, y, w, h, false, header, sx, sy, sw, sh, keyMode, colorKey,
                            alphaMode, alpha1, alpha2, stop, false);
}

HRESULT DG_DrawAlphaPng(void* handleDes, unsigned x, unsigned y, unsigned w, unsigned h,
                        DGIMAGEHDR* header, _ALPHAMODE alphaMode, unsigned char alpha1,
                        unsigned char alpha2, bool* stop)
{
    if (!header)
        return HR_FAIL;
    w = Cap(w, header->width);
    h = Cap(h, header->height);
    return DG_DrawPngCommon(handleDes, x, y, w, h, false, header, 0, 0, w, h, COLORKEY_NONE, 0,
                            alphaMode, alpha1, alpha2, stop, false);
}

HRESULT DG_DrawPngScale(void* handleDes, unsigned x, unsigned y, int, int, DGIMAGEHDR* header,
                        _COLORKEYMODE keyMode, unsigned colorKey, unsigned w, unsigned h,
                        bool* stop)
{
    if (!header)
        return HR_FAIL;
    return DG_DrawPngCommon(handleDes, x, y, w, h, false, header, 0, 0, (unsigned)header->width,
                            (unsigned)header->height, keyMode, colorKey, ALPHAMODE_0, 255, 0, stop,
                            false);
}

HRESULT DG_DrawPngFile(void* handleDes, unsigned x, unsigned y, char* path, bool* stop)
{
    DGIMAGEHDR* header = nullptr;
    if (DG_GetPngHeader(path, &header) != HR_OK)
        return HR_FAIL;
    HRESULT r = DG_DrawPng(handleDes, x, y, header, stop);
    DG_FreePngHeader(header);
    return r;
}

HRESULT DG_DrawPngFileEx1_resol(void* handleDes, char* path, unsigned x, unsigned y, unsigned w,
                                unsigned h, bool keepAspect, unsigned sxP, unsigned syP,
                                unsigned swP, unsigned shP, _COLORKEYMODE keyMode,
                                unsigned colorKey, _ALPHAMODE alphaMode, unsigned char alpha1,
                                unsigned char alpha2, int* width, int* height, bool* stop)
{
    return DrawPercent(handleDes, path, x, y, w, h, keepAspect, sxP, syP, swP, shP, keyMode,
                       colorKey, alphaMode, alpha1, alpha2, width, height, stop, false);
}

HRESULT DG_DrawPngFileEx1_resol_swap(void* handleDes, char* path, unsigned x, unsigned y,
                                     unsigned w, unsigned h, bool keepAspect, unsigned sxP,
                                     unsigned syP, unsigned swP, unsigned shP,
                                     _COLORKEYMODE keyMode, unsigned colorKey, _ALPHAMODE alphaMode,
                                     unsigned char alpha1, unsigned char alpha2, int* width,
                                     int* height, bool* stop, bool* swap)
{
    return DrawPercent(handleDes, path, x, y, w, h, keepAspect, sxP, syP, swP, shP, keyMode,
                       colorKey, alphaMode, alpha1, alpha2, width, height, stop,
                       swap ? *swap : false);
}

HRESULT DG_DrawBitmapEx1(void* handleDes, unsigned x, unsigned y, unsigned w, unsigned h,
                         DGIMAGEHDR* header, unsigned sx, unsigned sy, unsigned sw, unsigned sh,
                         _COLORKEYMODE keyMode, unsigned colorKey, _ALPHAMODE alphaMode,
                         unsigned char alpha1, unsigned char alpha2)
{
    if (!header)
        return HR_FAIL;
    return DG_DrawPngCommon(handleDes, x, y, w, h, false, header, sx, sy, sw, sh, keyMode, colorKey,
                            alphaMode, alpha1, alpha2, nullptr, false);
}

HRESULT DG_DrawBitmapEx(void* handleDes, unsigned x, unsigned y, unsigned w, unsigned h,
                        DGIMAGEHDR* header, _COLORKEYMODE keyMode, unsigned colorKey)
{
    if (!header)
        return HR_FAIL;
    unsigned ow = (unsigned)header->ori_width, oh = (unsigned)header->ori_height;
    if (header->ENUM_IMG_TYPE == IMG_TYPE_PNG)
        return DG_DrawPngCommon(handleDes, x, y, w, h, false, header, 0, 0, ow, oh, keyMode,
                                colorKey, ALPHAMODE_2, 255, 0, nullptr, false);
    return DG_DrawBitmapCommon(handleDes, x, y, w, h, header, 0, 0, ow, oh, keyMode, colorKey,
                               ALPHAMODE_2, 255, 0, 0);
}

HRESULT DG_DrawAlphaBitmap(void* handleDes, unsigned x, unsigned y, unsigned w, unsigned h,
                           DGIMAGEHDR* header, _ALPHAMODE alphaMode, unsigned char alpha1,
                           unsigned char alpha2)
{
    if (!header)
        return HR_FAIL;
    return DG_DrawBitmapCommon(handleDes, x, y, w, h, header, 0, 0, (unsigned)header->ori_width,
                               (unsigned)header->ori_height, COLORKEY_NONE, 0, alphaMode, alpha1,
                               alpha2, 0);
}

HRESULT DG_DrawBitmapScale(void* handleDes, unsigned x, unsigned y, int, int, DGIMAGEHDR* header,
                           _COLORKEYMODE keyMode, unsigned colorKey, unsigned w, unsigned h)
{
    if (!header)
        return HR_FAIL;
    return DG_DrawBitmapCommon(handleDes, x, y, w, h, header, 0, 0, (unsigned)header->width,
                               (unsigned)header->height, keyMode, colorKey, ALPHAMODE_0, 255, 0, 0);
}

HRESULT DG_DrawBitmapFile(void* handleDes, unsigned x, unsigned y, char* path)
{
    DGIMAGEHDR* header = nullptr;
    if (DG_GetBmpHeader(path, &header) != HR_OK) {
        puts("exit DG_DrawBitmapFile,failed!");
        return HR_FAIL;
    }
    unsigned ow = (unsigned)header->ori_width, oh = (unsigned)header->ori_height;
    HRESULT r = DG_DrawBitmapCommon(handleDes, x, y, ow, oh, header, 0, 0, ow, oh, COLORKEY_NONE, 0,
                                    ALPHAMODE_0, 255, 0, 0);
    DG_FreeBmpHeader(header);
    return r;
}

} // extern "C"
