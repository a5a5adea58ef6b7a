// Layout rules of the text renderer that need no surface: line fitting, line
// counting, multi-line and wrapped line walks, the ellipsis texts, and the
// placement of one line in its box. FontRenderer's passes are built on them.
#pragma once

#include <otf.h>

namespace textlayout
{

// Style bits the layout reads (the renderer's TEXTSTYLE_* values).
enum {
    kHCenter = 0x1,
    kRight = 0x2,
    kJustify = 0x4,
    kVCenter = 0x10,
    kBottom = 0x20,
    kEllipsisEnd = 0x40,
    kEllipsisStart = 0x80,
    kRightToLeft = 0x4000,
    kMultiline = 0x10000,
    kWordWrapA = 0x20000,
    kWordWrapB = 0x40000,
    kBreakAtBlank = 0x2000000,
    kBreakAtCjk = 0x4000000,
    kVertical = 0x20000000,
};

// Whole-pixel advance of one glyph (the engine's getCharAdvanceX).
typedef int (*AdvanceFn)(void* ctx, OTF_Glyph glyph);

// What a layout rule measures with.
struct Measure {
    AdvanceFn advance;
    void* ctx;
    bool crEndsLine; // a carriage return ends a line (not in the reduced build)
};

// Number of glyphs from start that fit into width under the line-break
// rules. With count, *count receives it, stretched to the whole of a
// ligature's characters.
int FitLine(const OTF_GlyphString& gs, unsigned width, int style, int start, unsigned* count,
            const Measure& m);

// Lines the string takes in width. A line that cannot take its first glyph
// still takes one glyph, so the count always ends.
int CountLines(const OTF_GlyphString& gs, unsigned width, int style, const Measure& m);

// y of a block's first line relative to the box top (unscaled box).
int BlockTop(int firstLine, int lines, int lineHeight, int top, int bottom, int style);

// One line of a multi-line walk to draw: glyphs [start, start + count) at box
// top + y, with the style the line is drawn in.
typedef void (*LineFn)(void* ctx, int start, int count, int y, int style);

// Result of a walk: glyph index where it stopped and lines passed.
struct Walk {
    int stopIndex;
    int lineCount;
};

// Line-feed processor's walk (TEXTSTYLE_MULTILINE).
Walk WalkFeedLines(const OTF_GlyphString& gs, int top, int bottom, int style, int firstLine,
                   int lineHeight, LineFn draw, void* ctx);
// Wrapping processor's walk (TEXTSTYLE_WORDWRAP) in the unscaled width of
// the box. ok is false when a line cannot take its first glyph and that glyph
// is not a line feed: nothing is drawn then.
Walk WalkWrappedLines(const OTF_GlyphString& gs, int top, int left, int bottom, int right,
                      int style, int firstLine, int lineHeight, const Measure& m, LineFn draw,
                      void* ctx, bool* ok);

// Placement of one line in a box of W x H surface pixels (before the box's
// own position is added).
struct Placement {
    int penX;
    int penY;
    int total; // T: the line's advance with the border extent
    int justifySpare;
    int justifyBlanks;
};
Placement PlaceLine(int style, int W, int H, int lineHeight, int bx, int by, int advance, int used,
                    int blanks);

// Pixels added after a blank of a justified line.
int JustifyStep(int* spare, int* blanks);

// Style of a one-line pass under the OSD language: right-to-left languages
// (10 and 11) align to the right unless centred.
int LanguageStyle(int style, int osdLanguage);

// Underline thickness for a line height.
int UnderlineThickness(int lineHeight);

// What the ellipsis trimming measures with: the head of text that fits into
// width (CapableWordCount, bytes) and the width left beside "..." .
struct EllipsisMeasure {
    int (*capable)(void* ctx, char* text, unsigned width, int style);
    int (*dotCriterion)(void* ctx, unsigned width);
    void* ctx;
};

// The text to draw for an ellipsis style in a box boxWidth wide: null when
// the text fits (drawn unchanged) or cannot be trimmed, else a malloc'ed
// text the caller frees.
char* TrimWithEllipsis(char* text, char charset, int style, int boxWidth, const EllipsisMeasure& m);

} // namespace textlayout
