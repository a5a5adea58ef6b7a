// Arabic text as it is shaped, with lam-alef ligatures and tashkeel: fitted,
// counted in lines, trimmed with an ellipsis and drawn with a ligature's
// characters counted whole, at 1280x720 and at the host's 1920x1080 scale.
// Which characters each glyph stands for is taken from HarfBuzz's clusters
// on the same font, once, with
//   hb-shape --cluster-level=1 --no-positions --no-advances
//     /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf TEXT
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "DfbFixture.h"
#include "Platform_Lib/Graphics/Scale.h"
#include "TextFixtures.h"
#include "render.h"

namespace
{

const uint32_t kBack = 0xFF102030;
const uint32_t kInk = 0xFFE0C0A0;

struct Shaped {
    const char* name;
    std::vector<unsigned long> codes;
    // First character of each cluster (hb-shape's cluster values, in
    // logical order): the text may be cut before these and at its end.
    std::vector<int> clusters;
};

const Shaped kTexts[] = {
    // uniFEB3=0 uniFEFC=1 uni0645=3
    {"salam", {0x633, 0x644, 0x627, 0x645}, {0, 1, 3}},
    // uniFEFB=0 space=2 uniFEB3=3 uniFEFC=4 uni0645=6 space=7 one=8 two=9 three=10
    {"la salam 123",
     {0x644, 0x627, 0x20, 0x633, 0x644, 0x627, 0x645, 0x20, 0x31, 0x32, 0x33},
     {0, 2, 3, 4, 6, 7, 8, 9, 10}},
    // Tashkeel, no ligature: every character its own cluster.
    {"marhaban",
     {0x645, 0x64E, 0x631, 0x652, 0x62D, 0x64E, 0x628, 0x64B, 0x627},
     {0, 1, 2, 3, 4, 5, 6, 7, 8}},
    // A fatha inside the lam-alef: uniFEB3=0 uni064E=1 uniFEFC=2 uni064E=2
    // uni0645=5 uni064C=6 space=7, then one cluster per character.
    {"salamun alaikum",
     {0x633, 0x64E, 0x644, 0x64E, 0x627, 0x645, 0x64C, 0x20, 0x639, 0x64E, 0x644, 0x64E, 0x64A,
      0x652, 0x643, 0x64F, 0x645, 0x652},
     {0, 1, 2, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}},
    // Lam with alef madda and with alef hamza: uniFEF5=0 space=2 uniFEF7=3
    {"la madda", {0x644, 0x622, 0x20, 0x644, 0x623}, {0, 2, 3}},
    // A fatha inside the lam-alef, then a beh that joins the seen after it
    // (initial form) and stands alone at a cut (wider): uni064E=0
    // uniFEFB=0 uniFE91=3 uniFEB2=4
    {"labis", {0x644, 0x64E, 0x627, 0x628, 0x633}, {0, 3, 4}},
};

const char kCharsets[] = {CHARSET_UTF8, CHARSET_UTF16LE};

// One text in one charset: its bytes and the byte offset of each character.
struct Encoded {
    std::string bytes;
    std::vector<int> offsets; // one per character, then the length
    std::set<int> cuts;       // byte offsets where it may be cut
    Encoded(const Shaped& t, char charset)
    {
        for (unsigned long c : t.codes) {
            offsets.push_back((int)bytes.size());
            bytes += charset == CHARSET_UTF8 ? text_test::Utf8({c}) : text_test::Utf16Le({c});
        }
        offsets.push_back((int)bytes.size());
        for (int c : t.clusters)
            cuts.insert(offsets[(size_t)c]);
        cuts.insert((int)bytes.size());
    }
    int length() const { return (int)bytes.size(); }
    std::string Dots(char charset) const
    {
        return charset == CHARSET_UTF8 ? "..." : text_test::Utf16Le({'.', '.', '.'});
    }
};

// The two coordinate scales the library runs at.
struct Screen {
    const char* name;
    int srcX, dstX, srcY, dstY;
};
const Screen kScreens[] = {{"1280x720", 1, 1, 1, 1}, {"1920x1080", 1280, 1920, 720, 1080}};

class LigatureText : public dfbtest::DfbTest
{
protected:
    void SetUp() override
    {
        dfbtest::DfbTest::SetUp();
        renderer = new FontRenderer(text_test::Path(text_test::kSans));
        ASSERT_TRUE(renderer->HasEngine());
    }
    void TearDown() override
    {
        delete renderer;
        Scale::SetCoeff(1, 1, 1, 1);
        dfbtest::DfbTest::TearDown();
    }
    // The scale, and the text height the widgets set under it.
    void Use(const Screen& screen)
    {
        Scale::SetCoeff(screen.srcX, screen.dstX, screen.srcY, screen.dstY);
        renderer->SetHeight(20);
    }
    int Width(const std::string& bytes, char charset)
    {
        text_test::Text t(bytes);
        return renderer->TextWidth(t, charset, -1, 0, 16384, nullptr);
    }
    int Capable(const std::string& bytes, char charset, unsigned width, int style = 0)
    {
        text_test::Text t(bytes);
        return renderer->CapableWordCount(t, charset, width, style, -1);
    }
    // The text drawn in a box w x h at (4, 4) of a fresh canvas: its pixels.
    std::vector<uint32_t> Draw(const std::string& bytes, char charset, int w, int h, int style,
                               _tagRenderResult* result = nullptr)
    {
        // Made and released here: a test draws thousands.
        IDirectFBSurface* s = dfbtest::NewSurface(kCanvasW, kCanvasH);
        if (s == nullptr)
            return {};
        dfbtest::FillPixels(s, kBack);
        text_test::Text t(bytes);
        renderer->DG_TextOut(s, 4, 4, w, h, (int)kInk, (int)kBack, t, charset, style, -1, result, 0,
                             0, 0, 0, 16384, (_PIXELFORMAT)COLOURFORMAT_SURFACE, 0.0f, -1.0f, -1,
                             -1, -1, -1, -1, -1, nullptr);
        std::vector<uint32_t> words = dfbtest::ReadPixels(s).words;
        s->Release(s);
        return words;
    }
    static const int kCanvasW = 480;
    static const int kCanvasH = 80;
    FontRenderer* renderer = nullptr;
};

} // namespace

