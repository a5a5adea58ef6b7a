// Test build only: FontRenderer operations the program uses, recorded one
// line per call. A font file without a TrueType or OpenType signature gives
// a renderer without engine, as the glyph engine refuses such a file.
#include "RendererStandIn.h"

#include <cstdarg>
#include <cstring>

#include "render.h"

FILE* g_rendererLog = nullptr;

namespace
{

void logLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logLine(const char* format, ...)
{
    if (!g_rendererLog)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(g_rendererLog, format, args);
    va_end(args);
    std::fflush(g_rendererLog);
}

bool fontSignature(const char* path)
{
    unsigned char head[4] = {};
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    const size_t n = std::fread(head, 1, 4, f);
    std::fclose(f);
    return n == 4 && (std::memcmp(head, "\0\1\0\0", 4) == 0 || std::memcmp(head, "OTTO", 4) == 0 ||
                      std::memcmp(head, "true", 4) == 0);
}

} // namespace

FontRenderer::FontRenderer(char* fontPath)
{
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    m_BorderWidth = 2;
    if (fontSignature(fontPath))
        m_pEngine = reinterpret_cast<RenderEngine*>(this); // marks "has an engine"
    logLine("new %s engine %d\n", fontPath, m_pEngine ? 1 : 0);
}

FontRenderer::~FontRenderer()
{
    logLine("delete\n");
}

void FontRenderer::SetHeight(int h)
{
    logLine("SetHeight %d\n", h);
}

int FontRenderer::SetPAR(int x, int y)
{
    logLine("SetPAR %d %d\n", x, y);
    return 1;
}

int FontRenderer::getFontEngineType()
{
    return m_pEngine ? 1 : 0;
}

void FontRenderer::DG_TextOut(void*, int x, int y, int w, int h, int colour, int colour2,
                              char* text, char charset, int style, int height, _tagRenderResult*,
                              int firstLine, int shadowColour, int shadowDx, int shadowDy,
                              long italic, _PIXELFORMAT colourFormat, float angle, float yScale,
                              int centreX, int centreY, int minX, int maxX, int minY, int maxY,
                              _HighLightSetting*)
{
    logLine(
        "TextOut %d %d %d %d %08x %08x %d %d %d %d %d %d %d %ld %d %g %g %d %d %d %d %d %d|%s\n", x,
        y, w, h, static_cast<unsigned>(colour), static_cast<unsigned>(colour2), charset, style,
        height, firstLine, shadowColour, shadowDx, shadowDy, italic, static_cast<int>(colourFormat),
        angle, yScale, centreX, centreY, minX, maxX, minY, maxY, text);
}
