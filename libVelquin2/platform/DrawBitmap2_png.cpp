// PNG images through libpng: the header, drawing into DirectFB surfaces
// (decoded band by band, 64 rows, into an ARGB band surface) and the
// streaming decoder for the host.
//
// libpng reports errors by long jump: every function that calls into libpng
// after setjmp keeps its state in a plain record reached through a pointer
// and has no C++ object alive across the jump.
#include <fcntl.h>
#include <png.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "DirectGraphicsInternal.h"
#include "Platform_Lib/Graphics/DirectGraphicsOnBoard3.h"
#include "Platform_Lib/Graphics/DrawBitmap2.h"

namespace
{

const char kSource[] = "DrawBitmap2";
const int kBandRows = 64;
const uint64_t kMaxWholeImagePixels = 2000000;

png_structp CreateReadStruct()
{
    // Built against libpng 1.6.7; any 1.6 library reads for it.
    return png_create_read_struct("1.6.7", nullptr, nullptr, nullptr);
}

// What a reader makes of the image's rows.
enum class PngRows {
    HeaderGeometry, // the header's bit depth and bytes per pixel: alpha stripped, grey kept
    Rgba,           // R, G, B, A bytes per pixel for drawing
    Argb,           // ARGB words as an ARGB surface holds them (little-endian: B, G, R, A)
};

// Where the processor keeps words little-endian, libpng itself delivers the
// ARGB words of a surface (blue first, alpha last): the direct drawer's rows
// need no pass of their own.
const bool kLibpngArgb = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// The one libpng transform set-up of both readers: 8-bit channels, palettes
// and low-depth grey expanded, transparency as alpha, a filler byte after
// the colour. Returns whether the image is interlaced (libpng then delivers
// it in passes).
bool SetTransforms(png_structp png, png_infop info, int depth, int colourType, PngRows rows)
{
    if (depth == 16)
        png_set_strip_16(png);
    if (depth < 8)
        png_set_packing(png);
    if (rows == PngRows::HeaderGeometry)
        png_set_strip_alpha(png);
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (rows != PngRows::HeaderGeometry &&
        (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA))
        png_set_gray_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (rows == PngRows::Argb)
        png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    return png_set_interlace_handling(png) != 1;
}

// Row converters from the decoder's R, G, B, A bytes.
// Into ARGB pixels of a DirectFB surface.
void RowRgbaToArgb(const png_byte* in, uint32_t* out, int width)
{
    for (int i = 0; i < width; ++i, in += 4)
        out[i] = ((uint32_t)in[3] << 24) | ((uint32_t)in[0] << 16) | ((uint32_t)in[1] << 8) | in[2];
}
// Into ARGB pixels of the scaled path's band: a pixel whose ARGB value is
// the colour key becomes the layer's transparent colour, which leaves the
// target as it is.
void RowRgbaToArgbKeyed(const png_byte* in, uint32_t* out, int width, uint32_t colorKey)
{
    RowRgbaToArgb(in, out, width);
    for (int i = 0; i < width; ++i)
        if (out[i] == colorKey)
            out[i] = DG_TRANSPARENT_COLOR;
}

// One PNG being decoded to R, G, B, A rows (or ARGB words, argb): from its
// file, or from the pixels an earlier draw kept (then no file is read).
struct PngDecode {
    FILE* fp;
    png_structp png;
    png_infop info;
    int width;
    int height;
    bool interlaced;
    png_bytep row;                     // one row (not interlaced, or read back from kept pixels)
    png_bytepp rows;                   // the whole image (interlaced)
    int nextRow;                       // next row png_read_row delivers
    const dg_imagecache::Pixels* kept; // rows come from here
    dg_imagecache::Pixels* keeping;    // rows decoded from the file are also kept here
    bool mayKeep;                      // the file could be stamped
    bool argb;                         // rows as ARGB words (kLibpngArgb only)
};

// Back from a kept ARGB row to the decoder's R, G, B, A bytes.
void RowArgbToRgba(const uint32_t* in, png_byte* out, int width)
{
    for (int i = 0; i < width; ++i, out += 4) {
        out[0] = (png_byte)(in[i] >> 16);
        out[1] = (png_byte)(in[i] >> 8);
        out[2] = (png_byte)in[i];
        out[3] = (png_byte)(in[i] >> 24);
    }
}

uint32_t* KeptRow(const dg_imagecache::Pixels* p, int r)
{
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(p->data) + (size_t)r * p->pitch);
}

void PngDecodeFree(PngDecode* d)
{
    if (d->png)
        png_destroy_read_struct(&d->png, d->info ? &d->info : nullptr, nullptr);
    d->png = nullptr;
    d->info = nullptr;
    if (d->rows) {
        for (int i = 0; i < d->height; ++i)
            free(d->rows[i]);
        free(d->rows);
        d->rows = nullptr;
    }
    free(d->row);
    d->row = nullptr;
    delete d->keeping;
    d->keeping = nullptr;
    if (d->fp)
        fclose(d->fp);
    d->fp = nullptr;
}

bool PngDecodeCreate(PngDecode* d)
{
    d->png = CreateReadStruct();
    d->info = d->png ? png_create_info_struct(d->png) : nullptr;
    return d->info != nullptr;
}

