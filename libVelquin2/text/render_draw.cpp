// FontRenderer's glyph drawers: one glyph bitmap blended or written into a
// locked surface per pixel format, the TV border effect and the 2-bit
// buffer. The pixel work is in render_pixels.cpp; each drawer places the
// glyph at the pen and moves the pen.
#include <ft2build.h>
#include FT_GLYPH_H

#include <stdlib.h>

#include "freetypeRenderer.h"
#include "render.h"
#include "render_lines.h"
#include "render_pixels.h"

namespace
{

glyphdraw::Glyph GlyphOf(const FT_BitmapGlyphRec_* g)
{
    const FT_Bitmap& b = g->bitmap;
    return glyphdraw::Glyph{b.buffer, (int)b.rows, (int)b.width, b.pitch,
                            b.pixel_mode == FT_PIXEL_MODE_MONO};
}

glyphdraw::Target TargetOf(const SURFACEDESC* d)
{
    return glyphdraw::Target{static_cast<uint8_t*>(d->address), d->pitch, (int)d->format, d->width,
                             d->height};
}

glyphdraw::Rotation RotationOf(float angle, float yScale, int centreX, int centreY, int minX,
                               int maxX, int minY, int maxY)
{
    return glyphdraw::Rotation{angle, yScale, centreX, centreY, minX, maxX, minY, maxY};
}

int Advance(const FT_BitmapGlyphRec_* g)
{
    return (int)(g->root.advance.x >> 16);
}

// The pen moved by a step: a pen beyond the int range stays at its end, far
// from any surface.
int Moved(int pen, long long step)
{
    return textlayout::SatInt((long long)pen + step);
}

// Where the top-left pixel of a glyph goes: false when that lies beyond the
// int range (or at its very end, where its outline would not fit), so that no
// surface holds any of it.
bool GlyphOrigin(long long x, long long y, int* ox, int* oy)
{
    if (x <= INT_MIN || x > INT_MAX || y <= INT_MIN || y > INT_MAX)
        return false;
    *ox = (int)x;
    *oy = (int)y;
    return true;
}

} // namespace

void FontRenderer::tvFreeType_GetBorderExtendSize(int* x, int* y)
{
    // Border kind 0, the one every renderer has, adds nothing on any side.
    if (x != nullptr)
        *x = 0;
    if (y != nullptr)
        *y = 0;
}

void FontRenderer::tvFreeType_BorderEffect(unsigned char* bitmap, int width, int rows, int pitch,
                                           int borderWidth, int colour, int borderColour,
                                           unsigned int** image, int* imageWidth, int* imageHeight)
{
    unsigned int* out = nullptr;
    int w = 0, h = 0;
    glyphdraw::BorderEffect(bitmap, width, rows, pitch, borderWidth, (uint32_t)colour,
                            (uint32_t)borderColour, &out, &w, &h);
    if (image != nullptr)
        *image = out;
    else
        free(out);
    if (imageWidth != nullptr)
        *imageWidth = w;
    if (imageHeight != nullptr)
        *imageHeight = h;
}

// The pen after a glyph: its advance, or its ink extent.
static int PenStep(const FT_BitmapGlyphRec_* g, int style, int bx)
{
    if (style & TEXTSTYLE_INK_ADVANCE) {
        const int advance = Advance(g);
        const int width = (int)g->bitmap.width;
        return g->left + 2 * bx + (advance > width ? advance : width);
    }
    return Advance(g);
}

static void DrawAtPen(SURFACEDESC* desc, FT_BitmapGlyphRec_* glyph, int penX, int penY, int ascent,
                      int clipTop, int clipLeft, int clipBottom, int clipRight,
                      const glyphdraw::Paint& paint, const glyphdraw::Rotation& rotation)
{
    int x, y;
    if (desc == nullptr || glyph == nullptr ||
        !GlyphOrigin((long long)penX + glyph->left, (long long)penY + ascent - glyph->top, &x, &y))
        return;
    glyphdraw::DrawGlyph(TargetOf(desc), GlyphOf(glyph), x, y,
                         glyphdraw::Box{clipTop, clipLeft, clipBottom, clipRight}, rotation, paint);
}

void FontRenderer::DrawOntoSurface(SURFACEDESC* desc, FT_BitmapGlyphRec_* glyph, OTF_Glyph,
                                   int clipTop, int clipLeft, int clipBottom, int clipRight,
                                   int colour, int colour2, int style, float angle, float yScale,
                                   int centreX, int centreY, int minX, int maxX, int minY, int maxY)
{
    if (glyph == nullptr)
        return;
    const glyphdraw::Paint paint{glyphdraw::DRAW_NORMAL,
                                 (uint32_t)colour,
                                 (uint32_t)colour2,
                                 style,
                                 nullptr,
                                 m_PenX,
                                 m_PenY};
    DrawAtPen(desc, glyph, m_PenX, m_PenY, GetFontAscend(), clipTop, clipLeft, clipBottom,
              clipRight, paint,
              RotationOf(angle, yScale, centreX, centreY, minX, maxX, minY, maxY));
    m_PenX = Moved(m_PenX, PenStep(glyph, style, 0));
}

