// Drawing API over DirectFB: surfaces, locking, pixel formats, fills, blits,
// colour-keyed blits and multi-pass stretching. The host hands in its
// DirectFB objects; the layer never creates the main DirectFB object.
#include "Platform_Lib/Graphics/DirectGraphicsOnBoard3.h"

#include <stdio.h>
#include <string.h>

#include "DirectGraphicsInternal.h"

IDirectFB* dfb = nullptr;
IDirectFBSurface* primary = nullptr;
IDirectFBDisplayLayer* layer = nullptr;
IDirectFBWindow* window = nullptr;
void* g_ret_ptr = nullptr;
int g_ret_pitch = 0;
DFBResult g_dfb_err = DFB_OK;
unsigned char g_dfb_suspended = 0;
DCU_MEM_ZONE DCU_Mem[4];
int g_graphic_dcu_avail[4] = {1, 1, 1, 1};
sem_t g_graphic_dcu_sem;

namespace
{
// The zone semaphore starts at count 0: only AddrMapIdx_free or the host
// raise it.
struct DcuSemInit {
    DcuSemInit() { sem_init(&g_graphic_dcu_sem, 0, 0); }
} s_dcuSemInit;
} // namespace

namespace dg_internal
{

static const char kSource[] = "DirectGraphicsOnBoard3";

DFBResult FailureForm(int line, const char* text, DFBResult result)
{
    g_dfb_err = result;
    if (result != DFB_OK) {
        fprintf(stderr, "%s <%d>:\n\t", kSource, line);
        DirectFBErrorFatal(text, result);
    }
    return result;
}

void AssertFailed(const char* function, int line, const char* expression)
{
    printf("%s(%s, %d ): ASSERT(%s) failed\n", function, kSource, line, expression);
}

bool SurfaceSize(IDirectFBSurface* s, int* w, int* h)
{
    *w = *h = 0;
    return s->GetSize(s, w, h) == DFB_OK;
}

DFBSurfacePixelFormat PixelFormatOf(IDirectFBSurface* s)
{
    DFBSurfacePixelFormat f = DSPF_UNKNOWN;
    s->GetPixelFormat(s, &f);
    return f;
}

IDirectFBSurface* CreatePlainSurface(int width, int height, DFBSurfaceCapabilities caps,
                                     DFBSurfacePixelFormat format, DFBResult* result)
{
    IDirectFBSurface* s = nullptr;
    if (!dfb) {
        *result = DFB_THIZNULL;
        return nullptr;
    }
    DFBSurfaceDescription d;
    memset(&d, 0, sizeof d);
    d.flags = (DFBSurfaceDescriptionFlags)(DSDESC_CAPS | DSDESC_WIDTH | DSDESC_HEIGHT |
                                           DSDESC_PIXELFORMAT);
    d.caps = caps;
    d.width = width;
    d.height = height;
    d.pixelformat = format;
    *result = dfb->CreateSurface(dfb, &d, &s);
    return *result == DFB_OK ? s : nullptr;
}

// The widgets' rectangle scaled by its corners, then clipped to the surface.
bool ScaleAndClip(IDirectFBSurface* s, int x, int y, int w, int h, DFBRectangle* out)
{
    int x1 = Scale::AdjustX(x), y1 = Scale::AdjustY(y);
    int x2 = Scale::AdjustX((int)(uint32_t)((int64_t)x + w));
    int y2 = Scale::AdjustY((int)(uint32_t)((int64_t)y + h));
    DFBRectangle r = {x1, y1, (int)(uint32_t)((int64_t)x2 - x1), (int)(uint32_t)((int64_t)y2 - y1)};
    DFBRectangle bounds = {0, 0, 0, 0};
    SurfaceSize(s, &bounds.w, &bounds.h);
    *out = DirectFB_GetIntersectRect(&r, &bounds);
    return out->w > 0 && out->h > 0;
}

} // namespace dg_internal

using namespace dg_internal;

// ---- Pixel formats ----------------------------------------------------------