// The head that fits a width ends before a cluster: never between a lam and
// its alef, never between a ligature and a mark inside it. The whole text fits
// its own width; one pixel less and it does not, the ligatures' own widths
// counted.
TEST_F(LigatureText, FittingCutsBetweenClusters)
{
    for (const Shaped& t : kTexts) {
        for (char charset : kCharsets) {
            SCOPED_TRACE(std::string(t.name) + (charset == CHARSET_UTF8 ? " UTF-8" : " UTF-16LE"));
            const Encoded e(t, charset);
            const int full = Width(e.bytes, charset);
            ASSERT_GT(full, 0);
            EXPECT_EQ(e.length(), Capable(e.bytes, charset, full));
            EXPECT_EQ(e.length(), Capable(e.bytes, charset, full + 40));
            EXPECT_LT(Capable(e.bytes, charset, full - 1), e.length());
            std::set<int> reached;
            int before = 0;
            for (int w = 0; w <= full + 40; ++w) {
                const int n = Capable(e.bytes, charset, w);
                EXPECT_TRUE(e.cuts.count(n)) << "cut at byte " << n << " in width " << w;
                EXPECT_GE(n, before) << "width " << w;
                before = n;
                reached.insert(n);
            }
            // Cuts inside the text are found too, not only its ends.
            EXPECT_GE(reached.size(), 3u);
        }
    }
}

// A line is as wide as its glyphs, ligatures included: the text takes one
// line of its own width and two of one pixel less.
TEST_F(LigatureText, LinesTakeTheLigaturesWidth)
{
    for (const Shaped& t : kTexts) {
        for (char charset : kCharsets) {
            SCOPED_TRACE(std::string(t.name) + (charset == CHARSET_UTF8 ? " UTF-8" : " UTF-16LE"));
            const Encoded e(t, charset);
            const int full = Width(e.bytes, charset);
            text_test::Text text(e.bytes);
            EXPECT_EQ(1, renderer->GetTextLineNumber(text, charset, full, 0, -1));
            EXPECT_EQ(2, renderer->GetTextLineNumber(text, charset, full - 1, 0, -1));
        }
    }
}

