// FontRenderer's layout: line fitting, line counting, the ellipsis, the
// single-line pass and the multi-line processors. The rules themselves are in
// render_lines.cpp; this file runs them on the renderer's engine and surface.
#include <ft2build.h>
#include FT_GLYPH_H

#include "Platform_Lib/Graphics/Scale.h"
#include "freetypeRenderer.h"
#include "render.h"
#include "render_lines.h"
#include "render_pixels.h"

#ifdef VQ_FLASHPANE
#include "DirectGraphicsOnBoard2.h"
#else
#include "Platform_Lib/Graphics/DirectGraphicsOnBoard3.h"
#include "SetupClass.h"
#endif

namespace
{

int EngineAdvance(void* ctx, OTF_Glyph glyph)
{
    return static_cast<RenderEngine*>(ctx)->getCharAdvanceX(glyph);
}

textlayout::Measure MeasureOf(RenderEngine* engine)
{
#ifdef VQ_FLASHPANE
    const bool crEndsLine = false; // a carriage return is an ordinary glyph there
#else
    const bool crEndsLine = true;
#endif
    return textlayout::Measure{EngineAdvance, engine, crEndsLine};
}

// The OSD language of the settings object, for the right-to-left rule.
int OsdLanguage()
{
#ifdef VQ_FLASHPANE
    return -1; // its settings object is never set
#else
    return SetupClass::m_ptr != nullptr ? static_cast<int>(SetupClass::m_ptr->GetOsdLanguage())
                                        : -1;
#endif
}

// What a multi-line processor draws each of its lines with.
struct LinePass {
    FontRenderer* renderer;
    void* surface;
    int top, left, bottom, right;
    int colour, colour2;
    OTF_GlyphString* gs;
    int height;
    float angle, yScale;
    int centreX, centreY, minX, maxX, minY, maxY;
    OTF_GlyphString* line;
};

void DrawOneLine(void* ctx, int start, int count, int y, int style)
{
    LinePass* p = static_cast<LinePass*>(ctx);
    if (p->renderer->OTF_strncpy(&p->line, *p->gs, (unsigned)start, (unsigned)count) < 0)
        return;
    p->renderer->_DrawText(p->surface, p->top + y, p->left, p->bottom, p->right, p->colour,
                           p->colour2, p->line, style, p->height, 0, nullptr, p->angle, p->yScale,
                           p->centreX, p->centreY, p->minX, p->maxX, p->minY, p->maxY, nullptr);
}

struct EllipsisContext {
    FontRenderer* renderer;
    char charset;
    int height;
    char* text;
};

int EllipsisCapable(void* ctx, char* text, unsigned width, int style)
{
    EllipsisContext* c = static_cast<EllipsisContext*>(ctx);
    return c->renderer->CapableWordCount(text, c->charset, width, style, c->height);
}

int EllipsisDots(void* ctx, unsigned width)
{
    EllipsisContext* c = static_cast<EllipsisContext*>(ctx);
    return c->renderer->getDotWidthCriterion(c->text, c->charset, width, c->height);
}

} // namespace

int FontRenderer::calcNewline(OTF_GlyphString gs)
{
    int lineFeeds = 0;
    for (int i = 0; gs.glyphs != nullptr && i < gs.used; ++i) {
        if (gs.glyphs[i].c == 10)
            ++lineFeeds;
    }
    return lineFeeds;
}

int FontRenderer::getDotWidthCriterion(char*, char, unsigned width, int height)
{
    const int h = height == -1 ? GetHeight() : height;
    if (h != m_DotWidthHeight) {
        m_DotWidthHeight = h;
        static char dots[] = "...";
        m_DotWidth = TextWidth(dots, CHARSET_UTF8, h, 0, 16384, nullptr);
    }
    return static_cast<int>(width) - m_DotWidth;
}