DFBSurfacePixelFormat getDirectFBSurFormat(_PIXELFORMAT format)
{
    switch ((int)format) {
    case PIXELFORMAT_RGB332:
        return DSPF_RGB332;
    case PIXELFORMAT_RGB565:
        return DSPF_RGB16;
    default:
        return DSPF_ARGB;
    }
}

_PIXELFORMAT getDGSurFormat(DFBSurfacePixelFormat format)
{
    switch (format) {
    case DSPF_RGB332:
        return PIXELFORMAT_RGB332;
    case DSPF_RGB16:
        return PIXELFORMAT_RGB565;
    default:
        return PIXELFORMAT_ARGB8888;
    }
}

void getColorComponents(_PIXELFORMAT format, int colour, unsigned char* a, unsigned char* r,
                        unsigned char* g, unsigned char* b)
{
    uint32_t c = (uint32_t)colour;
    uint32_t ca, cr, cg, cb;
    switch ((int)format) {
    case PIXELFORMAT_RGB565:
        ca = 255, cr = (c >> 8) & 0xF8, cg = (c >> 3) & 0xFC, cb = (c << 3) & 0xFF;
        break;
    case PIXELFORMAT_ARGB8888:
        ca = c >> 24, cr = (c >> 16) & 0xFF, cg = (c >> 8) & 0xFF, cb = c & 0xFF;
        break;
    case PIXELFORMAT_ARGB1555:
        ca = (c >> 15) & 1, cr = (c >> 7) & 0xF8, cg = (c >> 2) & 0xF8, cb = (c << 3) & 0xFF;
        break;
    case PIXELFORMAT_ARGB4444:
        ca = (c >> 12) & 0xF, cr = (c >> 4) & 0xF0, cg = c & 0xF0, cb = (c << 4) & 0xFF;
        break;
    default:
        // No caller passes another format; report it and answer zeros.
        AssertFailed("getColorComponents", format == PIXELFORMAT_RGBA8888 ? 446 : 474, "0");
        ca = cr = cg = cb = 0;
        break;
    }
    if (a)
        *a = (unsigned char)ca;
    if (r)
        *r = (unsigned char)cr;
    if (g)
        *g = (unsigned char)cg;
    if (b)
        *b = (unsigned char)cb;
}

int DGDFB_PixelEndianSwap(_PIXELFORMAT format, int colour)
{
    uint32_t c = (uint32_t)colour;
    switch ((int)format) {
    case 1:
    case 7:
    case 8:
    case 9:
    case 11:
    case 12:
        return (int)(((c << 8) & 0xFFFF) | ((c >> 8) & 0xFF));
    case 2:
    case 10:
        return (int)((c >> 24) | ((c >> 8) & 0xFF00) | ((c << 8) & 0xFF0000) | (c << 24));
    default:
        return colour;
    }
}

int DG_PixelEndianSwap(_PIXELFORMAT format, int colour)
{
    return DGDFB_PixelEndianSwap(format, colour);
}

// ---- Surfaces -------------------------------------------------------------------

SURFACEHANDLE DG_CreateSurfaceEx3(SURFACEDESC* desc, bool, bool, bool, bool)
{
    if (!desc)
        return nullptr;
    desc->width = Scale::AdjustW(desc->width);
    desc->height = Scale::AdjustH(desc->height);
    DFBResult result;
    IDirectFBSurface* s = CreatePlainSurface(desc->width, desc->height, DSCAPS_VIDEOONLY,
                                             getDirectFBSurFormat(desc->format), &result);
    if (!s) {
        printf("%s: CreateSurface failed!\n", "DG_CreateSurfaceEx3");
        return nullptr;
    }
    // Magenta is the new surface's transparent colour until a blit sets another.
    s->SetSrcColorKey(s, 255, 0, 255);
    return s;
}

SURFACEHANDLE DG_CreateSurface(SURFACEDESC* desc)
{
    return DG_CreateSurfaceEx3(desc, true, true, true, false);
}