// Header, transforms to R, G, B, A and the interlace decision. Must be
// called from the frame that did setjmp(png_jmpbuf(d->png)).
void PngDecodeStart(PngDecode* d, bool updateInfo)
{
    if (d->kept) {
        d->width = d->kept->width;
        d->height = d->kept->height;
        d->interlaced = false;
        return;
    }
    png_structp png = d->png;
    png_infop info = d->info;
    png_init_io(png, d->fp);
    png_read_info(png, info);
    png_uint_32 w, h;
    int depth, colourType;
    png_get_IHDR(png, info, &w, &h, &depth, &colourType, nullptr, nullptr, nullptr);
    d->interlaced =
        SetTransforms(png, info, depth, colourType, d->argb ? PngRows::Argb : PngRows::Rgba);
    if (updateInfo)
        png_read_update_info(png, info);
    d->width = (int)w;
    d->height = (int)h;
}

// Buffers: the whole image when interlaced (at most 2,000,000 pixels), else
// one row. False (after the message) when refused or out of memory.
bool PngDecodeBuffers(PngDecode* d)
{
    size_t rowBytes = (size_t)d->width * 4;
    // Decoded from the file: kept for the next draw when the cache takes it.
    if (!d->kept && d->mayKeep && d->width > 0 && d->height > 0 &&
        dg_imagecache::Fits(rowBytes * (size_t)d->height)) {
        void* data = malloc(rowBytes * (size_t)d->height);
        if (data)
            d->keeping =
                new dg_imagecache::Pixels{data, d->width, d->height, (int)rowBytes, DSPF_ARGB};
    }
    if (d->interlaced) {
        if ((uint64_t)d->width * (uint64_t)d->height > kMaxWholeImagePixels) {
            puts("XXXXXXXXXXXXXXXXXXXXXXXXXXXXXX - FW - orig img is bigger than 2M pixels !!");
            return false;
        }
        d->rows = static_cast<png_bytepp>(calloc((size_t)d->height, sizeof(png_bytep)));
        if (!d->rows)
            return false;
        for (int i = 0; i < d->height; ++i)
            if (!(d->rows[i] = static_cast<png_bytep>(malloc(rowBytes))))
                return false;
        png_read_image(d->png, d->rows);
        return true;
    }
    d->row = static_cast<png_bytep>(malloc(rowBytes));
    return d->row != nullptr;
}

// The next image row as R, G, B, A bytes (as ARGB words: argb).
png_bytep PngDecodeRow(PngDecode* d)
{
    int r = d->nextRow++;
    if (d->kept) {
        if (d->argb)
            return reinterpret_cast<png_bytep>(KeptRow(d->kept, r));
        RowArgbToRgba(KeptRow(d->kept, r), d->row, d->width);
        return d->row;
    }
    uint32_t* keep = d->keeping ? KeptRow(d->keeping, r) : nullptr;
    if (!d->interlaced && d->argb && keep) {
        // Decoded straight into the pixels being kept.
        png_read_row(d->png, reinterpret_cast<png_bytep>(keep), nullptr);
        return reinterpret_cast<png_bytep>(keep);
    }
    png_bytep row = d->rows ? d->rows[r] : d->row;
    if (!d->interlaced)
        png_read_row(d->png, d->row, nullptr);
    if (keep && d->argb)
        memcpy(keep, row, (size_t)d->width * 4);
    else if (keep)
        RowRgbaToArgb(row, keep, d->width);
    return row;
}

// The rows a drawing did not need, decoded so that the whole image can be
// kept; an error here only means nothing is kept.
void PngDecodeRest(PngDecode* d)
{
    if (!d->keeping || !d->png)
        return;
    if (setjmp(png_jmpbuf(d->png))) {
        delete d->keeping;
        d->keeping = nullptr;
        return;
    }
    while (d->nextRow < d->height)
        PngDecodeRow(d);
}

// A decoding that delivered every row hands its pixels to the cache.
void PngDecodeKeep(PngDecode* d, const char* path, const dg_imagecache::FileStamp& stamp)
{
    if (!d->keeping || d->nextRow < d->height)
        return;
    dg_imagecache::Store(path, stamp, dg_imagecache::Kind::Png,
                         std::unique_ptr<dg_imagecache::Pixels>(d->keeping));
    d->keeping = nullptr;
}

bool Stopped(bool* stop)
{
    return stop && *stop;
}

IDirectFBSurface* ArgbSurface(int w, int h, DFBResult* result)
{
    return dg_internal::CreatePlainSurface(w, h, DSCAPS_NONE, DSPF_ARGB, result);
}

void Release(IDirectFBSurface** s)
{
    if (*s)
        (*s)->Release(*s);
    *s = nullptr;
}

// Clipped rectangles of a drawing call; false after the message naming fn.
bool ClipRects(const char* fn, IDirectFBSurface* target, const DGIMAGEHDR* header, unsigned x,
               unsigned y, unsigned w, unsigned h, unsigned sx, unsigned sy, unsigned sw,
               unsigned sh, rect_t* src, rect_t* dst)
{
    rect_t image = {0, 0, header->width, header->height};
    rect_t s = {(int)sx, (int)sy, (int)sw, (int)sh};
    GetIntersectRect(src, &s, &image);
    if (src->w <= 0 || src->h <= 0) {
        printf("%s: Invalid source rectangle!\n", fn);
        return false;
    }
    rect_t bounds = {0, 0, 0, 0};
    target->GetSize(target, &bounds.w, &bounds.h);
    rect_t d = {(int)x, (int)y, (int)w, (int)h};
    GetIntersectRect(dst, &d, &bounds);
    if (dst->w <= 0 || dst->h <= 0) {
        printf("%s: Invalid dest rectangle!\n", fn);
        return false;
    }
    return true;
}

