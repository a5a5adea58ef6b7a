// PNG images drawn into DirectFB surfaces: the direct drawer (an image at its
// own size into an ARGB surface, band by band, or from the whole image the
// cache holds) and the scaled path (bands stretched to a box and laid over
// the target, the stretched box cached per file, source rectangle, box size
// and key).
#include <png.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <string>

#include "DirectGraphicsInternal.h"
#include "DrawBitmap2_pngdecode.h"
#include "Platform_Lib/Graphics/DirectGraphicsOnBoard3.h"
#include "Platform_Lib/Graphics/DrawBitmap2.h"

using namespace dg_png;

namespace
{

const char kSource[] = "DrawBitmap2";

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

// The layer's transparent colour as DirectFB's components.
const uint8_t kTransparentR = (DG_TRANSPARENT_COLOR >> 16) & 0xFF;
const uint8_t kTransparentG = (DG_TRANSPARENT_COLOR >> 8) & 0xFF;
const uint8_t kTransparentB = DG_TRANSPARENT_COLOR & 0xFF;
const uint8_t kTransparentA = DG_TRANSPARENT_COLOR >> 24;

// Fills with the transparent colour (the drawing colour of work surfaces).
void SetTransparentColour(IDirectFBSurface* s)
{
    s->SetColor(s, kTransparentR, kTransparentG, kTransparentB, kTransparentA);
}

// Clipped rectangles of a drawing call: the source rectangle to the image,
// the box (on the surface) to the surface; false after the message naming fn.
bool ClipRects(const char* fn, IDirectFBSurface* target, const DGIMAGEHDR* header, rect_t box,
               unsigned sx, unsigned sy, unsigned sw, unsigned sh, rect_t* src, rect_t* visible)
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
    GetIntersectRect(visible, &box, &bounds);
    if (visible->w <= 0 || visible->h <= 0) {
        printf("%s: Invalid dest rectangle!\n", fn);
        return false;
    }
    return true;
}

// A drawing box on the surface: through the coordinate scale.
rect_t SurfaceBox(unsigned x, unsigned y, unsigned w, unsigned h)
{
    return {Scale::AdjustX((int)x), Scale::AdjustY((int)y), Scale::AdjustW((int)w),
            Scale::AdjustH((int)h)};
}

// ---- Direct drawer ----------------------------------------------------------------

struct DirectJob {
    PngDecode dec;
    IDirectFBSurface* target;
    IDirectFBSurface* band;               // made for decoded rows, released after the draw
    IDirectFBSurface* cachedImageSurface; // over the cached image, held by the caller
    DFBResult cachedSurfaceResult;        // DirectFB's answer when there is no such surface
    rect_t box;                           // the box on the surface
};

