// FontRenderer: the one object through which text is measured and drawn. One
// renderer stands for one font file; it decodes text in a dozen character
// sets, lets its glyph engine turn codes into shaped glyphs, lays them out in
// a box and blends the glyph bitmaps into a locked surface.
//
// Sources: render.cpp (object, settings, glyph strings, width),
// render_text.cpp (drawing entries), render_layout.cpp (line fitting,
// ellipsis, line and glyph placement), render_draw.cpp (glyph drawers),
// render_charset.cpp (character-set helpers).
#pragma once

#include <pthread.h>

#include <otf.h>

#include <vector>

#include "Platform_Lib/Graphics/DGTypes.h"
#include "render_charset.h"

class RenderEngine;
class GradientTool;
struct FT_GlyphRec_;
struct FT_BitmapGlyphRec_;

// Text-style bits (the int style argument of every measuring and drawing
// call). Bits not listed have no effect.
enum {
    TEXTSTYLE_HCENTER = 0x1,
    TEXTSTYLE_RIGHT = 0x2,
    TEXTSTYLE_JUSTIFY = 0x4,
    TEXTSTYLE_VCENTER = 0x10,
    TEXTSTYLE_BOTTOM = 0x20,
    TEXTSTYLE_ELLIPSIS_END = 0x40,
    TEXTSTYLE_ELLIPSIS_START = 0x80,
    TEXTSTYLE_MONO = 0x100,
    TEXTSTYLE_SHADOW = 0x200,
    TEXTSTYLE_UNDERLINE = 0x400,
    TEXTSTYLE_ITALIC = 0x800,
    TEXTSTYLE_OUTLINE = 0x1000,
    TEXTSTYLE_CLIP_GLYPH = 0x2000,
    TEXTSTYLE_RIGHT_TO_LEFT = 0x4000,
    TEXTSTYLE_TV_BORDER = 0x8000,
    TEXTSTYLE_MULTILINE = 0x10000,
    TEXTSTYLE_WORDWRAP = 0x20000 | 0x40000, // either bit
    TEXTSTYLE_WORDWRAP_LF = 0x40000,        // a line feed also ends a line
    TEXTSTYLE_BG_BLEND = 0x100000,
    TEXTSTYLE_ALPHA_COVERAGE = 0x200000,
    TEXTSTYLE_GRADIENT = 0x400000,
    TEXTSTYLE_MERGE_TINT = 0x800000,
    TEXTSTYLE_BREAK_AT_BLANK = 0x2000000,
    TEXTSTYLE_BREAK_AT_CJK = 0x4000000,
    TEXTSTYLE_NO_BIDI = 0x8000000,
    TEXTSTYLE_INK_ADVANCE = 0x10000000,
    TEXTSTYLE_VERTICAL = 0x20000000,
};

// Colour format argument meaning "already in the surface's format".
enum { COLOURFORMAT_SURFACE = 16 };

// Optional out-record of the drawing calls.
struct _tagRenderResult {
    int drawnWidth;
    int drawnCount;
    int lineCount;
};

// Optional in-record: glyphs start to start + count - 1 of a single-line
// drawing take colour instead of the text colour while enabled is non-zero.
struct _HighLightSetting {
    unsigned char enabled;
    int start;
    int count;
    int colour;
};

class FontRenderer
{
public:
    // ---- Construction and settings (render.cpp) ----
    explicit FontRenderer(char* fontPath);
    ~FontRenderer();
    FontRenderer(const FontRenderer&) = delete;
    FontRenderer& operator=(const FontRenderer&) = delete;

    // False when the font could not be opened: such a renderer draws
    // nothing and measures 0.
    bool HasEngine() const { return m_pEngine != nullptr; }

    void SetGradientTool(GradientTool* tool);
    void ChangeHeight(int height, bool lock, bool scale);
    void SetHeight(int height);
    void SetCCHeight(int height);
    int GetHeight();
    int GetLineHeight();
    int GetFontAscend();
    int GetFontDescent();
    int getFontEngineType();
    int getLigatureWidth(unsigned long* codes, int n);
    int SetPAR(int x, int y);
    void setLanguage(int language);

