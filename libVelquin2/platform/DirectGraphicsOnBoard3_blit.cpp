// Rectangle fill, plain and colour-keyed blits and stretching over DirectFB.
// Fill and blits take the widgets' coordinates and scale them; the stretch
// works in surface pixels.
#include <stdint.h>
#include <stdio.h>

#include "DirectGraphicsInternal.h"

using namespace dg_internal;

namespace
{

IDirectFBSurface* AsSurface(void* handle)
{
    return static_cast<IDirectFBSurface*>(handle);
}

void KeyComponents(unsigned long colorKey, u8* r, u8* g, u8* b)
{
    getColorComponents(PIXELFORMAT_ARGB8888, (int)(uint32_t)colorKey, nullptr, r, g, b);
}

// Source rectangle at the scaled source position with the clipped
// destination's size, clipped to the source surface.
DFBRectangle SourceRect(IDirectFBSurface* src, int srcX, int srcY, const DFBRectangle& dst)
{
    DFBRectangle r = {Scale::AdjustX(srcX), Scale::AdjustY(srcY), dst.w, dst.h};
    DFBRectangle bounds = {0, 0, 0, 0};
    SurfaceSize(src, &bounds.w, &bounds.h);
    return DirectFB_GetIntersectRect(&r, &bounds);
}

} // namespace

DFBRectangle DirectFB_GetIntersectRect(DFBRectangle* a, DFBRectangle* b)
{
    rect_t ra = {a->x, a->y, a->w, a->h}, rb = {b->x, b->y, b->w, b->h}, out;
    GetIntersectRect(&out, &ra, &rb);
    DFBRectangle r = {out.x, out.y, out.w, out.h};
    return r;
}

// ---- Fill ---------------------------------------------------------------------

