// The FontRenderer operations the progress screen uses, declared as the
// text renderer defines them.
#pragma once

#include <pthread.h>

#include "Platform_Lib/Graphics/DGTypes.h"

class GradientTool;
class RenderEngine;
struct _tagRenderResult;
struct _HighLightSetting;

class FontRenderer
{
public:
    explicit FontRenderer(char* fontPath);
    ~FontRenderer();
    void SetHeight(int h);
    int SetPAR(int x, int y);
    // The engine's type; 0 when the font file gave no engine.
    int getFontEngineType();
    void DG_TextOut(void* surface, int x, int y, int w, int h, int colour, int colour2, char* text,
                    char charset, int style, int height, _tagRenderResult* result, int firstLine,
                    int shadowColour, int shadowDx, int shadowDy, long italic,
                    _PIXELFORMAT colourFormat, float angle, float yScale, int centreX, int centreY,
                    int minX, int maxX, int minY, int maxY, _HighLightSetting* highlight);

    int m_PenX;
    int m_PenY;
    pthread_mutex_t m_Mutex;
    int m_JustifySpare;
    int m_JustifyBlanks;
    GradientTool* m_pGradientTool;
    RenderEngine* m_pEngine;
    int m_BorderWidth;
    int m_DotWidth;
    int m_DotWidthHeight;
    int m_BorderKind;
    unsigned m_BorderColour;
};
