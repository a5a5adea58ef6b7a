// libVelquin2's drawing API over DirectFB. The host hands in its DirectFB
// objects (dfb, primary, layer, window); every DG_* call works on them or on
// surfaces made from them. A SURFACEHANDLE is the IDirectFBSurface itself.
//
// Functions are exported under C++ names with their parameter types, except
// those the host binds by plain name (extern "C" below).
#pragma once

#include <directfb.h>
#include <semaphore.h>

#include "DGTypes.h"
#include "PixelConvert.h"
#include "Scale.h"

// The layer's own transparent colour: band surfaces are cleared to it and
// the surface-background drawer uses it as its key.
#define DG_TRANSPARENT_COLOR 0x0038220Cu

// One address-map zone {start, end, id}.
typedef struct _DCU_MEM_ZONE {
    uint32_t start;
    uint32_t end;
    uint32_t id;
} DCU_MEM_ZONE;

// ---- Exported globals -----------------------------------------------------
extern IDirectFB* dfb;
extern IDirectFBSurface* primary;
extern IDirectFBDisplayLayer* layer;
extern IDirectFBWindow* window;
extern void* g_ret_ptr;
extern int g_ret_pitch;
extern DFBResult g_dfb_err;
extern unsigned char g_dfb_suspended;
extern DCU_MEM_ZONE DCU_Mem[4];
extern int g_graphic_dcu_avail[4];
extern sem_t g_graphic_dcu_sem;

// ---- Surfaces, locking, formats (C++ names) -------------------------------
DFBSurfacePixelFormat getDirectFBSurFormat(_PIXELFORMAT format);
_PIXELFORMAT getDGSurFormat(DFBSurfacePixelFormat format);

SURFACEHANDLE DG_CreateSurfaceEx3(SURFACEDESC* desc, bool, bool, bool, bool);
SURFACEHANDLE DG_CreateSurface(SURFACEDESC* desc);
// The record is handed to DirectFB as its own surface description.
SURFACEHANDLE DGDFB_CreateSurfaceEx3(_SURFACEDESC* desc, bool, bool, bool, bool);
SURFACEHANDLE DGDFB_CreateSurface(_SURFACEDESC* desc);
HRESULT DG_CloseSurface(SURFACEHANDLE handle);
HRESULT DGDFB_CloseSurface(void* handle);
HRESULT DG_GetSurfaceDesc(SURFACEHANDLE handle, SURFACEDESC* desc);
HRESULT DG_Lock(SURFACEHANDLE handle, int x, int y, int w, int h, int);
HRESULT DG_Unlock(SURFACEHANDLE handle);
HRESULT DG_WaitComplete(SURFACEHANDLE handle);
void getColorComponents(_PIXELFORMAT format, int colour, unsigned char* a, unsigned char* r,
                        unsigned char* g, unsigned char* b);
int DGDFB_PixelEndianSwap(_PIXELFORMAT format, int colour);
void DG_DirectFB_suspend();
void DG_DirectFB_resume();
int DG_ModifySurface();
HRESULT AddrMapIdx_alloc(unsigned* idx);
HRESULT AddrMapIdx_free(unsigned idx);

// ---- Fill, blits, stretch (C++ names) -------------------------------------
DFBRectangle DirectFB_GetIntersectRect(DFBRectangle* a, DFBRectangle* b);
HRESULT DG_DrawRectangle(SURFACEHANDLE handleDes, int x, int y, int w, int h, int colour, void*);
HRESULT DGDFB_DrawRectangle(void* handleDes, int x, int y, int w, int h, int colour, void*);
HRESULT DGDFB_BitBlt(void* handleDes, int x, int y, int w, int h, void* handleSrc, int, int srcX,
                     int srcY, int mode, void*, _START_CONER);
HRESULT DGDFB_AlphaBlt(void* handleDes, int x, int y, int w, int h, void* handleSrc, int, int srcX,
                       int srcY, _ALPHAMODE alphaMode, unsigned char, unsigned char, int,
                       unsigned char, _COLORKEYMODE keyMode, unsigned long colorKey, void*,
                       _START_CONER);