void FontRenderer::DrawOntoSurface_Mono(SURFACEDESC* desc, FT_BitmapGlyphRec_* glyph, OTF_Glyph,
                                        int clipTop, int clipLeft, int clipBottom, int clipRight,
                                        int colour, int style, float angle, float yScale,
                                        int centreX, int centreY, int minX, int maxX, int minY,
                                        int maxY)
{
    if (glyph == nullptr)
        return;
    const glyphdraw::Paint paint{
        glyphdraw::DRAW_MONO, (uint32_t)colour, 0, style, nullptr, m_PenX, m_PenY};
    DrawAtPen(desc, glyph, m_PenX, m_PenY, GetFontAscend(), clipTop, clipLeft, clipBottom,
              clipRight, paint,
              RotationOf(angle, yScale, centreX, centreY, minX, maxX, minY, maxY));
    m_PenX = Moved(m_PenX, PenStep(glyph, style, 0));
}

void FontRenderer::DrawOntoSurface_BGBlend(SURFACEDESC* desc, FT_BitmapGlyphRec_* glyph, OTF_Glyph,
                                           int clipTop, int clipLeft, int clipBottom, int clipRight,
                                           int colour, int style, float angle, float yScale,
                                           int centreX, int centreY, int minX, int maxX, int minY,
                                           int maxY)
{
    if (glyph == nullptr)
        return;
    const glyphdraw::Rotation rotation =
        RotationOf(angle, yScale, centreX, centreY, minX, maxX, minY, maxY);
    const int ascent = GetFontAscend();
    if (style & TEXTSTYLE_VERTICAL) {
        // Stacked upwards, read from bottom to top. Kept inside the clip box
        // and the surface like every other drawer.
        if (desc != nullptr) {
            const glyphdraw::Box clip{clipTop, clipLeft, clipBottom, clipRight};
            if (angle != 0.0f) {
                glyphdraw::DrawGlyphQuarterTurn(TargetOf(desc), GlyphOf(glyph), m_PenX, m_PenY,
                                                ascent - glyph->top, clip, rotation,
                                                (uint32_t)colour);
            } else {
                const glyphdraw::Paint paint{
                    glyphdraw::DRAW_BGBLEND, (uint32_t)colour, 0, style, nullptr, m_PenX, m_PenY};
                DrawAtPen(desc, glyph, m_PenX, m_PenY, ascent, clipTop, clipLeft, clipBottom,
                          clipRight, paint, rotation);
            }
        }
        m_PenY = Moved(m_PenY, -(long long)Advance(glyph));
        return;
    }
    const glyphdraw::Paint paint{
        glyphdraw::DRAW_BGBLEND, (uint32_t)colour, 0, style, nullptr, m_PenX, m_PenY};
    DrawAtPen(desc, glyph, m_PenX, m_PenY, ascent, clipTop, clipLeft, clipBottom, clipRight, paint,
              rotation);
    m_PenX = Moved(m_PenX, PenStep(glyph, style, 0));
}

void FontRenderer::DrawOntoSurface_Gradient(SURFACEDESC* desc, FT_BitmapGlyphRec_* glyph, OTF_Glyph,
                                            int clipTop, int clipLeft, int clipBottom,
                                            int clipRight, int colour, int style, float angle,
                                            float yScale, int centreX, int centreY, int minX,
                                            int maxX, int minY, int maxY)
{
    if (glyph == nullptr)
        return;
    const glyphdraw::Paint paint{glyphdraw::DRAW_GRADIENT, (uint32_t)colour, 0,     style,
                                 m_pGradientTool,          m_PenX,           m_PenY};
    DrawAtPen(desc, glyph, m_PenX, m_PenY, GetFontAscend(), clipTop, clipLeft, clipBottom,
              clipRight, paint,
              RotationOf(angle, yScale, centreX, centreY, minX, maxX, minY, maxY));
    m_PenX = Moved(m_PenX, PenStep(glyph, style, 0));
}

void FontRenderer::DrawOutlineOntoSurface(SURFACEDESC* desc, FT_BitmapGlyphRec_* glyph, OTF_Glyph,
                                          int clipTop, int clipLeft, int clipBottom, int clipRight,
                                          int colour, int style, float angle, float yScale,
                                          int centreX, int centreY, int minX, int maxX, int minY,
                                          int maxY)
{
    if (glyph == nullptr || desc == nullptr)
        return;
    int left = glyph->left;
    if ((style & TEXTSTYLE_INK_ADVANCE) && left < 0)
        left = 0;
    const glyphdraw::Paint paint{
        glyphdraw::DRAW_OUTLINE, (uint32_t)colour, 0, style, nullptr, m_PenX, m_PenY};
    int x, y;
    if (!GlyphOrigin((long long)m_PenX + left, (long long)m_PenY + GetFontAscend() - glyph->top, &x,
                     &y))
        return;
    glyphdraw::DrawGlyph(TargetOf(desc), GlyphOf(glyph), x, y,
                         glyphdraw::Box{clipTop, clipLeft, clipBottom, clipRight},
                         RotationOf(angle, yScale, centreX, centreY, minX, maxX, minY, maxY),
                         paint);
    // The normal drawer that follows moves the pen.
}

