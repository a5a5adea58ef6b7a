// Layout rules of the text renderer that need no surface (see render_lines.h).
#include "render_lines.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "render.h"

namespace textlayout
{
namespace
{

const unsigned long kLineFeed = 10;
const unsigned long kCarriageReturn = 13;

inline bool IsCjk(unsigned long code)
{
    return code >= 0x2E80;
}

inline bool IsBlankOrTab(unsigned long code)
{
    return code == 0x20 || code == 9;
}

bool IsUtf16(char charset)
{
    return charset == 1 || charset == 2;
}

} // namespace

std::vector<int> CharBoundaries(const std::vector<CharSpan>& spans, int used, int chars)
{
    if (used < 0)
        used = 0;
    std::vector<int> at((size_t)used + 1, -1);
    // Each glyph's span, held inside the text.
    auto span = [&](int k) {
        CharSpan s = spans.empty()
                         ? CharSpan{k, k}
                         : spans[(size_t)(k < (int)spans.size() ? k : (int)spans.size() - 1)];
        if (s.first > s.last)
            s = CharSpan{s.last, s.first};
        s.first = s.first < 0 ? 0 : s.first >= chars ? chars - 1 : s.first;
        s.last = s.last < 0 ? 0 : s.last >= chars ? chars - 1 : s.last;
        return s;
    };
    // at[k] first holds the least first character from glyph k on.
    at[(size_t)used] = chars;
    for (int k = used - 1; k >= 0; --k) {
        const int first = span(k).first;
        at[(size_t)k] = first < at[(size_t)k + 1] ? first : at[(size_t)k + 1];
    }
    int lastBefore = -1;
    for (int k = 1; k < used; ++k) {
        const int last = span(k - 1).last;
        lastBefore = last > lastBefore ? last : lastBefore;
        if (lastBefore >= at[(size_t)k])
            at[(size_t)k] = -1;
    }
    at[0] = 0;
    return at;
}

int CharsBefore(const int* boundaries, int k)
{
    while (k > 0 && boundaries[k] < 0)
        --k;
    return k > 0 ? boundaries[k] : 0;
}

int FitLine(const OTF_GlyphString& gs, unsigned width, int style, int start, unsigned* count,
            const Measure& m, const int* boundaries)
{
    const int used = gs.used;
    if (start < 0)
        start = 0;
    int end = -1;
    int lastBlank = -1;
    int lastCjk = -1;
    unsigned total = 0;
    for (int i = start; i < used && end < 0; ++i) {
        const unsigned long code = (unsigned long)gs.glyphs[i].c;
        // As the width measure: a code 0 with a glyph (a character its
        // charset has no code for, drawn as the blank) takes its advance.
        if (code == 0 && gs.glyphs[i].glyph_id == 0)
            continue;
        total += (unsigned)m.advance(m.ctx, gs.glyphs[i]);
        if (total <= width) {
            if (IsCjk(code))
                lastCjk = i + 1;
            else if (IsBlankOrTab(code))
                lastBlank = i + 1;
            else if (code == kLineFeed) {
                if (style & (kMultiline | kWordWrapB))
                    end = i + 1;
            } else if (code == kCarriageReturn && m.crEndsLine)
                end = i + 1;
            continue;
        }
        // Glyph i passes the width: choose where the line ends.
        const bool cjkBreak = (style & kBreakAtCjk) != 0;
        const bool blankBreak = (style & kBreakAtBlank) != 0;
        if (style & kMultiline) {
            end = i;
        } else if (style & kWordWrapB) {
            if (cjkBreak && IsCjk(code))
                end = i;
            else if (cjkBreak || blankBreak)
                end = lastBlank >= 0 ? lastBlank : lastCjk >= 0 ? lastCjk : i;
            else
                end = i;
        } else if (cjkBreak) {
            if (IsCjk(code))
                end = i;
            else
                end = lastBlank >= 0 ? lastBlank : lastCjk >= 0 ? lastCjk : i;
        } else if (blankBreak) {
            end = lastBlank >= 0 ? lastBlank : i;
        } else {
            end = i;
        }
    }
    if (end < 0)
        end = used;
    const int result = end > start ? end - start : 0;
    if (count && boundaries) {
        const int from = start < used ? start : used;
        *count = (unsigned)(CharsBefore(boundaries, from + result) - CharsBefore(boundaries, from));
    } else if (count) {
        *count = (unsigned)result;
        // A ligature's glyph stands for several characters: count them all.
        if (result > 0) {
            const OTF_Glyph& last = gs.glyphs[start + result - 1];
            if ((last.positioning_type & OTF_positioning_type_format_mask) == 0 &&
                last.f.index.to < gs.size && last.f.index.to >= result)
                *count = (unsigned)last.f.index.to + 1;
        }
    }
    return result;
}

int CountLines(const OTF_GlyphString& gs, unsigned width, int style, const Measure& m)
{
    int lines = 0;
    for (int i = 0; i < gs.used;) {
        int n = FitLine(gs, width, style, i, nullptr, m);
        ++lines;
        i += n > 0 ? n : 1;
    }
    return lines;
}

unsigned BoxWidth(int left, int right)
{
    const long long w = (long long)right - left + 1;
    return w > (long long)UINT_MAX ? UINT_MAX : (unsigned)w;
}

long long BlockTop(int firstLine, int lines, int lineHeight, int top, int bottom, int style)
{
    const long long free = ((long long)firstLine - lines) * lineHeight + ((long long)bottom - top);
    if (style & kVCenter)
        return free >> 1;
    if (style & kBottom)
        return free;
    return 0;
}

Walk WalkFeedLines(const OTF_GlyphString& gs, int top, int bottom, int style, int firstLine,
                   int lineHeight, LineFn draw, void* ctx)
{
    int feeds = 0;
    for (int i = 0; i < gs.used; ++i)
        if (gs.glyphs[i].c == (int)kLineFeed)
            ++feeds;
    long long y = BlockTop(firstLine, feeds + 1, lineHeight, top, bottom, style);
    const int lineStyle = style & ~(kMultiline | kVCenter | kBottom);
    int k = 0;
    int lineStart = 0;
    for (int i = 0; i < gs.used; ++i) {
        const bool feed = gs.glyphs[i].c == (int)kLineFeed;
        if (!feed && i != gs.used - 1)
            continue;
        const int lineEnd = feed ? i : i + 1;
        if (y >= 0 && k >= firstLine) {
            if (top + y >= bottom)
                return Walk{lineStart, k};
            if (lineEnd > lineStart)
                draw(ctx, lineStart, lineEnd - lineStart, y, lineStyle);
        }
        lineStart = i + 1;
        ++k;
        y += lineHeight;
    }
    return Walk{lineStart, k};
}

Walk WalkWrappedLines(const OTF_GlyphString& gs, int top, int left, int bottom, int right,
                      int style, int firstLine, int lineHeight, const Measure& m, LineFn draw,
                      void* ctx, bool* ok)
{
    const unsigned width = BoxWidth(left, right);
    *ok = true;
    int lines = 0;
    for (int i = 0; i < gs.used;) {
        int n = FitLine(gs, width, style, i, nullptr, m);
        if (n == 0) {
            if (gs.glyphs[i].c != (int)kLineFeed) {
                *ok = false;
                return Walk{0, 0};
            }
            n = 1; // a line feed wider than the box still ends its line
        }
        ++lines;
        i += n;
    }
    long long y = BlockTop(firstLine, lines, lineHeight, top, bottom, style);
    int k = 0;
    int i = 0;
    while (i < gs.used) {
        int n = FitLine(gs, width, style, i, nullptr, m);
        if (y >= 0 && k >= firstLine) {
            if (top + y >= bottom)
                break;
            if (n > 0 && gs.glyphs[i].c != (int)kLineFeed) {
                int lineStyle = style & ~(kWordWrapA | kWordWrapB | kVCenter | kBottom);
                if (i + n >= gs.used)
                    lineStyle &= ~kJustify;
                int drawn = n;
                if (n > 1) {
                    const int lastCode = gs.glyphs[i + n - 1].c;
                    if (lastCode == (int)kLineFeed) {
                        --drawn;
                        if (drawn > 1 && gs.glyphs[i + drawn - 1].c == (int)kCarriageReturn)
                            --drawn;
                    } else if (lastCode == 0x20) {
                        --drawn;
                    }
                }
                draw(ctx, i, drawn, y, lineStyle);
            }
        }
        ++k;
        y += lineHeight;
        i += n > 0 ? n : 1;
    }
    return Walk{i, k};
}

Placement PlaceLine(int style, long long W, long long H, int lineHeight, int bx, int by,
                    int advance, int used, int blanks)
{
    Placement p{0, 0, advance + (long long)used * bx, 0, 0};
    if (style & kVCenter)
        p.penY = (H - 1 - ((long long)lineHeight + by)) / 2;
    else if (style & kBottom)
        p.penY = H - 1 - ((long long)lineHeight + by);
    if (style & kHCenter) {
        p.penX = (W - p.total) / 2;
    } else if (style & kRight) {
        p.penX = W - p.total;
    } else if (style & kRightToLeft) {
        if (W - 1 < p.total)
            p.total = W;
    } else if (style & kJustify) {
        p.justifySpare = W - p.total > 0 ? SatInt(W - p.total) : 0;
        p.justifyBlanks = blanks;
    }
    if (style & kVertical) {
        if (style & kVCenter)
            p.penY = (H - 1 - advance) / 2 + advance;
        else if (style & kBottom)
            p.penY = H - 1;
        else
            p.penY = advance;
        p.penX = (W - 1 - lineHeight) / 2;
    }
    return p;
}

int JustifyStep(int* spare, int* blanks)
{
    if (*blanks <= 0)
        return 0;
    const int d = *spare / *blanks;
    *spare -= d;
    *blanks -= 1;
    return d;
}

int LanguageStyle(int style, int osdLanguage)
{
    if ((osdLanguage == 10 || osdLanguage == 11) && !(style & kHCenter))
        return style | kRight;
    return style;
}

int UnderlineThickness(int lineHeight)
{
    return lineHeight <= 15 ? 1 : lineHeight / 16;
}

namespace
{

// Byte offset and code of each character of a text.
void Characters(char* text, char charset, int len, std::vector<int>* starts,
                std::vector<unsigned>* codes)
{
    const bool utf16 = IsUtf16(charset);
    for (int s = 0; s < len;) {
        int step = 1;
        const unsigned long code =
            FontRenderer::get_char_code(text + s, charset, &step, nullptr, false);
        if (step < 1)
            step = 1;
        if (utf16 && step < 2)
            step = 2;
        starts->push_back(s);
        codes->push_back((unsigned)code);
        s += step;
    }
}

// Which of the n characters of a text it may be cut before (see
// EllipsisMeasure::clusterStarts); the end always.
std::vector<unsigned char> CutPoints(char* text, int n, const EllipsisMeasure& m)
{
    std::vector<unsigned char> cut((size_t)n + 1, 1);
    if (m.clusterStarts && n > 0)
        m.clusterStarts(m.ctx, text, n, cut.data());
    cut[(size_t)n] = 1;
    return cut;
}

// The first character boundary s (stepping from the text's start) from which
// the rest of the text fits into avail: capable(text + s) covers all of it.
// Only boundaries before a cluster start are taken. Tails are first
// measured all at once, adding the characters' advances from the end; the
// boundary so found is then confirmed with capable itself and moved one
// cluster at a time where shaping makes a tail wider or narrower than its
// characters. Those checks only see tails about as wide as the box, so the
// whole search is linear in the text's length.
int FirstFittingTail(char* text, char charset, int len, int style, unsigned avail,
                     const EllipsisMeasure& m)
{
    std::vector<int> starts;
    std::vector<unsigned> codes;
    Characters(text, charset, len, &starts, &codes);
    const int n = (int)starts.size();
    const std::vector<unsigned char> cut = CutPoints(text, n, m);
    std::vector<int> advance((size_t)n);
    if (n > 0)
        m.advances(m.ctx, codes.data(), n, advance.data());
    // The longest tail whose advances fit and that no line end cuts short
    // (a line end is harmless only as the tail's last character).
    int k = n;
    unsigned long long total = 0;
    for (int i = n - 1; i >= 0; --i) {
        const unsigned long code = codes[(size_t)i];
        if (code != 0)
            total += (unsigned)advance[(size_t)i];
        const bool endsLine = (code == kLineFeed && (style & (kMultiline | kWordWrapB))) ||
                              (code == kCarriageReturn && m.crEndsLine);
        if (total > avail || (endsLine && i != n - 1))
            break;
        k = i;
    }
    auto fits = [&](int i) {
        if (i >= n)
            return true;
        const int s = starts[(size_t)i];
        return m.capable(m.ctx, text + s, avail, style) >= len - s;
    };
    auto previous = [&](int i) {
        do
            --i;
        while (i >= 0 && !cut[(size_t)i]);
        return i;
    };
    auto next = [&](int i) {
        do
            ++i;
        while (!cut[(size_t)i]);
        return i;
    };
    if (!cut[(size_t)k])
        k = next(k);
    if (fits(k)) {
        while (previous(k) >= 0 && fits(previous(k)))
            k = previous(k);
    } else {
        do
            k = next(k);
        while (!fits(k));
    }
    return k < n ? starts[(size_t)k] : len;
}

} // namespace

char* TrimWithEllipsis(char* text, char charset, int style, unsigned boxWidth,
                       const EllipsisMeasure& m)
{
    if (!text || !(style & (kEllipsisEnd | kEllipsisStart)))
        return nullptr;
    const unsigned B = boxWidth;
    const int len = FontRenderer::mystrlen(text, charset);
    if (m.capable(m.ctx, text, B, 0) == len)
        return nullptr;
    // A box narrower than "..." leaves no width (not a huge unsigned one).
    int avail = m.dotCriterion(m.ctx, B);
    if (avail < 0)
        avail = 0;
    int n = m.capable(m.ctx, text, (unsigned)avail, style);
    const bool utf16 = IsUtf16(charset);
    // The three dots in the text's own encoding.
    char dots[6];
    int dotBytes = 3;
    if (utf16) {
        const bool big = charset == 2;
        for (int i = 0; i < 3; ++i) {
            dots[2 * i] = big ? 0 : '.';
            dots[2 * i + 1] = big ? '.' : 0;
        }
        dotBytes = 6;
    } else {
        memcpy(dots, "...", 3);
    }
    const int terminator = utf16 ? 2 : 1;

    if (style & kEllipsisStart) {
        const int s = FirstFittingTail(text, charset, len, style, (unsigned)avail, m);
        char* out = (char*)malloc((size_t)dotBytes + (len - s) + terminator);
        if (!out)
            return nullptr;
        memcpy(out, dots, dotBytes);
        memcpy(out + dotBytes, text + s, (size_t)(len - s));
        memset(out + dotBytes + (len - s), 0, terminator);
        return out;
    }

    // End ellipsis: the head that fits into the width beside "...". For
    // UTF-16 one character is given up; other charsets keep exactly the
    // characters that fit, so a trail byte never leaves its lead byte.
    if (n < 0)
        n = 0;
    if (n > len)
        n = len;
    if (utf16 && n != 0 && n < len) {
        // The character given up takes the rest of its cluster with it.
        std::vector<int> starts;
        std::vector<unsigned> codes;
        Characters(text, charset, len, &starts, &codes);
        const std::vector<unsigned char> cut = CutPoints(text, (int)starts.size(), m);
        int kept =
            (int)(std::upper_bound(starts.begin(), starts.end(), n - 1) - starts.begin()) - 1;
        while (kept > 0 && !cut[(size_t)kept])
            --kept;
        n = n <= 1 ? 1 : kept > 0 ? starts[(size_t)kept] : 0;
    }
    if (utf16)
        n &= ~1;
    char* out = (char*)malloc((size_t)n + dotBytes + terminator);
    if (!out)
        return nullptr;
    memcpy(out, text, (size_t)n);
    memcpy(out + n, dots, dotBytes);
    memset(out + n + dotBytes, 0, terminator);
    // Shaped alone, a head can be wider than within the text (its last
    // letter takes its final form): it gives up a cluster at a time until
    // it fits beside the dots.
    if (n > 0 && m.capable(m.ctx, out, B, 0) < n + dotBytes) {
        std::vector<int> starts;
        std::vector<unsigned> codes;
        Characters(text, charset, len, &starts, &codes);
        const std::vector<unsigned char> cut = CutPoints(text, (int)starts.size(), m);
        int k = (int)(std::lower_bound(starts.begin(), starts.end(), n) - starts.begin());
        do {
            do
                --k;
            while (k > 0 && !cut[(size_t)k]);
            n = starts[(size_t)k];
            memcpy(out + n, dots, dotBytes);
            memset(out + n + dotBytes, 0, terminator);
        } while (n > 0 && m.capable(m.ctx, out, B, 0) < n + dotBytes);
    }
    return out;
}

} // namespace textlayout
