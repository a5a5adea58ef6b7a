// Image files: headers of BMP, the platform maker's "MV" images and PNG,
// PNG decoding into DirectFB surfaces, DirectFB's image provider for other
// files, and the streaming PNG decoder the host uses.
#pragma once

#include <stdio.h>

#include "DGTypes.h"

// ---- Headers (C++ names) ----------------------------------------------------
HRESULT DG_GetBmpHeader(const char* path, DGIMAGEHDR** out);
HRESULT DG_GetPngHeader(char* path, DGIMAGEHDR** out);
HRESULT DG_GetPngHeader_int(const char* path, DGIMAGEHDR** out, bool* interlaced);
HRESULT DG_FreeBmpHeader(DGIMAGEHDR* header);
extern "C" HRESULT DG_FreePngHeader(DGIMAGEHDR* header);

// ---- Drawing (C++ names) ----------------------------------------------------
HRESULT DG_DrawPngCommon(void* handleDes, unsigned x, unsigned y, unsigned w, unsigned h,
                         bool keepAspect, DGIMAGEHDR* header, unsigned sx, unsigned sy, unsigned sw,
                         unsigned sh, _COLORKEYMODE keyMode, unsigned colorKey,
                         _ALPHAMODE alphaMode, unsigned char alpha1, unsigned char alpha2,
                         bool* stop, bool);
HRESULT DG_DrawPngCommon_basic(void* handleDes, unsigned x, unsigned y, unsigned w, unsigned h,
                               DGIMAGEHDR* header, unsigned sx, unsigned sy, unsigned sw,
                               unsigned sh, _COLORKEYMODE keyMode, unsigned colorKey,
                               _ALPHAMODE alphaMode, unsigned char alpha1, unsigned char alpha2);
HRESULT DG_DrawBitmapCommon(void* handleDes, unsigned x, unsigned y, unsigned w, unsigned h,
                            DGIMAGEHDR* header, unsigned sx, unsigned sy, unsigned sw, unsigned sh,
                            _COLORKEYMODE keyMode, unsigned colorKey, _ALPHAMODE alphaMode,
                            unsigned char alpha1, unsigned char alpha2, int);
HRESULT DG_DrawPngFileEx1(void* handleDes, char* path, unsigned x, unsigned y, unsigned w,
                          unsigned h, bool keepAspect, unsigned sxPercent, unsigned syPercent,
                          unsigned swPercent, unsigned shPercent, _COLORKEYMODE keyMode,
                          unsigned colorKey, _ALPHAMODE alphaMode, unsigned char alpha1,
                          unsigned char alpha2, bool* stop);
HRESULT DG_DrawBitmap(void* handleDes, int x, int y, DGIMAGEHDR* header);

// ---- Decoded-image cache (the library's own, not exported) -------------------
// Images are decoded once and redrawn from memory while their file is the
// same (device and inode) with the same size, modification and change time, those times taken
// when they were more than 2 s past (a file younger than that is read at every draw). The
// resource manager tells when an image is unloaded (its pixels go once another image is unloaded
// after it); a full close of the keyboard empties the cache.
void DG_ImageCacheRelease(const char* path);
void DG_ImageCacheClear();
// The limit that follows the screen (the default): two and a half times the ARGB pixels of the
// largest surface drawn into (at most 3840x2160), at least 8 MiB.
const size_t DG_IMAGE_CACHE_BY_SCREEN = (size_t)-1;
// Sets the byte limit (or DG_IMAGE_CACHE_BY_SCREEN) and returns the previous setting.
size_t DG_ImageCacheLimit(size_t bytes);
// Bytes held, every entry counted with its key and bookkeeping.
size_t DG_ImageCacheBytes();
// While on, the DirectFB surface over an entry's pixels is made at its first
// draw and kept with the entry, and one work surface (a strip) serves every
// kept box laid onto a surface of another format than ARGB; off (the default)
// releases them and each draw makes its own. The keyboard keeps them from
// its start to its close, while the host's DirectFB is handed in: none may
// outlive that DirectFB.
void DG_ImageCacheKeepSurfaces(bool on);