void FontRenderer::DrawOntoBuffer_TVEffect(SURFACEDESC* desc, FT_BitmapGlyphRec_* glyph, OTF_Glyph,
                                           int clipTop, int clipLeft, int clipBottom, int clipRight,
                                           int colour, int colour2, int style, float angle,
                                           float yScale, int centreX, int centreY, int minX,
                                           int maxX, int minY, int maxY)
{
    if (glyph == nullptr)
        return;
    int bx = 0, by = 0;
    tvFreeType_GetBorderExtendSize(&bx, &by);
    if (desc != nullptr && glyph->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY &&
        (desc->format == PIXELFORMAT_ARGB8888 || desc->format == PIXELFORMAT_ARGB4444)) {
        uint32_t text = (uint32_t)colour;
        uint32_t border = m_BorderColour;
        if (desc->format == PIXELFORMAT_ARGB4444) {
            text = glyphdraw::Widen4444(text);
            border = glyphdraw::Widen4444(border);
        }
        unsigned int* image = nullptr;
        int w = 0, h = 0;
        tvFreeType_BorderEffect(glyph->bitmap.buffer, (int)glyph->bitmap.width,
                                (int)glyph->bitmap.rows, (int)glyph->bitmap.width, m_BorderWidth,
                                (int)text, (int)border, &image, &w, &h);
        int x, y;
        if (image != nullptr && glyph->bitmap.pitch == (int)glyph->bitmap.width &&
            GlyphOrigin((long long)m_PenX + glyph->left - bx,
                        (long long)m_PenY + GetFontAscend() - glyph->top - by, &x, &y))
            glyphdraw::DrawBorderImage(
                TargetOf(desc), image, w, h, x, y,
                glyphdraw::Box{clipTop, clipLeft, clipBottom, clipRight},
                RotationOf(angle, yScale, centreX, centreY, minX, maxX, minY, maxY),
                (uint32_t)colour, (uint32_t)colour2, style);
        free(image);
    }
    m_PenX = Moved(m_PenX, PenStep(glyph, style, bx));
}

#ifndef VQ_FLASHPANE
void FontRenderer::DrawText_2bit(char* buffer, int bufferHeight, int bufferWidth, char colour,
                                 char colour2, char* text, char charset, int style)
{
    if (buffer == nullptr || text == nullptr || m_pEngine == nullptr)
        return;
    pthread_mutex_lock(&m_Mutex);
    OTF_GlyphString* gs = nullptr;
    if (Get_OTF_Glyph_String(text, charset, &gs) >= 0 && gs->glyphs != nullptr) {
        m_pEngine->GlyphStringPostProcessing(gs, charset, false, text);
        if ((style & TEXTSTYLE_NO_BIDI) == 0)
            m_pEngine->BidiReOrder(gs);
        const long long lineHeight = GetLineHeight();
        if (style & TEXTSTYLE_VCENTER)
            m_PenY = textlayout::SatInt((bufferHeight - lineHeight) >> 1);
        else if (style & TEXTSTYLE_BOTTOM)
            m_PenY = textlayout::SatInt(bufferHeight - lineHeight);
        else
            m_PenY = 0;
        const long long advance = m_pEngine->getStringAdvanceX(gs);
        if (style & TEXTSTYLE_HCENTER)
            m_PenX = textlayout::SatInt((bufferWidth - advance) / 2);
        else if (style & TEXTSTYLE_RIGHT)
            m_PenX = textlayout::SatInt(bufferWidth - advance);
        else
            m_PenX = 0;
        for (int i = 0; i < gs->used; ++i) {
            FT_GlyphRec_* glyph = nullptr;
            m_pEngine->getGlyph(gs->glyphs[i], &glyph, true, 0);
            if (glyph == nullptr)
                continue;
            FT_BitmapGlyphRec_* bitmap = reinterpret_cast<FT_BitmapGlyphRec_*>(glyph);
            if (glyph->format == FT_GLYPH_FORMAT_BITMAP)
                DrawOntoBuffer_2bit(bitmap, buffer, bufferHeight, bufferWidth, colour, colour2);
            else
                m_PenX = Moved(m_PenX, glyph->advance.x >> 16);
            m_pEngine->releaseGlyph(glyph);
        }
    }
    Free_OTF_Glyph_String(&gs);
    pthread_mutex_unlock(&m_Mutex);
}

void FontRenderer::DrawOntoBuffer_2bit(FT_BitmapGlyphRec_* glyph, char* buffer, int bufferHeight,
                                       int bufferWidth, char colour, char colour2)
{
    if (glyph == nullptr)
        return;
    int x, y;
    if (GlyphOrigin((long long)m_PenX + glyph->left,
                    (long long)m_PenY + GetFontAscend() - glyph->top, &x, &y))
        glyphdraw::PutGlyph2bit(reinterpret_cast<uint8_t*>(buffer), bufferHeight, bufferWidth,
                                GlyphOf(glyph), x, y, (unsigned char)colour,
                                (unsigned char)colour2);
    m_PenX = Moved(m_PenX, Advance(glyph));
}
#endif
