// FontRenderer's layout: line fitting, line counting, the ellipsis, the
// single-line pass and the multi-line processors. The rules themselves are in
// render_lines.cpp; this file runs them on the renderer's engine and surface.
#include <ft2build.h>
#include FT_GLYPH_H

#include <string.h>

#include <unordered_map>
#include <vector>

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

// A rectangle by its inclusive edges in 64 bits: a box of int edges, cut
// and moved, never overflows it.
struct Span {
    long long x0, y0, x1, y1;
    static Span Of(const rect_t& r)
    {
        return Span{r.x, r.y, (long long)r.x + r.w - 1, (long long)r.y + r.h - 1};
    }
    bool Empty() const { return x1 < x0 || y1 < y0; }
    Span Cut(const Span& o) const
    {
        return Span{x0 > o.x0 ? x0 : o.x0, y0 > o.y0 ? y0 : o.y0, x1 < o.x1 ? x1 : o.x1,
                    y1 < o.y1 ? y1 : o.y1};
    }
    Span Moved(long long dx, long long dy) const
    {
        return Span{x0 + dx, y0 + dy, x1 + dx, y1 + dy};
    }
};

// Scaled position just past an inclusive edge: Scale's own (32-bit) form for
// every edge but INT_MAX, whose successor is no int and is scaled exactly.
long long ScaledEnd(int edge, bool horizontal)
{
    if (edge < INT_MAX)
        return horizontal ? Scale::AdjustX(edge + 1) : Scale::AdjustY(edge + 1);
    const long long dst = horizontal ? Scale::GetDstX() : Scale::GetDstY();
    const long long src = horizontal ? Scale::GetSrcX() : Scale::GetSrcY();
    return src != 0 ? (1LL << 31) * dst / src : 0;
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

void DrawOneLine(void* ctx, int start, int count, long long y, int style)
{
    LinePass* p = static_cast<LinePass*>(ctx);
    if (p->renderer->OTF_strncpy(&p->line, *p->gs, (unsigned)start, (unsigned)count) < 0)
        return;
    p->renderer->_DrawText(p->surface, textlayout::SatInt(p->top + y), p->left, p->bottom, p->right,
                           p->colour, p->colour2, p->line, style, p->height, 0, nullptr, p->angle,
                           p->yScale, p->centreX, p->centreY, p->minX, p->maxX, p->minY, p->maxY,
                           nullptr);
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

void EllipsisAdvances(void* ctx, const unsigned* codes, int n, int* out)
{
    EllipsisContext* c = static_cast<EllipsisContext*>(ctx);
    c->renderer->CharAdvances(codes, n, c->height, out);
}

void EllipsisClusterStarts(void* ctx, char* text, int n, unsigned char* out)
{
    EllipsisContext* c = static_cast<EllipsisContext*>(ctx);
    c->renderer->ClusterStarts(text, c->charset, n, out);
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
    // A width beyond the int range is still far wider than any text.
    return textlayout::SatInt((long long)width - m_DotWidth);
}

void FontRenderer::CharAdvances(const unsigned* codes, int n, int height, int* out)
{
    for (int i = 0; i < n; ++i)
        out[i] = 0;
    if (m_pEngine == nullptr || codes == nullptr || n <= 0)
        return;
    std::vector<OTF_Glyph> glyphs((size_t)n);
    memset(glyphs.data(), 0, (size_t)n * sizeof(OTF_Glyph));
    pthread_mutex_lock(&m_Mutex);
    m_pEngine->getGlyphID(glyphs.data(), n, const_cast<unsigned*>(codes));
    const int savedHeight = PushHeight(height);
    // A text repeats few glyphs: each is measured once.
    std::unordered_map<unsigned, int> known;
    for (int i = 0; i < n; ++i) {
        const auto found = known.find(glyphs[(size_t)i].glyph_id);
        if (found != known.end()) {
            out[i] = found->second;
            continue;
        }
        out[i] = m_pEngine->getCharAdvanceX(glyphs[(size_t)i]);
        known.emplace(glyphs[(size_t)i].glyph_id, out[i]);
    }
    PopHeight(savedHeight);
    pthread_mutex_unlock(&m_Mutex);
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
    std::vector<int> boundaries;
    if (ShapedGlyphString(text, charset, style, &gs, &boundaries) >= 0) {
        const int savedHeight = PushHeight(height);
        unsigned count = 0;
        if (gs->glyphs != nullptr && gs->used > 0)
            textlayout::FitLine(*gs, width, style, 0, &count, MeasureOf(m_pEngine),
                                boundaries.empty() ? nullptr : boundaries.data());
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
    const textlayout::EllipsisMeasure m{
        EllipsisCapable,      EllipsisDots, EllipsisAdvances, &ctx, MeasureOf(m_pEngine).crEndsLine,
        EllipsisClusterStarts};
    return textlayout::TrimWithEllipsis(text, charset, style, textlayout::BoxWidth(left, right), m);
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
                       result, firstLine, angle, yScale, centreX, centreY, minX, maxX, minY, maxY);
        return;
    }
    if (style & TEXTSTYLE_WORDWRAP) {
        DG_AMLProcessor(surface, top, left, bottom, right, colour, colour2, gs, style, height,
                        result, firstLine, angle, yScale, centreX, centreY, minX, maxX, minY, maxY);
        return;
    }

    // 4. The box in surface pixels, locked and cut to the clip and surface.
    // Edges and sizes are 64-bit: no box of int edges overflows them.
    using textlayout::SatInt;
    const int l = Scale::AdjustX(left);
    const int t = Scale::AdjustY(top);
    const long long r = ScaledEnd(right, true) - 1;
    const long long b = ScaledEnd(bottom, false) - 1;
    const long long W = r - l + 1;
    const long long H = b - t + 1;
    if (DG_Lock(surface, l, t, SatInt(W), SatInt(H), 0) != HR_OK)
        return;
    SURFACEDESC desc = {};
    desc.size = SURFACEDESC_SIZE;
    if (DG_GetSurfaceDesc(surface, &desc) != HR_OK || desc.address == nullptr) {
        DG_Unlock(surface);
        return;
    }
    Span box{l, t, r, b};
    if (desc.clip_valid) {
        box = box.Cut(Span::Of(desc.clip));
        if (box.Empty()) {
            DG_Unlock(surface);
            return;
        }
    }
    if (desc.offset_valid)
        box = box.Moved(desc.offset_x, desc.offset_y);
    box = box.Cut(Span{0, 0, (long long)desc.width - 1, (long long)desc.height - 1});
    if (box.Empty()) {
        DG_Unlock(surface);
        return;
    }
    // Inside the surface: every edge is an int.
    const int clipTop = (int)box.y0, clipLeft = (int)box.x0;
    const int clipBottom = (int)box.y1, clipRight = (int)box.x1;
    rect_t clipRect = {clipLeft, clipTop, clipRight - clipLeft + 1, clipBottom - clipTop + 1};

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
    const long long offsetX = desc.offset_valid ? desc.offset_x : 0;
    const long long offsetY = desc.offset_valid ? desc.offset_y : 0;
    m_PenX = SatInt(p.penX + l + offsetX);
    m_PenY = SatInt(p.penY + t + offsetY);
    const int startX = m_PenX;
    const bool rightToLeft = (style & TEXTSTYLE_RIGHT_TO_LEFT) != 0;
    if (rightToLeft)
        m_PenX = SatInt(m_PenX + p.total);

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
            m_PenX = SatInt((long long)m_PenX - glyphAdvance - bx);
            if (m_PenX < l) {
                m_pEngine->releaseGlyph(glyph);
                break;
            }
        }
        const int penBefore = m_PenX;
        // 11. Highlighted glyphs take the record's colour.
        int glyphColour = colour;
        if (highlight != nullptr && highlight->enabled && i >= highlight->start &&
            (long long)i - highlight->start < highlight->count)
            glyphColour = highlight->colour;
        lastColour = glyphColour;

        FT_BitmapGlyphRec_* bitmap = reinterpret_cast<FT_BitmapGlyphRec_*>(glyph);
        if (glyph->format != FT_GLYPH_FORMAT_BITMAP) {
            // Nothing to draw (a glyph without ink): only the pen moves.
            m_PenX = SatInt((long long)m_PenX + glyphAdvance);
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
            m_PenX = SatInt((long long)m_PenX +
                            textlayout::JustifyStep(&m_JustifySpare, &m_JustifyBlanks));
        m_pEngine->releaseGlyph(glyph);
        if (!rightToLeft) {
            // Marks of no advance after the glyph that reaches the edge sit
            // on it: they are drawn with it.
            auto markFollows = [&] {
                return i + consumed < gs->used &&
                       m_pEngine->getCharAdvanceX(gs->glyphs[i + consumed]) == 0;
            };
            if (m_PenX >= r && !markFollows()) {
                if (result != nullptr) {
                    result->drawnWidth = SatInt(W);
                    result->drawnCount = i + 1;
                }
                break;
            }
            if (result != nullptr) {
                result->drawnWidth = SatInt((long long)m_PenX - l);
                result->drawnCount = i + 1;
            }
        } else {
            m_PenX = penBefore;
            if (result != nullptr) {
                result->drawnWidth = SatInt(r - m_PenX);
                result->drawnCount = i + 1;
            }
        }
        i += consumed;
    }
    // 13.
    if (rightToLeft)
        m_PenX = SatInt(m_PenX + p.total);
    // 14.
    DG_Unlock(surface);

    // 15. The underline under what was drawn, inside the clip box.
    if (style & TEXTSTYLE_UNDERLINE) {
        const int thickness = textlayout::UnderlineThickness(lineHeight);
        const long long barTop = (long long)m_PenY + GetFontAscend() - thickness / 2;
        const Span bar = Span{startX, barTop, (long long)m_PenX - 1, barTop + thickness - 1}.Cut(
            Span::Of(clipRect));
        if (!bar.Empty()) {
            const rect_t cut = {(int)bar.x0, (int)bar.y0, (int)(bar.x1 - bar.x0 + 1),
                                (int)(bar.y1 - bar.y0 + 1)};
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
