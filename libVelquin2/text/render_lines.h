// Layout rules of the text renderer that need no surface: line fitting, line
// counting, multi-line and wrapped line walks, the ellipsis texts, and the
// placement of one line in its box. FontRenderer's passes are built on them.
#pragma once

#include <limits.h>
#include <otf.h>

#include <vector>

namespace textlayout
{

// Box and pen arithmetic is done in 64 bits, so that no int argument can
// overflow it; a result kept in an int saturates (such a position lies far
// outside any surface).
inline int SatInt(long long v)
{
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : (int)v;
}

// Width right - left + 1 of a box's inclusive edges as line fitting takes
// it: a negative width is the unsigned it converts to, the width of the
// whole int range is held at the largest unsigned.
unsigned BoxWidth(int left, int right);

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

// The first and last character of the text (character indexes, not bytes)
// that one glyph of a shaped string stands for. A ligature stands for every
// character it joined; a mark that shaping moved behind it shares its span.
struct CharSpan {
    int first;
    int last;
};

// Where a shaped string of used glyphs, made from a text of chars
// characters, may be cut: for each k from 0 to used, the number of
// characters before glyph k when no glyph before k stands for a character
// at or after any that a glyph from k on stands for, else -1 (glyph k goes
// on a ligature or cluster begun before it). Spans beyond the string are
// ignored; glyphs without one take the last span.
std::vector<int> CharBoundaries(const std::vector<CharSpan>& spans, int used, int chars);

// Characters wholly before glyph k: those before the last boundary at or
// before k (boundaries from CharBoundaries).
int CharsBefore(const int* boundaries, int k);

// Whole-pixel advance of one glyph (the engine's getCharAdvanceX).
typedef int (*AdvanceFn)(void* ctx, OTF_Glyph glyph);

// What a layout rule measures with.
struct Measure {
    AdvanceFn advance;
    void* ctx;
    bool crEndsLine; // a carriage return ends a line (not in the reduced build)
};

// Number of glyphs from start that fit into width under the line-break
// rules. With count, *count receives the characters they stand for: with
// the string's boundaries (CharBoundaries), the characters between the last
// boundaries at or before start and the line's end, so that a ligature's
// characters count whole; without, the glyph count, stretched to the
// libotf index of the last glyph's last character.
int FitLine(const OTF_GlyphString& gs, unsigned width, int style, int start, unsigned* count,
            const Measure& m, const int* boundaries = nullptr);

// Lines the string takes in width. A line that cannot take its first glyph
// still takes one glyph, so the count always ends.
int CountLines(const OTF_GlyphString& gs, unsigned width, int style, const Measure& m);

// y of a block's first line relative to the box top (unscaled box).
long long BlockTop(int firstLine, int lines, int lineHeight, int top, int bottom, int style);

// One line of a multi-line walk to draw: glyphs [start, start + count) at box
// top + y, with the style the line is drawn in. top + y is always below the
// box's bottom, so it is an int.
typedef void (*LineFn)(void* ctx, int start, int count, long long y, int style);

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
// own position is added); a box may span more than the int range.
struct Placement {
    long long penX;
    long long penY;
    long long total; // T: the line's advance with the border extent
    int justifySpare;
    int justifyBlanks;
};
Placement PlaceLine(int style, long long W, long long H, int lineHeight, int bx, int by,
                    int advance, int used, int blanks);

// Pixels added after a blank of a justified line.
int JustifyStep(int* spare, int* blanks);

// Style of a one-line pass under the OSD language: right-to-left languages
// (10 and 11) align to the right unless centred.
int LanguageStyle(int style, int osdLanguage);

// Underline thickness for a line height.
int UnderlineThickness(int lineHeight);

// What the ellipsis trimming measures with: the head of text that fits into
// width (CapableWordCount, bytes), the width left beside "..." and the
// whole-pixel advance of each of n character codes as line fitting adds
// them (with crEndsLine as in Measure).
struct EllipsisMeasure {
    int (*capable)(void* ctx, char* text, unsigned width, int style);
    int (*dotCriterion)(void* ctx, unsigned width);
    void (*advances)(void* ctx, const unsigned* codes, int n, int* out);
    void* ctx;
    bool crEndsLine;
    // Marks which of the text's n characters begin a cluster of its shaped
    // glyphs (out[i] = 1): the text is cut before those only. Null: before
    // any character.
    void (*clusterStarts)(void* ctx, char* text, int n, unsigned char* out);
};

// The text to draw for an ellipsis style in a box boxWidth wide: null when
// the text fits (drawn unchanged) or cannot be trimmed, else a malloc'ed
// text the caller frees. The text is cut only before a cluster start.
char* TrimWithEllipsis(char* text, char charset, int style, unsigned boxWidth,
                       const EllipsisMeasure& m);

} // namespace textlayout
