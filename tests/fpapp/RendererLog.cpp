// Test build only: the renderer calls the program makes, recorded one line
// each and handed on to the real renderer (linked with --wrap of each call).
#include "RendererLog.h"

#include <cstdarg>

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

} // namespace

// The member functions under their linker names, `this` first.
extern "C" {
void __real__ZN12FontRendererC1EPc(FontRenderer* self, char* fontPath);
void __real__ZN12FontRenderer9SetHeightEi(FontRenderer* self, int h);
int __real__ZN12FontRenderer6SetPAREii(FontRenderer* self, int x, int y);
void __real__ZN12FontRenderer10DG_TextOutEPviiiiiiPcciiP16_tagRenderResultiiiil12_PIXELFORMATffiiiiiiP17_HighLightSetting(
    FontRenderer* self, void* surface, int x, int y, int w, int h, int colour, int colour2,
    char* text, char charset, int style, int height, _tagRenderResult* result, int firstLine,
    int shadowColour, int shadowDx, int shadowDy, long italic, _PIXELFORMAT colourFormat,
    float angle, float yScale, int centreX, int centreY, int minX, int maxX, int minY, int maxY,
    _HighLightSetting* highlight);

void __wrap__ZN12FontRendererC1EPc(FontRenderer* self, char* fontPath)
{
    __real__ZN12FontRendererC1EPc(self, fontPath);
    logLine("new %s engine %d\n", fontPath, self->HasEngine() ? 1 : 0);
}

void __wrap__ZN12FontRenderer9SetHeightEi(FontRenderer* self, int h)
{
    logLine("SetHeight %d\n", h);
    __real__ZN12FontRenderer9SetHeightEi(self, h);
}

int __wrap__ZN12FontRenderer6SetPAREii(FontRenderer* self, int x, int y)
{
    logLine("SetPAR %d %d\n", x, y);
    return __real__ZN12FontRenderer6SetPAREii(self, x, y);
}

void __wrap__ZN12FontRenderer10DG_TextOutEPviiiiiiPcciiP16_tagRenderResultiiiil12_PIXELFORMATffiiiiiiP17_HighLightSetting(
    FontRenderer* self, void* surface, int x, int y, int w, int h, int colour, int colour2,
    char* text, char charset, int style, int height, _tagRenderResult* result, int firstLine,
    int shadowColour, int shadowDx, int shadowDy, long italic, _PIXELFORMAT colourFormat,
    float angle, float yScale, int centreX, int centreY, int minX, int maxX, int minY, int maxY,
    _HighLightSetting* highlight)
{
    logLine(
        "TextOut %d %d %d %d %08x %08x %d %d %d %d %d %d %d %ld %d %g %g %d %d %d %d %d %d|%s\n", x,
        y, w, h, static_cast<unsigned>(colour), static_cast<unsigned>(colour2), charset, style,
        height, firstLine, shadowColour, shadowDx, shadowDy, italic, static_cast<int>(colourFormat),
        angle, yScale, centreX, centreY, minX, maxX, minY, maxY, text);
    __real__ZN12FontRenderer10DG_TextOutEPviiiiiiPcciiP16_tagRenderResultiiiil12_PIXELFORMATffiiiiiiP17_HighLightSetting(
        self, surface, x, y, w, h, colour, colour2, text, charset, style, height, result, firstLine,
        shadowColour, shadowDx, shadowDy, italic, colourFormat, angle, yScale, centreX, centreY,
        minX, maxX, minY, maxY, highlight);
}
}
