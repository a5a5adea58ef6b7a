// Text drawers on DirectFB's dummy system with the resource manager's font
// (the assembled resource directory): where their ink lands, in which
// colour, with which character set, and what they do without a renderer.
#include <gtest/gtest.h>

#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "DfbFixture.h"
#include "Platform_Lib/Graphics/ButtonParam.h"
#include "Platform_Lib/Graphics/TextButton.h"
#include "Platform_Lib/Graphics/TrivialDrawer.h"
#include "ResourceFixture.h"
#include "render.h"
#include "resource.h"

using dfbtest::FillPixels;
using dfbtest::Pixels;
using dfbtest::ReadPixels;

namespace
{

const uint32_t kBack = 0xFF000000;
const int kWhite = int(0xFFFFFFFFu);
const int kRed = int(0xFFFF0000u);
const int kSurfaceW = 320, kSurfaceH = 120;

// Bounding box of the pixels that differ from the background; w = 0 when
// there are none.
struct Ink {
    int x = 0, y = 0, w = 0, h = 0;
    int right() const { return x + w; }
    int bottom() const { return y + h; }
};

Ink InkIn(const Pixels& p, int x0, int y0, int x1, int y1)
{
    int left = x1, top = y1, right = x0 - 1, bottom = y0 - 1;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (p.at(x, y) != kBack) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    Ink ink;
    if (right >= left)
        ink = Ink{left, top, right - left + 1, bottom - top + 1};
    return ink;
}

// Ink pixels of the colour's hue: the renderer scales a colour by the glyph's
// coverage, so a channel that is 0 in the colour stays 0 and the others are
// lit.
int CountTinted(const Pixels& p, uint32_t colour)
{
    int n = 0;
    for (uint32_t pixel : p.words) {
        if (pixel == kBack)
            continue;
        bool same = true;
        for (int shift : {16, 8, 0}) {
            const bool lit = ((colour >> shift) & 0xFF) != 0;
            same = same && lit == (((pixel >> shift) & 0xFF) != 0);
        }
        n += same ? 1 : 0;
    }
    return n;
}

Ink InkOf(const Pixels& p)
{
    return InkIn(p, 0, 0, p.width, p.height);
}

class TextDrawers : public testing_support::ResourceTest
{
protected:
    IDirectFBSurface* Target(const char* name = "target")
    {
        IDirectFBSurface* s = MakeSurface(kSurfaceW, kSurfaceH, DSPF_ARGB, name);
        FillPixels(s, kBack);
        return s;
    }
    // Draws d alone on a fresh surface; its pixels.
    Pixels DrawAlone(DGAbstractDrawer* d, HRESULT expected = HR_OK)
    {
        IDirectFBSurface* s = Target();
        testing::internal::CaptureStdout();
        EXPECT_EQ(expected, d->DrawImpl(s));
        testing::internal::GetCapturedStdout();
        return ReadPixels(s);
    }
    FontRenderer* Font()
    {
        FontRenderer* font = nullptr;
        EXPECT_TRUE(ResourceMgr::GetInstance()->GetFontRenderer(&font, osd_language(-1)));
        return font;
    }
    // What a title drawer on an owner at (10, 20), 200x40 must draw: each
    // line's text in its own box (left x + 98, tops y + 3 + 11 n, 11 high),
    // drawn by the renderer itself.
    Pixels TitleReference(const std::string (&lines)[3], int colour = kWhite, int secondary = 0)
    {
        const int x = 10, y = 20, w = 200, top = y + 3, s = 11, left = x + 98, right = x + w + 46;
        IDirectFBSurface* target = Target("reference");
        FontRenderer* font = Font();
        font->SetHeight(s);
        for (int n = 0; n < 3; ++n) {
            if (lines[n].empty())
                continue;
            std::string line = lines[n];
            font->DG_DrawText(target, top + n * s, left, top + (n + 1) * s, right, colour,
                              secondary, &line[0], static_cast<char>(CHARSET_UTF8), 0, -1, nullptr,
                              0, 0, 0, 0, 16384, PIXELFORMAT_AS_SURFACE, nullptr);
        }
        return ReadPixels(target);
    }
};

TEST_F(TextDrawers, TrivialDrawerAlignsInTheTextRectangleLessItsInset)
{
    // A button at (50, 60) with the text rectangle (0, 0, 100, 30): the box
    // is (50 + inset, 60, 100 - inset, 30).
    const struct {
        const char* name;
        int style;
        int inset;
    } cases[] = {
        {"left", 0, 0},
        {"left, inset 8", 0, 8},
        {"centre", TEXTSTYLE_HCENTER, 0},
        {"centre, inset 8", TEXTSTYLE_HCENTER, 8},
        {"right", TEXTSTYLE_RIGHT, 0},
        {"right, inset 8", TEXTSTYLE_RIGHT, 8},
    };
    std::vector<Ink> inks;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DGTextButton button(50, 60, 200, 40, 0, true);
        button.SetTextDimension(0, 0, 100, 30);
        button.SetText(0, const_cast<char*>("Mm"));
        DGTrivialTextDrawer drawer(&button, kWhite, 0, 0, c.style, 20, c.inset, false);
        const Pixels p = DrawAlone(&drawer);
        const Ink ink = InkOf(p);
        ASSERT_GT(ink.w, 0) << "the text is drawn";
        EXPECT_GE(ink.x, 50 + c.inset);
        EXPECT_LE(ink.right(), 150);
        EXPECT_GE(ink.y, 60);
        EXPECT_LE(ink.bottom(), 90);
        EXPECT_EQ(InkIn(p, 0, 0, 50 + c.inset, kSurfaceH).w, 0) << "nothing left of the box";
        inks.push_back(ink);
    }
    // The same text everywhere: only its place changes.
    for (const Ink& ink : inks) {
        EXPECT_EQ(ink.w, inks[0].w);
        EXPECT_EQ(ink.y, inks[0].y);
    }
    EXPECT_EQ(inks[1].x - inks[0].x, 8) << "left: the inset moves the text";
    EXPECT_EQ(inks[3].x - inks[2].x, 4) << "centre: half the inset";
    EXPECT_EQ(inks[5].x, inks[4].x) << "right: the right edge stays";
    EXPECT_LT(inks[0].x, inks[2].x);
    EXPECT_LT(inks[2].x, inks[4].x);
    EXPECT_GE(inks[4].right(), 150 - 4) << "right-aligned text ends at the box's right edge";
    EXPECT_LE(inks[0].x, 50 + 4) << "left-aligned text starts at the box's left edge";
}