// A text that fits its box (40 pixels to spare) is drawn unchanged under both
// ellipsis bits, and every byte of it counts as drawn.
TEST_F(LigatureText, FittingTextDrawnUnchangedUnderEllipsis)
{
    for (const Screen& screen : kScreens) {
        Use(screen);
        for (const Shaped& t : kTexts) {
            for (char charset : kCharsets) {
                SCOPED_TRACE(std::string(screen.name) + " " + t.name +
                             (charset == CHARSET_UTF8 ? " UTF-8" : " UTF-16LE"));
                const Encoded e(t, charset);
                const int box = Width(e.bytes, charset) + 40;
                const int h = renderer->GetLineHeight();
                _tagRenderResult plainResult = {}, endResult = {}, startResult = {};
                const std::vector<uint32_t> plain = Draw(e.bytes, charset, box, h, 0, &plainResult);
                EXPECT_NE(std::vector<uint32_t>(plain.size(), kBack), plain);
                EXPECT_EQ(plain,
                          Draw(e.bytes, charset, box, h, TEXTSTYLE_ELLIPSIS_END, &endResult));
                EXPECT_EQ(plain,
                          Draw(e.bytes, charset, box, h, TEXTSTYLE_ELLIPSIS_START, &startResult));
                EXPECT_EQ(e.length(), plainResult.drawnCount);
                EXPECT_EQ(e.length(), endResult.drawnCount);
                EXPECT_EQ(e.length(), startResult.drawnCount);
            }
        }
    }
}

// A text too wide for its box is drawn as a head of whole clusters and "...",
// or "..." and a tail of whole clusters: the picture is that of the text cut
// before a cluster, and of no cut inside one.
TEST_F(LigatureText, TextTooWideIsCutBetweenClusters)
{
    for (const Screen& screen : kScreens) {
        Use(screen);
        for (const Shaped& t : kTexts) {
            for (char charset : kCharsets) {
                const Encoded e(t, charset);
                const int full = Width(e.bytes, charset);
                const int dots = Width(e.Dots(charset), charset);
                const int h = renderer->GetLineHeight();
                for (int box = dots + 1; box < full; box += (full - dots) / 7 + 1) {
                    for (int style : {TEXTSTYLE_ELLIPSIS_END, TEXTSTYLE_ELLIPSIS_START}) {
                        SCOPED_TRACE(std::string(screen.name) + " " + t.name +
                                     (charset == CHARSET_UTF8 ? " UTF-8" : " UTF-16LE") + " box " +
                                     std::to_string(box) + " style " + std::to_string(style));
                        const std::vector<uint32_t> drawn = Draw(e.bytes, charset, box, h, style);
                        // The picture is the plain drawing of a cut before a
                        // cluster (several cuts may look alike where the box
                        // edge hides what follows the dots).
                        std::vector<int> matches;
                        for (int at : e.offsets) {
                            const std::string cut =
                                style == TEXTSTYLE_ELLIPSIS_END
                                    ? e.bytes.substr(0, (size_t)at) + e.Dots(charset)
                                    : e.Dots(charset) + e.bytes.substr((size_t)at);
                            if (Draw(cut, charset, box, h, 0) == drawn)
                                matches.push_back(at);
                        }
                        ASSERT_FALSE(matches.empty());
                        bool between = false;
                        for (int at : matches)
                            between = between || e.cuts.count(at) != 0;
                        EXPECT_TRUE(between) << "cut at byte " << matches[0];
                    }
                }
            }
        }
    }
}