// The image's pixels kept by an earlier draw of the file as it is now, or
// else the file opened for decoding. False when it cannot be opened.
bool OpenPng(const char* path, PngDecode* d, dg_imagecache::FileStamp* stamp,
             std::shared_ptr<const dg_imagecache::Pixels>* kept)
{
    if (dg_imagecache::Stamp(path, stamp)) {
        *kept = dg_imagecache::Find(path, *stamp, dg_imagecache::Kind::Png);
        d->kept = kept->get();
        if (d->kept)
            return true;
        d->mayKeep = true;
    }
    d->fp = fopen(path, "rb");
    return d->fp != nullptr;
}

// ---- Direct drawer ----------------------------------------------------------------

struct DirectJob {
    PngDecode dec;
    IDirectFBSurface* target;
    IDirectFBSurface* band;     // made for decoded rows, released after the draw
    IDirectFBSurface* keptView; // over kept pixels, held by the caller
    DFBResult keptResult;       // DirectFB's answer when there is no keptView
    rect_t dst;                 // clipped target rectangle
};

bool DrawDirect(DirectJob* job)
{
    PngDecode* d = &job->dec;
    // Kept pixels are read in place by one surface over the whole image;
    // decoded ones go band by band through the band surface.
    const dg_imagecache::Pixels* kept = d->kept;
    if (!kept) {
        if (setjmp(png_jmpbuf(d->png)))
            return false;
        PngDecodeStart(d, true);
        if (!PngDecodeBuffers(d))
            return false;
    } else {
        PngDecodeStart(d, true);
    }
    DFBResult res = job->keptResult;
    if (!kept)
        job->band = ArgbSurface(d->width, kBandRows, &res);
    IDirectFBSurface* band = kept ? job->keptView : job->band;
    if (!band) {
        printf("create  surface  fail,res=%d\n", (int)res);
        return false;
    }
    IDirectFBSurface* target = job->target;
    // Bands go next to each other from the scaled origin, in surface pixels.
    int originX = Scale::AdjustX(job->dst.x), originY = Scale::AdjustY(job->dst.y);
    DFBRectangle bounds = {0, 0, 0, 0};
    target->GetSize(target, &bounds.w, &bounds.h);
    int copyW = d->width < job->dst.w ? d->width : job->dst.w;
    for (int done = 0; done < job->dst.h && d->nextRow < d->height;) {
        int rows = d->height - d->nextRow < kBandRows ? d->height - d->nextRow : kBandRows;
        puts("DG_DrawPngCommon_basic 111>>><><>dddd<><>>111");
        // Row of the band surface where this band starts.
        int bandTop = 0;
        if (kept) {
            printf("DG_DrawPngCommon_basic 111>><<<<<<<<111ret_pitch=%d\n", kept->pitch);
            if (d->nextRow + rows >= d->height)
                printf("Ysrc_s =%d\n", d->nextRow);
            bandTop = d->nextRow;
            d->nextRow += rows;
        } else {
            void* pixels;
            int pitch;
            DFBResult lr = band->Lock(band, DSLF_WRITE, &pixels, &pitch);
            if (lr != DFB_OK) {
                printf("Lock failed!res=%d\n", (int)lr);
                return false;
            }
            printf("DG_DrawPngCommon_basic 111>><<<<<<<<111ret_pitch=%d\n", pitch);
            if (d->nextRow + rows >= d->height)
                printf("Ysrc_s =%d\n", d->nextRow);
            for (int r = 0; r < rows; ++r) {
                png_bytep row = PngDecodeRow(d);
                uint32_t* out =
                    reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + (size_t)r * pitch);
                // A row being kept is already in surface pixels there.
                if (d->keeping)
                    memcpy(out, KeptRow(d->keeping, d->nextRow - 1), (size_t)d->width * 4);
                else if (d->argb)
                    memcpy(out, row, (size_t)d->width * 4);
                else
                    RowRgbaToArgb(row, out, d->width);
            }
            band->Unlock(band);
        }
        int copyH = rows < job->dst.h - done ? rows : job->dst.h - done;
        DFBRectangle to0 = {originX, originY + done, copyW, copyH};
        DFBRectangle to = DirectFB_GetIntersectRect(&to0, &bounds);
        if (to.w > 0 && to.h > 0) {
            DFBRectangle from = {to.x - originX, bandTop + to.y - originY - done, to.w, to.h};
            target->SetBlittingFlags(target, DSBLIT_NOFX);
            target->SetPorterDuff(target, DSPD_NONE);
            target->Blit(target, band, &from, to.x, to.y);
        }
        puts("DG_DrawPngCommon_basic 111>>>222222222>111");
        done += rows;
    }
    puts("DG_DrawPngCommon_basic 111>>>666>111");
    return true;
}