int FontRenderer::_CapableWordCount(OTF_GlyphString gs, unsigned width, int style, int start,
                                    unsigned* count)
{
    if (m_pEngine == nullptr || gs.glyphs == nullptr || gs.used <= 0) {
        if (count != nullptr)
            *count = 0;
        return 0;
    }
    return textlayout::FitLine(gs, width, style, start, count, MeasureOf(m_pEngine));
}

int FontRenderer::CapableWordCount(char* text, char charset, unsigned width, int style, int height)
{
    if (text == nullptr || m_pEngine == nullptr)
        return 0;
    pthread_mutex_lock(&m_Mutex);
    int result = 0;
    OTF_GlyphString* gs = nullptr;
    if (Get_OTF_Glyph_String(text, charset, &gs) >= 0) {
        m_pEngine->GlyphStringPostProcessing(gs, charset, false, text);
        if ((style & TEXTSTYLE_NO_BIDI) == 0)
            m_pEngine->BidiReOrder(gs);
        const int savedHeight = PushHeight(height);
        unsigned count = 0;
        _CapableWordCount(*gs, width, style, 0, &count);
        result = getCharIndexByGlyphIndex(text, charset, count);
        PopHeight(savedHeight);
    }
    Free_OTF_Glyph_String(&gs);
    pthread_mutex_unlock(&m_Mutex);
    return result;
}

int FontRenderer::GetTextLineNumber(char* text, char charset, unsigned width, int style, int height)
{
    if (text == nullptr || m_pEngine == nullptr)
        return 0;
    pthread_mutex_lock(&m_Mutex);
    const int savedHeight = PushHeight(height);
    int lines = 0;
    OTF_GlyphString* gs = nullptr;
    if (Get_OTF_Glyph_String(text, charset, &gs) >= 0) {
        m_pEngine->GlyphStringPostProcessing(gs, charset, false, text);
        if ((style & TEXTSTYLE_NO_BIDI) == 0)
            m_pEngine->BidiReOrder(gs);
        if (gs->glyphs != nullptr)
            lines = textlayout::CountLines(*gs, width, style, MeasureOf(m_pEngine));
    }
    Free_OTF_Glyph_String(&gs);
    PopHeight(savedHeight);
    pthread_mutex_unlock(&m_Mutex);
    return lines;
}

char* FontRenderer::TrimWithEllipsis(char* text, char charset, int left, int right, int style,
                                     int height)
{
    EllipsisContext ctx{this, charset, height, text};
    const textlayout::EllipsisMeasure m{EllipsisCapable, EllipsisDots, &ctx};
    return textlayout::TrimWithEllipsis(text, charset, style, right - left + 1, m);
}

