// Entry points of the shared drawing API with no work to do over DirectFB,
// and the data objects the host expects to find. Each answers with a fixed
// result and reads none of its arguments.
#include "Platform_Lib/Graphics/DirectGraphicsOnBoard3.h"

unsigned char main_window_info[12];
int show_status_window;
int show_status_window_surface;
int g_serial_number;
unsigned char g_sb2_mutex[32];
unsigned char g_dfb_show_osd_mutex[32];
unsigned char g_surface_pool_mutex[32];

HRESULT DGDFB_WaitComplete(void*)
{
    return HR_OK;
}
HRESULT DGDFB_Lock(void*, int, int, int, int, int)
{
    return HR_OK;
}
HRESULT DGDFB_Unlock(void*)
{
    return HR_OK;
}
HRESULT DG_AlphaStretch(void*, int, int, int, int, void*, int, int, int, int, void*, int, int, int,
                        int, _ALPHAMODE, unsigned char, unsigned char, void*)
{
    return HR_OK;
}
HRESULT DG_GetMvtHeader(char*, DGIMAGEHDR**)
{
    return HR_OK;
}
SURFACEHANDLE DG_DirectFB_CreateWindowSurfaceEx(_SURFACEDESC*, rect_t*, _vout_window_stacking,
                                                _dfb_window_info*)
{
    return nullptr;
}
SURFACEHANDLE DG_DirectFB_CreateMainWindowSurface(_SURFACEDESC*, rect_t*)
{
    return nullptr;
}
SURFACEHANDLE DG_DirectFB_CreateWindowSurface(int*, _SURFACEDESC*, rect_t*, VOUT_GRAPHIC_PLANE,
                                              _vout_window_stacking)
{
    return nullptr;
}
void DG_GetAlphaRGB(int, int, int, int, int) {}

#define DG_INERT(type, name, result)                                                               \
    extern "C" type name(...)                                                                      \
    {                                                                                              \
        return result;                                                                             \
    }
#define DG_INERT_VOID(name)                                                                        \
    extern "C" void name(...) {}

DG_INERT(HRESULT, SetDcuMem, HR_OK)
DG_INERT(HRESULT, DG_DirectFB_SetMainLayerColorkey, HR_OK)
DG_INERT(HRESULT, DG_DirectFB_SetMainLayerCursor, HR_OK)
DG_INERT(HRESULT, DG_DirectFB_HideMainWindow, HR_OK)
DG_INERT(HRESULT, DG_DirectFB_ShowMainWindow, HR_OK)
DG_INERT(HRESULT, DG_DirectFB_CloseMainWindowSurface, HR_OK)
DG_INERT(HRESULT, DG_DirectFB_DumpMainWindowSurface, HR_OK)
DG_INERT(HRESULT, DG_DirectFB_ShowWindow, HR_OK)
DG_INERT(HRESULT, DG_DirectFB_MoveWindowTo, HR_OK)
DG_INERT(HRESULT, DG_DirectFB_CloseWindowSurface, HR_OK)
DG_INERT(HRESULT, DG_GetSurfaceRowDataSize, HR_OK)
DG_INERT(HRESULT, DG_ConfigSurface, HR_OK)
DG_INERT(HRESULT, DG_AlphaBltEx, HR_OK)
DG_INERT(HRESULT, DG_MakeAnimationArray, HR_OK)
DG_INERT(HRESULT, DG_MovingBlt, HR_OK)
DG_INERT(HRESULT, DG_SetAsDefaultGraphicRegion, HR_OK)
DG_INERT(HRESULT, DG_MemZoneLock, HR_OK)
DG_INERT(HRESULT, DG_DrawIntersectRectangle, HR_OK)
DG_INERT(HRESULT, DG_SetColorKey, HR_OK)
DG_INERT(HRESULT, DG_GetColorKey, HR_OK)
DG_INERT(HRESULT, DG_ReleaseQueue, HR_OK)
DG_INERT(HRESULT, DG_WaitVSync, HR_OK)
DG_INERT(HRESULT, DG_GetBmpPalette, HR_OK)
DG_INERT(HRESULT, DG_DrawBitmapWithEffect, HR_OK)

DG_INERT(bool, DG_DirectFB_switchCursor, false)
DG_INERT(int, DG_DirectFB_setLayerAlphaMode, 0)
DG_INERT(SURFACEHANDLE, DG_CreateSurfaceEx, nullptr)
DG_INERT(SURFACEHANDLE, DG_CreateSurfaceEx1, nullptr)
DG_INERT(SURFACEHANDLE, DG_CreateSurfaceEx2, nullptr)
DG_INERT(SURFACEHANDLE, DG_CreateSurfaceForDFB, nullptr)
DG_INERT(void*, DG_GetSurfaceRowDataPointer, nullptr)
DG_INERT(int, DG_GetSerialNumber, 0)
DG_INERT(void*, DG_GetGraphicDisplayHandle, nullptr)
DG_INERT(int, DG_RequestQueue, 0)
DG_INERT(void*, DG_GetDisplayHandle, nullptr)
DG_INERT(void*, DG_GetPaletteHandle, nullptr)
DG_INERT(int, DG_FreePaletteHandle, 0)
DG_INERT(int, DG_BindPalette, 0)
DG_INERT(int, DG_SetCLUT, 0)
DG_INERT(int, DG_GetDisplaySurfaceInfo, 0)
DG_INERT(int, DG_WaitCmdDone, 0)
DG_INERT(bool, DG_IsGraphicPlaneInUse, false)
DG_INERT(int, DG_CopyBlt, 0)
DG_INERT(int, DG_SwapCopyBlt, 0)
DG_INERT(SURFACEHANDLE, DG_GetGraphicDisplaySurface, nullptr)
DG_INERT(int, DG_Mirror, 0)
DG_INERT(int, DG_GetDfbFusionObjMagic, 0)

DG_INERT_VOID(DG_SetDirectFBZoneCount)
DG_INERT_VOID(DG_VoReadyNotify)
DG_INERT_VOID(DG_Warm_Init)
DG_INERT_VOID(DG_Warm_Uninit)
DG_INERT_VOID(DG_Init)
DG_INERT_VOID(DG_UnInit)
DG_INERT_VOID(DG_MemZoneUnlock)
DG_INERT_VOID(DG_DrawEllipse)
DG_INERT_VOID(DrawHollowRectangle)
DG_INERT_VOID(DG_FreeDrawBitmapBuffer)