// ---- Scaled path --------------------------------------------------------------------
//
// The source rectangle is decoded band by band; each band is stretched onto
// the target rows its image rows cover (row r of the source falls on target
// row r / ratio, rounded), so rounding never adds up over the bands. The
// stretched band is laid over a copy of the target's rows read into the
// second work surface, and the result is written back: pixels that were the
// colour key keep the target's colour.

struct ScaledJob {
    PngDecode dec;
    IDirectFBSurface* target;
    IDirectFBSurface* band;
    IDirectFBSurface* work1;
    IDirectFBSurface* work2;
    rect_t src;     // source rectangle, clipped to the image
    rect_t box;     // the whole target box in surface pixels
    rect_t visible; // the part of the box inside the surface
    bool keyed;     // a source colour key: pixels of colorKey are not drawn
    unsigned colorKey;
    bool* stop;
    // The box's stretched pixels from an earlier draw (then nothing is
    // decoded) with the surface over them (held by the caller), or those of
    // this draw gathered to be kept.
    const dg_imagecache::Pixels* scaledKept;
    IDirectFBSurface* keptView;
    DFBResult keptResult; // DirectFB's answer when there is no keptView
    dg_imagecache::Pixels* scaledKeeping;
};

// Lays target rows [from, to) of the box (stretched holds them from its row
// 0) onto the visible part of the target.
void ComposeRows(ScaledJob* job, IDirectFBSurface* stretched, int from, int to)
{
    const rect_t& b = job->box;
    const rect_t& v = job->visible;
    int top = b.y + from > v.y ? b.y + from : v.y;
    int bottom = b.y + to < v.y + v.h ? b.y + to : v.y + v.h;
    if (bottom <= top)
        return;
    int workX = v.x - b.x, workY = top - (b.y + from), rows = bottom - top;
    DG_FormatConv(job->work2, workX, workY, v.w, rows, job->target, v.x, top);
    // In surface pixels (the blit entry points would scale the work
    // surfaces' coordinates): every pixel but the transparent colour.
    IDirectFBSurface* work2 = job->work2;
    stretched->SetSrcColorKey(stretched, 0x38, 0x22, 0x0C);
    work2->SetBlittingFlags(work2, DSBLIT_SRC_COLORKEY);
    work2->SetPorterDuff(work2, DSPD_NONE);
    DFBRectangle rect = {workX, workY, v.w, rows};
    work2->Blit(work2, stretched, &rect, workX, workY);
    DG_FormatConv(job->target, v.x, top, v.w, rows, job->work2, workX, workY);
}

// What the stretched pixels of a box depend on besides the file: the source
// rectangle, the box's size and the colour key. The box's place is part of
// the key too, so that each place a screen draws the image at keeps its own.
std::string ScaledVariant(const ScaledJob& job)
{
    char text[128];
    snprintf(text, sizeof text, "%d,%d,%d,%d>%d,%d,%dx%d:%d:%08x", job.src.x, job.src.y, job.src.w,
             job.src.h, job.box.x, job.box.y, job.box.w, job.box.h, job.keyed ? 1 : 0,
             job.keyed ? job.colorKey : 0u);
    return text;
}

// Rows [0, rows) of work1 into rows [at, at + rows) of the pixels kept.
bool KeepScaledRows(ScaledJob* job, int at, int rows)
{
    dg_imagecache::Pixels* p = job->scaledKeeping;
    void* pixels;
    int pitch;
    if (job->work1->Lock(job->work1, DSLF_READ, &pixels, &pitch) != DFB_OK)
        return false;
    for (int r = 0; r < rows; ++r)
        memcpy(static_cast<char*>(p->data) + (size_t)(at + r) * p->pitch,
               static_cast<const char*>(pixels) + (size_t)r * pitch, (size_t)p->pitch);
    job->work1->Unlock(job->work1);
    return true;
}

// Lays the kept stretched pixels of the whole box over the target.
bool ComposeKept(ScaledJob* job)
{
    if (Stopped(job->stop))
        return false;
    DFBResult res = job->keptResult;
    job->work2 = job->keptView ? ArgbSurface(job->box.w, job->box.h, &res) : nullptr;
    if (!job->work2) {
        puts("XXXXXXXXXX - SW dec PNG - alloc memory fail!!!! ");
        return false;
    }
    job->work2->SetColor(job->work2, 0x38, 0x22, 0x0C, 0x00);
    ComposeRows(job, job->keptView, 0, job->box.h);
    return true;
}