void FontRenderer::_DrawText(void* surface, int top, int left, int bottom, int right, int colour,
                             int colour2, OTF_GlyphString* gs, int style, int height, int firstLine,
                             _tagRenderResult* result, float angle, float yScale, int centreX,
                             int centreY, int minX, int maxX, int minY, int maxY,
                             _HighLightSetting* highlight)
{
    // 1. Pen, border extent, result.
    m_PenX = 0;
    int bx = 0, by = 0;
    if (style & TEXTSTYLE_TV_BORDER)
        tvFreeType_GetBorderExtendSize(&bx, &by);
    if (result != nullptr)
        *result = _tagRenderResult();
    if (m_pEngine == nullptr || gs == nullptr || gs->glyphs == nullptr || gs->used <= 0)
        return;
    // 2. Mono and outline glyphs have no coverage to blend with.
    if ((style & (TEXTSTYLE_MONO | TEXTSTYLE_OUTLINE)) &&
        (style & (TEXTSTYLE_BG_BLEND | TEXTSTYLE_ALPHA_COVERAGE)))
        return;
    // 3. Multi-line styles.
    if (style & TEXTSTYLE_MULTILINE) {
        DG_MLProcessor(surface, top, left, bottom, right, colour, colour2, gs, style, height,
                       result, firstLine, 0.0f, -1.0f, -1, -1, -1, -1, -1, -1);
        return;
    }
    if (style & TEXTSTYLE_WORDWRAP) {
        DG_AMLProcessor(surface, top, left, bottom, right, colour, colour2, gs, style, height,
                        result, firstLine, 0.0f, -1.0f, -1, -1, -1, -1, -1, -1);
        return;
    }

    // 4. The box in surface pixels, locked and cut to the clip and surface.
    const int l = Scale::AdjustX(left);
    const int t = Scale::AdjustY(top);
    const int r = Scale::AdjustX(right + 1) - 1;
    const int b = Scale::AdjustY(bottom + 1) - 1;
    const int W = r - l + 1;
    const int H = b - t + 1;
    if (DG_Lock(surface, l, t, W, H, 0) != HR_OK)
        return;
    SURFACEDESC desc = {};
    desc.size = SURFACEDESC_SIZE;
    if (DG_GetSurfaceDesc(surface, &desc) != HR_OK || desc.address == nullptr) {
        DG_Unlock(surface);
        return;
    }
    rect_t box = {l, t, W, H};
    if (desc.clip_valid) {
        rect_t cut;
        GetIntersectRect(&cut, &box, &desc.clip);
        box = cut;
        if (box.w <= 0 || box.h <= 0) {
            DG_Unlock(surface);
            return;
        }
    }
    if (desc.offset_valid) {
        box.x += desc.offset_x;
        box.y += desc.offset_y;
    }
    rect_t whole = {0, 0, desc.width, desc.height};
    rect_t clipRect;
    GetIntersectRect(&clipRect, &box, &whole);
    if (clipRect.w <= 0 || clipRect.h <= 0) {
        DG_Unlock(surface);
        return;
    }
    const int clipTop = clipRect.y, clipLeft = clipRect.x;
    const int clipBottom = clipRect.y + clipRect.h - 1, clipRight = clipRect.x + clipRect.w - 1;

    // 5-8. Placement, with the right-to-left language rule.
    style = textlayout::LanguageStyle(style, OsdLanguage());
    const int lineHeight = GetLineHeight();
    // The string's advance only places aligned, right-to-left, justified and
    // vertical lines: a left-aligned line spares the engine that pass.
    const bool needsAdvance =
        (style & (TEXTSTYLE_HCENTER | TEXTSTYLE_RIGHT | TEXTSTYLE_RIGHT_TO_LEFT |
                  TEXTSTYLE_JUSTIFY | TEXTSTYLE_VERTICAL)) != 0;
    const int advance = needsAdvance ? m_pEngine->getStringAdvanceX(gs) : 0;
    int blanks = 0;
    for (int i = 0; i < gs->used; ++i)
        blanks += gs->glyphs[i].c == 0x20 ? 1 : 0;
    const textlayout::Placement p =
        textlayout::PlaceLine(style, W, H, lineHeight, bx, by, advance, gs->used, blanks);
    m_JustifySpare = p.justifySpare;
    m_JustifyBlanks = p.justifyBlanks;
    // 9. Into surface pixels.
    m_PenX = p.penX + l;
    m_PenY = p.penY + t;
    if (desc.offset_valid) {
        m_PenX += desc.offset_x;
        m_PenY += desc.offset_y;
    }
    const int startX = m_PenX;
    const bool rightToLeft = (style & TEXTSTYLE_RIGHT_TO_LEFT) != 0;
    if (rightToLeft)
        m_PenX += p.total;

        // 10. Complex scripts go through the engine's string form.
#ifdef VQ_FLASHPANE
    const bool complex = false;
    const bool rtlScript = false;
    highlight = nullptr; // not read there
#else
    const bool rtlScript = IS_ARABIC_STRING(*gs) || IS_HEBREW_STRING(*gs);
    const bool complex = rtlScript || IS_THAI_STRING(*gs);
#endif
    int lastColour = colour;

    // 12. The glyphs.
    for (int i = 0; i < gs->used;) {
        FT_GlyphRec_* glyph = nullptr;
        int consumed = complex ? m_pEngine->getGlyphString(gs->glyphs + i, gs->used - i, &glyph,
                                                           true, style, rtlScript)
                               : m_pEngine->getGlyph(gs->glyphs[i], &glyph, true, style);
        if (consumed < 1)
            consumed = 1;
        if (glyph == nullptr) {
            i += consumed;
            continue;
        }
        const int glyphAdvance = (int)(glyph->advance.x >> 16);
        if (!rightToLeft && (style & TEXTSTYLE_CLIP_GLYPH) && r - m_PenX < glyphAdvance) {
            m_pEngine->releaseGlyph(glyph);
            break;
        }
        if (rightToLeft) {
            m_PenX -= glyphAdvance + bx;
            if (m_PenX < l) {
                m_pEngine->releaseGlyph(glyph);
                break;
            }
        }
        const int penBefore = m_PenX;
        // 11. Highlighted glyphs take the record's colour.
        int glyphColour = colour;
        if (highlight != nullptr && highlight->enabled && i >= highlight->start &&
            i - highlight->start < highlight->count)
            glyphColour = highlight->colour;
        lastColour = glyphColour;

        FT_BitmapGlyphRec_* bitmap = reinterpret_cast<FT_BitmapGlyphRec_*>(glyph);
        if (glyph->format != FT_GLYPH_FORMAT_BITMAP) {
            // Nothing to draw (a glyph without ink): only the pen moves.
            m_PenX += glyphAdvance;
        } else if (style & TEXTSTYLE_TV_BORDER) {
            DrawOntoBuffer_TVEffect(&desc, bitmap, gs->glyphs[i], clipTop, clipLeft, clipBottom,
                                    clipRight, glyphColour, colour2, style, angle, yScale, centreX,
                                    centreY, minX, maxX, minY, maxY);
        } else if (style & TEXTSTYLE_MONO) {
            DrawOntoSurface_Mono(&desc, bitmap, gs->glyphs[i], clipTop, clipLeft, clipBottom,
                                 clipRight, glyphColour, style, angle, yScale, centreX, centreY,
                                 minX, maxX, minY, maxY);
        } else if (style & TEXTSTYLE_BG_BLEND) {
            DrawOntoSurface_BGBlend(&desc, bitmap, gs->glyphs[i], clipTop, clipLeft, clipBottom,
                                    clipRight, glyphColour, style, angle, yScale, centreX, centreY,
                                    minX, maxX, minY, maxY);
        } else if (style & TEXTSTYLE_GRADIENT) {
            if (m_pGradientTool != nullptr)
                DrawOntoSurface_Gradient(&desc, bitmap, gs->glyphs[i], clipTop, clipLeft,
                                         clipBottom, clipRight, glyphColour, style, angle, yScale,
                                         centreX, centreY, minX, maxX, minY, maxY);
        } else if (style & TEXTSTYLE_OUTLINE) {
            DrawOutlineOntoSurface(&desc, bitmap, gs->glyphs[i], clipTop, clipLeft, clipBottom,
                                   clipRight, colour2, style, angle, yScale, centreX, centreY, minX,
                                   maxX, minY, maxY);
            DrawOntoSurface(&desc, bitmap, gs->glyphs[i], clipTop, clipLeft, clipBottom, clipRight,
                            glyphColour, colour2, style, angle, yScale, centreX, centreY, minX,
                            maxX, minY, maxY);
        } else {
            DrawOntoSurface(&desc, bitmap, gs->glyphs[i], clipTop, clipLeft, clipBottom, clipRight,
                            glyphColour, colour2, style, angle, yScale, centreX, centreY, minX,
                            maxX, minY, maxY);
        }
        if ((style & TEXTSTYLE_JUSTIFY) && gs->glyphs[i].c == 0x20 && m_JustifyBlanks > 0)
            m_PenX += textlayout::JustifyStep(&m_JustifySpare, &m_JustifyBlanks);
        m_pEngine->releaseGlyph(glyph);
        if (!rightToLeft) {
            if (m_PenX >= r) {
                if (result != nullptr) {
                    result->drawnWidth = W;
                    result->drawnCount = i + 1;
                }
                break;
            }
            if (result != nullptr) {
                result->drawnWidth = m_PenX - l;
                result->drawnCount = i + 1;
            }
        } else {
            m_PenX = penBefore;
            if (result != nullptr) {
                result->drawnWidth = r - m_PenX;
                result->drawnCount = i + 1;
            }
        }
        i += consumed;
    }
    // 13.
    if (rightToLeft)
        m_PenX += p.total;
    // 14.
    DG_Unlock(surface);

    // 15. The underline under what was drawn, inside the clip box.
    if (style & TEXTSTYLE_UNDERLINE) {
        const int thickness = textlayout::UnderlineThickness(lineHeight);
        rect_t bar = {startX, m_PenY + GetFontAscend() - thickness / 2, m_PenX - startX, thickness};
        rect_t cut;
        GetIntersectRect(&cut, &bar, &clipRect);
        if (cut.w > 0 && cut.h > 0) {
#ifdef VQ_FLASHPANE
            DG_DrawRectangle(surface, cut.x, cut.y, cut.w, cut.h, (uint32_t)lastColour, 0);
#else
            DG_DrawRectangle(surface, cut.x, cut.y, cut.w, cut.h, lastColour, nullptr);
#endif
        }
    }
}

