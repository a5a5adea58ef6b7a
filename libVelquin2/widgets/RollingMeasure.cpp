// The marquee's measuring through the font renderer (see RollingMeasure.h).
#include "RollingMeasure.h"

#include <string.h>

#include "render.h"

int DGRollingMeasure(FontRenderer* font, const char* text, char charset, int width, int fontSize,
                     int rollSwitch)
{
    if (font == nullptr || text == nullptr || text[0] == '\0')
        return 0;
    // The renderer takes a writable pointer; measuring does not write.
    char copy[512];
    size_t n = strnlen(text, sizeof copy - 1);
    memcpy(copy, text, n);
    copy[n] = '\0';
    font->SetHeight(fontSize);
    int count = FontRenderer::mystrlen(copy, charset);
    int fit = font->CapableWordCount(copy, charset, width > 0 ? unsigned(width) : 0u, 0, fontSize);
    return fit == count ? 0 : rollSwitch;
}

int DGRollingTextStyle(int style, bool scrolls)
{
    const int ellipsis = TEXTSTYLE_ELLIPSIS_END | TEXTSTYLE_ELLIPSIS_START;
    if (scrolls)
        return style & ~ellipsis;
    if ((style & ellipsis) == 0)
        return style | TEXTSTYLE_ELLIPSIS_END;
    return style;
}

int DGRollingDrawStyle(int style)
{
    return style & ~(TEXTSTYLE_HCENTER | TEXTSTYLE_RIGHT);
}