// Kept stretched pixels are laid over the target; otherwise the image is
// decoded (the libpng structures made first, with the stop flag tested
// after them) and stretched band by band.
bool DrawScaled(ScaledJob* job)
{
    if (job->scaledKept)
        return ComposeKept(job);
    PngDecode* d = &job->dec;
    if (!PngDecodeCreate(d) || Stopped(job->stop))
        return false;
    if (setjmp(png_jmpbuf(d->png)))
        return false;
    if (Stopped(job->stop))
        return false;
    PngDecodeStart(d, true);
    if (!PngDecodeBuffers(d))
        return false;
    const size_t boxBytes = (size_t)job->box.w * 4 * (size_t)job->box.h;
    if (d->mayKeep || d->kept) {
        if (dg_imagecache::Fits(boxBytes)) {
            void* data = malloc(boxBytes);
            if (data)
                job->scaledKeeping = new dg_imagecache::Pixels{data, job->box.w, job->box.h,
                                                               job->box.w * 4, DSPF_ARGB};
        }
    }
    // Image rows per target row; a full band covers `share` target rows,
    // a band one row more or less after rounding.
    const double ratio = (double)job->src.h / job->box.h;
    const int share = CarryToIntByRatioDevide(kBandRows, ratio);
    DFBResult res;
    job->band = ArgbSurface(d->width, kBandRows, &res);
    job->work1 = job->band ? ArgbSurface(job->box.w, share + 2, &res) : nullptr;
    job->work2 = job->work1 ? ArgbSurface(job->box.w, share + 2, &res) : nullptr;
    if (!job->work2) {
        puts("XXXXXXXXXX - SW dec PNG - alloc memory fail!!!! ");
        return false;
    }
    IDirectFBSurface* surfaces[] = {job->band, job->work1, job->work2};
    for (IDirectFBSurface* s : surfaces)
        s->SetColor(s, 0x38, 0x22, 0x0C, 0x00);

    // Rows above the source rectangle are read and dropped.
    while (d->nextRow < job->src.y)
        PngDecodeRow(d);
    int srcDone = 0, targetDone = 0;
    for (bool first = true; srcDone < job->src.h; first = false) {
        if (Stopped(job->stop)) {
            delete job->scaledKeeping; // a part of the box: not kept
            job->scaledKeeping = nullptr;
            return !first; // stopped before the bands: a failure
        }
        int rows = job->src.h - srcDone < kBandRows ? job->src.h - srcDone : kBandRows;
        void* pixels;
        int pitch;
        if (job->band->Lock(job->band, DSLF_WRITE, &pixels, &pitch) != DFB_OK)
            return false;
        for (int r = 0; r < rows; ++r)
            RowRgbaToArgbKeyed(
                PngDecodeRow(d),
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + (size_t)r * pitch),
                d->width, job->keyed ? job->colorKey : DG_TRANSPARENT_COLOR);
        job->band->Unlock(job->band);
        srcDone += rows;
        int targetEnd =
            srcDone == job->src.h ? job->box.h : CarryToIntByRatioDevide(srcDone, ratio);
        if (targetEnd > job->box.h)
            targetEnd = job->box.h;
        if (targetEnd <= targetDone)
            continue; // a band of a large reduction that covers no target row
        DG_Stretch(job->work1, 0, 0, job->box.w, targetEnd - targetDone, job->band, job->src.x, 0,
                   job->src.w, rows, COLORKEY_NONE, 0, false, nullptr, STRETCH_COEFF_DEFAULT, 0, 0);
        if (job->scaledKeeping && !KeepScaledRows(job, targetDone, targetEnd - targetDone)) {
            delete job->scaledKeeping;
            job->scaledKeeping = nullptr;
        }
        ComposeRows(job, job->work1, targetDone, targetEnd);
        targetDone = targetEnd;
    }
    return true;
}

} // namespace

extern "C" HRESULT DG_FreePngHeader(DGIMAGEHDR* header)
{
    return DG_FreeBmpHeader(header);
}

// ---- PNG header -------------------------------------------------------------------