TEST_F(TextDrawers, TitleDrawerDrawsThreeLinesRightOfItsOffset)
{
    // Owner (10, 20, 200, 40): a = 6, b = 40, line height 11; line boxes
    // start at y 23, 34 and 45, left at x 108. The renderer places the glyphs
    // inside a line box; the lines repeat that place 11 pixels apart.
    const int x = 10, y = 20, top = y + 3, s = 11, left = x + 98;
    const struct {
        const char* name;
        const char* lines[3];
        int firstLine; // the first line with text
        int lineCount;
    } cases[] = {
        {"first line", {"Mm", "", ""}, 0, 1},
        {"second line", {"", "Mm", ""}, 1, 1},
        {"third line", {"", "", "Mm"}, 2, 1},
        {"all three", {"Mm", "Mm", "Mm"}, 0, 3},
    };
    Ink first;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DGTextButton button(x, y, 200, 40, 0, true);
        memset(button.m_pTextBuffer, 0, 96);
        for (int n = 0; n < 3; ++n)
            strcpy(button.m_pTextBuffer + 32 * n, c.lines[n]);
        DGProgramTitleDrawer drawer(&button, kWhite, 0, 0, 0, 99);
        const Pixels p = DrawAlone(&drawer);
        EXPECT_EQ(InkIn(p, 0, 0, left, kSurfaceH).w, 0) << "nothing left of the offset";
        const Ink ink = InkOf(p);
        ASSERT_GT(ink.w, 0);
        if (c.firstLine == 0 && c.lineCount == 1)
            first = ink;
        EXPECT_LE(ink.x, left + 2) << "the text starts at the offset";
        EXPECT_GE(ink.y, top + c.firstLine * s);
        EXPECT_LT(ink.y, top + (c.firstLine + 1) * s) << "in its line's box";
        EXPECT_EQ(ink.y, first.y + c.firstLine * s);
        EXPECT_EQ(ink.h, first.h + (c.lineCount - 1) * s);
        EXPECT_EQ(ink.x, first.x);
        EXPECT_EQ(ink.w, first.w);
    }
}

