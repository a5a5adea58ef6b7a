// PNG rows for the drawers and the streaming decoder (DrawBitmap2_pngdecode.cpp):
// the row source, which decodes a file through libpng or replays the whole
// image the cache holds (and gathers a decoded image for the cache), and the
// row converters into surface pixels. Not exported.
//
// libpng reports errors by long jump: every function that calls into libpng
// after setjmp keeps its state in a plain record reached through a pointer
// and has no C++ object alive across the jump.
#pragma once

#include <png.h>
#include <stdint.h>
#include <stdio.h>

#include <memory>

#include "DirectGraphicsInternal.h"

namespace dg_png
{

// Image rows per band of the drawers.
const int kBandRows = 64;

// Where the processor keeps words little-endian, libpng itself delivers the
// ARGB words of a surface (blue first, alpha last): rows decoded for a
// surface need no pass of their own.
const bool kLibpngArgb = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// Row converters into ARGB pixels of a DirectFB surface: from the decoder's
// R, G, B, A bytes; and from ARGB words into the scaled path's band, where a
// pixel whose ARGB value is the colour key becomes the layer's transparent
// colour, which leaves the target as it is (in and out may be the same row).
void RowRgbaToArgb(const png_byte* in, uint32_t* out, int width);
void RowArgbKeyed(const uint32_t* in, uint32_t* out, int width, uint32_t colorKey);

// Row r of pixels of the cache (ARGB words).
uint32_t* PixelRow(const dg_imagecache::Pixels* p, int r);

// One PNG being decoded to R, G, B, A rows (or ARGB words, argb): from its
// file, or from the whole image the cache holds (then no file is read and
// no libpng reader is made).
struct PngDecode {
    FILE* fp;
    png_structp png;
    png_infop info;
    int width;
    int height;
    bool interlaced;
    png_bytep row;                            // one row (not interlaced)
    png_bytepp rows;                          // the whole image, rows into one block (interlaced)
    int nextRow;                              // next row PngDecodeRow delivers
    const dg_imagecache::Pixels* cachedImage; // rows come from here (held by the caller)
    dg_imagecache::Pixels* imageToCache;      // rows decoded from the file gathered here
    bool mayCache;                            // the file could be stamped
    // Rows as ARGB words: always those of the cached image; decoded ones
    // when the caller asks for them (kLibpngArgb only).
    bool argb;
};

// The whole image the cache holds for the file as it is now when it is of
// the caller's size (its header's), or else the file opened for decoding
// (stamp then tells the file opened). False when it cannot be opened.
bool OpenPng(const char* path, int width, int height, PngDecode* d, dg_imagecache::FileStamp* stamp,
             std::shared_ptr<const dg_imagecache::Pixels>* cachedImage);
// The libpng reader of a decoding from the file.
bool PngDecodeCreate(PngDecode* d);
// Header, transforms and the interlace decision. Must be called from the
// frame that did setjmp(png_jmpbuf(d->png)) (the cached image: no libpng).
void PngDecodeStart(PngDecode* d, bool updateInfo);
// Ready to deliver rows decoded from the file: an interlaced image above
// 2,000,000 pixels refused, the row buffers made (the whole image when
// interlaced, else one row), the image to cache started when the cache
// takes it, and an interlaced image read whole. False (after the message)
// when refused or out of memory. Called from the frame that did setjmp.
bool PngDecodeReady(PngDecode* d);
// The next image row as R, G, B, A bytes (as ARGB words: argb).
png_bytep PngDecodeRow(PngDecode* d);
// The next image row as ARGB words of a surface: the decoder's own row
// where it holds them already, else converted into scratch (width words).
const uint32_t* PngDecodeRowArgb(PngDecode* d, uint32_t* scratch);
// The rows a drawing did not need, decoded so that the whole image can be
// cached; an error here only means nothing is cached.
void PngDecodeRest(PngDecode* d);
// A decoding that delivered every row hands its image to the cache.
void PngDecodeCacheImage(PngDecode* d, const char* path, const dg_imagecache::FileStamp& stamp);
// Releases libpng, the buffers, the image to cache and the file.
void PngDecodeFree(PngDecode* d);

} // namespace dg_png
