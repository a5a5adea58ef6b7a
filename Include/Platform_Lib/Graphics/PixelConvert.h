// Colour conversion between the pixel formats, one implementation shared by
// both drawing layers (DirectFB in libVelquin2, the graphics engine in
// flashpane) and used by the text renderer for colours not in the surface's
// format.
#pragma once

#include "DGTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

// colour in format from, rebuilt in format to; equal formats return it
// unchanged, a format without a rule decodes and encodes as 0.
int DG_PixelConvert(_PIXELFORMAT from, int colour, _PIXELFORMAT to);

#ifdef __cplusplus
}
#endif