HRESULT DGDFB_AlphaBltEx(void* handleDes, int x, int y, int w, int h, void* handleSrc, int,
                         int srcX, int srcY, _ALPHAMODE alphaMode, unsigned char, unsigned char,
                         int, unsigned char, _COLORKEYMODE keyMode, unsigned long colorKey, void*,
                         _START_CONER, void*);
HRESULT DGDFB_Stretch(void* handleDes, int x, int y, int w, int h, void* handleSrc, int srcX,
                      int srcY, int srcW, int srcH, _COLORKEYMODE keyMode, unsigned long colorKey,
                      bool, void*, _STRETCH_COEFF_MODE, unsigned char, int);
HRESULT _DGDFB_Stretch(void* handleDes, int x, int y, int w, int h, void* handleSrc, int srcX,
                       int srcY, int srcW, int srcH, _COLORKEYMODE keyMode, unsigned long colorKey,
                       bool, void*, _STRETCH_COEFF_MODE, unsigned char, int);

// ---- Entry points bound by plain name -------------------------------------
extern "C" {
int DG_PixelEndianSwap(_PIXELFORMAT format, int colour);
int DG_DirectFB_setLayerBackgroundColor(unsigned char r, unsigned char g, unsigned char b,
                                        unsigned char a);
HRESULT GetDcuMem(unsigned idx, DCU_MEM_ZONE* out);
HRESULT DG_BitBlt(void* handleDes, int x, int y, int w, int h, void* handleSrc, int, int srcX,
                  int srcY, int mode, void*, _START_CONER);
HRESULT DG_AlphaBlt(void* handleDes, int x, int y, int w, int h, void* handleSrc, int, int srcX,
                    int srcY, _ALPHAMODE alphaMode, unsigned char, unsigned char, int,
                    unsigned char, _COLORKEYMODE keyMode, unsigned long colorKey, void*,
                    _START_CONER);
HRESULT DG_Stretch(void* handleDes, int x, int y, int w, int h, void* handleSrc, int srcX, int srcY,
                   int srcW, int srcH, _COLORKEYMODE keyMode, unsigned long colorKey, bool, void*,
                   _STRETCH_COEFF_MODE, unsigned char, int);
// Copies the w x h rectangle at (srcX, srcY) of the source to (x, y) of the
// destination, both in surface pixels and clipped to both surfaces, each
// pixel converted from the source's pixel format to the destination's.
// HR_FAIL for a null surface or when nothing of the rectangle lies in both.
HRESULT DG_FormatConv(void* handleDes, int x, int y, int w, int h, void* handleSrc, int srcX,
                      int srcY);
// value / ratio, a fraction of one half or more carried to the next whole
// number; 0 when the ratio is not above zero.
int CarryToIntByRatioDevide(int value, double ratio);
}

// ---- Inert entry points ---------------------------------------------------
// Entry points of the shared drawing API that have no work to do over
// DirectFB. They accept any arguments and answer with a fixed result.
enum _vout_window_stacking {
    VOUT_WINDOW_STACKING_LOWER = 0,
    VOUT_WINDOW_STACKING_MIDDLE = 1,
    VOUT_WINDOW_STACKING_UPPER = 2
};
enum VOUT_GRAPHIC_PLANE { VOUT_GRAPHIC_OSD = 0, VOUT_GRAPHIC_SUB = 1 };
struct _dfb_window_info;

HRESULT DGDFB_WaitComplete(void*);
HRESULT DGDFB_Lock(void*, int, int, int, int, int);
HRESULT DGDFB_Unlock(void*);
HRESULT DG_AlphaStretch(void*, int, int, int, int, void*, int, int, int, int, void*, int, int, int,
                        int, _ALPHAMODE, unsigned char, unsigned char, void*);
HRESULT DG_GetMvtHeader(char*, DGIMAGEHDR**);
SURFACEHANDLE DG_DirectFB_CreateWindowSurfaceEx(_SURFACEDESC*, rect_t*, _vout_window_stacking,
                                                _dfb_window_info*);