SURFACEHANDLE DGDFB_CreateSurfaceEx3(_SURFACEDESC* desc, bool, bool, bool, bool)
{
    puts("DGDFB_SurfaceEX3+++++++++++");
    if (!desc && !dfb)
        return nullptr;
    IDirectFBSurface* surface = nullptr;
    DFBResult result;
    if (!dfb)
        result = DFB_THIZNULL;
    else if (!desc)
        result = DFB_INVARG; // never handed to DirectFB
    else
        result = dfb->CreateSurface(dfb, reinterpret_cast<DFBSurfaceDescription*>(desc), &surface);
    FailureForm(889, "dfb->CreateSurface(dfb, tmp_desc, &surface )", result);
    return result == DFB_OK ? surface : nullptr;
}

SURFACEHANDLE DGDFB_CreateSurface(_SURFACEDESC* desc)
{
    return DGDFB_CreateSurfaceEx3(desc, true, true, true, false);
}

HRESULT DG_CloseSurface(SURFACEHANDLE handle)
{
    if (!handle)
        return HR_OK;
    IDirectFBSurface* s = static_cast<IDirectFBSurface*>(handle);
    if ((DFBResult)s->Release(s) != DFB_OK) {
        printf("%s: Release failed!\n", "DG_CloseSurface");
        return 0;
    }
    return HR_OK;
}

HRESULT DGDFB_CloseSurface(void* handle)
{
    if (!handle) {
        puts("DGDFB_CloseSurface: Invalid handle!");
        return HR_FAIL;
    }
    IDirectFBSurface* s = static_cast<IDirectFBSurface*>(handle);
    s->Release(s);
    return HR_OK;
}

HRESULT DG_GetSurfaceDesc(SURFACEHANDLE handle, SURFACEDESC* desc)
{
    if (!handle || !desc) {
        printf("%s: Invalid handle!\n", "DG_GetSurfaceDesc");
        return HR_FAIL;
    }
    IDirectFBSurface* s = static_cast<IDirectFBSurface*>(handle);
    // The description is how callers write pixels: a surface whose own
    // format is not the one described (RGB24, A8, LUT8, YUV, ...) is not
    // described at all, so nothing writes wider pixels into it. RGB32 has
    // ARGB's layout with an unused top byte: written as ARGB.
    const DFBSurfacePixelFormat real = PixelFormatOf(s);
    const _PIXELFORMAT format = getDGSurFormat(real);
    if (getDirectFBSurFormat(format) != real && real != DSPF_RGB32) {
        printf("%s: Unsupported pixel format 0x%08X!\n", "DG_GetSurfaceDesc", (unsigned)real);
        return HR_FAIL;
    }
    int w, h;
    SurfaceSize(s, &w, &h);
    // Address and pitch are those of the most recent DG_Lock, whatever surface
    // it locked: callers lock the surface they describe first.
    desc->pitch = g_ret_pitch;
    desc->address = g_ret_ptr;
    desc->address2 = g_ret_ptr;
    desc->width = w;
    desc->height = h;
    desc->layout = 1;
    desc->byte_order = 0;
    desc->format = format;
    desc->clip.x = 0;
    desc->clip.y = 0;
    desc->clip.w = w;
    desc->clip.h = h;
    desc->offset_x = desc->offset_y = 0;
    desc->clip_valid = desc->offset_valid = 0;
    return HR_OK;
}

HRESULT DG_Lock(SURFACEHANDLE handle, int, int, int, int, int)
{
    if (!handle) {
        printf("%s: Invalid handle!\n", "DG_Lock");
        g_ret_ptr = nullptr;
        g_ret_pitch = 0;
        return HR_FAIL;
    }
    IDirectFBSurface* s = static_cast<IDirectFBSurface*>(handle);
    if (s->Lock(s, DSLF_WRITE, &g_ret_ptr, &g_ret_pitch) != DFB_OK) {
        puts("Lock surface failed");
        // No address is reported for a surface that is not locked.
        g_ret_ptr = nullptr;
        g_ret_pitch = 0;
        return HR_FAIL;
    }
    // The CPU must never write under a running blit.
    if (dfb)
        dfb->WaitIdle(dfb);
    return HR_OK;
}

