// Layout rules without a surface: line fitting and breaking, line counts,
// the multi-line and wrapped walks, line placement, justification, the
// right-to-left language rule, underline thickness and the ellipsis texts.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <limits.h>
#include <string.h>

#include <string>
#include <vector>

#include "render_lines.h"

using namespace textlayout;

namespace
{

// A glyph string of codes, the way the renderer makes one (no shaping).
struct Glyphs {
    std::vector<OTF_Glyph> glyphs;
    OTF_GlyphString gs{};
    explicit Glyphs(const std::vector<unsigned long>& codes) : glyphs(codes.size())
    {
        for (size_t i = 0; i < codes.size(); ++i) {
            memset(&glyphs[i], 0, sizeof glyphs[i]);
            glyphs[i].c = (int)codes[i];
            glyphs[i].glyph_id = 1;
        }
        gs.size = gs.used = (int)codes.size();
        gs.glyphs = glyphs.data();
    }
    explicit Glyphs(const char* ascii) : Glyphs(Codes(ascii)) {}
    static std::vector<unsigned long> Codes(const char* s)
    {
        std::vector<unsigned long> v;
        for (; *s; ++s)
            v.push_back((unsigned char)*s);
        return v;
    }
};

// Every glyph ten pixels wide, as in a monospaced font.
int Ten(void*, OTF_Glyph)
{
    return 10;
}
const Measure kTen{Ten, nullptr, true};
const Measure kTenNoCr{Ten, nullptr, false};

struct Drawn {
    int start, count;
    long long y;
    int style;
};
void Record(void* ctx, int start, int count, long long y, int style)
{
    static_cast<std::vector<Drawn>*>(ctx)->push_back(Drawn{start, count, y, style});
}

} // namespace

