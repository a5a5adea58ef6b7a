// Helpers shared by the DirectFB drawing sources (not exported API).
#pragma once

#include "Platform_Lib/Graphics/DirectGraphicsOnBoard3.h"

namespace dg_internal
{

// A DirectFB call whose failure the layer cannot survive: stores the result
// in g_dfb_err and, on failure, prints "<source> <line>:" on standard error
// and hands the call's text to DirectFBErrorFatal.
DFBResult FailureForm(int line, const char* text, DFBResult result);
// The layer's assertion form "%s(%s, %d ): ASSERT(%s) failed".
void AssertFailed(const char* function, int line, const char* expression);
bool SurfaceSize(IDirectFBSurface* s, int* w, int* h);
DFBSurfacePixelFormat PixelFormatOf(IDirectFBSurface* s);
// A surface made from dfb; null (and the result) when dfb is null or
// DirectFB refuses.
IDirectFBSurface* CreatePlainSurface(int width, int height, DFBSurfaceCapabilities caps,
                                     DFBSurfacePixelFormat format, DFBResult* result);
bool ScaleAndClip(IDirectFBSurface* s, int x, int y, int w, int h, DFBRectangle* out);

} // namespace dg_internal