// The image at its own size from the box's corner, cut by the box and by
// the surface.
bool DrawDirect(DirectJob* job)
{
    PngDecode* d = &job->dec;
    if (!d->cachedImage) {
        if (setjmp(png_jmpbuf(d->png)))
            return false;
        PngDecodeStart(d, true);
        if (!dg_internal::ImageSizeDrawn(d->width, d->height) || !PngDecodeReady(d))
            return false;
    } else {
        PngDecodeStart(d, true);
    }
    // The cached image is read in place by the surface over it where
    // DirectFB made one (it makes none taller than its limit); any other
    // rows go band by band through the band surface.
    IDirectFBSurface* whole = job->cachedImageSurface;
    DFBResult res = job->cachedSurfaceResult;
    if (!whole)
        job->band = ArgbSurface(d->width, kBandRows, &res);
    IDirectFBSurface* band = whole ? whole : job->band;
    if (!band) {
        printf("create  surface  fail,res=%d\n", (int)res);
        return false;
    }
    IDirectFBSurface* target = job->target;
    int boundsW = 0, boundsH = 0;
    target->GetSize(target, &boundsW, &boundsH);
    // In 64 bits: the box may reach past the end of the int range.
    const rect_t& box = job->box;
    const int copyW = d->width < box.w ? d->width : box.w;
    const int copyH = d->height < box.h ? d->height : box.h;
    const int64_t left = box.x > 0 ? box.x : 0;
    const int64_t right = std::min<int64_t>((int64_t)box.x + copyW, boundsW);
    const int64_t top = box.y > 0 ? box.y : 0;
    const int64_t bottom = std::min<int64_t>((int64_t)box.y + copyH, boundsH);
    for (int done = 0; done < copyH && d->nextRow < d->height;) {
        int rows = d->height - d->nextRow < kBandRows ? d->height - d->nextRow : kBandRows;
        puts("DG_DrawPngCommon_basic 111>>><><>dddd<><>>111");
        // Row of the band surface where this band starts.
        int bandTop = 0;
        if (whole) {
            printf("DG_DrawPngCommon_basic 111>><<<<<<<<111ret_pitch=%d\n", d->cachedImage->pitch);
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
                uint32_t* out =
                    reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + (size_t)r * pitch);
                const uint32_t* argb = PngDecodeRowArgb(d, out);
                if (argb != out)
                    memcpy(out, argb, (size_t)d->width * 4);
            }
            band->Unlock(band);
        }
        // The band's image rows [done, done + rows) on the surface.
        const int64_t from = std::max<int64_t>(top, (int64_t)box.y + done);
        const int64_t to = std::min<int64_t>(bottom, (int64_t)box.y + done + rows);
        if (right > left && to > from) {
            DFBRectangle rect = {(int)(left - box.x), bandTop + (int)(from - box.y - done),
                                 (int)(right - left), (int)(to - from)};
            target->SetBlittingFlags(target, DSBLIT_NOFX);
            target->SetPorterDuff(target, DSPD_NONE);
            target->Blit(target, band, &rect, (int)left, (int)from);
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
// colour key keep the target's colour. (A box kept from an earlier draw is
// laid straight onto an ARGB target: see ComposeCachedBox.)
//
// The work surfaces are no taller than the box's visible part (nor than a
// band's share of the box and two rows): a band that covers more target
// rows is stretched in parts, down to single image rows, and an image row
// that covers more is stretched once and laid over the visible rows it
// covers part by part. So a strip of a few rows stretched over a whole
// screen takes two work surfaces of at most the box. They are no wider
// than the box's visible part either: only the source columns that fall on
// visible target columns are stretched, on those columns alone.

struct ScaledJob {
    PngDecode dec;
    const DGIMAGEHDR* header;
    IDirectFBSurface* target;
    IDirectFBSurface* band;
    IDirectFBSurface* work1;
    IDirectFBSurface* work2;
    rect_t src;     // source rectangle, clipped to the image
    rect_t box;     // the whole target box in surface pixels
    rect_t visible; // the part of the box inside the surface
    int workRows;   // height of the work surfaces
    int work2Rows;  // rows work2 holds (laying from a kept box, it may be wider)
    double ratio;   // image rows per target row
    // Work1 holds the box's visible columns only. Where the surface cuts
    // the box's sides, they are stretched in up to three pieces: the source
    // columns at either edge on their visible target columns alone, those
    // between on theirs.
    struct Piece {
        int srcX, srcW; // source columns, from the source rectangle's left
        int at, w;      // columns of work1
    } pieces[3];
    int pieceCount;
    bool keyed; // a source colour key: pixels of colorKey are not drawn
    unsigned colorKey;
    bool* stop;
    // The box's stretched pixels from an earlier draw (then nothing is
    // decoded), or those of this draw gathered for the cache.
    const dg_imagecache::Pixels* cachedBox;
    IDirectFBSurface* cachedBoxSurface; // this draw's own, over cachedBox
    dg_imagecache::Pixels* boxToCache;
};

// Lays target rows [from, to) of the box (stretched, a surface of this
// draw's own, holds them from its row 0, the visible part's columns from
// its column left) onto the visible part of the target: through work2 (its
// top left corner), as many rows at a time as it holds, or, without work2,
// straight onto the target. Positions in 64 bits: the box may reach past
// either end of the int range.
void ComposeRows(ScaledJob* job, IDirectFBSurface* stretched, int left, int from, int to)
{
    const rect_t& b = job->box;
    const rect_t& v = job->visible;
    const int64_t boxTop = b.y;
    const int64_t top = boxTop + from > v.y ? boxTop + from : v.y;
    const int64_t bottom = boxTop + to < (int64_t)v.y + v.h ? boxTop + to : (int64_t)v.y + v.h;
    if (bottom <= top)
        return;
    // Inside the box, so inside stretched.
    const int x = left, y = (int)(top - (boxTop + from));
    const int rows = (int)(bottom - top);
    IDirectFBSurface* target = job->target;
    // In surface pixels (the blit entry points would scale the work
    // surfaces' coordinates): every pixel but the transparent colour.
    stretched->SetSrcColorKey(stretched, kTransparentR, kTransparentG, kTransparentB);
    if (!job->work2) {
        // The keyed blit work2 would take, onto an ARGB target, whose copies
        // into work2 and back would change no pixel.
        target->SetBlittingFlags(target, DSBLIT_SRC_COLORKEY);
        target->SetPorterDuff(target, DSPD_NONE);
        DFBRectangle rect = {x, y, v.w, rows};
        target->Blit(target, stretched, &rect, v.x, (int)top);
        target->SetBlittingFlags(target, DSBLIT_NOFX); // as the copy back left it
        return;
    }
    IDirectFBSurface* work2 = job->work2;
    for (int done = 0; done < rows; done += job->work2Rows) {
        const int n = rows - done < job->work2Rows ? rows - done : job->work2Rows;
        DG_FormatConv(work2, 0, 0, v.w, n, target, v.x, (int)top + done);
        work2->SetBlittingFlags(work2, DSBLIT_SRC_COLORKEY);
        work2->SetPorterDuff(work2, DSPD_NONE);
        DFBRectangle rect = {x, y + done, v.w, n};
        work2->Blit(work2, stretched, &rect, 0, 0);
        DG_FormatConv(target, v.x, (int)top + done, v.w, n, work2, 0, 0);
    }
}

// Whether the surface shows the whole box: then it is stretched whole. A
// box the surface cuts is stretched on its visible columns alone, which may
// take a neighbouring source column at a cut: its pixels are not those of
// the whole box, so it is neither kept nor laid from a kept one.
bool WholeBoxVisible(const ScaledJob& job)
{
    return job.visible.x == job.box.x && job.visible.y == job.box.y && job.visible.w == job.box.w &&
           job.visible.h == job.box.h;
}

// What the stretched pixels of a box depend on besides the file: the source
// rectangle, the box's size on the surface and the colour key. Not its
// place: a box is kept and laid from the cache only when wholly visible,
// and then stretched whole, so a draw of the same box elsewhere lays the
// same pixels.
std::string ScaledVariant(const ScaledJob& job)
{
    char text[96];
    snprintf(text, sizeof text, "%d,%d,%d,%d>%dx%d:%d:%08x", job.src.x, job.src.y, job.src.w,
             job.src.h, job.box.w, job.box.h, job.keyed ? 1 : 0, job.keyed ? job.colorKey : 0u);
    return text;
}

// Rows [0, rows) of work1 into rows [at, at + rows) of the box to cache.
bool GatherBoxRows(ScaledJob* job, int at, int rows)
{
    dg_imagecache::Pixels* p = job->boxToCache;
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

// Lays the cached stretched pixels of the whole box over the target with
// nothing of the box's size made: straight onto an ARGB target (the kept
// pixels are of its format), through a work surface of a strip's rows
// (kept across draws while surfaces are kept) onto one of another format.
bool ComposeCachedBox(ScaledJob* job)
{
    if (Stopped(job->stop))
        return false;
    const bool direct = dg_internal::PixelFormatOf(job->target) == DSPF_ARGB;
    std::shared_ptr<IDirectFBSurface> work;
    if (!direct) {
        job->work2Rows = dg_imagecache::kWorkRows;
        work = dg_imagecache::WorkSurface(job->visible.w);
    }
    if (!job->cachedBoxSurface || (!direct && !work)) {
        puts("XXXXXXXXXX - SW dec PNG - alloc memory fail!!!! ");
        return false;
    }
    job->work2 = work.get();
    ComposeRows(job, job->cachedBoxSurface, (int)((int64_t)job->visible.x - job->box.x), 0,
                job->box.h);
    job->work2 = nullptr; // not this draw's to release
    return true;
}

// Target row of the box where row r of the source rectangle starts.
int TargetRow(const ScaledJob* job, int r)
{
    if (r >= job->src.h)
        return job->box.h;
    const int t = CarryToIntByRatioDevide(r, job->ratio);
    return t < 0 ? 0 : t > job->box.h ? job->box.h : t;
}

void StretchBandRows(ScaledJob* job, int srcY, int rows, int targetRows)
{
    for (int i = 0; i < job->pieceCount; ++i) {
        const ScaledJob::Piece& p = job->pieces[i];
        DG_Stretch(job->work1, p.at, 0, p.w, targetRows, job->band, job->src.x + p.srcX, srcY,
                   p.srcW, rows, COLORKEY_NONE, 0, false, nullptr, STRETCH_COEFF_DEFAULT, 0, 0);
    }
}

// Column of the box where column c of the source rectangle starts.
int64_t TargetColumn(const ScaledJob* job, int c)
{
    if (c >= job->src.w)
        return job->box.w;
    const int t = CarryToIntByRatioDevide(c, (double)job->src.w / job->box.w);
    return t < 0 ? 0 : t > job->box.w ? job->box.w : t;
}

// The source column whose target columns hold column t of the box.
int SourceColumnAt(const ScaledJob* job, int64_t t)
{
    int lo = 0, hi = job->src.w - 1; // the last column whose start is at most t
    while (lo < hi) {
        const int mid = lo + (hi - lo + 1) / 2;
        if (TargetColumn(job, mid) <= t)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

// The pieces work1 is stretched in (see ScaledJob::pieces): the whole
// source width over the whole box when no side is cut.
void PlanPieces(ScaledJob* job)
{
    const int64_t left = (int64_t)job->visible.x - job->box.x, right = left + job->visible.w;
    job->pieceCount = 0;
    if (left == 0 && right == job->box.w) {
        job->pieces[job->pieceCount++] = {0, job->src.w, 0, job->box.w};
        return;
    }
    const int first = SourceColumnAt(job, left), last = SourceColumnAt(job, right - 1);
    if (first == last) {
        job->pieces[job->pieceCount++] = {first, 1, 0, job->visible.w};
        return;
    }
    const int64_t firstEnd = TargetColumn(job, first + 1), lastStart = TargetColumn(job, last);
    job->pieces[job->pieceCount++] = {first, 1, 0, (int)(firstEnd - left)};
    if (last > first + 1 && lastStart > firstEnd)
        job->pieces[job->pieceCount++] = {first + 1, last - first - 1, (int)(firstEnd - left),
                                          (int)(lastStart - firstEnd)};
    job->pieces[job->pieceCount++] = {last, 1, (int)(lastStart - left), (int)(right - lastStart)};
}

// Work1's rows [0, rows) as target rows [at, at + rows) of the box: into the
// box to cache, and over the target.
void PlaceRows(ScaledJob* job, int at, int rows)
{
    if (job->boxToCache && !GatherBoxRows(job, at, rows)) {
        delete job->boxToCache;
        job->boxToCache = nullptr;
    }
    ComposeRows(job, job->work1, 0, at, at + rows);
}

// Rows [r0, r1) of the band, whose first row is row bandStart of the source
// rectangle, stretched onto the target rows they cover.
void StretchRows(ScaledJob* job, int bandStart, int r0, int r1)
{
    const int t0 = TargetRow(job, bandStart + r0), t1 = TargetRow(job, bandStart + r1);
    if (t1 <= t0)
        return; // rows of a large reduction that cover no target row
    const int64_t visibleTop = (int64_t)job->visible.y - job->box.y;
    const int64_t visibleBottom = visibleTop + job->visible.h;
    if (!job->boxToCache && (t1 <= visibleTop || t0 >= visibleBottom))
        return; // rows the surface cuts away
    if (t1 - t0 <= job->workRows) {
        StretchBandRows(job, r0, r1 - r0, t1 - t0);
        PlaceRows(job, t0, t1 - t0);
        return;
    }
    if (r1 - r0 > 1) {
        const int mid = r0 + (r1 - r0) / 2;
        StretchRows(job, bandStart, r0, mid);
        StretchRows(job, bandStart, mid, r1);
        return;
    }
    // One image row over more target rows than the work surfaces hold:
    // they are all alike. Only visible ones are laid (a box is cached only
    // when wholly visible).
    StretchBandRows(job, r0, 1, job->workRows);
    const int64_t from = t0 > visibleTop ? t0 : visibleTop;
    const int64_t to = t1 < visibleBottom ? t1 : visibleBottom;
    for (int64_t at = from; at < to; at += job->workRows)
        PlaceRows(job, (int)at, (int)(to - at < job->workRows ? to - at : job->workRows));
}

// The cached box is laid over the target; otherwise the image's rows (from
// the cached image, else decoded with the libpng structures made first and
// the stop flag tested after them) are stretched band by band.
bool DrawScaled(ScaledJob* job)
{
    if (job->cachedBox)
        return ComposeCachedBox(job);
    PngDecode* d = &job->dec;
    const bool decoding = !d->cachedImage;
    if ((decoding && !PngDecodeCreate(d)) || Stopped(job->stop))
        return false;
    if (decoding) {
        if (setjmp(png_jmpbuf(d->png)))
            return false;
    }
    if (Stopped(job->stop))
        return false;
    PngDecodeStart(d, true);
    if (!dg_internal::ImageSizeDrawn(d->width, d->height))
        return false;
    // Rows and columns are read only from the image decoded: a header read
    // before its file was replaced may ask for more.
    if ((int64_t)job->src.x + job->src.w > d->width ||
        (int64_t)job->src.y + job->src.h > d->height) {
        printf("%s: header %dx%d of %s is not the image's %dx%d!\n", "DG_DrawPngCommon",
               job->header->width, job->header->height, job->header->filename, d->width, d->height);
        return false;
    }
    // The box is cached when wholly visible (the rows of a stretched image
    // row are laid only where visible); then the decoded image is not: a
    // full-screen box beside its image would take the room of two.
    const bool wholeBox = WholeBoxVisible(*job);
    const bool stamped = d->mayCache || d->cachedImage;
    if (wholeBox)
        d->mayCache = false;
    if (decoding && !PngDecodeReady(d))
        return false;
    const uint64_t boxBytes = (uint64_t)job->box.w * 4 * (uint64_t)job->box.h;
    if (stamped && wholeBox && boxBytes <= SIZE_MAX) {
        if (dg_imagecache::Fits((size_t)boxBytes)) {
            void* data = malloc(boxBytes);
            if (data)
                job->boxToCache = new dg_imagecache::Pixels{data, job->box.w, job->box.h,
                                                            job->box.w * 4, DSPF_ARGB};
        }
    }
    // Image rows per target row; a full band covers `share` target rows,
    // a band one row more or less after rounding.
    job->ratio = (double)job->src.h / job->box.h;
    const int64_t share = CarryToIntByRatioDevide(kBandRows, job->ratio);
    job->workRows = (int)(share + 2 < job->visible.h ? share + 2 : job->visible.h);
    DFBResult res;
    job->band = ArgbSurface(d->width, kBandRows, &res);
    PlanPieces(job);
    job->work1 = job->band ? ArgbSurface(job->visible.w, job->workRows, &res) : nullptr;
    job->work2 = job->work1 ? ArgbSurface(job->visible.w, job->workRows, &res) : nullptr;
    job->work2Rows = job->workRows;
    if (!job->work2) {
        puts("XXXXXXXXXX - SW dec PNG - alloc memory fail!!!! ");
        return false;
    }
    IDirectFBSurface* surfaces[] = {job->band, job->work1, job->work2};
    for (IDirectFBSurface* s : surfaces)
        SetTransparentColour(s);

    // Rows above the source rectangle are read and dropped.
    while (d->nextRow < job->src.y)
        PngDecodeRow(d);
    // Pixels of the colour key are left at the transparent colour.
    const uint32_t key = job->keyed ? job->colorKey : DG_TRANSPARENT_COLOR;
    int srcDone = 0;
    for (bool first = true; srcDone < job->src.h; first = false) {
        if (Stopped(job->stop)) {
            delete job->boxToCache; // a part of the box: not cached
            job->boxToCache = nullptr;
            return !first; // stopped before the bands: a failure
        }
        int rows = job->src.h - srcDone < kBandRows ? job->src.h - srcDone : kBandRows;
        void* pixels;
        int pitch;
        if (job->band->Lock(job->band, DSLF_WRITE, &pixels, &pitch) != DFB_OK)
            return false;
        for (int r = 0; r < rows; ++r) {
            uint32_t* out =
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + (size_t)r * pitch);
            RowArgbKeyed(PngDecodeRowArgb(d, out), out, d->width, key);
        }
        job->band->Unlock(job->band);
        StretchRows(job, srcDone, 0, rows);
        srcDone += rows;
    }
    return true;
}

} // namespace

// ---- Entry points -------------------------------------------------------------------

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
    std::shared_ptr<const dg_imagecache::Pixels> cachedImage;
    if (!OpenPng(header->filename, header->width, header->height, &job.dec, &stamp, &cachedImage))
        return HR_FAIL;
    std::shared_ptr<IDirectFBSurface> cachedImageSurface;
    if (cachedImage) {
        cachedImageSurface = dg_imagecache::SurfaceOf(cachedImage, &job.cachedSurfaceResult);
        job.cachedImageSurface = cachedImageSurface.get();
    }
    job.box = SurfaceBox(x, y, w, h);
    rect_t src, visible;
    bool ok = ClipRects("DG_DrawPngCommon_basic", target, header, job.box, sx, sy, sw, sh, &src,
                        &visible) &&
              (cachedImage || PngDecodeCreate(&job.dec)) && DrawDirect(&job);
    Release(&job.band);
    if (ok) {
        PngDecodeRest(&job.dec);
        PngDecodeCacheImage(&job.dec, header->filename, stamp);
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
    int targetW = 0, targetH = 0;
    if (target->GetSize(target, &targetW, &targetH) == DFB_OK)
        dg_imagecache::DrawingInto(targetW, targetH); // the cache's room follows the screen
    if (w == 0 || h == 0) {
        printf("[%s:%d]:%s()- target [w, h] = [%d, %d] can NOT display!!!!!\n", kSource, 1012,
               "DG_DrawPngCommon", w, h);
        return HR_FAIL;
    }
    if (!dg_internal::ImageSizeDrawn(header->width, header->height) || header->width <= 0 ||
        header->height <= 0 || !header->filename)
        return HR_FAIL;
    // The direct drawer copies the whole image at its own size: taken only
    // where that is what the box on the surface shows, the source rectangle
    // clipped to the image being the whole image (of its size, so from its
    // corner) and the box on the surface of the image's size. The caller's
    // colour key and alpha take no part in it, at every scale.
    DFBSurfacePixelFormat format = DSPF_UNKNOWN;
    target->GetPixelFormat(target, &format);
    rect_t image = {0, 0, header->width, header->height};
    rect_t asked = {(int)sx, (int)sy, (int)sw, (int)sh};
    rect_t source;
    GetIntersectRect(&source, &asked, &image);
    const rect_t box = SurfaceBox(x, y, w, h);
    if (!keepAspect && source.w == image.w && source.h == image.h && box.w == image.w &&
        box.h == image.h && getDGSurFormat(format) == PIXELFORMAT_ARGB8888) {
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
    job.header = header;
    job.target = target;
    job.keyed = keyMode == COLORKEY_SRC || keyMode == COLORKEY_SRC_DST;
    job.colorKey = colorKey;
    job.stop = stop;
    job.dec.argb = kLibpngArgb;
    dg_imagecache::FileStamp stamp{};
    std::shared_ptr<const dg_imagecache::Pixels> cachedImage;
    if (!OpenPng(header->filename, header->width, header->height, &job.dec, &stamp, &cachedImage))
        return HR_FAIL;
    // The box keeps its size when the surface cuts it: the image is scaled
    // to the box and only the part inside the surface is drawn.
    job.box = SurfaceBox(x, y, w, h);
    bool ok = !Stopped(stop) &&
              ClipRects("DG_DrawPngCommon", target, header, job.box, sx, sy, sw, sh, &job.src,
                        &job.visible) &&
              !Stopped(stop);
    // The box's stretched pixels are cached per file as stamped, source
    // rectangle, box size and colour key, for a box the surface shows whole.
    const bool stamped = job.dec.cachedImage || job.dec.mayCache;
    std::string variant;
    std::shared_ptr<const dg_imagecache::Pixels> cachedBox;
    if (ok && stamped && WholeBoxVisible(job)) {
        variant = ScaledVariant(job);
        cachedBox =
            dg_imagecache::Find(header->filename, stamp, dg_imagecache::Kind::PngScaled, variant);
        job.cachedBox = cachedBox.get();
    }
    // The cached box is laid with its transparent colour as source key: set
    // on a surface of this draw's own over the cached pixels, not on one
    // the cache shares.
    if (ok && cachedBox)
        job.cachedBoxSurface = dg_imagecache::SurfaceOver(*cachedBox);
    if (ok)
        ok = DrawScaled(&job);
    Release(&job.cachedBoxSurface);
    Release(&job.band);
    Release(&job.work1);
    Release(&job.work2);
    if (ok) {
        PngDecodeCacheImage(&job.dec, header->filename, stamp);
        if (job.boxToCache)
            dg_imagecache::Store(header->filename, stamp, dg_imagecache::Kind::PngScaled,
                                 std::unique_ptr<dg_imagecache::Pixels>(job.boxToCache), variant);
        job.boxToCache = nullptr;
    }
    delete job.boxToCache;
    PngDecodeFree(&job.dec);
    return ok ? HR_OK : HR_FAIL;
}