// Where a line ends for each style, in a box five glyphs wide.
TEST(LayoutRules, FitLineBreaks)
{
    const unsigned long cjk = 0x4E2D;
    const struct {
        const char* name;
        std::vector<unsigned long> codes;
        int style;
        unsigned width;
        int fits;
    } cases[] = {
        {"everything fits", Glyphs::Codes("abc"), 0, 50, 3},
        {"plain cut at the glyph that passes", Glyphs::Codes("aaa bbb"), 0, 50, 5},
        {"break at blank", Glyphs::Codes("aaa bbb"), kWordWrapA | kBreakAtBlank, 50, 4},
        {"break at blank, none fitted", Glyphs::Codes("aaaaaaa"), kWordWrapA | kBreakAtBlank, 50,
         5},
        {"tab is a blank", Glyphs::Codes("aa\tbbbb"), kWordWrapA | kBreakAtBlank, 50, 3},
        {"break at CJK glyph that passes", {'a', 'a', 'a', 'a', 'a', cjk}, kBreakAtCjk, 50, 5},
        {"break after last CJK", {cjk, cjk, 'a', 'a', 'a', 'a'}, kBreakAtCjk, 50, 2},
        {"blank wins over CJK", {cjk, ' ', cjk, 'a', 'a', 'a'}, kBreakAtCjk, 50, 2},
        {"wrap B, blank only falls back to CJK",
         {cjk, 'a', 'a', 'a', 'a', 'a'},
         kWordWrapB | kBreakAtBlank,
         50,
         1},
        {"wrap A, blank only does not",
         {cjk, 'a', 'a', 'a', 'a', 'a'},
         kWordWrapA | kBreakAtBlank,
         50,
         5},
        {"multiline ends after line feed", Glyphs::Codes("ab\ncd"), kMultiline, 50, 3},
        {"wrap B ends after line feed", Glyphs::Codes("ab\ncd"), kWordWrapB, 50, 3},
        {"line feed is a glyph otherwise", Glyphs::Codes("ab\ncd"), kWordWrapA, 50, 5},
        {"carriage return ends the line", Glyphs::Codes("ab\rcd"), 0, 50, 3},
        {"nothing fits", Glyphs::Codes("abc"), 0, 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Glyphs g(c.codes);
        EXPECT_EQ(c.fits, FitLine(g.gs, c.width, c.style, 0, nullptr, kTen));
    }
    // The reduced build has no carriage-return stop.
    Glyphs cr("ab\rcd");
    EXPECT_EQ(5, FitLine(cr.gs, 50, 0, 0, nullptr, kTenNoCr));
    // Code 0 with no glyph stands for nothing and takes no room; fitting
    // from a later start.
    Glyphs zero(std::vector<unsigned long>{'a', 0, 0, 'b', 'c', 'd', 'e', 'f'});
    zero.glyphs[1].glyph_id = zero.glyphs[2].glyph_id = 0;
    EXPECT_EQ(7, FitLine(zero.gs, 50, 0, 0, nullptr, kTen));
    EXPECT_EQ(3, FitLine(zero.gs, 30, 0, 3, nullptr, kTen));
    // Code 0 with a glyph (a character with no code in its charset, drawn
    // as the blank) takes its advance, as in the width measure.
    Glyphs unmapped(std::vector<unsigned long>{'a', 0, 0, 'b', 'c', 'd', 'e', 'f'});
    EXPECT_EQ(5, FitLine(unmapped.gs, 50, 0, 0, nullptr, kTen));
}

// The count of characters is stretched over a ligature's characters.
TEST(LayoutRules, FitLineCountsLigatureWhole)
{
    Glyphs g("abcd");
    g.gs.size = 6; // the ligature glyph stands for characters 2..4
    g.glyphs[1].f.index.to = 4;
    unsigned count = 0;
    EXPECT_EQ(2, FitLine(g.gs, 25, 0, 0, &count, kTen));
    EXPECT_EQ(5u, count);
    g.glyphs[1].positioning_type = 2; // positioned glyph: no index to read
    FitLine(g.gs, 25, 0, 0, &count, kTen);
    EXPECT_EQ(2u, count);
}

// Cut points of spans an engine may hand back malformed (fewer than the
// glyphs, reversed, outside the text), or in an order of its own: always
// one per glyph and the end,
// each -1 or a character of the text, rising, the ends at 0 and the text's
// length. (The spans of real shaped text: LigatureText and GlyphEngine.)
TEST(LayoutRules, CharBoundariesOfMalformedSpans)
{
    const struct {
        const char* name;
        std::vector<CharSpan> spans;
        int used, chars;
        std::vector<int> at;
    } cases[] = {
        {"none: one glyph a character", {}, 3, 3, {0, 1, 2, 3}},
        {"fewer spans than glyphs: the last repeated", {{0, 0}, {1, 2}}, 4, 5, {0, 1, -1, -1, 5}},
        {"reversed span", {{0, 0}, {2, 1}, {3, 3}}, 3, 4, {0, 1, 3, 4}},
        {"outside the text", {{-5, -2}, {1, 9}}, 2, 3, {0, 1, 3}},
        {"beyond the text", {{0, 0}, {7, 8}}, 2, 3, {0, 2, 3}},
        {"no glyphs", {}, -1, 0, {0}},
        // Well formed, but no cut falls between two glyphs of one
        // character (a one-to-two decomposition), nor where a later glyph
        // stands for an earlier character (the cut after glyph 0 counts one).
        {"two glyphs of one character", {{0, 0}, {0, 0}}, 2, 1, {0, -1, 1}},
        {"reordered", {{0, 0}, {2, 2}, {1, 1}}, 3, 3, {0, 1, -1, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.at, CharBoundaries(c.spans, c.used, c.chars));
    }
}

// Inside a cluster (a two-character glyph and a mark behind it) the
// characters counted are those before the cluster.
TEST(LayoutRules, CharsBeforeInsideACluster)
{
    const std::vector<int> at = CharBoundaries({{0, 0}, {1, 2}, {1, 2}, {3, 3}}, 4, 4);
    EXPECT_EQ((std::vector<int>{0, 1, -1, 3, 4}), at);
    EXPECT_EQ(1, CharsBefore(at.data(), 2));
    EXPECT_EQ(3, CharsBefore(at.data(), 3));
    // Width for two glyphs: the cluster's mark does not fit, its characters
    // are not counted.
    Glyphs g("abcd");
    unsigned count = 0;
    EXPECT_EQ(2, FitLine(g.gs, 25, 0, 0, &count, kTen, at.data()));
    EXPECT_EQ(1u, count);
}

// A count asked from a start past the string's end reads nothing past it.
TEST(LayoutRules, FitLineCountFromPastTheEnd)
{
    Glyphs g("abc");
    const std::vector<int> at = CharBoundaries({}, 3, 3);
    unsigned count = 7;
    EXPECT_EQ(0, FitLine(g.gs, 50, 0, 9, &count, kTen, at.data()));
    EXPECT_EQ(0u, count);
}

// Line counting ends even when a line cannot take its first glyph.
TEST(LayoutRules, CountLinesAlwaysEnds)
{
    Glyphs g("aaa bbb");
    EXPECT_EQ(2, CountLines(g.gs, 50, kWordWrapA | kBreakAtBlank, kTen));
    EXPECT_EQ(7, CountLines(g.gs, 5, 0, kTen));
    Glyphs feeds("a\n\nb");
    EXPECT_EQ(3, CountLines(feeds.gs, 50, kMultiline, kTen));
    Glyphs empty("");
    EXPECT_EQ(0, CountLines(empty.gs, 50, 0, kTen));
}

// a, line feed, line feed, b: lines 0 and 2 are drawn, line 1 takes its
// place; the walk ends at glyph 4 after 3 lines.
TEST(LayoutRules, FeedLinesWalk)
{
    Glyphs g("a\n\nb");
    std::vector<Drawn> drawn;
    Walk w = WalkFeedLines(g.gs, 0, 100, kMultiline | kVCenter | 0x1, 0, 20, Record, &drawn);
    EXPECT_EQ(4, w.stopIndex);
    EXPECT_EQ(3, w.lineCount);
    ASSERT_EQ(2u, drawn.size());
    // Centred block: ((0 - 3) * 20 + 100) >> 1 = 20.
    EXPECT_EQ(0, drawn[0].start);
    EXPECT_EQ(1, drawn[0].count);
    EXPECT_EQ(20, drawn[0].y);
    EXPECT_EQ(3, drawn[1].start);
    EXPECT_EQ(60, drawn[1].y);
    EXPECT_EQ(0x1, drawn[0].style); // multi-line and vertical bits gone
    // A box too low stops at the line that does not fit.
    drawn.clear();
    w = WalkFeedLines(g.gs, 0, 30, kMultiline, 0, 20, Record, &drawn);
    EXPECT_EQ(1u, drawn.size());
    EXPECT_EQ(3, w.stopIndex);
    EXPECT_EQ(2, w.lineCount);
    // firstLine skips lines before it.
    drawn.clear();
    WalkFeedLines(g.gs, 0, 200, kMultiline, 2, 20, Record, &drawn);
    ASSERT_EQ(1u, drawn.size());
    EXPECT_EQ(3, drawn[0].start);
}

// Wrapped at the blank: the blank ending the first line is not drawn; a
// justified style stays on every line but the last.
TEST(LayoutRules, WrappedLinesWalk)
{
    Glyphs g("aaa bbb ccc");
    std::vector<Drawn> drawn;
    bool ok = false;
    const int style = kWordWrapA | kBreakAtBlank | kJustify | kBottom;
    Walk w = WalkWrappedLines(g.gs, 0, 0, 99, 49, style, 0, 20, kTen, Record, &drawn, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(11, w.stopIndex);
    EXPECT_EQ(3, w.lineCount);
    ASSERT_EQ(3u, drawn.size());
    // Bottom block: (0 - 3) * 20 + 99 = 39.
    const int starts[3] = {0, 4, 8}, counts[3] = {3, 3, 3}, ys[3] = {39, 59, 79};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(starts[i], drawn[i].start);
        EXPECT_EQ(counts[i], drawn[i].count);
        EXPECT_EQ(ys[i], drawn[i].y);
    }
    EXPECT_EQ(kJustify | kBreakAtBlank, drawn[0].style);
    EXPECT_EQ(kJustify | kBreakAtBlank, drawn[1].style);
    EXPECT_EQ(kBreakAtBlank, drawn[2].style);

    // A line feed ends a line with bit B; the feed (and a CR before it) is
    // not drawn, an empty line takes its place. (Measured as the reduced
    // build does: there a CR does not end the line by itself.)
    Glyphs feeds("ab\r\n\ncd");
    drawn.clear();
    w = WalkWrappedLines(feeds.gs, 0, 0, 99, 49, kWordWrapB, 0, 20, kTenNoCr, Record, &drawn, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(3, w.lineCount);
    ASSERT_EQ(2u, drawn.size());
    EXPECT_EQ(2, drawn[0].count);
    EXPECT_EQ(5, drawn[1].start);
    EXPECT_EQ(40, drawn[1].y);

    // A box narrower than one glyph draws nothing, and the walk ends.
    drawn.clear();
    WalkWrappedLines(g.gs, 0, 0, 99, 4, kWordWrapA, 0, 20, kTen, Record, &drawn, &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(drawn.empty());
    // ... except for line feeds wider than the box, which still end lines.
    Glyphs onlyFeeds("\n\n");
    WalkWrappedLines(onlyFeeds.gs, 0, 0, 99, 4, kWordWrapB, 0, 20, kTen, Record, &drawn, &ok);
    EXPECT_TRUE(ok);
}

// Walks with boxes and first lines at the ends of the int range: the block's
// place is exact, lines before the box or beyond its bottom are not drawn,
// and a line far down a box taller than the int range keeps its offset.
TEST(LayoutRules, WalksAtTheEndsOfTheIntRange)
{
    const long long kSpan = (1LL << 32) - 1; // bottom - top of the whole range
    const struct {
        const char* name;
        bool wrapped;
        const char* text;
        int top, left, bottom, right, style, firstLine;
        Walk walk;
        std::vector<Drawn> drawn;
    } cases[] = {
        {"bottom block of one line from line 1 in a box of height INT_MAX",
         false,
         "a",
         0,
         0,
         INT_MAX - 1,
         99,
         kMultiline | kBottom,
         1,
         Walk{1, 1},
         {}},
        {"first line INT_MIN, centred",
         false,
         "a\nb",
         0,
         0,
         100,
         99,
         kMultiline | kVCenter,
         INT_MIN,
         Walk{3, 2},
         {}},
        {"first line INT_MAX, centred",
         false,
         "a\nb",
         0,
         0,
         100,
         99,
         kMultiline | kVCenter,
         INT_MAX,
         Walk{3, 2},
         {}},
        {"bottom block in the whole range",
         false,
         "a\nb",
         INT_MIN,
         0,
         INT_MAX,
         99,
         kMultiline | kBottom,
         0,
         Walk{3, 2},
         {{0, 1, kSpan - 40, 0}, {2, 1, kSpan - 20, 0}}},
        {"wrapped across the whole range",
         true,
         "aaa bbb",
         INT_MIN,
         INT_MIN,
         INT_MAX,
         INT_MAX,
         kWordWrapA | kBottom,
         0,
         Walk{7, 1},
         {{0, 7, kSpan - 20, 0}}},
        {"wrapped, first line INT_MIN",
         true,
         "aaa bbb",
         0,
         0,
         100,
         99,
         kWordWrapA | kVCenter,
         INT_MIN,
         Walk{7, 1},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Glyphs g(c.text);
        std::vector<Drawn> drawn;
        bool ok = false;
        const Walk w = c.wrapped ? WalkWrappedLines(g.gs, c.top, c.left, c.bottom, c.right, c.style,
                                                    c.firstLine, 20, kTen, Record, &drawn, &ok)
                                 : WalkFeedLines(g.gs, c.top, c.bottom, c.style, c.firstLine, 20,
                                                 Record, &drawn);
        EXPECT_EQ(c.walk.stopIndex, w.stopIndex);
        EXPECT_EQ(c.walk.lineCount, w.lineCount);
        ASSERT_EQ(c.drawn.size(), drawn.size());
        for (size_t i = 0; i < drawn.size(); ++i) {
            EXPECT_EQ(c.drawn[i].start, drawn[i].start);
            EXPECT_EQ(c.drawn[i].count, drawn[i].count);
            EXPECT_EQ(c.drawn[i].y, drawn[i].y);
        }
    }
    EXPECT_EQ(UINT_MAX, BoxWidth(INT_MIN, INT_MAX));
    EXPECT_EQ(100u, BoxWidth(-50, 49));
    EXPECT_EQ((unsigned)-9, BoxWidth(10, 0)); // a negative width as the unsigned it was
}

// Line placement in a box of W x H surface pixels.
TEST(LayoutRules, PlaceLine)
{
    const struct {
        const char* name;
        int style;
        long long W, H;
        int advance, used;
        long long penX, penY, total;
    } cases[] = {
        {"top left", 0, 100, 30, 60, 6, 0, 0, 60},
        {"centred both", 0x1 | kVCenter, 100, 30, 60, 6, 20, 4, 60},
        {"right bottom", kRight | kBottom, 100, 30, 60, 6, 40, 9, 60},
        {"centred, wider than box", 0x1, 50, 30, 60, 6, -5, 0, 60},
        {"right to left, wider", kRightToLeft, 50, 30, 60, 6, 0, 0, 50},
        {"vertical centred", kVertical | kVCenter, 100, 90, 60, 6, 39, 74, 60},
        {"vertical bottom", kVertical | kBottom, 100, 90, 60, 6, 39, 89, 60},
        // A box of int edges may span the whole int range and more.
        {"centred in the whole range", 0x1 | kVCenter, 1LL << 32, 1LL << 32, 60, 6,
         (1LL << 31) - 30, (1LL << 31) - 11, 60},
        {"right bottom in the whole range", kRight | kBottom, 1LL << 32, 1LL << 32, 60, 6,
         (1LL << 32) - 60, (1LL << 32) - 21, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // line height 20: vcentre (30 - 1 - 20) / 2 = 4, bottom 30 - 1 - 20 = 9
        Placement p = PlaceLine(c.style, c.W, c.H, 20, 0, 0, c.advance, c.used, 0);
        EXPECT_EQ(c.penX, p.penX);
        EXPECT_EQ(c.penY, p.penY);
        EXPECT_EQ(c.total, p.total);
    }
}

// A box 10 pixels wider than a text with 3 blanks adds 3, 3 and 4 pixels.
TEST(LayoutRules, JustifySpreadsSpare)
{
    Placement p = PlaceLine(kJustify, 110, 30, 20, 0, 0, 100, 10, 3);
    EXPECT_EQ(10, p.justifySpare);
    EXPECT_EQ(3, p.justifyBlanks);
    int steps[4];
    for (int& s : steps)
        s = JustifyStep(&p.justifySpare, &p.justifyBlanks);
    EXPECT_EQ(3, steps[0]);
    EXPECT_EQ(3, steps[1]);
    EXPECT_EQ(4, steps[2]);
    EXPECT_EQ(0, steps[3]);
    EXPECT_EQ(0, PlaceLine(kJustify, 50, 30, 20, 0, 0, 100, 10, 3).justifySpare);
}

TEST(LayoutRules, LanguageAndUnderline)
{
    EXPECT_EQ(kRight, LanguageStyle(0, 10));
    EXPECT_EQ(kRight, LanguageStyle(0, 11));
    EXPECT_EQ(0x1, LanguageStyle(0x1, 10));
    EXPECT_EQ(0, LanguageStyle(0, 9));
    EXPECT_EQ(1, UnderlineThickness(15));
    EXPECT_EQ(1, UnderlineThickness(31));
    EXPECT_EQ(2, UnderlineThickness(32));
}

namespace
{

// Measuring by characters of 10 pixels, "..." 30 pixels wide: what fits
// into a width is the head of whole characters.
struct CharMeasure {
    char charset;
    int calls = 0;
    // Bytes of text handed to Capable: the renderer builds the glyph string
    // of all of it, so this is the work fitting costs.
    long long measured = 0;
    // "fi" is one glyph of one advance, as a ligature of the font would be.
    bool ligature = false;
    // This letter just before the dots is 30 wide, not 10, as a letter that
    // takes its wider final form where the text is cut after it.
    char finalWide = 0;
    static int CharBytes(const char* p, char charset)
    {
        const unsigned char b = (unsigned char)p[0];
        if (charset == 1 || charset == 2)
            return 2;
        if (charset == 3)
            return b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        if (charset == 0x21)
            return b >= 0x81 ? 2 : 1;
        return 1;
    }
    static bool AtEnd(const char* p, char charset)
    {
        return (charset == 1 || charset == 2) ? (p[0] == 0 && p[1] == 0) : p[0] == 0;
    }
    static int Capable(void* ctx, char* text, unsigned width, int)
    {
        CharMeasure* m = static_cast<CharMeasure*>(ctx);
        ++m->calls;
        for (int at = 0; !AtEnd(text + at, m->charset); at += CharBytes(text + at, m->charset))
            m->measured += CharBytes(text + at, m->charset);
        int bytes = 0;
        unsigned used = 0;
        auto advance = [&](int at) {
            return m->finalWide != 0 && text[at] == m->finalWide && text[at + 1] == '.' ? 30u : 10u;
        };
        while (!AtEnd(text + bytes, m->charset) && used + advance(bytes) <= width) {
            used += advance(bytes);
            const bool fi = m->ligature && text[bytes] == 'f' && text[bytes + 1] == 'i';
            bytes += fi ? 2 : CharBytes(text + bytes, m->charset);
        }
        return bytes;
    }
    static int Dots(void*, unsigned width) { return (int)width - 30; }
    static void Advances(void*, const unsigned*, int n, int* out)
    {
        for (int i = 0; i < n; ++i)
            out[i] = 10;
    }
    EllipsisMeasure Get() { return EllipsisMeasure{Capable, Dots, Advances, this, true, nullptr}; }
};

std::string Trim(const std::string& text, char charset, int style, int box)
{
    CharMeasure m{charset};
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back(0);
    buf.push_back(0);
    char* out = TrimWithEllipsis(buf.data(), charset, style, box, m.Get());
    if (!out)
        return "(unchanged)";
    size_t n = 0;
    if (charset == 1 || charset == 2)
        while (out[n] || out[n + 1])
            n += 2;
    else
        n = strlen(out);
    std::string r(out, n);
    free(out);
    return r;
}

// "fi" and "fil" as clusters of shaped glyphs: the text is never cut inside
// them.
void FiCluster(void*, char* text, int n, unsigned char* out)
{
    const int step = text[0] != 0 && text[1] == 0 ? 2 : 1; // UTF-16LE of ASCII
    auto at = [&](int i) { return i >= 0 ? text[step * i] : 0; };
    // "fi" and "fil" are clusters.
    for (int i = 0; i < n; ++i)
        out[i] = !((at(i - 1) == 'f' && at(i) == 'i') ||
                   (at(i - 2) == 'f' && at(i - 1) == 'i' && at(i) == 'l'));
}

std::string TrimClusters(const std::string& text, char charset, int style, int box,
                         char finalWide = 0)
{
    CharMeasure m{charset};
    m.finalWide = finalWide;
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back(0);
    buf.push_back(0);
    EllipsisMeasure em = m.Get();
    em.clusterStarts = FiCluster;
    char* out = TrimWithEllipsis(buf.data(), charset, style, box, em);
    if (!out)
        return "(unchanged)";
    std::string r(out, charset == 1 ? 0 : strlen(out));
    if (charset == 1)
        for (size_t n = 0; out[n] || out[n + 1]; n += 2)
            r += std::string(out + n, 2);
    free(out);
    return r;
}

std::string U16(const char* ascii, bool big);

// The ellipsis cuts only before a cluster: a leading ellipsis keeps a
// shorter tail, a UTF-16 end ellipsis gives up the whole cluster of the
// character it gives up. Every character 10 wide, "..." 30.
TEST(LayoutRules, EllipsisCutsOnlyBeforeClusters)
{
    // Box 90: 60 beside the dots, six characters.
    EXPECT_EQ("...ighijk", Trim("abcfighijk", 3, kEllipsisStart, 90));
    EXPECT_EQ("...ghijk", TrimClusters("abcfighijk", 3, kEllipsisStart, 90));
    EXPECT_EQ("...hijk", TrimClusters("abcfighijk", 3, kEllipsisStart, 70));
    EXPECT_EQ("...ghijk", TrimClusters("abfilghijk", 3, kEllipsisStart, 90));
    EXPECT_EQ("...ghijk", TrimClusters("xabfilghijk", 3, kEllipsisStart, 100));
    // UTF-16: six fit, one is given up, and the f of its "fi" with it.
    EXPECT_EQ(U16("abcdf...", false), Trim(U16("abcdfighijk", false), 1, kEllipsisEnd, 90));
    EXPECT_EQ(U16("abcd...", false), TrimClusters(U16("abcdfighijk", false), 1, kEllipsisEnd, 90));
    EXPECT_EQ(U16("abcdfi...", false),
              TrimClusters(U16("abcdfighijk", false), 1, kEllipsisEnd, 100));
}

// A head that grows wider cut from its text (its last letter in its final
// form) gives up whole clusters until it fits beside the dots: "fil" goes
// whole, not its "l" alone. Every character 10 wide, "..." 30.
TEST(LayoutRules, EllipsisHeadWiderAloneGivesUpWholeClusters)
{
    // Box 90: "abcfil" fits beside the dots within the text; cut after it,
    // its "l" is 30 wide, and the head takes 110.
    EXPECT_EQ("abc...", TrimClusters("abcfilxyzw", 3, kEllipsisEnd, 90, 'l'));
    // Outside a cluster one letter goes, or as many as it takes.
    EXPECT_EQ("abcde...", TrimClusters("abcdefxyzw", 3, kEllipsisEnd, 90, 'f'));
    EXPECT_EQ("abcl...", TrimClusters("abclllxyzw", 3, kEllipsisEnd, 90, 'l'));
    // A box narrower than the dots keeps no letter.
    EXPECT_EQ("...", TrimClusters("abcfilxyzw", 3, kEllipsisEnd, 20, 'l'));
    EXPECT_EQ("...", TrimClusters("abcfilxyzw", 3, kEllipsisEnd, 0, 'l'));
    // A head that fits as it stands keeps every letter.
    EXPECT_EQ("abcfil...", TrimClusters("abcfilxyzw", 3, kEllipsisEnd, 90, 'x'));
}

std::string U16(const char* ascii, bool big)
{
    std::string s;
    for (; *ascii; ++ascii) {
        s += big ? '\0' : *ascii;
        s += big ? *ascii : '\0';
    }
    return s;
}

} // namespace

TEST(LayoutRules, EllipsisTexts)
{
    const int kEnd = kEllipsisEnd, kStart = kEllipsisStart;
    const struct {
        const char* name;
        std::string text;
        char charset;
        int style;
        int box;
        std::string expected;
    } cases[] = {
        {"fits: unchanged", "abcdef", 3, kEnd, 60, "(unchanged)"},
        {"end, UTF-8 ASCII", "abcdefghij", 3, kEnd, 80, "abcde..."},
        {"end, UTF-8 multi-byte head", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 3, kEnd,
         50, "\xC3\xA9\xC3\xA9..."},
        {"end, GBK double-byte never cut",
         "\xD6\xD0\xCE\xC4\xD6\xD0\xCE\xC4\xD6\xD0\xCE\xC4\xD6\xD0\xCE\xC4", 0x21, kEnd, 60,
         "\xD6\xD0\xCE\xC4\xD6\xD0..."},
        {"end, single byte", "abcdefghij", 0, kEnd, 60, "abc..."},
        {"end, UTF-16LE gives up one character", U16("abcdefghij", false), 1, kEnd, 80,
         U16("abcd...", false)},
        {"end, UTF-16BE", U16("abcdefghij", true), 2, kEnd, 80, U16("abcd...", true)},
        {"start wins over end", "abcdefghij", 3, kEnd | kStart, 80, "...fghij"},
        {"start, UTF-8 keeps character boundary",
         "\xC3\xA9"
         "bcdefgh\xC3\xA9",
         3, kStart, 60, "...gh\xC3\xA9"},
        {"start, UTF-16LE", U16("abcdefghij", false), 1, kStart, 60, U16("...hij", false)},
        {"box narrower than the dots: end", "abcdefghij", 3, kEnd, 20, "..."},
        {"box narrower than the dots: start", "abcdefghij", 3, kStart, 20, "..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, Trim(c.text, c.charset, c.style, c.box));
    }
    CharMeasure m{3};
    char plain[] = "abc";
    EXPECT_EQ(nullptr, TrimWithEllipsis(plain, 3, 0, 10, m.Get())); // no ellipsis bit
    EXPECT_EQ(0, m.calls);
}

namespace
{

// The leading ellipsis as a scan from the text's start finds it: the first
// character boundary from which capable takes all the rest.
std::string ScanFromTheStart(const std::string& text, char charset, int box, bool ligature)
{
    CharMeasure m{charset};
    m.ligature = ligature;
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back(0);
    buf.push_back(0);
    const int len = (int)text.size();
    const unsigned avail = box > 30 ? (unsigned)(box - 30) : 0;
    int s = 0;
    while (s < len && CharMeasure::Capable(&m, buf.data() + s, avail, kEllipsisStart) < len - s)
        s += CharMeasure::CharBytes(buf.data() + s, charset);
    return "..." + text.substr((size_t)s);
}

} // namespace

// The leading ellipsis keeps the same tail as a scan from the start would,
// also where a tail fits otherwise than its characters' advances say.
TEST(LayoutRules, LeadingEllipsisSameAsAScanFromTheStart)
{
    const struct {
        const char* name;
        std::string text;
        int box;
        bool ligature;
    } cases[] = {
        {"plain", "abcdefghijklmnopqrstuvwxyz", 100, false},
        {"multi-byte",
         "\xC3\xA9\xE4\xB8\xAD"
         "abc\xE4\xB8\xAD\xC3\xA9"
         "defg\xF0\x9F\x98\x80xyz",
         90, false},
        {"ligatures narrower than their letters", "fifififififififififi", 80, true},
        {"ligatures in the middle", "abcdefifixyzfifi", 70, true},
        {"a ligature cut by the tail's start", "xxxxxxxfifi", 60, true},
        {"nothing fits beside the dots", "abcdef", 35, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string expected = ScanFromTheStart(c.text, 3, c.box, c.ligature);
        CharMeasure m{3};
        m.ligature = c.ligature;
        std::vector<char> buf(c.text.begin(), c.text.end());
        buf.push_back(0);
        char* out = TrimWithEllipsis(buf.data(), 3, kEllipsisStart, (unsigned)c.box, m.Get());
        ASSERT_NE(nullptr, out);
        EXPECT_EQ(expected, std::string(out));
        free(out);
    }
}

// Trimming the start of a long text measures about as much text as the text
// holds, not once per character kept out.
TEST(LayoutRules, LeadingEllipsisMeasuresALongTextAFewTimes)
{
    for (char charset : {(char)3, (char)1}) {
        SCOPED_TRACE((int)charset);
        const int kChars = 16000;
        const int unit = charset == 1 ? 2 : 1;
        std::vector<char> text((size_t)kChars * unit + 2, 0);
        for (int i = 0; i < kChars; ++i)
            text[(size_t)i * unit] = (char)('a' + i % 26);
        CharMeasure m{charset};
        char* out = TrimWithEllipsis(text.data(), charset, kEllipsisStart, 100u, m.Get());
        ASSERT_NE(nullptr, out);
        // "..." and the last seven characters.
        const int keptBytes = 7 * unit;
        EXPECT_EQ(0, memcmp(out + 3 * unit, text.data() + (kChars - 7) * unit, keptBytes + unit));
        free(out);
        EXPECT_LE(m.measured, 4LL * kChars * unit);
    }
}