// ---- Thin entry points, bound by plain name -------------------------------------
extern "C" {
HRESULT DG_DrawPng(void* handleDes, unsigned x, unsigned y, DGIMAGEHDR* header, bool* stop);
HRESULT DG_DrawPngEx(void* handleDes, unsigned x, unsigned y, unsigned w, unsigned h,
                     DGIMAGEHDR* header, _COLORKEYMODE keyMode, unsigned colorKey, bool* stop);
HRESULT DG_DrawPngEx1(void* handleDes, unsigned x, unsigned y, unsigned w, unsigned h,
                      DGIMAGEHDR* header, unsigned sx, unsigned sy, unsigned sw, unsigned sh,
                      _COLORKEYMODE keyMode, unsigned colorKey, _ALPHAMODE alphaMode,
                      unsigned char alpha1, unsigned char alpha2, bool* stop);
HRESULT DG_DrawAlphaPng(void* handleDes, unsigned x, unsigned y, unsigned w, unsigned h,
                        DGIMAGEHDR* header, _ALPHAMODE alphaMode, unsigned char alpha1,
                        unsigned char alpha2, bool* stop);
HRESULT DG_DrawPngScale(void* handleDes, unsigned x, unsigned y, int, int, DGIMAGEHDR* header,
                        _COLORKEYMODE keyMode, unsigned colorKey, unsigned w, unsigned h,
                        bool* stop);
HRESULT DG_DrawPngFile(void* handleDes, unsigned x, unsigned y, char* path, bool* stop);
HRESULT DG_DrawPngFileEx1_resol(void* handleDes, char* path, unsigned x, unsigned y, unsigned w,
                                unsigned h, bool keepAspect, unsigned sxPercent, unsigned syPercent,
                                unsigned swPercent, unsigned shPercent, _COLORKEYMODE keyMode,
                                unsigned colorKey, _ALPHAMODE alphaMode, unsigned char alpha1,
                                unsigned char alpha2, int* width, int* height, bool* stop);
HRESULT DG_DrawPngFileEx1_resol_swap(void* handleDes, char* path, unsigned x, unsigned y,
                                     unsigned w, unsigned h, bool keepAspect, unsigned sxPercent,
                                     unsigned syPercent, unsigned swPercent, unsigned shPercent,
                                     _COLORKEYMODE keyMode, unsigned colorKey, _ALPHAMODE alphaMode,
                                     unsigned char alpha1, unsigned char alpha2, int* width,
                                     int* height, bool* stop, bool* swap);
HRESULT DG_DrawBitmapEx1(void* handleDes, unsigned x, unsigned y, unsigned w, unsigned h,
                         DGIMAGEHDR* header, unsigned sx, unsigned sy, unsigned sw, unsigned sh,
                         _COLORKEYMODE keyMode, unsigned colorKey, _ALPHAMODE alphaMode,
                         unsigned char alpha1, unsigned char alpha2);
HRESULT DG_DrawBitmapEx(void* handleDes, unsigned x, unsigned y, unsigned w, unsigned h,
                        DGIMAGEHDR* header, _COLORKEYMODE keyMode, unsigned colorKey);
HRESULT DG_DrawAlphaBitmap(void* handleDes, unsigned x, unsigned y, unsigned w, unsigned h,
                           DGIMAGEHDR* header, _ALPHAMODE alphaMode, unsigned char alpha1,
                           unsigned char alpha2);
HRESULT DG_DrawBitmapScale(void* handleDes, unsigned x, unsigned y, int, int, DGIMAGEHDR* header,
                           _COLORKEYMODE keyMode, unsigned colorKey, unsigned w, unsigned h);
HRESULT DG_DrawBitmapFile(void* handleDes, unsigned x, unsigned y, char* path);
}

// ---- Streaming PNG decoder for the host ---------------------------------------
struct png_struct_def;
struct png_info_def;

typedef struct _png_dec_context {
    DGIMAGEHDR* header;
    png_struct_def* png;
    png_info_def* info;
    unsigned char interlaced;
} png_dec_context;

// 60 bytes: where read_PNG_Data stands in the image.
typedef struct _png_dec_geometry {
    float x0, y0;
    int width, height;
    int outWidth, outHeight;
    int spare1;
    int bytes_per_pixel;  // 4
    float scaleX, scaleY; // 1
    int spare2[2];
    int column; // next pixel of the current row
    int row;    // current row, counted from 1
    int spare3;
} png_dec_geometry;

static_assert(sizeof(png_dec_geometry) == 60, "geometry record is 60 bytes");

typedef struct _dec_info_sw {
    FILE* file;
    png_dec_context* ctx;
    unsigned char** rows; // a pointer per row into one block (interlaced) or one row
    png_dec_geometry* geometry;
    int geometrySize;  // 60
    int sizeDelivered; // the 8-byte size header went out
} dec_info_sw;

HRESULT open_decompress_PNG_File(char* path, dec_info_sw* state, int, int, int, int);
int read_PNG_Data(dec_info_sw* state, char* buffer, unsigned length);
HRESULT close_PNG_File(dec_info_sw* state);