TEST_F(TextDrawers, TitleLineHeightFollowsTheOwnerNotTheFontSize)
{
    DGTextButton button(10, 20, 200, 40, 0, true);
    memset(button.m_pTextBuffer, 0, 96);
    strcpy(button.m_pTextBuffer, "Mm");
    DGProgramTitleDrawer drawer(&button, kWhite, 0, 0, 0, 12);
    const Pixels before = DrawAlone(&drawer);
    drawer.SetFontSize(40);
    drawer.SetFontStyle(ENUM_FONT_STYLE(0));
    drawer.SetFontID(ENUM_FONT(3));
    EXPECT_EQ(before.words, DrawAlone(&drawer).words);
    // Its inherited colour setters change fields it does not draw with.
    drawer.SetTextColor(kRed);
    drawer.SetMainColor(kRed);
    const Pixels after = DrawAlone(&drawer);
    EXPECT_EQ(before.words, after.words);
    EXPECT_EQ(kRed, drawer.GetMainColor());
    // A taller owner: taller lines.
    button.m_h = 70;
    const Ink tall = InkOf(DrawAlone(&drawer));
    EXPECT_GT(tall.h, InkOf(before).h);
}

TEST_F(TextDrawers, UniversalDrawerTakesItsRecordAndItsMainColour)
{
    // Text rectangle (20, 10, 120, 40), style centre, size 18 + state, colours
    // per state from word 10.
    BasicButtonTextParam param = {
        {20, 10, 120, 40, TEXTSTYLE_HCENTER, 0, 16, 18, 20, 22, kWhite, kRed, 0, 0}};
    for (int state : {0, 1}) {
        SCOPED_TRACE(state);
        DGTextButton button(30, 40, 200, 60, 0, true);
        button.SetText(state, const_cast<char*>("Mm"));
        DGUniversalTextDrawer drawer(&button, state, 0, &param);
        EXPECT_EQ(20, button.m_textDimension.x);
        EXPECT_EQ(120, button.m_textDimension.w);
        const Pixels p = DrawAlone(&drawer);
        const Ink ink = InkOf(p);
        ASSERT_GT(ink.w, 0);
        EXPECT_GE(ink.x, 50);
        EXPECT_LE(ink.right(), 170);
        EXPECT_GE(ink.y, 50);
        EXPECT_LE(ink.bottom(), 90);
        // Centred: equal room on both sides, within a pixel of rounding and
        // side bearings.
        EXPECT_NEAR(ink.x - 50, 170 - ink.right(), 4);
        const uint32_t colour = uint32_t(param.word[BBTP_TEXT_COLOR + state]);
        EXPECT_GT(CountTinted(p, colour), ink.w) << "drawn in the state's colour";
        EXPECT_EQ(0, CountTinted(p, 0xFF00FF00u));

        // SetTextColor is the base one; SetMainColor is the text colour.
        drawer.SetTextColor(int(0xFF00FF00u));
        EXPECT_EQ(0, CountTinted(DrawAlone(&drawer), 0xFF00FF00u));
        drawer.SetMainColor(int(0xFF00FF00u));
        EXPECT_EQ(int(0xFF00FF00u), drawer.GetMainColor());
        EXPECT_GT(CountTinted(DrawAlone(&drawer), 0xFF00FF00u), ink.w);
        EXPECT_FALSE(drawer.getTextCharSetByDefaultSetting());
        drawer.SetTextCharSetByDefaultSetting(true);
        EXPECT_FALSE(drawer.getTextCharSetByDefaultSetting());
    }
    // The font size is the height handed to the renderer: a larger one, a
    // taller text.
    DGTextButton button(30, 40, 200, 60, 0, true);
    button.SetText(0, const_cast<char*>("Mm"));
    DGUniversalTextDrawer drawer(&button, 0, 0, &param);
    const int small = InkOf(DrawAlone(&drawer)).h;
    drawer.SetFontSize(30);
    EXPECT_EQ(30, drawer.GetFontSize());
    EXPECT_GT(InkOf(DrawAlone(&drawer)).h, small);
}

