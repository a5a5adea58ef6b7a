// FontRenderer's drawing entries: DG_DrawText_Rotate and the two forms that
// call it. Each runs trimming, colour conversion, glyph string, shaping,
// height and italic, the shadow and main passes, and clean-up in that order.
#include "render.h"

#include <stdlib.h>

#ifdef VQ_FLASHPANE
#include "DirectGraphicsOnBoard2.h"
#else
#include "Platform_Lib/Graphics/DirectGraphicsOnBoard3.h"
#endif
#include "freetypeRenderer.h"
#include "render_lines.h"

void FontRenderer::DG_DrawText_Rotate(void* surface, int top, int left, int bottom, int right,
                                      int colour, int colour2, char* text, char charset, int style,
                                      int height, _tagRenderResult* result, int firstLine,
                                      int shadowColour, int shadowDy, int shadowDx, long italic,
                                      _PIXELFORMAT colourFormat, float angle, float yScale,
                                      int centreX, int centreY, int minX, int maxX, int minY,
                                      int maxY, _HighLightSetting* highlight)
{
    // Without a text or an engine there is nothing to draw.
    if (text == nullptr || m_pEngine == nullptr)
        return;

    // 1. Ellipsis trimming, before the mutex: it measures through calls
    // that take the mutex themselves.
    char* trimmed = nullptr;
    if ((style & (TEXTSTYLE_ELLIPSIS_END | TEXTSTYLE_ELLIPSIS_START)) != 0)
        trimmed = TrimWithEllipsis(text, charset, left, right, style, height);
    char* drawn = trimmed != nullptr ? trimmed : text;

    // 2. Colours into the surface's format. A surface that cannot be
    // described cannot be drawn on.
    if (static_cast<int>(colourFormat) != COLOURFORMAT_SURFACE) {
        SURFACEDESC desc = {};
        desc.size = SURFACEDESC_SIZE;
        if (DG_GetSurfaceDesc(surface, &desc) != HR_OK) {
            free(trimmed);
            return;
        }
        if (desc.format != colourFormat) {
            colour = DG_PixelConvert(colourFormat, colour, desc.format);
            colour2 = DG_PixelConvert(colourFormat, colour2, desc.format);
            shadowColour = DG_PixelConvert(colourFormat, shadowColour, desc.format);
        }
    }

    // 3. Under the mutex: the glyph string, shaped and reordered.
    pthread_mutex_lock(&m_Mutex);
    OTF_GlyphString* gs = nullptr;
    std::vector<int> boundaries;
    if (ShapedGlyphString(drawn, charset, style, &gs, &boundaries) >= 0) {

        // 4. Height and italic.
        const int savedHeight = PushHeight(height);
        const bool isItalic = (style & TEXTSTYLE_ITALIC) != 0;
        if (isItalic)
            m_pEngine->setItalic(true, italic);

        // 5. The shadow pass, moved at the top and left only.
        if ((style & TEXTSTYLE_SHADOW) != 0) {
            _DrawText(surface, textlayout::SatInt((long long)top + shadowDy),
                      textlayout::SatInt((long long)left + shadowDx), bottom, right, shadowColour,
                      colour2, gs, style & ~(TEXTSTYLE_SHADOW | TEXTSTYLE_UNDERLINE), height,
                      firstLine, nullptr, angle, yScale, centreX, centreY, minX, maxX, minY, maxY,
                      highlight);
            style &= ~TEXTSTYLE_SHADOW;
        }
        // 6. The main pass.
        _DrawText(surface, top, left, bottom, right, colour, colour2, gs, style, height, firstLine,
                  result, angle, yScale, centreX, centreY, minX, maxX, minY, maxY, highlight);

        // 7. Italic off, height back.
        if (isItalic)
            m_pEngine->setItalic(false, italic);
        PopHeight(savedHeight);

        // 8. Glyphs drawn into characters of the drawn text, then bytes: a
        // ligature's characters count whole.
        if (result != nullptr) {
            int chars = result->drawnCount;
            if (!boundaries.empty() && chars >= 0)
                chars =
                    textlayout::CharsBefore(boundaries.data(), chars < gs->used ? chars : gs->used);
            result->drawnCount =
                getCharIndexByGlyphIndex(drawn, charset, static_cast<unsigned>(chars));
        }
    }
    // 9. Clean-up.
    Free_OTF_Glyph_String(&gs);
    pthread_mutex_unlock(&m_Mutex);
    free(trimmed);
}

#ifndef VQ_FLASHPANE
void FontRenderer::DG_DrawText(void* surface, int top, int left, int bottom, int right, int colour,
                               int colour2, char* text, char charset, int style, int height,
                               _tagRenderResult* result, int firstLine, int shadowColour,
                               int shadowDy, int shadowDx, long italic, _PIXELFORMAT colourFormat,
                               _HighLightSetting* highlight)
{
    DG_DrawText_Rotate(surface, top, left, bottom, right, colour, colour2, text, charset, style,
                       height, result, firstLine, shadowColour, shadowDy, shadowDx, italic,
                       colourFormat, 0.0f, -1.0f, -1, -1, -1, -1, -1, -1, highlight);
}
#endif

void FontRenderer::DG_TextOut(void* surface, int x, int y, int w, int h, int colour, int colour2,
                              char* text, char charset, int style, int height,
                              _tagRenderResult* result, int firstLine, int shadowColour,
                              int shadowDx, int shadowDy, long italic, _PIXELFORMAT colourFormat,
                              float angle, float yScale, int centreX, int centreY, int minX,
                              int maxX, int minY, int maxY, _HighLightSetting* highlight)
{
    // The shadow offsets arrive as (dx, dy) and go on as (dy, dx). Edges
    // beyond the int range are held at its ends.
    DG_DrawText_Rotate(surface, y, x, textlayout::SatInt((long long)y + h - 1),
                       textlayout::SatInt((long long)x + w - 1), colour, colour2, text, charset,
                       style, height, result, firstLine, shadowColour, shadowDy, shadowDx, italic,
                       colourFormat, angle, yScale, centreX, centreY, minX, maxX, minY, maxY,
                       highlight);
}