SURFACEHANDLE DG_DirectFB_CreateMainWindowSurface(_SURFACEDESC*, rect_t*);
SURFACEHANDLE DG_DirectFB_CreateWindowSurface(int*, _SURFACEDESC*, rect_t*, VOUT_GRAPHIC_PLANE,
                                              _vout_window_stacking);
void DG_GetAlphaRGB(int, int, int, int, int);

extern "C" {
// HR_OK
HRESULT SetDcuMem(...);
HRESULT DG_DirectFB_SetMainLayerColorkey(...);
HRESULT DG_DirectFB_SetMainLayerCursor(...);
HRESULT DG_DirectFB_HideMainWindow(...);
HRESULT DG_DirectFB_ShowMainWindow(...);
HRESULT DG_DirectFB_CloseMainWindowSurface(...);
HRESULT DG_DirectFB_DumpMainWindowSurface(...);
HRESULT DG_DirectFB_ShowWindow(...);
HRESULT DG_DirectFB_MoveWindowTo(...);
HRESULT DG_DirectFB_CloseWindowSurface(...);
HRESULT DG_GetSurfaceRowDataSize(...);
HRESULT DG_ConfigSurface(...);
HRESULT DG_AlphaBltEx(...);
HRESULT DG_MakeAnimationArray(...);
HRESULT DG_MovingBlt(...);
HRESULT DG_SetAsDefaultGraphicRegion(...);
HRESULT DG_MemZoneLock(...);
HRESULT DG_DrawIntersectRectangle(...);
HRESULT DG_SetColorKey(...);
HRESULT DG_GetColorKey(...);
HRESULT DG_ReleaseQueue(...);
HRESULT DG_WaitVSync(...);
HRESULT DG_GetBmpPalette(...);
HRESULT DG_DrawBitmapWithEffect(...);
// 0: null handle, false or zero
bool DG_DirectFB_switchCursor(...);
int DG_DirectFB_setLayerAlphaMode(...);
SURFACEHANDLE DG_CreateSurfaceEx(...);
SURFACEHANDLE DG_CreateSurfaceEx1(...);
SURFACEHANDLE DG_CreateSurfaceEx2(...);
SURFACEHANDLE DG_CreateSurfaceForDFB(...);
void* DG_GetSurfaceRowDataPointer(...);
int DG_GetSerialNumber(...);
void* DG_GetGraphicDisplayHandle(...);
int DG_RequestQueue(...);
void* DG_GetDisplayHandle(...);
void* DG_GetPaletteHandle(...);
int DG_FreePaletteHandle(...);
int DG_BindPalette(...);
int DG_SetCLUT(...);
int DG_GetDisplaySurfaceInfo(...);
int DG_WaitCmdDone(...);
bool DG_IsGraphicPlaneInUse(...);
int DG_CopyBlt(...);
int DG_SwapCopyBlt(...);
SURFACEHANDLE DG_GetGraphicDisplaySurface(...);
int DG_Mirror(...);
int DG_GetDfbFusionObjMagic(...);
// nothing
void DG_SetDirectFBZoneCount(...);
void DG_VoReadyNotify(...);
void DG_Warm_Init(...);
void DG_Warm_Uninit(...);
void DG_Init(...);
void DG_UnInit(...);
void DG_MemZoneUnlock(...);
void DG_DrawEllipse(...);
void DrawHollowRectangle(...);
void DG_FreeDrawBitmapBuffer(...);
}

// Exported data objects kept for the host; nothing in the library uses them.
extern unsigned char main_window_info[12];
extern int show_status_window;
extern int show_status_window_surface;
extern int g_serial_number;
extern unsigned char g_sb2_mutex[32];
extern unsigned char g_dfb_show_osd_mutex[32];
extern unsigned char g_surface_pool_mutex[32];

// ---- Cached background surface ---------------------------------------------
class CBackgroundSurface
{
public:
    static CBackgroundSurface theSurface;

    ~CBackgroundSurface();
    int setSurface(int width, int height, int bitDepth, char* name, bool);
    char* getInfo(int& width, int& height, int& bitDepth);
    HRESULT removeSurface();

    SURFACEHANDLE surface;
    char* name;
    int width;
    int height;
    int bitDepth;
};
