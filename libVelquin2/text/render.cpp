// FontRenderer: construction, settings, height changes, glyph strings and
// text width.
#include "render.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "Platform_Lib/Graphics/Scale.h"
#include "freetypeRenderer.h"
#include "render_lines.h"

namespace
{

// Holds the renderer's mutex for a scope when asked to.
class Locked
{
public:
    Locked(pthread_mutex_t* mutex, bool lock) : m_mutex(lock ? mutex : nullptr)
    {
        if (m_mutex != nullptr)
            pthread_mutex_lock(m_mutex);
    }
    ~Locked()
    {
        if (m_mutex != nullptr)
            pthread_mutex_unlock(m_mutex);
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    pthread_mutex_t* m_mutex;
};

// Makes *gs hold count glyphs: a new record, or the old one when its array
// is large enough, else the old record with a new zeroed array. False when
// memory ran out (then *gs is unchanged).
bool ReserveGlyphs(OTF_GlyphString** gs, int count)
{
    if (*gs != nullptr && (*gs)->size >= count) {
        (*gs)->used = count;
        return true;
    }
    // libotf may grow the array with realloc: it is a plain heap block.
    OTF_Glyph* glyphs = nullptr;
    if (count > 0) {
        glyphs = static_cast<OTF_Glyph*>(calloc(static_cast<size_t>(count), sizeof(OTF_Glyph)));
        if (glyphs == nullptr)
            return false;
    }
    if (*gs == nullptr) {
        *gs = static_cast<OTF_GlyphString*>(calloc(1, sizeof(OTF_GlyphString)));
        if (*gs == nullptr) {
            free(glyphs);
            return false;
        }
    } else {
        free((*gs)->glyphs);
    }
    (*gs)->glyphs = glyphs;
    (*gs)->size = count;
    (*gs)->used = count;
    return true;
}

} // namespace

FontRenderer::FontRenderer(char* fontPath)
    : m_PenX(0), m_PenY(0), m_JustifySpare(0), m_JustifyBlanks(0), m_pGradientTool(nullptr),
      m_pEngine(nullptr), m_BorderWidth(2), m_DotWidth(0), m_DotWidthHeight(0), m_BorderKind(0),
      m_BorderColour(0)
{
    pthread_mutex_init(&m_Mutex, nullptr);
    m_pEngine = RenderEngine::GetInstance(fontPath);
    if (m_pEngine == nullptr)
        printf("FontRenderer: cannot open font %s, this renderer draws nothing\n",
               fontPath != nullptr ? fontPath : "(null)");
}

FontRenderer::~FontRenderer()
{
    pthread_mutex_destroy(&m_Mutex);
    RenderEngine::DeleteInstance(&m_pEngine);
}

void FontRenderer::SetGradientTool(GradientTool* tool)
{
    m_pGradientTool = tool;
}

void FontRenderer::ChangeHeight(int height, bool lock, bool scale)
{
    if (m_pEngine == nullptr || height == m_pEngine->m_Height)
        return;
    if (height < 1) {
        printf("hey!! font height = 0\n");
        return;
    }
    Locked hold(&m_Mutex, lock);
    if (scale)
        height = Scale::AdjustH(height);
    m_pEngine->ChangeHeight(height);
}

void FontRenderer::SetHeight(int height)
{
    ChangeHeight(height, true, true);
}

void FontRenderer::SetCCHeight(int height)
{
    ChangeHeight(height, true, false);
}

int FontRenderer::GetHeight()
{
    return m_pEngine != nullptr ? m_pEngine->m_Height : 0;
}

int FontRenderer::GetLineHeight()
{
    return m_pEngine != nullptr ? m_pEngine->GetLineHeight() : 0;
}

int FontRenderer::GetFontAscend()
{
    return m_pEngine != nullptr ? m_pEngine->m_Ascent : 0;
}

int FontRenderer::GetFontDescent()
{
    return m_pEngine != nullptr ? m_pEngine->m_Ascent - m_pEngine->GetLineHeight() : 0;
}

int FontRenderer::getFontEngineType()
{
    return m_pEngine != nullptr ? m_pEngine->getEngineType() : 0;
}

int FontRenderer::getLigatureWidth(unsigned long* codes, int n)
{
    return m_pEngine != nullptr ? m_pEngine->getLigatureWidth(codes, n) : 1;
}

int FontRenderer::SetPAR(int x, int y)
{
    if (m_pEngine == nullptr || x <= 0 || y <= 0)
        return 0;
    Locked hold(&m_Mutex, true);
    return m_pEngine->SetPAR(x, y);
}

void FontRenderer::setLanguage(int language)
{
    if (m_pEngine != nullptr)
        m_pEngine->setLanguage(language);
}

int FontRenderer::PushHeight(int height)
{
    if (height == -1 || m_pEngine == nullptr)
        return 0;
    const int saved = m_pEngine->m_Height;
    ChangeHeight(height, false, true);
    return saved;
}

void FontRenderer::PopHeight(int saved)
{
    if (saved > 0)
        ChangeHeight(saved, false, false);
}

// ---- Glyph strings ----------------------------------------------------------

int FontRenderer::Get_OTF_Glyph_String(char* text, char charset, OTF_GlyphString** gs)
{
    if (gs == nullptr)
        return -1;
    const int end = text != nullptr ? mystrlen(text, charset) : 0;
    // A character takes at least one byte: end codes always suffice.
    unsigned* codes = nullptr;
    if (end > 0) {
        codes = static_cast<unsigned*>(malloc(static_cast<size_t>(end) * sizeof(unsigned)));
        if (codes == nullptr)
            return -1;
    }
    int count = 0;
    for (int at = 0; at < end;) {
        int length = 1;
        codes[count++] =
            static_cast<unsigned>(get_char_code(text + at, charset, &length, this, false));
        at += length > 0 ? length : 1;
    }
    if (!ReserveGlyphs(gs, count)) {
        free(codes);
        return -1;
    }
    if (count > 0) {
        if (m_pEngine != nullptr) {
            m_pEngine->getGlyphID((*gs)->glyphs, count, codes);
        } else {
            for (int i = 0; i < count; ++i)
                (*gs)->glyphs[i].c = static_cast<int>(codes[i]);
        }
    }
    free(codes);
    return count;
}

int FontRenderer::ShapedGlyphString(char* text, char charset, int style, OTF_GlyphString** gs,
                                    std::vector<int>* boundaries)
{
    boundaries->clear();
    const int chars = Get_OTF_Glyph_String(text, charset, gs);
    if (chars < 0)
        return -1;
    // Every engine is made by RenderEngine::GetInstance: a FreetypeRenderer.
    std::vector<textlayout::CharSpan> spans;
    static_cast<FreetypeRenderer*>(m_pEngine)->ShapeGlyphString(*gs, charset, false, text, &spans);
    if ((style & TEXTSTYLE_NO_BIDI) == 0)
        m_pEngine->BidiReOrder(*gs);
    if (!spans.empty())
        *boundaries = textlayout::CharBoundaries(spans, (*gs)->used, chars);
    return (*gs)->used;
}

void FontRenderer::ClusterStarts(char* text, char charset, int n, unsigned char* out)
{
    for (int i = 0; i < n; ++i)
        out[i] = 1;
    if (text == nullptr || m_pEngine == nullptr || n <= 0)
        return;
    Locked hold(&m_Mutex, true);
    OTF_GlyphString* gs = nullptr;
    std::vector<int> at;
    if (ShapedGlyphString(text, charset, 0, &gs, &at) >= 0 && !at.empty()) {
        for (int i = 0; i < n; ++i)
            out[i] = 0;
        for (int k : at)
            if (k >= 0 && k < n)
                out[k] = 1;
    }
    Free_OTF_Glyph_String(&gs);
}

void FontRenderer::Free_OTF_Glyph_String(OTF_GlyphString** gs)
{
    if (gs == nullptr || *gs == nullptr)
        return;
    free((*gs)->glyphs);
    free(*gs);
    *gs = nullptr;
}

int FontRenderer::OTF_strncpy(OTF_GlyphString** dst, OTF_GlyphString src, unsigned start,
                              unsigned count)
{
    if (dst == nullptr)
        return -1;
    // Only glyphs the source holds are copied.
    const unsigned used =
        src.used > 0 && src.glyphs != nullptr ? static_cast<unsigned>(src.used) : 0;
    if (start > used)
        start = used;
    if (count > used - start)
        count = used - start;
    if (!ReserveGlyphs(dst, static_cast<int>(count)))
        return -1;
    if (count > 0)
        memcpy((*dst)->glyphs, src.glyphs + start, count * sizeof(OTF_Glyph));
    return static_cast<int>(count);
}

// ---- Text width -------------------------------------------------------------

int FontRenderer::TextWidth(char* text, char charset, int height, int style, long italic,
                            int** widths)
{
    if (widths != nullptr)
        *widths = nullptr;
    if (m_pEngine == nullptr || text == nullptr)
        return 0;
    if (height == -1)
        height = m_pEngine->m_Height;
    return _TextWidth(text, charset, height, true, style, italic, widths);
}

int FontRenderer::_TextWidth(char* text, char charset, int height, bool lock, int style,
                             long italic, int** widths)
{
    if (widths != nullptr)
        *widths = nullptr;
    if (m_pEngine == nullptr || text == nullptr)
        return 0;
    Locked hold(&m_Mutex, lock);
    const bool isItalic = (style & TEXTSTYLE_ITALIC) != 0;
    if (isItalic)
        m_pEngine->setItalic(true, italic);
    const int savedHeight = PushHeight(height);

    int total = 0;
    OTF_GlyphString* gs = nullptr;
    if (Get_OTF_Glyph_String(text, charset, &gs) >= 0) {
        m_pEngine->GlyphStringPostProcessing(gs, charset, false, text);
        // One entry per glyph, zero for glyphs that are passed over.
        int* each = nullptr;
        if (widths != nullptr && gs->used > 0)
            each = static_cast<int*>(calloc(static_cast<size_t>(gs->used), sizeof(int)));
        int bx = 0, by = 0;
        if ((style & TEXTSTYLE_TV_BORDER) != 0)
            tvFreeType_GetBorderExtendSize(&bx, &by);
        for (int i = 0; i < gs->used; ++i) {
            const OTF_Glyph& g = gs->glyphs[i];
            // A ligature comes back from shaping with code 0 and a glyph id:
            // only a glyph with neither stands for nothing.
            if (g.c == 0 && g.glyph_id == 0)
                continue;
            FT_GlyphRec_* glyph = nullptr;
            m_pEngine->getGlyph(g, &glyph, true, style);
            if (glyph == nullptr)
                continue;
            int width = static_cast<int>(glyph->advance.x >> 16);
            if ((style & TEXTSTYLE_INK_ADVANCE) != 0) {
                int left = 0, bitmapWidth = 0;
                if (glyph->format == FT_GLYPH_FORMAT_BITMAP) {
                    const FT_BitmapGlyph bg = reinterpret_cast<FT_BitmapGlyph>(glyph);
                    left = bg->left;
                    bitmapWidth = static_cast<int>(bg->bitmap.width);
                }
                width = left + 2 * bx + (width > bitmapWidth ? width : bitmapWidth);
            }
            total += width;
            if (each != nullptr)
                each[i] = width;
            m_pEngine->releaseGlyph(glyph);
        }
        if (widths != nullptr)
            *widths = each;
    }
    PopHeight(savedHeight);
    Free_OTF_Glyph_String(&gs);
    if (isItalic)
        m_pEngine->setItalic(false, italic);
    return total;
}