    // ---- Measuring (render.cpp: width; render_layout.cpp: fitting) ----
    int TextWidth(char* text, char charset, int height, int style, long italic, int** widths);
    int _TextWidth(char* text, char charset, int height, bool lock, int style, long italic,
                   int** widths);
    int CapableWordCount(char* text, char charset, unsigned width, int style, int height);
    int GetTextLineNumber(char* text, char charset, unsigned width, int style, int height);
    int _CapableWordCount(OTF_GlyphString gs, unsigned width, int style, int start,
                          unsigned* count);
    int getDotWidthCriterion(char* text, char charset, unsigned width, int height);
    // Whole-pixel advances of n character codes at height (-1: the current
    // one), as line fitting adds them; 0 each without an engine.
    void CharAdvances(const unsigned* codes, int n, int height, int* out);
    int calcNewline(OTF_GlyphString gs);

    // ---- Drawing entries (render_text.cpp) ----
    void DG_DrawText_Rotate(void* surface, int top, int left, int bottom, int right, int colour,
                            int colour2, char* text, char charset, int style, int height,
                            _tagRenderResult* result, int firstLine, int shadowColour, int shadowDy,
                            int shadowDx, long italic, _PIXELFORMAT colourFormat, float angle,
                            float yScale, int centreX, int centreY, int minX, int maxX, int minY,
                            int maxY, _HighLightSetting* highlight);
#ifndef VQ_FLASHPANE
    void DG_DrawText(void* surface, int top, int left, int bottom, int right, int colour,
                     int colour2, char* text, char charset, int style, int height,
                     _tagRenderResult* result, int firstLine, int shadowColour, int shadowDy,
                     int shadowDx, long italic, _PIXELFORMAT colourFormat,
                     _HighLightSetting* highlight);
#endif
    void DG_TextOut(void* surface, int x, int y, int w, int h, int colour, int colour2, char* text,
                    char charset, int style, int height, _tagRenderResult* result, int firstLine,
                    int shadowColour, int shadowDx, int shadowDy, long italic,
                    _PIXELFORMAT colourFormat, float angle, float yScale, int centreX, int centreY,
                    int minX, int maxX, int minY, int maxY, _HighLightSetting* highlight);
#ifndef VQ_FLASHPANE
    void DrawText_2bit(char* buffer, int bufferHeight, int bufferWidth, char colour, char colour2,
                       char* text, char charset, int style);
#endif

    // ---- Layout passes (render_layout.cpp) ----
    void _DrawText(void* surface, int top, int left, int bottom, int right, int colour, int colour2,
                   OTF_GlyphString* gs, int style, int height, int firstLine,
                   _tagRenderResult* result, float angle, float yScale, int centreX, int centreY,
                   int minX, int maxX, int minY, int maxY, _HighLightSetting* highlight);
    void DG_MLProcessor(void* surface, int top, int left, int bottom, int right, int colour,
                        int colour2, OTF_GlyphString* gs, int style, int height,
                        _tagRenderResult* result, int firstLine, float angle, float yScale,
                        int centreX, int centreY, int minX, int maxX, int minY, int maxY);
    void DG_AMLProcessor(void* surface, int top, int left, int bottom, int right, int colour,
                         int colour2, OTF_GlyphString* gs, int style, int height,
                         _tagRenderResult* result, int firstLine, float angle, float yScale,
                         int centreX, int centreY, int minX, int maxX, int minY, int maxY);
    // Step 1 of DG_DrawText_Rotate: the text with an ellipsis as a new heap
    // block, or null when the text is drawn as it is.
    char* TrimWithEllipsis(char* text, char charset, int left, int right, int style, int height);