HRESULT DG_Unlock(SURFACEHANDLE handle)
{
    if (!handle) {
        printf("%s: Invalid handle!\n", "DG_Unlock");
        return HR_FAIL;
    }
    IDirectFBSurface* s = static_cast<IDirectFBSurface*>(handle);
    if (s->Unlock(s) != DFB_OK)
        puts("Unlock surface failed");
    return HR_OK;
}

HRESULT DG_WaitComplete(SURFACEHANDLE handle)
{
    puts("enter DG_WaitComplete");
    if (!handle)
        printf("%s: Invalid handleDes!\n", "DG_WaitComplete");
    if (!dfb)
        return HR_FAIL;
    return dfb->WaitIdle(dfb) == DFB_OK ? HR_FALSE : HR_FAIL;
}

int DG_ModifySurface()
{
    puts("enter DG_ModifySurface!");
    return 0;
}

// ---- Suspend, resume, layer background ----------------------------------------

void DG_DirectFB_suspend()
{
    static const char fn[] = "DG_DirectFB_suspend";
    printf("%s: ", fn);
    puts("dfb->Suspend() start ..");
    DFBResult r = dfb ? dfb->Suspend(dfb) : DFB_THIZNULL;
    printf("%s: ", fn);
    if (r != DFB_OK) {
        printf("dfb->Suspend() failed. err=%d\n", (int)r);
        return;
    }
    puts("dfb->Suspend() done");
    g_dfb_suspended = 1;
}

void DG_DirectFB_resume()
{
    static const char fn[] = "DG_DirectFB_resume";
    if (!g_dfb_suspended) {
        printf("%s: ", fn);
        puts("WARNING! DFB not in suspend");
        return;
    }
    if (dfb)
        dfb->SetCooperativeLevel(dfb, DFSCL_NORMAL);
    printf("%s: ", fn);
    puts("dfb->Resume() ...");
    DFBResult r = dfb ? dfb->Resume(dfb) : DFB_THIZNULL;
    printf("%s: ", fn);
    if (r != DFB_OK) {
        printf("dfb->Resume() failed. err=%d\n", (int)r);
        return;
    }
    puts("dfb->Resume() done");
    g_dfb_suspended = 0;
}

int DG_DirectFB_setLayerBackgroundColor(unsigned char r, unsigned char g, unsigned char b,
                                        unsigned char a)
{
    if (!layer && (!dfb || dfb->GetDisplayLayer(dfb, DLID_PRIMARY, &layer) != DFB_OK)) {
        layer = nullptr;
        printf("%s: ", "DG_DirectFB_setLayerBackgroundColor");
        printf("WARNING! can't get primary display layer");
        return -1;
    }
    FailureForm(387, "layer->SetCooperativeLevel(layer, DLSCL_ADMINISTRATIVE)",
                layer->SetCooperativeLevel(layer, DLSCL_ADMINISTRATIVE));
    FailureForm(388, "layer->SetBackgroundColor(layer, r, g, b, a)",
                layer->SetBackgroundColor(layer, r, g, b, a));
    FailureForm(389, "layer->SetBackgroundMode(layer, DLBM_COLOR)",
                layer->SetBackgroundMode(layer, DLBM_COLOR));
    return 0;
}

// ---- Address-map zones ------------------------------------------------------

HRESULT GetDcuMem(unsigned idx, DCU_MEM_ZONE* out)
{
    if (idx > 3 || !out)
        return HR_FAIL;
    *out = DCU_Mem[idx];
    return HR_OK;
}

HRESULT AddrMapIdx_alloc(unsigned* idx)
{
    if (!idx || sem_trywait(&g_graphic_dcu_sem) != 0)
        return HR_FAIL;
    for (unsigned i = 0; i < 4; ++i) {
        if (g_graphic_dcu_avail[i] == 1) {
            g_graphic_dcu_avail[i] = 0;
            *idx = i;
            return HR_OK;
        }
    }
    return HR_FAIL;
}

HRESULT AddrMapIdx_free(unsigned idx)
{
    if (idx > 3)
        return HR_FAIL;
    g_graphic_dcu_avail[idx] = 1;
    sem_post(&g_graphic_dcu_sem);
    return HR_OK;
}
