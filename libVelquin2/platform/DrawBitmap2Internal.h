// libpng helpers shared by the image sources (not exported API).
#ifndef VELQUIN_PLATFORM_DRAWBITMAP2INTERNAL_H
#define VELQUIN_PLATFORM_DRAWBITMAP2INTERNAL_H

#include <png.h>

namespace dg_png
{

png_structp CreateReadStruct();

} // namespace dg_png

#endif