    // ---- Glyph drawers (render_draw.cpp) ----
    void DrawOntoSurface(SURFACEDESC* desc, FT_BitmapGlyphRec_* glyph, OTF_Glyph g, int clipTop,
                         int clipLeft, int clipBottom, int clipRight, int colour, int colour2,
                         int style, float angle, float yScale, int centreX, int centreY, int minX,
                         int maxX, int minY, int maxY);
    void DrawOntoSurface_Mono(SURFACEDESC* desc, FT_BitmapGlyphRec_* glyph, OTF_Glyph g,
                              int clipTop, int clipLeft, int clipBottom, int clipRight, int colour,
                              int style, float angle, float yScale, int centreX, int centreY,
                              int minX, int maxX, int minY, int maxY);
    void DrawOntoSurface_BGBlend(SURFACEDESC* desc, FT_BitmapGlyphRec_* glyph, OTF_Glyph g,
                                 int clipTop, int clipLeft, int clipBottom, int clipRight,
                                 int colour, int style, float angle, float yScale, int centreX,
                                 int centreY, int minX, int maxX, int minY, int maxY);
    void DrawOntoSurface_Gradient(SURFACEDESC* desc, FT_BitmapGlyphRec_* glyph, OTF_Glyph g,
                                  int clipTop, int clipLeft, int clipBottom, int clipRight,
                                  int colour, int style, float angle, float yScale, int centreX,
                                  int centreY, int minX, int maxX, int minY, int maxY);
    void DrawOutlineOntoSurface(SURFACEDESC* desc, FT_BitmapGlyphRec_* glyph, OTF_Glyph g,
                                int clipTop, int clipLeft, int clipBottom, int clipRight,
                                int colour, int style, float angle, float yScale, int centreX,
                                int centreY, int minX, int maxX, int minY, int maxY);
    void DrawOntoBuffer_TVEffect(SURFACEDESC* desc, FT_BitmapGlyphRec_* glyph, OTF_Glyph g,
                                 int clipTop, int clipLeft, int clipBottom, int clipRight,
                                 int colour, int colour2, int style, float angle, float yScale,
                                 int centreX, int centreY, int minX, int maxX, int minY, int maxY);
#ifndef VQ_FLASHPANE
    void DrawOntoBuffer_2bit(FT_BitmapGlyphRec_* glyph, char* buffer, int bufferHeight,
                             int bufferWidth, char colour, char colour2);
#endif
    void tvFreeType_BorderEffect(unsigned char* bitmap, int width, int rows, int pitch,
                                 int borderWidth, int colour, int borderColour,
                                 unsigned int** image, int* imageWidth, int* imageHeight);
    // Extra pixels per glyph side that the TV border adds.
    void tvFreeType_GetBorderExtendSize(int* x, int* y);

    // ---- Glyph strings (render.cpp) ----
    // Number of glyphs made, -1 when memory ran out (*gs is then left as
    // it was, or null).
    int Get_OTF_Glyph_String(char* text, char charset, OTF_GlyphString** gs);
    void Free_OTF_Glyph_String(OTF_GlyphString** gs);
    int OTF_strncpy(OTF_GlyphString** dst, OTF_GlyphString src, unsigned start, unsigned count);

    // ---- Character-set helpers (render_charset.cpp) ----
    FONTRENDERER_CHARSET_HELPERS

    // Marks which of the n characters of text begin a cluster of its shaped
    // glyphs: a cut before any other would split a ligature (or part a mark
    // from it). Takes the mutex.
    void ClusterStarts(char* text, char charset, int n, unsigned char* out);

private:
    // Under the held mutex: the text's glyph string, shaped and (without
    // TEXTSTYLE_NO_BIDI) reordered, and where it may be cut
    // (textlayout::CharBoundaries; empty when the glyphs are the text's
    // characters one for one). The number of glyphs made, or -1.
    int ShapedGlyphString(char* text, char charset, int style, OTF_GlyphString** gs,
                          std::vector<int>* boundaries);
    // Sets height under a held mutex and returns the height to set back
    // (0: nothing to set back).
    int PushHeight(int height);
    void PopHeight(int saved);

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
    unsigned int m_BorderColour;
};
