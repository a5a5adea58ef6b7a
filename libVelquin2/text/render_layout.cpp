// FontRenderer's layout: line fitting, line counting, the ellipsis, the
// single-line pass and the multi-line processors.
//
// Not built yet: the passes below place and draw nothing and the fitting
// calls fit nothing (0); only calcNewline and getDotWidthCriterion answer.
#include "render.h"

#include "freetypeRenderer.h"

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

int FontRenderer::_CapableWordCount(OTF_GlyphString, unsigned, int, int, unsigned* count)
{
    if (count != nullptr)
        *count = 0;
    return 0;
}

int FontRenderer::CapableWordCount(char*, char, unsigned, int, int)
{
    return 0;
}

int FontRenderer::GetTextLineNumber(char*, char, unsigned, int, int)
{
    return 0;
}

char* FontRenderer::TrimWithEllipsis(char*, char, int, int, int, int)
{
    return nullptr;
}

void FontRenderer::_DrawText(void*, int, int, int, int, int, int, OTF_GlyphString*, int, int, int,
                             _tagRenderResult* result, float, float, int, int, int, int, int, int,
                             _HighLightSetting*)
{
    if (result != nullptr)
        *result = _tagRenderResult();
}

void FontRenderer::DG_MLProcessor(void*, int, int, int, int, int, int, OTF_GlyphString*, int, int,
                                  _tagRenderResult* result, int, float, float, int, int, int, int,
                                  int, int)
{
    if (result != nullptr)
        *result = _tagRenderResult();
}

void FontRenderer::DG_AMLProcessor(void*, int, int, int, int, int, int, OTF_GlyphString*, int, int,
                                   _tagRenderResult* result, int, float, float, int, int, int, int,
                                   int, int)
{
    if (result != nullptr)
        *result = _tagRenderResult();
}