TEST_F(TextDrawers, CharsetFollowsTheSettingsStoreWhenAsked)
{
    // Three bytes that are one Chinese character in UTF-8 and three
    // characters in the single-byte sets.
    char text[] = "\xE4\xB8\xAD";
    DGTextButton button(0, 0, 300, 40, 0, true);
    button.SetTextDimension(0, 0, 300, 40);
    button.SetText(0, text);
    FontRenderer* font = Font();
    ASSERT_NE(nullptr, font);
    // What the renderer draws of the text with a charset, in the same box.
    auto reference = [&](char charset) {
        IDirectFBSurface* s = Target("reference");
        font->SetHeight(20);
        font->DG_TextOut(s, 0, 0, 300, 40, kWhite, 0, text, charset, 0, -1, nullptr, 0, 0, 0, 0,
                         16384, PIXELFORMAT_AS_SURFACE, 0.0f, -1.0f, -1, -1, -1, -1, -1, -1,
                         nullptr);
        return ReadPixels(s).words;
    };
    const auto utf8 = reference(CHARSET_UTF8);
    const auto latin = reference(0x21);
    ASSERT_NE(utf8, latin) << "the two sets draw the bytes differently";
    const struct {
        const char* name;
        bool bySetting;
        int encoding;
        const std::vector<uint32_t>& expected;
    } cases[] = {
        {"by setting, encoding 1", true, 1, latin},
        {"by setting, encoding 0", true, 0, utf8},
        {"by setting, encoding 12 (outside the table)", true, 12, utf8},
        {"not by setting, encoding 1", false, 1, utf8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings_.textEncoding = text_encoding(c.encoding);
        DGTrivialTextDrawer drawer(&button, kWhite, 0, 0, 0, 20, 0, false);
        drawer.SetTextCharSetByDefaultSetting(c.bySetting);
        EXPECT_EQ(c.bySetting, drawer.getTextCharSetByDefaultSetting());
        EXPECT_TRUE(DrawAlone(&drawer).words == c.expected);
    }
}

TEST_F(TextDrawers, NullTextDrawsNothingAndAnEmptyTextReachesTheRenderer)
{
    DGTextButton button(0, 0, 100, 30, 0, false); // shows the external text
    button.SetTextDimension(0, 0, 100, 30);
    DGTrivialTextDrawer trivial(&button, kWhite, 0, 0, 0, 20, 0, false);
    ASSERT_EQ(nullptr, *button.GetPointerToText(0));
    EXPECT_EQ(0, InkOf(DrawAlone(&trivial)).w);
    EXPECT_EQ(nullptr, trivial.m_pFont) << "a null text returns before the renderer is fetched";
    button.SetText(0, const_cast<char*>(""));
    EXPECT_EQ(0, InkOf(DrawAlone(&trivial)).w);
    EXPECT_NE(nullptr, trivial.m_pFont) << "an empty text goes to the renderer";
    // The drawer draws the button's current text.
    button.SetText(0, const_cast<char*>("Mm"));
    EXPECT_GT(InkOf(DrawAlone(&trivial)).w, 0);
}

TEST_F(TextDrawers, WithoutARendererEachDrawerReportsAndFails)
{
    DropResources();
    static char missing[] = "font/absent.ttf";
    static char* const fonts[] = {missing};
    ASSERT_NO_FATAL_FAILURE(InitResources(fonts));

    DGTextButton button(0, 0, 100, 40, 0, true);
    button.SetText(0, const_cast<char*>("Mm"));
    BasicButtonTextParam param = {{0, 0, 100, 40, 0, 0, 16, 16, 16, 16, kWhite, kWhite, 0, 0}};
    DGTrivialTextDrawer trivial(&button, kWhite, 0, 0, 0, 20, 0, false);
    DGProgramTitleDrawer title(&button, kWhite, 0, 0, 0, 20);
    DGUniversalTextDrawer universal(&button, 0, 0, &param);
    const struct {
        const char* name;
        DGAbstractTextDrawer* drawer;
        const char* where;
    } cases[] = {
        {"trivial", &trivial,
         "TrivialDrawer:485: virtual HRESULT DGTrivialTextDrawer::DrawImpl(SURFACEHANDLE)"},
        {"title", &title,
         "TrivialDrawer:416: virtual HRESULT DGProgramTitleDrawer::DrawImpl(SURFACEHANDLE)"},
        {"universal", &universal,
         "TrivialDrawer:539: virtual HRESULT DGUniversalTextDrawer::DrawImpl(SURFACEHANDLE)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        EXPECT_EQ(0, InkOf(DrawAlone(c.drawer, HR_FAIL)).w);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(std::string::npos, said.find(c.where)) << said;
        EXPECT_NE(std::string::npos, said.find("Assertion `true == ResourceMgr::GetInstance "
                                               "()->GetFontRenderer(&m_pFont)' failed."))
            << said;

        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        c.drawer->SetLanguage(osd_language(0));
        testing::internal::GetCapturedStdout();
        const std::string lang = testing::internal::GetCapturedStderr();
        EXPECT_NE(std::string::npos,
                  lang.find("AbstractDrawer:76: virtual void "
                            "DGAbstractTextDrawer::SetLanguage(ENUM_OSD_LANGUAGE): Assertion `true "
                            "== ResourceMgr::GetInstance ()->GetFontRenderer(&m_pFont, "
                            "language_id)' failed."))
            << lang;
        EXPECT_FALSE(c.drawer->m_bFontReady);
        EXPECT_EQ(nullptr, c.drawer->m_pFont);
    }
}

TEST_F(TextDrawers, SetLanguageKeepsTheLanguagesRenderer)
{
    DGTextButton button(0, 0, 100, 40, 0, true);
    button.SetText(0, const_cast<char*>("Mm"));
    DGTrivialTextDrawer drawer(&button, kWhite, 0, 0, 0, 20, 0, false);
    EXPECT_FALSE(drawer.m_bFontReady);
    drawer.SetLanguage(osd_language(2));
    EXPECT_TRUE(drawer.m_bFontReady);
    EXPECT_EQ(Font(), drawer.m_pFont);
    EXPECT_GT(InkOf(DrawAlone(&drawer)).w, 0);
}

// A title of the caller's is a record of three NUL-padded 32-byte lines; a
// line that fills its 32 bytes has no terminator.
struct TitleRecord {
    char bytes[96];
    explicit TitleRecord(const std::string (&lines)[3])
    {
        memset(bytes, 0, sizeof bytes);
        for (int n = 0; n < 3; ++n)
            memcpy(bytes + 32 * n, lines[n].data(), std::min<size_t>(lines[n].size(), 32));
    }
};

TEST_F(TextDrawers, TitleDrawsTheThreeLinesOfTheCallersRecord)
{
    // The record ends right before a page that cannot be read: the drawer
    // reads its 96 bytes and no more, each line from at most its 32 bytes.
    const long page = sysconf(_SC_PAGESIZE);
    char* pages = static_cast<char*>(
        mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pages, MAP_FAILED);
    ASSERT_EQ(mprotect(pages + page, page, PROT_NONE), 0);
    const std::string full(32, 'l'); // a line without terminator
    // Ten three-byte characters, then the first bytes of an eleventh that
    // the line's 32 bytes cut.
    auto cut = [](size_t bytes) {
        std::string line;
        while (line.size() + 3 <= 32 - bytes)
            line += "\xE4\xB8\xAD";
        line.append(32 - bytes - line.size(), 'm');
        return line + std::string("\xE4\xB8\xAD").substr(0, bytes);
    };
    const struct {
        const char* name;
        std::string lines[3];
    } cases[] = {
        {"three lines", {"Mm", "Nn", "Oo"}},
        {"an empty second line", {"Mm", "", "Oo"}},
        {"only the third line", {"", "", "Oo"}},
        {"a full first line", {full, "MM", ""}},
        {"a full last line", {"Mm", "Nn", full}},
        {"three full lines, a NUL after the record", {full, full, full}},
        {"an empty first line", {"", "Nn", "Oo"}},
        {"lines of spaces only", {std::string(32, ' '), "  ", "Oo"}},
        // A character cut by the end of its line is drawn as the bytes the
        // line holds: the next line's bytes do not complete it.
        {"a character cut after two of its bytes",
         {cut(2),
          "\xAD"
          "Nn",
          "Oo"}},
        {"a character cut after its first byte",
         {cut(1),
          "\xB8\xAD"
          "Nn",
          ""}},
        {"a cut character on the last line", {"Mm", "", cut(2)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TitleRecord record(c.lines);
        // Only the last case has a terminator past the record: the button's
        // own "%s" copy needs one (see DGProgramTitleDrawer).
        const bool nulAfter =
            c.lines[2].size() == 32 && c.lines[1].size() == 32 && c.lines[0].size() == 32;
        char* text = pages + page - sizeof record.bytes - (nulAfter ? 1 : 0);
        memcpy(text, record.bytes, sizeof record.bytes);
        if (nulAfter)
            text[sizeof record.bytes] = '\0';
        DGTextButton button(10, 20, 200, 40, 0, false);
        button.SetText(0, text);
        DGProgramTitleDrawer drawer(&button, kWhite, 0, 0, 0, 99);
        const Pixels drawn = DrawAlone(&drawer);
        const Pixels want = TitleReference(c.lines);
        ASSERT_GT(InkOf(want).w, 0);
        EXPECT_EQ(InkOf(drawn).y, InkOf(want).y) << "the first line with text";
        EXPECT_EQ(InkOf(drawn).bottom(), InkOf(want).bottom()) << "the last line with text";
        EXPECT_EQ(InkOf(drawn).right(), InkOf(want).right()) << "the widest line";
        EXPECT_TRUE(drawn.words == want.words) << "each line's text in its place";
    }
    munmap(pages, 2 * page);
}

TEST_F(TextDrawers, TitleOfTheButtonsOwnCopyShowsOnlyTheCurrentText)
{
    // The own buffer holds a long text first, then a short one: the lines
    // the short text does not reach are empty, not what the long one left.
    DGTextButton button(10, 20, 200, 40, 0, true);
    DGProgramTitleDrawer drawer(&button, kWhite, 0, 0, 0, 99);
    const std::string longText(70, 'M');
    button.SetText(0, const_cast<char*>(longText.c_str()));
    const std::string three[3] = {longText.substr(0, 32), longText.substr(32, 32),
                                  longText.substr(64)};
    EXPECT_TRUE(DrawAlone(&drawer).words == TitleReference(three).words);
    button.SetText(0, const_cast<char*>("Mm"));
    const std::string one[3] = {"Mm", "", ""};
    EXPECT_TRUE(DrawAlone(&drawer).words == TitleReference(one).words);
}

// A record of the caller's at the end of a page, as an address the next page
// after which cannot be read; it must not outlive the pages.
class EndOfPage
{
public:
    EndOfPage()
        : page_(sysconf(_SC_PAGESIZE)),
          pages_(static_cast<char*>(
              mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)))
    {
        EXPECT_NE(pages_, MAP_FAILED);
        EXPECT_EQ(mprotect(pages_ + page_, page_, PROT_NONE), 0);
    }
    ~EndOfPage() { munmap(pages_, 2 * page_); }
    // bytes copied to end right before the unreadable page.
    char* Place(const void* bytes, size_t n)
    {
        char* at = pages_ + page_ - n;
        memcpy(at, bytes, n);
        return at;
    }

private:
    long page_;
    char* pages_;
};

// The title drawn through its button, as a host has it: the button shows the
// caller's text (own text false) or its own copy of it (own text true), each
// text at the end of a readable page.
TEST_F(TextDrawers, TitleButtonDrawsWhatItsTextHolds)
{
    const std::string m32(32, 'M');
    const std::string longText(200, 'M');
    const TitleRecord record({"Mm", "Nn", "Oo"});
    const TitleRecord empty({"", "", ""});
    const struct {
        const char* name;
        bool ownText;
        const void* bytes; // null: SetText(null)
        size_t size;
        std::string lines[3]; // all empty: nothing is drawn
    } cases[] = {
        {"a record, shown from the caller", false, record.bytes, 96, {"Mm", "Nn", "Oo"}},
        // The "%s" copy ends at the first line's terminator.
        {"a record, own copy", true, record.bytes, 96, {"Mm", "", ""}},
        {"a long text, shown from the caller", false, longText.c_str(), 201, {m32, m32, m32}},
        {"a long text, own copy", true, longText.c_str(), 201, {m32, m32, m32}},
        {"a short text, own copy", true, "Mm", 3, {"Mm", "", ""}},
        {"an empty text, shown from the caller", false, empty.bytes, 96, {"", "", ""}},
        {"an empty text, own copy", true, "", 1, {"", "", ""}},
        {"a null text, shown from the caller", false, nullptr, 0, {"", "", ""}},
        {"a null text, own copy", true, nullptr, 0, {"", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EndOfPage page;
        std::vector<char> padded(std::max<size_t>(c.size, 96), '\0');
        if (c.bytes != nullptr)
            memcpy(padded.data(), c.bytes, c.size);
        // Texts shown from the caller are records of at least 96 bytes.
        char* text = c.bytes == nullptr
                         ? nullptr
                         : page.Place(padded.data(), c.ownText ? c.size : padded.size());
        DGTextButton button(10, 20, 200, 40, 21, c.ownText);
        button.AddTextDrawer(0, new DGProgramTitleDrawer(&button, kWhite, 0, 0, 0, 99));
        button.RegDrawers();
        button.SetText(0, text);
        IDirectFBSurface* surface = Target();
        testing::internal::CaptureStdout();
        EXPECT_EQ(HR_OK, button.Draw(surface));
        testing::internal::GetCapturedStdout();
        const Pixels drawn = ReadPixels(surface);
        if (c.lines[0].empty() && c.lines[1].empty() && c.lines[2].empty())
            EXPECT_EQ(InkOf(drawn).w, 0) << "nothing is drawn";
        else
            EXPECT_TRUE(drawn.words == TitleReference(c.lines).words);
    }
}

// A title button as the factories make it (the caller's record shown, a
// title drawer per state 0 to 2 with that state's colour, none in state 3),
// in each state, and the caller's record changed between draws.
TEST_F(TextDrawers, TitleButtonInEachStateShowsTheRecordAsItIsNow)
{
    EndOfPage page;
    TitleRecord first({"Mm", "Nn", "Oo"});
    char* text = page.Place(first.bytes, sizeof first.bytes);
    DGTextButton owned(10, 20, 200, 40, 21, false);
    DGTextButton* button = &owned;
    for (int state = 0; state < 3; ++state)
        button->AddTextDrawer(
            state, new DGProgramTitleDrawer(button, state == 0 ? kWhite : kRed, 0, state, 0, 1));
    button->RegDrawers();
    button->SetText(0, text, 30, 0);
    auto drawn = [&](int status) {
        IDirectFBSurface* surface = Target();
        button->SetFocus(status);
        testing::internal::CaptureStdout();
        EXPECT_EQ(HR_OK, button->Draw(surface));
        testing::internal::GetCapturedStdout();
        return ReadPixels(surface).words;
    };
    // A record whose first line is empty is an empty text to the button,
    // which then draws nothing at all, its other lines included.
    const struct {
        const char* name;
        std::string lines[3];
        bool shown;
    } texts[] = {
        {"the first record", {"Mm", "Nn", "Oo"}, true},
        {"the record changed by the caller", {"Pp", "", std::string(32, 'W')}, true},
        {"a first line of spaces", {" ", "Qq", "Rr"}, true},
        {"the first line emptied", {"", "Qq", "Rr"}, false},
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(t.name);
        memcpy(text, TitleRecord(t.lines).bytes, 96);
        const struct {
            int status;
            int colour; // 0: nothing drawn
        } states[] = {{0, kWhite}, {1, kRed}, {2, kRed}, {3, 0}};
        for (const auto& st : states) {
            SCOPED_TRACE(st.status);
            const auto got = drawn(st.status);
            if (st.colour == 0 || !t.shown)
                EXPECT_EQ(InkOf(Pixels{kSurfaceW, kSurfaceH, got}).w, 0);
            else
                EXPECT_TRUE(got == TitleReference(t.lines, st.colour).words);
        }
    }
}

// Owners whose rectangle reaches the ends of int: the title's layout does not
// overflow, and what falls off the surface is not drawn.
TEST_F(TextDrawers, TitleOnOwnersAtTheEndsOfInt)
{
    const struct {
        const char* name;
        int x, y, w, h;
    } cases[] = {
        {"the highest height", 10, 20, 200, INT_MAX},
        {"the lowest height", 10, 20, 200, INT_MIN},
        {"a height past a quarter of int", 10, 20, 200, INT_MAX / 4 + 20},
        {"the highest x", INT_MAX, 20, 200, 40},
        {"the lowest x, the widest width", INT_MIN, 20, INT_MAX, 40},
        {"the highest y", 10, INT_MAX, 200, 40},
        {"the lowest y", 10, INT_MIN, 200, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DGTextButton button(c.x, c.y, c.w, c.h, 21, true);
        button.SetText(0, const_cast<char*>("Mm"));
        DGProgramTitleDrawer drawer(&button, kWhite, 0, 0, 0, 99);
        EXPECT_EQ(InkOf(DrawAlone(&drawer)).w, 0);
    }
}

} // namespace