namespace
{

// Everything libpng touches between setjmp and a long jump lives in this
// record (in memory, not in registers) and holds no C++ object.
struct PngHeaderJob {
    FILE* fp;
    png_structp png;
    png_infop info;
    DGIMAGEHDR* header;
    bool* interlaced;
};

bool ReadPngHeader(PngHeaderJob* job)
{
    if (setjmp(png_jmpbuf(job->png)))
        return false;
    png_structp png = job->png;
    png_infop info = job->info;
    png_init_io(png, job->fp);
    png_read_info(png, info);
    png_uint_32 width, height;
    int depth, colourType, interlace;
    png_get_IHDR(png, info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
    bool interlaced = SetTransforms(png, info, depth, colourType, PngRows::HeaderGeometry);
    if (job->interlaced)
        *job->interlaced = interlaced;
    png_read_update_info(png, info);
    png_get_IHDR(png, info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
    size_t rowBytes = png_get_rowbytes(png, info);
    // libpng limits width and height to 2^31 - 1; the row size may still
    // not fit an int.
    if (width == 0 || rowBytes > INT32_MAX)
        return false;
    DGIMAGEHDR* h = job->header;
    h->width = (int)width;
    h->height = (int)height;
    h->bpp = depth;
    h->bytes_per_pixel = (int)(rowBytes / width);
    h->pitch = (int)rowBytes;
    h->ori_width = (int)width;
    h->ori_height = (int)height;
    h->ENUM_IMG_TYPE = IMG_TYPE_PNG;
    return true;
}

} // namespace

namespace
{

// A header as the reader makes it, from the geometry an earlier reading of
// the unchanged file found.
HRESULT HeaderFrom(const dg_imagecache::PngGeometry& g, const char* path, DGIMAGEHDR** out,
                   bool* interlaced)
{
    DGIMAGEHDR* h = static_cast<DGIMAGEHDR*>(calloc(1, sizeof(DGIMAGEHDR)));
    if (!h || !(h->filename = strdup(path))) {
        free(h);
        return HR_FAIL;
    }
    h->width = h->ori_width = g.width;
    h->height = h->ori_height = g.height;
    h->bpp = g.bpp;
    h->bytes_per_pixel = g.bytesPerPixel;
    h->pitch = g.pitch;
    h->ENUM_IMG_TYPE = IMG_TYPE_PNG;
    if (interlaced)
        *interlaced = g.interlaced;
    if (out)
        *out = h;
    else
        DG_FreeBmpHeader(h);
    return HR_OK;
}

} // namespace

HRESULT DG_GetPngHeader_int(const char* path, DGIMAGEHDR** out, bool* interlaced)
{
    printf("DG_GetPngHeader_int filename%s\n", path ? path : "(null)");
    // Opened as fopen(path, "rb") would; the stream is made only when the
    // file is read, and the open file is stamped without a second lookup.
    const int fd = path ? open(path, O_RDONLY) : -1;
    if (fd < 0) {
        printf("file %s not exist\n", path ? path : "(null)");
        return HR_FAIL;
    }
    printf("open %s OK!!!\n", path);
    // An unchanged file read before: its header from what that reading found.
    dg_imagecache::FileStamp stamp{};
    const bool stamped = dg_imagecache::StampOf(fd, &stamp);
    if (stamped) {
        if (auto kept = dg_imagecache::Find(path, stamp, dg_imagecache::Kind::PngHeader)) {
            close(fd);
            return HeaderFrom(*static_cast<const dg_imagecache::PngGeometry*>(kept->data), path,
                              out, interlaced);
        }
    }
    FILE* fp = fdopen(fd, "rb");
    if (!fp) {
        close(fd);
        return HR_FAIL;
    }
    // The interlace flag is always found, so that a kept header has it.
    bool foundInterlaced = interlaced ? *interlaced : false;
    PngHeaderJob job = {fp, nullptr, nullptr, nullptr, &foundInterlaced};
    job.header = static_cast<DGIMAGEHDR*>(calloc(1, sizeof(DGIMAGEHDR)));
    job.png = job.header ? CreateReadStruct() : nullptr;
    job.info = job.png ? png_create_info_struct(job.png) : nullptr;
    bool ok = job.info && ReadPngHeader(&job);
    if (job.png)
        png_destroy_read_struct(&job.png, job.info ? &job.info : nullptr, nullptr);
    fclose(fp);
    if (interlaced)
        *interlaced = foundInterlaced;
    if (ok)
        ok = (job.header->filename = strdup(path)) != nullptr;
    if (!ok) {
        free(job.header);
        return HR_FAIL;
    }
    if (stamped) {
        const DGIMAGEHDR* h = job.header;
        void* data = malloc(sizeof(dg_imagecache::PngGeometry));
        if (data) {
            *static_cast<dg_imagecache::PngGeometry*>(data) = dg_imagecache::PngGeometry{
                h->width, h->height, h->bpp, h->bytes_per_pixel, h->pitch, foundInterlaced};
            dg_imagecache::Store(
                path, stamp, dg_imagecache::Kind::PngHeader,
                std::unique_ptr<dg_imagecache::Pixels>(new dg_imagecache::Pixels{
                    data, 1, 1, (int)sizeof(dg_imagecache::PngGeometry), DSPF_UNKNOWN}));
        }
    }
    if (out)
        *out = job.header;
    else
        DG_FreeBmpHeader(job.header);
    return HR_OK;
}

HRESULT DG_GetPngHeader(char* path, DGIMAGEHDR** out)
{
    return DG_GetPngHeader_int(path, out, nullptr);
}

// ---- Drawing ---------------------------------------------------------------------

HRESULT DG_DrawPngCommon_basic(void* handleDes, unsigned x, unsigned y, unsigned w, unsigned h,
                               DGIMAGEHDR* header, unsigned sx, unsigned sy, unsigned sw,
                               unsigned sh, _COLORKEYMODE, unsigned, _ALPHAMODE, unsigned char,
                               unsigned char)
{
    IDirectFBSurface* target = static_cast<IDirectFBSurface*>(handleDes);
    if (!target || !header || !header->filename)
        return HR_FAIL;
    DirectJob job;
    memset(&job, 0, sizeof job);
    job.target = target;
    job.dec.argb = kLibpngArgb;
    dg_imagecache::FileStamp stamp{};
    std::shared_ptr<const dg_imagecache::Pixels> kept;
    if (!OpenPng(header->filename, &job.dec, &stamp, &kept))
        return HR_FAIL;
    std::shared_ptr<IDirectFBSurface> keptView;
    if (kept) {
        keptView = dg_imagecache::SurfaceOf(kept, &job.keptResult);
        job.keptView = keptView.get();
    }
    rect_t src;
    bool ok = ClipRects("DG_DrawPngCommon_basic", target, header, x, y, w, h, sx, sy, sw, sh, &src,
                        &job.dst) &&
              (kept || PngDecodeCreate(&job.dec)) && DrawDirect(&job);
    Release(&job.band);
    if (ok) {
        PngDecodeRest(&job.dec);
        PngDecodeKeep(&job.dec, header->filename, stamp);
    }
    PngDecodeFree(&job.dec);
    return ok ? HR_OK : HR_FAIL;
}

HRESULT DG_DrawPngCommon(void* handleDes, unsigned x, unsigned y, unsigned w, unsigned h,
                         bool keepAspect, DGIMAGEHDR* header, unsigned sx, unsigned sy, unsigned sw,
                         unsigned sh, _COLORKEYMODE keyMode, unsigned colorKey,
                         _ALPHAMODE alphaMode, unsigned char alpha1, unsigned char alpha2,
                         bool* stop, bool)
{
    IDirectFBSurface* target = static_cast<IDirectFBSurface*>(handleDes);
    if (!target || !header)
        return HR_FAIL;
    if (w == 0 || h == 0) {
        printf("[%s:%d]:%s()- target [w, h] = [%d, %d] can NOT display!!!!!\n", kSource, 1012,
               "DG_DrawPngCommon", w, h);
        return HR_FAIL;
    }
    if (header->width > 4096 && header->height > 4096) {
        puts("XXXXXXXXXXXXXXXXXXXXXXXXXXXXXX - FW - orig img is bigger than 4096x4096 !!");
        return HR_FAIL;
    }
    if (header->width <= 0 || header->height <= 0 || !header->filename)
        return HR_FAIL;
    DFBSurfacePixelFormat format = DSPF_UNKNOWN;
    target->GetPixelFormat(target, &format);
    if ((unsigned)header->width == w && (unsigned)header->height == h && !keepAspect &&
        getDGSurFormat(format) == PIXELFORMAT_ARGB8888) {
        puts("+++++++++++++++++++++++++++++");
        return DG_DrawPngCommon_basic(handleDes, x, y, w, h, header, sx, sy, sw, sh, keyMode,
                                      colorKey, alphaMode, alpha1, alpha2);
    }
    if (keepAspect) {
        uint64_t iw = (unsigned)header->width, ih = (unsigned)header->height;
        if ((double)iw / ih < (double)w / h) {
            unsigned fitted = (unsigned)(iw * h / ih);
            x += (w - fitted) / 2;
            w = fitted;
        } else {
            unsigned fitted = (unsigned)(ih * w / iw);
            y += (h - fitted) / 2;
            h = fitted;
        }
    }
    ScaledJob job;
    memset(&job, 0, sizeof job);
    job.target = target;
    job.keyed = keyMode == COLORKEY_SRC || keyMode == COLORKEY_SRC_DST;
    job.colorKey = colorKey;
    job.stop = stop;
    dg_imagecache::FileStamp stamp{};
    std::shared_ptr<const dg_imagecache::Pixels> kept;
    if (!OpenPng(header->filename, &job.dec, &stamp, &kept))
        return HR_FAIL;
    rect_t clipped;
    bool ok = !Stopped(stop) &&
              ClipRects("DG_DrawPngCommon", target, header, x, y, w, h, sx, sy, sw, sh, &job.src,
                        &clipped) &&
              !Stopped(stop);
    if (ok) {
        // The box keeps its size when the surface cuts it: the image is
        // scaled to the box and only the part inside the surface is drawn.
        job.box = {Scale::AdjustX((int)x), Scale::AdjustY((int)y), Scale::AdjustW((int)w),
                   Scale::AdjustH((int)h)};
        rect_t bounds = {0, 0, 0, 0};
        target->GetSize(target, &bounds.w, &bounds.h);
        GetIntersectRect(&job.visible, &job.box, &bounds);
        ok = job.box.w > 0 && job.box.h > 0 && job.visible.w > 0 && job.visible.h > 0;
    }
    // The box's stretched pixels are kept per file as stamped, source
    // rectangle, box and colour key.
    const bool stamped = job.dec.kept || job.dec.mayKeep;
    std::string variant;
    std::shared_ptr<const dg_imagecache::Pixels> scaledKept;
    if (ok && stamped) {
        variant = ScaledVariant(job);
        scaledKept =
            dg_imagecache::Find(header->filename, stamp, dg_imagecache::Kind::PngScaled, variant);
        job.scaledKept = scaledKept.get();
    }
    std::shared_ptr<IDirectFBSurface> keptView;
    if (ok && scaledKept) {
        keptView = dg_imagecache::SurfaceOf(scaledKept, &job.keptResult);
        job.keptView = keptView.get();
    }
    if (ok)
        ok = DrawScaled(&job);
    Release(&job.band);
    Release(&job.work1);
    Release(&job.work2);
    if (ok) {
        PngDecodeKeep(&job.dec, header->filename, stamp);
        if (job.scaledKeeping)
            dg_imagecache::Store(header->filename, stamp, dg_imagecache::Kind::PngScaled,
                                 std::unique_ptr<dg_imagecache::Pixels>(job.scaledKeeping),
                                 variant);
        job.scaledKeeping = nullptr;
    }
    delete job.scaledKeeping;
    PngDecodeFree(&job.dec);
    return ok ? HR_OK : HR_FAIL;
}

// ---- Streaming decoder ------------------------------------------------------------

namespace
{

bool StreamStart(PngDecode* d)
{
    if (setjmp(png_jmpbuf(d->png)))
        return false;
    PngDecodeStart(d, false);
    if (d->interlaced)
        puts("########### - SW dec PNG  - =======================> Interlaced !! ");
    else
        puts("########### - SW dec PNG  - =======================> NOT Interlaced !! ");
    if (!PngDecodeBuffers(d))
        return false;
    if (!d->interlaced)
        PngDecodeRow(d); // the first row
    return true;
}

// Copies whole pixels into buffer from the current position; returns the
// bytes written (StreamCopy: -1 when libpng fails).
int CopyPixels(dec_info_sw* s, PngDecode* d, char* buffer, unsigned length, unsigned written)
{
    png_dec_geometry* g = s->geometry;
    while (length - written >= 4 && g->row <= g->height) {
        const unsigned char* row = d->interlaced ? s->rows[g->row - 1] : s->rows[0];
        memcpy(buffer + written, row + (size_t)g->column * 4, 4);
        written += 4;
        if (++g->column == g->width) {
            g->column = 0;
            if (++g->row <= g->height && !d->interlaced)
                png_read_row(d->png, s->rows[0], nullptr);
        }
    }
    return (int)written;
}

int StreamCopy(dec_info_sw* s, PngDecode* d, char* buffer, unsigned length, unsigned written)
{
    if (setjmp(png_jmpbuf(d->png)))
        return -1;
    return CopyPixels(s, d, buffer, length, written);
}

// Reads the rest of the file; an error (rows left unread, a truncated file)
// only ends the reading.
void FinishRead(png_structp png, png_infop info)
{
    if (setjmp(png_jmpbuf(png)) == 0)
        png_read_end(png, info);
}

} // namespace

HRESULT open_decompress_PNG_File(char* path, dec_info_sw* state, int, int, int, int)
{
    if (!path || !state)
        return HR_FAIL;
    DGIMAGEHDR* header = nullptr;
    if (DG_GetPngHeader(path, &header) != HR_OK)
        return HR_FAIL;
    if (header->width > 4096 && header->height > 4096) {
        puts("XXXXXXXXXXXXXXXXXXXXXXXXXXXXXX - FW - orig img is bigger than 4096x4096 !!");
        DG_FreePngHeader(header);
        return HR_FAIL;
    }
    PngDecode d;
    memset(&d, 0, sizeof d);
    d.fp = fopen(path, "rb");
    png_dec_context* ctx = static_cast<png_dec_context*>(calloc(1, sizeof(png_dec_context)));
    png_dec_geometry* g = static_cast<png_dec_geometry*>(calloc(1, sizeof(png_dec_geometry)));
    bool ok = d.fp && ctx && g && PngDecodeCreate(&d) && StreamStart(&d);
    if (!ok) {
        PngDecodeFree(&d);
        free(ctx);
        free(g);
        DG_FreePngHeader(header);
        return HR_FAIL;
    }
    ctx->header = header;
    ctx->png = d.png;
    ctx->info = d.info;
    ctx->interlaced = d.interlaced;
    g->width = g->outWidth = d.width;
    g->height = g->outHeight = d.height;
    g->bytes_per_pixel = 4;
    g->scaleX = g->scaleY = 1.0f;
    g->column = 0;
    g->row = 1;
    memset(state, 0, sizeof *state);
    state->file = d.fp;
    state->ctx = ctx;
    if (d.interlaced) {
        state->rows = d.rows;
    } else {
        state->rows = static_cast<unsigned char**>(malloc(sizeof(unsigned char*)));
        if (!state->rows) {
            state->geometry = g;
            close_PNG_File(state);
            free(d.row);
            return HR_FAIL;
        }
        state->rows[0] = d.row;
    }
    state->geometry = g;
    state->geometrySize = (int)sizeof(png_dec_geometry);
    state->sizeDelivered = 0;
    return HR_OK;
}

int read_PNG_Data(dec_info_sw* state, char* buffer, unsigned length)
{
    if (!state || !state->ctx || !state->geometry || !state->rows || !buffer)
        return -1;
    png_dec_geometry* g = state->geometry;
    if (g->row > g->height)
        return -1;
    unsigned written = 0;
    if (!state->sizeDelivered) {
        if (length < 8)
            return -1;
        int32_t size[2] = {g->width, g->height};
        memcpy(buffer, size, 8);
        written = 8;
        state->sizeDelivered = 1;
    }
    PngDecode d;
    memset(&d, 0, sizeof d);
    d.png = state->ctx->png;
    d.interlaced = state->ctx->interlaced;
    int r = StreamCopy(state, &d, buffer, length, written);
    if (r < 0)
        g->row = g->height + 1; // libpng failed: nothing more to deliver
    return r;
}

HRESULT close_PNG_File(dec_info_sw* state)
{
    if (!state)
        return HR_OK;
    png_dec_context* ctx = state->ctx;
    int height = state->geometry ? state->geometry->height : 0;
    if (ctx && ctx->png) {
        PngDecode d;
        memset(&d, 0, sizeof d);
        d.png = ctx->png;
        d.info = ctx->info;
        FinishRead(d.png, d.info);
        png_destroy_read_struct(&ctx->png, ctx->info ? &ctx->info : nullptr, nullptr);
    }
    if (state->rows) {
        int n = ctx && ctx->interlaced ? height : 1;
        for (int i = 0; i < n; ++i)
            free(state->rows[i]);
        free(state->rows);
    }
    free(state->geometry);
    if (ctx)
        DG_FreePngHeader(ctx->header);
    free(ctx);
    if (state->file)
        fclose(state->file);
    memset(state, 0, sizeof *state);
    return HR_OK;
}