HRESULT DGDFB_DrawRectangle(void* handleDes, int x, int y, int w, int h, int colour, void*)
{
    IDirectFBSurface* s = AsSurface(handleDes);
    if (!s) {
        puts("DGDFB_DrawRectangle: Invalid handleDes!");
        return HR_FAIL;
    }
    if (x < 0 || y < 0 || w <= 0 || h <= 0)
        return HR_FAIL;
    DFBRectangle r;
    if (!ScaleAndClip(s, x, y, w, h, &r))
        return HR_OK;
    uint32_t c = (uint32_t)colour;
    s->SetColor(s, (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, c >> 24);
    if (r.w == 1) {
        s->DrawLine(s, r.x, r.y, r.x, r.y + r.h - 1);
    } else if (r.h == 1) {
        s->DrawLine(s, r.x, r.y, r.x + r.w - 1, r.y);
    } else {
        puts("FillRectangle");
        s->FillRectangle(s, r.x, r.y, r.w, r.h);
    }
    return HR_OK;
}

HRESULT DG_DrawRectangle(SURFACEHANDLE handleDes, int x, int y, int w, int h, int colour, void* p)
{
    return DGDFB_DrawRectangle(handleDes, x, y, w, h, colour, p);
}

// ---- Blits --------------------------------------------------------------------

HRESULT DGDFB_BitBlt(void* handleDes, int x, int y, int w, int h, void* handleSrc, int, int srcX,
                     int srcY, int mode, void*, _START_CONER)
{
    IDirectFBSurface* dst = AsSurface(handleDes);
    IDirectFBSurface* src = AsSurface(handleSrc);
    if (!dst || !src)
        return HR_FAIL;
    if (PixelFormatOf(dst) != PixelFormatOf(src) || srcX < 0 || srcY < 0 || x < 0 || y < 0 ||
        w <= 0 || h <= 0)
        return HR_FAIL;
    DFBRectangle d;
    if (!ScaleAndClip(dst, x, y, w, h, &d))
        return HR_OK;
    DFBRectangle sr = SourceRect(src, srcX, srcY, d);
    if (sr.w <= 0 || sr.h <= 0)
        return HR_OK;
    dst->SetBlittingFlags(dst, (DFBSurfaceBlittingFlags)(mode == 8 || mode == 13 ? 1024 : 0));
    dst->Blit(dst, src, &sr, d.x, d.y);
    return HR_OK;
}

extern "C" HRESULT DG_BitBlt(void* handleDes, int x, int y, int w, int h, void* handleSrc, int a7,
                             int srcX, int srcY, int mode, void* p, _START_CONER corner)
{
    return DGDFB_BitBlt(handleDes, x, y, w, h, handleSrc, a7, srcX, srcY, mode, p, corner);
}

HRESULT DGDFB_AlphaBltEx(void* handleDes, int x, int y, int w, int h, void* handleSrc, int,
                         int srcX, int srcY, _ALPHAMODE alphaMode, unsigned char, unsigned char,
                         int, unsigned char, _COLORKEYMODE keyMode, unsigned long colorKey, void*,
                         _START_CONER, void*)
{
    IDirectFBSurface* dst = AsSurface(handleDes);
    IDirectFBSurface* src = AsSurface(handleSrc);
    if (!dst || !src)
        return HR_FAIL;
    if (srcX < 0 || srcY < 0 || x < 0 || y < 0 || w <= 0 || h <= 0)
        return HR_FAIL;
    if (PixelFormatOf(dst) != PixelFormatOf(src))
        return HR_FAIL;
    DFBRectangle d;
    bool visible = ScaleAndClip(dst, x, y, w, h, &d);
    DFBRectangle sr = SourceRect(src, srcX, srcY, d);
    if ((!visible || sr.w <= 0 || sr.h <= 0) && src != dst)
        return HR_OK;
    DFBSurfaceBlittingFlags flags = DSBLIT_NOFX;
    if ((alphaMode == 0 || alphaMode == 2) && keyMode == COLORKEY_SRC) {
        u8 r, g, b;
        KeyComponents(colorKey, &r, &g, &b);
        src->SetSrcColorKey(src, r, g, b);
        flags = DSBLIT_SRC_COLORKEY;
        if (alphaMode == 0)
            puts("enter DGDFB_AlphaBltEx!>1118>2>");
    }
    dst->SetBlittingFlags(dst, flags);
    dst->SetPorterDuff(dst, DSPD_NONE);
    dst->Blit(dst, src, &sr, d.x, d.y);
    return HR_OK;
}

HRESULT DGDFB_AlphaBlt(void* handleDes, int x, int y, int w, int h, void* handleSrc, int a7,
                       int srcX, int srcY, _ALPHAMODE alphaMode, unsigned char a1, unsigned char a2,
                       int a13, unsigned char a14, _COLORKEYMODE keyMode, unsigned long colorKey,
                       void* p, _START_CONER corner)
{
    return DGDFB_AlphaBltEx(handleDes, x, y, w, h, handleSrc, a7, srcX, srcY, alphaMode, a1, a2,
                            a13, a14, keyMode, colorKey, p, corner, nullptr);
}

extern "C" HRESULT DG_AlphaBlt(void* handleDes, int x, int y, int w, int h, void* handleSrc, int a7,
                               int srcX, int srcY, _ALPHAMODE alphaMode, unsigned char a1,
                               unsigned char a2, int a13, unsigned char a14, _COLORKEYMODE keyMode,
                               unsigned long colorKey, void* p, _START_CONER corner)
{
    return DGDFB_AlphaBlt(handleDes, x, y, w, h, handleSrc, a7, srcX, srcY, alphaMode, a1, a2, a13,
                          a14, keyMode, colorKey, p, corner);
}

// ---- Stretch ------------------------------------------------------------------
//
// DirectFB's StretchBlit is used for at most an eightfold change of size per
// pass. Larger changes go through a temporary surface; the growing passes of
// the two dimensions are kept in step so they end in the same pass.

namespace
{

enum Placement { kGrown = 0, kShrunk = 1, kKept = 2, kHeld = 3 };

int CountPasses(int src, int dst)
{
    int n = 1;
    if (src < dst) {
        for (int64_t v = (int64_t)src * 8; v < dst; v *= 8)
            ++n;
        return n;
    }
    if (src > dst) {
        while (n < 11 && (src >> (3 * n)) > dst)
            ++n;
        return n;
    }
    return 0;
}

int TempSize(int src, int dst)
{
    if (src > dst)
        return (src >> 3) >= dst ? (src >> 3) + 1 : dst;
    return (dst >> 3) >= src ? (dst >> 3) + 1 : src;
}

// Next size of one dimension; count is this dimension's pass count.
int NextSize(int cur, int dst, int* count, int otherCount, Placement* placement)
{
    if (cur < dst) {
        if (*count < otherCount) { // wait for the dimension that needs more passes
            ++*count;
            *placement = kHeld;
            return cur;
        }
        *placement = kGrown;
        int64_t eight = (int64_t)cur * 8;
        if (eight > dst || eight - 1 == dst)
            return dst;
        int64_t next = eight - 1;
        if ((dst >> 3) + 1 < next)
            next = (dst >> 3) + 1;
        if (dst < next)
            next = dst;
        return (int)next;
    }
    if (cur > dst) {
        *placement = kShrunk;
        return (cur >> 3) >= dst ? (cur >> 3) + 1 : dst;
    }
    *placement = kKept;
    return cur;
}

// Colour key of one pass; the flags for its target.
DFBSurfaceBlittingFlags SetPassKey(IDirectFBSurface* source, IDirectFBSurface* target,
                                   _COLORKEYMODE keyMode, unsigned long colorKey)
{
    u8 r, g, b;
    switch (keyMode) {
    case COLORKEY_SRC:
        KeyComponents(colorKey, &r, &g, &b);
        source->SetSrcColorKey(source, r, g, b);
        return DSBLIT_SRC_COLORKEY;
    case COLORKEY_DST:
        KeyComponents(colorKey, &r, &g, &b);
        target->SetDstColorKey(target, r, g, b);
        return DSBLIT_DST_COLORKEY;
    case COLORKEY_SRC_DST:
        KeyComponents(colorKey, &r, &g, &b);
        source->SetSrcColorKey(source, r, g, b);
        target->SetDstColorKey(target, r, g, b);
        return (DFBSurfaceBlittingFlags)1024;
    default:
        return DSBLIT_NOFX;
    }
}

void StretchPass(IDirectFBSurface* source, const DFBRectangle& from, IDirectFBSurface* target,
                 const DFBRectangle& to, DFBSurfaceBlittingFlags flags)
{
    target->SetBlittingFlags(target, flags);
    target->StretchBlit(target, source, &from, &to);
}

} // namespace

HRESULT _DGDFB_Stretch(void* handleDes, int x, int y, int w, int h, void* handleSrc, int srcX,
                       int srcY, int srcW, int srcH, _COLORKEYMODE keyMode, unsigned long colorKey,
                       bool, void*, _STRETCH_COEFF_MODE, unsigned char, int)
{
    IDirectFBSurface* dst = AsSurface(handleDes);
    IDirectFBSurface* src = AsSurface(handleSrc);
    if (!dst || !src || PixelFormatOf(dst) != PixelFormatOf(src))
        return HR_FAIL;
    DFBRectangle bounds = {0, 0, 0, 0};
    DFBRectangle d0 = {x, y, w, h};
    SurfaceSize(dst, &bounds.w, &bounds.h);
    DFBRectangle d = DirectFB_GetIntersectRect(&d0, &bounds);
    DFBRectangle s0 = {srcX, srcY, srcW, srcH};
    SurfaceSize(src, &bounds.w, &bounds.h);
    DFBRectangle s = DirectFB_GetIntersectRect(&s0, &bounds);
    if (d.w <= 0 || d.h <= 0 || s.w <= 0 || s.h <= 0)
        return HR_FAIL;
    const int dstW = d.w, dstH = d.h;

    if ((s.w >> 3) < dstW && (s.h >> 3) < dstH && s.w > (dstW >> 3) && s.h > (dstH >> 3)) {
        StretchPass(src, s, dst, d, SetPassKey(src, dst, keyMode, colorKey));
        return HR_OK;
    }

    int countW = CountPasses(s.w, dstW), countH = CountPasses(s.h, dstH);
    // The temporary surface holds every size a pass leaves in it. One
    // dimension may reach its destination size before the last pass (an
    // exact eightfold growth of the other takes a pass more than counted):
    // it is made large enough for that too.
    int tempW = TempSize(s.w, dstW), tempH = TempSize(s.h, dstH);
    {
        int cw = countW, ch = countH, w = s.w, h = s.h;
        for (int pass = 0; pass < 64; ++pass) {
            Placement pw, ph;
            int nw = NextSize(w, dstW, &cw, ch, &pw);
            int nh = NextSize(h, dstH, &ch, cw, &ph);
            if (nw == dstW && nh == dstH)
                break;
            tempW = nw > tempW ? nw : tempW;
            tempH = nh > tempH ? nh : tempH;
            w = nw;
            h = nh;
        }
    }
    DFBResult result;
    IDirectFBSurface* temp =
        CreatePlainSurface(tempW, tempH, (DFBSurfaceCapabilities)0x100000, DSPF_ARGB, &result);
    if (!temp) {
        puts("create hBakSurface failed!");
        return HR_FAIL;
    }

    IDirectFBSurface* source = src;
    DFBRectangle from = s;
    for (int pass = 0; pass < 64; ++pass) {
        Placement pw, ph;
        int nextW = NextSize(from.w, dstW, &countW, countH, &pw);
        int nextH = NextSize(from.h, dstH, &countH, countW, &ph);
        if (nextW == dstW && nextH == dstH) {
            StretchPass(source, from, dst, d, SetPassKey(source, dst, keyMode, colorKey));
            break;
        }
        // A grown result goes flush with the far edge, so the next pass can
        // read and write the same temporary surface without overwriting
        // pixels it has yet to read. A held result goes there too: the
        // growing pass that follows it reads and writes that dimension in
        // place, and read from the near edge it would overwrite its own
        // source. Intermediate passes copy without a colour key: a keyed
        // pass would leave the keyed pixels of the temporary surface
        // undefined, and the next pass would carry them into the
        // destination. The key applies in the last pass only.
        auto farEdge = [](Placement p) { return p == kGrown || p == kHeld; };
        DFBRectangle to = {farEdge(pw) ? tempW - nextW : 0, farEdge(ph) ? tempH - nextH : 0, nextW,
                           nextH};
        StretchPass(source, from, temp, to, DSBLIT_NOFX);
        source = temp;
        from = to;
    }
    temp->Release(temp);
    return HR_OK;
}

HRESULT DGDFB_Stretch(void* handleDes, int x, int y, int w, int h, void* handleSrc, int srcX,
                      int srcY, int srcW, int srcH, _COLORKEYMODE keyMode, unsigned long colorKey,
                      bool b, void* p, _STRETCH_COEFF_MODE coeff, unsigned char c, int i)
{
    if (srcW != 1)
        return _DGDFB_Stretch(handleDes, x, y, w, h, handleSrc, srcX, srcY, srcW, srcH, keyMode,
                              colorKey, b, p, coeff, c, i);
    // A one-pixel-wide source: stretch it into the first column, copy that
    // column beside it, then widen the two columns over the rest.
    HRESULT r = _DGDFB_Stretch(handleDes, x, y, 1, h, handleSrc, srcX, srcY, 1, srcH, keyMode,
                               colorKey, b, p, coeff, c, i);
    if (r != HR_OK)
        return r;
    if (w > 1) {
        // The stretch works in surface pixels, so the column is copied
        // unscaled (a plain blit, no key).
        IDirectFBSurface* dst = AsSurface(handleDes);
        if (x < 0 || y < 0 || h <= 0)
            return HR_FAIL;
        DFBRectangle col0 = {x, y, 1, h}, bounds = {0, 0, 0, 0};
        SurfaceSize(dst, &bounds.w, &bounds.h);
        DFBRectangle col = DirectFB_GetIntersectRect(&col0, &bounds);
        DFBRectangle to0 = {x + 1, y, 1, h};
        DFBRectangle to = DirectFB_GetIntersectRect(&to0, &bounds);
        if (col.w > 0 && to.w > 0) {
            col.h = col.h < to.h ? col.h : to.h;
            dst->SetBlittingFlags(dst, DSBLIT_NOFX);
            dst->Blit(dst, dst, &col, to.x, to.y);
        }
    }
    if (w > 2)
        r = _DGDFB_Stretch(handleDes, x + 2, y, w - 2, h, handleDes, x, y, 2, h, keyMode, colorKey,
                           b, p, coeff, c, i);
    return r;
}

extern "C" HRESULT DG_Stretch(void* handleDes, int x, int y, int w, int h, void* handleSrc,
                              int srcX, int srcY, int srcW, int srcH, _COLORKEYMODE keyMode,
                              unsigned long colorKey, bool b, void* p, _STRETCH_COEFF_MODE coeff,
                              unsigned char c, int i)
{
    return DGDFB_Stretch(handleDes, x, y, w, h, handleSrc, srcX, srcY, srcW, srcH, keyMode,
                         colorKey, b, p, coeff, c, i);
}

// ---- Format conversion ----------------------------------------------------------

extern "C" HRESULT DG_FormatConv(void* handleDes, int x, int y, int w, int h, void* handleSrc,
                                 int srcX, int srcY)
{
    IDirectFBSurface* dst = AsSurface(handleDes);
    IDirectFBSurface* src = AsSurface(handleSrc);
    if (!dst || !src || w <= 0 || h <= 0)
        return HR_FAIL;
    DFBRectangle dstBounds = {0, 0, 0, 0}, srcBounds = {0, 0, 0, 0};
    SurfaceSize(dst, &dstBounds.w, &dstBounds.h);
    SurfaceSize(src, &srcBounds.w, &srcBounds.h);
    // The source rectangle moved onto the destination, clipped by both.
    // Positions are taken in 64 bits: a source position outside the int
    // range lies outside every surface.
    DFBRectangle d0 = {x, y, w, h};
    DFBRectangle d = DirectFB_GetIntersectRect(&d0, &dstBounds);
    if (d.w <= 0 || d.h <= 0)
        return HR_FAIL;
    const int64_t sx = (int64_t)d.x - x + srcX, sy = (int64_t)d.y - y + srcY;
    if (sx < INT32_MIN || sx > INT32_MAX || sy < INT32_MIN || sy > INT32_MAX)
        return HR_FAIL;
    DFBRectangle s0 = {(int)sx, (int)sy, d.w, d.h};
    DFBRectangle s = DirectFB_GetIntersectRect(&s0, &srcBounds);
    if (s.w <= 0 || s.h <= 0)
        return HR_FAIL;
    dst->SetBlittingFlags(dst, DSBLIT_NOFX);
    dst->SetPorterDuff(dst, DSPD_NONE);
    dst->Blit(dst, src, &s, d.x + (s.x - s0.x), d.y + (s.y - s0.y));
    return HR_OK;
}

extern "C" int CarryToIntByRatioDevide(int value, double ratio)
{
    if (!(ratio > 0))
        return 0;
    double q = value / ratio + 0.5;
    if (q >= 2147483647.0)
        return 2147483647;
    if (q <= -2147483648.0)
        return -2147483647 - 1;
    // Floor, not truncation, so negative values carry the same way.
    int i = (int)q;
    return (double)i > q ? i - 1 : i;
}
