// FontRenderer's glyph drawers: one glyph bitmap blended or written into a
// locked surface per pixel format, the TV border effect and the 2-bit
// buffer.
//
// Not built yet: the drawers below write no pixel and do not move the pen;
// only the TV border's extent answers.
#include "render.h"

void FontRenderer::tvFreeType_GetBorderExtendSize(int* x, int* y)
{
    // Border kind 0, the one every renderer has, adds nothing on any side.
    if (x != nullptr)
        *x = 0;
    if (y != nullptr)
        *y = 0;
}

void FontRenderer::tvFreeType_BorderEffect(unsigned char*, int, int, int, int, int, int,
                                           unsigned int** image, int* imageWidth, int* imageHeight)
{
    if (image != nullptr)
        *image = nullptr;
    if (imageWidth != nullptr)
        *imageWidth = 0;
    if (imageHeight != nullptr)
        *imageHeight = 0;
}

void FontRenderer::DrawOntoSurface(SURFACEDESC*, FT_BitmapGlyphRec_*, OTF_Glyph, int, int, int, int,
                                   int, int, int, float, float, int, int, int, int, int, int)
{
}

void FontRenderer::DrawOntoSurface_Mono(SURFACEDESC*, FT_BitmapGlyphRec_*, OTF_Glyph, int, int, int,
                                        int, int, int, float, float, int, int, int, int, int, int)
{
}

void FontRenderer::DrawOntoSurface_BGBlend(SURFACEDESC*, FT_BitmapGlyphRec_*, OTF_Glyph, int, int,
                                           int, int, int, int, float, float, int, int, int, int,
                                           int, int)
{
}

void FontRenderer::DrawOntoSurface_Gradient(SURFACEDESC*, FT_BitmapGlyphRec_*, OTF_Glyph, int, int,
                                            int, int, int, int, float, float, int, int, int, int,
                                            int, int)
{
}

void FontRenderer::DrawOutlineOntoSurface(SURFACEDESC*, FT_BitmapGlyphRec_*, OTF_Glyph, int, int,
                                          int, int, int, int, float, float, int, int, int, int, int,
                                          int)
{
}

void FontRenderer::DrawOntoBuffer_TVEffect(SURFACEDESC*, FT_BitmapGlyphRec_*, OTF_Glyph, int, int,
                                           int, int, int, int, int, float, float, int, int, int,
                                           int, int, int)
{
}

#ifndef VQ_FLASHPANE
void FontRenderer::DrawText_2bit(char*, int, int, char, char, char*, char, int) {}

void FontRenderer::DrawOntoBuffer_2bit(FT_BitmapGlyphRec_*, char*, int, int, char, char) {}
#endif