// drawnCount counts a ligature's characters whole: one line drawn of several
// ends after the line's last character, a lam-alef's alef included.
TEST_F(LigatureText, DrawnCountInWholeCharacters)
{
    const std::string salam = text_test::Utf8({0x633, 0x644, 0x627, 0x645});
    const std::string laSalam =
        text_test::Utf8({0x644, 0x627, 0x20, 0x633, 0x644, 0x627, 0x645, 0x20, 0x31, 0x32, 0x33});
    for (const Screen& screen : kScreens) {
        Use(screen);
        SCOPED_TRACE(screen.name);
        const int h = renderer->GetLineHeight();
        // The line-feed processor stops before its second line.
        _tagRenderResult lines = {};
        Draw(salam + "\n" + laSalam, CHARSET_UTF8, 400, h, TEXTSTYLE_MULTILINE, &lines);
        EXPECT_EQ((int)salam.size() + 1, lines.drawnCount);
        // The wrapping processor breaks after the blank before "123".
        const std::string head = text_test::Utf8({0x644, 0x627, 0x20, 0x633, 0x644, 0x627, 0x645});
        const int box = Width(head + " ", CHARSET_UTF8) + 2;
        _tagRenderResult wrapped = {};
        Draw(laSalam, CHARSET_UTF8, box, h, 0x20000 | TEXTSTYLE_BREAK_AT_BLANK, &wrapped);
        EXPECT_EQ((int)head.size() + 1, wrapped.drawnCount);
        // One line that fits: every byte.
        _tagRenderResult single = {};
        Draw(laSalam, CHARSET_UTF8, 400, h, 0, &single);
        EXPECT_EQ((int)laSalam.size(), single.drawnCount);
    }
}

// A head cut from its text is shaped alone, its last letter in its final
// form, which can be wider than within the text: the head and "..." drawn
// still fit the box, nothing of them cut off by its edge (the picture is
// that of a head of whole clusters and the dots drawn with room to spare).
TEST_F(LigatureText, EllipsisHeadFitsItsBoxShapedAlone)
{
    for (const Screen& screen : kScreens) {
        Use(screen);
        for (const Shaped& t : kTexts) {
            for (char charset : kCharsets) {
                const Encoded e(t, charset);
                const int full = Width(e.bytes, charset);
                const int dots = Width(e.Dots(charset), charset);
                const int h = renderer->GetLineHeight();
                for (int box = dots; box < full; ++box) {
                    SCOPED_TRACE(std::string(screen.name) + " " + t.name +
                                 (charset == CHARSET_UTF8 ? " UTF-8" : " UTF-16LE") + " box " +
                                 std::to_string(box));
                    const std::vector<uint32_t> drawn =
                        Draw(e.bytes, charset, box, h, TEXTSTYLE_ELLIPSIS_END);
                    bool same = false;
                    for (int at : e.cuts) {
                        const std::string cut = e.bytes.substr(0, (size_t)at) + e.Dots(charset);
                        if (Draw(cut, charset, box + 60, h, 0) == drawn) {
                            same = true;
                            break;
                        }
                    }
                    EXPECT_TRUE(same);
                }
            }
        }
    }
}

// A text drawn in a box of exactly its measured width is drawn whole: a mark
// of no advance after the glyph that reaches the box's edge is drawn on it,
// and every byte counts as drawn (a ligature whose mark was left out would
// count none of its characters).
TEST_F(LigatureText, TextOfTheBoxWidthDrawnWhole)
{
    std::vector<Shaped> texts(std::begin(kTexts), std::end(kTexts));
    // A fatha inside the lam-alef, the mark last of the shaped glyphs:
    // uni064E=0 uniFEFB=0
    texts.push_back(Shaped{"la fatha", {0x644, 0x64E, 0x627}, {0}});
    for (const Screen& screen : kScreens) {
        Use(screen);
        for (const Shaped& t : texts) {
            for (char charset : kCharsets) {
                const Encoded e(t, charset);
                const int full = Width(e.bytes, charset);
                const int h = renderer->GetLineHeight();
                for (int box = full; box <= full + 2; ++box) {
                    SCOPED_TRACE(std::string(screen.name) + " " + t.name +
                                 (charset == CHARSET_UTF8 ? " UTF-8" : " UTF-16LE") + " box " +
                                 std::to_string(box));
                    _tagRenderResult result = {};
                    Draw(e.bytes, charset, box, h, 0, &result);
                    EXPECT_EQ(e.length(), result.drawnCount);
                }
            }
        }
    }
}