void FontRenderer::DG_MLProcessor(void* surface, int top, int left, int bottom, int right,
                                  int colour, int colour2, OTF_GlyphString* gs, int style,
                                  int height, _tagRenderResult* result, int firstLine, float angle,
                                  float yScale, int centreX, int centreY, int minX, int maxX,
                                  int minY, int maxY)
{
    if (result != nullptr)
        *result = _tagRenderResult();
    if (gs == nullptr || gs->glyphs == nullptr)
        return;
    LinePass pass{this,  surface, top,     left,    bottom, right, colour, colour2, gs,     height,
                  angle, yScale,  centreX, centreY, minX,   maxX,  minY,   maxY,    nullptr};
    const textlayout::Walk w = textlayout::WalkFeedLines(*gs, top, bottom, style, firstLine,
                                                         GetLineHeight(), DrawOneLine, &pass);
    Free_OTF_Glyph_String(&pass.line);
    if (result != nullptr) {
        result->drawnCount = w.stopIndex;
        result->lineCount = w.lineCount;
    }
}

void FontRenderer::DG_AMLProcessor(void* surface, int top, int left, int bottom, int right,
                                   int colour, int colour2, OTF_GlyphString* gs, int style,
                                   int height, _tagRenderResult* result, int firstLine, float angle,
                                   float yScale, int centreX, int centreY, int minX, int maxX,
                                   int minY, int maxY)
{
    if (result != nullptr)
        *result = _tagRenderResult();
    if (gs == nullptr || gs->glyphs == nullptr || m_pEngine == nullptr)
        return;
    LinePass pass{this,  surface, top,     left,    bottom, right, colour, colour2, gs,     height,
                  angle, yScale,  centreX, centreY, minX,   maxX,  minY,   maxY,    nullptr};
    bool ok = false;
    const textlayout::Walk w = textlayout::WalkWrappedLines(
        *gs, top, left, bottom, right, style, firstLine, GetLineHeight(), MeasureOf(m_pEngine),
        DrawOneLine, &pass, &ok);
    Free_OTF_Glyph_String(&pass.line);
    if (ok && result != nullptr) {
        result->drawnCount = w.stopIndex;
        result->lineCount = w.lineCount;
    }
}
