// The glyph engine over real fonts: glyph ids, shaping (Arabic joining
// forms against the font's own glyphs), the bitmap cache and its budget,
// the aspect ratio and italic transforms. Built for the library and for
// flashpane's reduced form (no shaping, embedded bitmaps allowed).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "TextFixtures.h"
#include "freetypeRenderer.h"
#include "render.h"

using text_test::Path;
using text_test::Text;
using text_test::Utf8;

namespace
{

// A glyph string made by a renderer on the same font as the engine under
// test: codes and glyph ids as the renderer hands them to the engine.
class GlyphString
{
public:
    GlyphString(const char* font, const std::string& text, char charset)
        : m_renderer(Path(font)), m_text(text)
    {
        m_renderer.Get_OTF_Glyph_String(m_text, charset, &m_gs);
    }
    ~GlyphString() { m_renderer.Free_OTF_Glyph_String(&m_gs); }
    OTF_GlyphString* get() { return m_gs; }
    char* text() { return m_text; }
    std::vector<unsigned> ids() const
    {
        std::vector<unsigned> out;
        for (int i = 0; i < m_gs->used; ++i)
            out.push_back(m_gs->glyphs[i].glyph_id);
        return out;
    }

private:
    FontRenderer m_renderer;
    Text m_text;
    OTF_GlyphString* m_gs = nullptr;
};

// The font's own view of its glyphs, straight from FreeType.
class Face
{
public:
    explicit Face(const char* path)
    {
        FT_Init_FreeType(&m_library);
        FT_New_Face(m_library, path, 0, &m_face);
    }
    ~Face()
    {
        FT_Done_Face(m_face);
        FT_Done_FreeType(m_library);
    }
    unsigned Named(const char* name) { return FT_Get_Name_Index(m_face, const_cast<char*>(name)); }
    unsigned Of(unsigned long code) { return FT_Get_Char_Index(m_face, code); }
    // Advance in whole pixels of a code at a pixel height, as FreeType
    // loads it on its own.
    int Advance(unsigned long code, int height)
    {
        FT_Set_Pixel_Sizes(m_face, 0, height);
        FT_Load_Char(m_face, code, FT_LOAD_NO_BITMAP);
        return static_cast<int>(m_face->glyph->advance.x >> 6);
    }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

OTF_Glyph GlyphOf(unsigned id, unsigned long code)
{
    OTF_Glyph g;
    memset(&g, 0, sizeof g);
    g.c = static_cast<int>(code);
    g.glyph_id = id;
    return g;
}

TEST(GlyphEngine, OpensFontsAndRefusesWhatFreetypeCannotOpen)
{
    RenderEngine* engine = RenderEngine::GetInstance(Path(text_test::kSans));
    ASSERT_NE(nullptr, engine);
    EXPECT_STREQ(text_test::kSans, engine->GetFontname());
    EXPECT_EQ(1, engine->getEngineType());
    RenderEngine::m_MBFPtr = engine;
    RenderEngine::DeleteInstance(&engine);
    EXPECT_EQ(nullptr, engine);
    EXPECT_EQ(nullptr, RenderEngine::m_MBFPtr);

    const std::string failing[] = {"/nonexistent/font.ttf", text_test::WriteTruncatedFont()};
    for (const std::string& path : failing) {
        RenderEngine* none = RenderEngine::GetInstance(Path(path));
        EXPECT_EQ(nullptr, none) << path;
        // Built directly, the engine is there but gives no glyph.
        FreetypeRenderer direct{Path(path)};
        EXPECT_FALSE(direct.IsOpen()) << path;
        FT_GlyphRec_* glyph = reinterpret_cast<FT_GlyphRec_*>(1);
        EXPECT_EQ(1, direct.getGlyph(GlyphOf(36, 'A'), &glyph, true, 0));
        EXPECT_EQ(nullptr, glyph);
        EXPECT_EQ(0, direct.getCharAdvanceX(GlyphOf(36, 'A')));
        EXPECT_EQ(0, direct.SetPAR(1, 2));
    }
}

TEST(GlyphEngine, HeightSetsMetricsFromTheFaceSize)
{
    FreetypeRenderer engine{Path(text_test::kSans)};
    ASSERT_TRUE(engine.IsOpen());
    FT_Library library;
    FT_Face face;
    FT_Init_FreeType(&library);
    FT_New_Face(library, text_test::kSans, 0, &face);
    for (int height : {24, 13, 40}) {
        engine.ChangeHeight(height);
        FT_Set_Pixel_Sizes(face, 0, height);
        const int ascent = static_cast<int>(face->size->metrics.ascender >> 6) + 1;
        const int descent = static_cast<int>(face->size->metrics.descender >> 6) - 1;
        EXPECT_EQ(ascent - descent, engine.GetLineHeight()) << height;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

TEST(GlyphEngine, CodesWithoutGlyphTakeTheBlank)
{
    FreetypeRenderer engine{Path(text_test::kSansMono)};
    Face face(text_test::kSansMono);
    OTF_Glyph glyphs[3];
    unsigned codes[3] = {'a', 0x4E2D, 0xFFFF};
    engine.getGlyphID(glyphs, 3, codes);
    EXPECT_EQ(face.Of('a'), glyphs[0].glyph_id);
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(static_cast<int>(codes[i]), glyphs[i].c);
        EXPECT_EQ(face.Of(' '), glyphs[i].glyph_id);
        EXPECT_EQ(engine.getCharAdvanceX(GlyphOf(face.Of(' '), ' ')),
                  engine.getCharAdvanceX(glyphs[i]));
    }
}

// ---- Shaping ----------------------------------------------------------------

struct ShapeCase {
    const char* what;
    std::string text;
    char charset;
    std::vector<const char*> shaped; // glyph names after shaping (library)
    std::vector<const char*> plain;  // glyph names unshaped
};

TEST(GlyphEngine, ShapesArabicIntoTheFontsJoiningForms)
{
    // beh, teh, theh: dual-joining; alef: right-joining; U+200C counts as
    // join-causing, U+200D does not join. Names are the font's own; its
    // isolated forms are the letters' own glyphs.
    const ShapeCase cases[] = {
        {"three dual-joining letters",
         Utf8({0x628, 0x62A, 0x62B}),
         CHARSET_UTF8,
         {"uniFE91", "uniFE98", "uniFE9A"},
         {"uni0628", "uni062A", "uni062B"}},
        {"the same in UTF-16",
         text_test::Utf16Le({0x628, 0x62A, 0x62B}),
         CHARSET_UTF16LE,
         {"uniFE91", "uniFE98", "uniFE9A"},
         {"uni0628", "uni062A", "uni062B"}},
        {"right-joining, then dual-joining",
         Utf8({0x627, 0x628, 0x62A}),
         CHARSET_UTF8,
         {"uni0627", "uniFE91", "uniFE96"},
         {"uni0627", "uni0628", "uni062A"}},
        {"zero width non-joiner joins",
         Utf8({0x628, 0x200C, 0x628}),
         CHARSET_UTF8,
         {"uniFE91", nullptr, "uniFE90"},
         {"uni0628", nullptr, "uni0628"}},
        {"zero width joiner does not",
         Utf8({0x628, 0x200D, 0x628}),
         CHARSET_UTF8,
         {"uni0628", nullptr, "uni0628"},
         {"uni0628", nullptr, "uni0628"}},
    };
    FreetypeRenderer engine{Path(text_test::kSans)};
    Face face(text_test::kSans);
    for (const ShapeCase& c : cases) {
        GlyphString gs(text_test::kSans, c.text, c.charset);
        engine.GlyphStringPostProcessing(gs.get(), c.charset, false, gs.text());
#ifdef VQ_FLASHPANE
        const std::vector<const char*>& names = c.plain;
#else
        const std::vector<const char*>& names = c.shaped;
#endif
        const std::vector<unsigned> ids = gs.ids();
        ASSERT_EQ(names.size(), ids.size()) << c.what;
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] == nullptr)
                continue;
            const unsigned expected = face.Named(names[i]);
            ASSERT_NE(0u, expected) << names[i];
            EXPECT_EQ(expected, ids[i]) << c.what << ", glyph " << i << " " << names[i];
        }
    }
}

TEST(GlyphEngine, LeavesUnshapedWhatIsNotAComplexScriptInWellFormedUnicode)
{
    const ShapeCase cases[] = {
        {"Latin", "office", CHARSET_UTF8, {}, {"o", "f", "f", "i", "c", "e"}},
        {"Arabic with an invalid byte",
         Utf8({0x628, 0x62A, 0x62B}) + "\xFF",
         CHARSET_UTF8,
         {},
         {"uni0628", "uni062A", "uni062B", nullptr}},
#ifndef VQ_FLASHPANE
        {"Arabic in its single-byte code page",
         "\xC8\xCA\xCB",
         CHARSET_ARABIC,
         {},
         {"uni0628", "uni062A", "uni062B"}},
#endif
    };
    FreetypeRenderer engine{Path(text_test::kSans)};
    Face face(text_test::kSans);
    for (const ShapeCase& c : cases) {
        GlyphString gs(text_test::kSans, c.text, c.charset);
        engine.GlyphStringPostProcessing(gs.get(), c.charset, false, gs.text());
        const std::vector<unsigned> ids = gs.ids();
        ASSERT_EQ(c.plain.size(), ids.size()) << c.what;
        for (size_t i = 0; i < ids.size(); ++i) {
            if (c.plain[i] != nullptr) {
                EXPECT_EQ(face.Named(c.plain[i]), ids[i]) << c.what << ", glyph " << i;
            }
        }
    }
#ifndef VQ_FLASHPANE
    // The same invalid text is shaped when the caller vouches for it.
    GlyphString vouched(text_test::kSans, Utf8({0x628, 0x62A, 0x62B}) + "\xFF", CHARSET_UTF8);
    engine.GlyphStringPostProcessing(vouched.get(), CHARSET_UTF8, true, vouched.text());
    EXPECT_EQ(face.Named("uniFE91"), vouched.ids()[0]);
#endif
}

#ifndef VQ_FLASHPANE
TEST(GlyphEngine, ShapedLigatureKeepsItsGlyphAndIsMeasured)
{
    // Lam and alef join into one ligature glyph of the font.
    FreetypeRenderer engine{Path(text_test::kSans)};
    Face face(text_test::kSans);
    GlyphString gs(text_test::kSans, Utf8({0x644, 0x627}), CHARSET_UTF8);
    engine.GlyphStringPostProcessing(gs.get(), CHARSET_UTF8, false, gs.text());
    ASSERT_EQ(1, gs.get()->used);
    const unsigned ligature = face.Named("uniFEFB");
    EXPECT_EQ(ligature, gs.get()->glyphs[0].glyph_id);
    EXPECT_EQ(engine.getCharAdvanceX(GlyphOf(ligature, 0)), engine.getStringAdvanceX(gs.get()));
    EXPECT_GT(engine.getStringAdvanceX(gs.get()), 0);
}
#endif

#ifndef VQ_FLASHPANE
// Each shaped glyph knows the first and last character it stands for, as
// HarfBuzz's clusters on the same font tell them; a glyph made of several
// takes its first character's code. Glyphs and clusters from
//   hb-shape --cluster-level=1 --no-positions --no-advances DejaVuSans.ttf TEXT
// (name=cluster, turned into logical order), in UTF-8 and in UTF-16LE.
TEST(GlyphEngine, ShapedGlyphsKnowTheirCharacters)
{
    const struct {
        const char* what;
        std::vector<unsigned long> codes;
        std::vector<const char*> names;
        std::vector<int> clusters;
    } cases[] = {
        {"lam-alef inside a word",
         {0x633, 0x644, 0x627, 0x645},
         {"uniFEB3", "uniFEFC", "uni0645"},
         {0, 1, 3}},
        {"two lam-alefs, Latin digits",
         {0x644, 0x627, 0x20, 0x633, 0x644, 0x627, 0x645, 0x20, 0x31, 0x32, 0x33},
         {"uniFEFB", "space", "uniFEB3", "uniFEFC", "uni0645", "space", "one", "two", "three"},
         {0, 2, 3, 4, 6, 7, 8, 9, 10}},
        {"tashkeel",
         {0x645, 0x64E, 0x631, 0x652, 0x62D, 0x64E, 0x628, 0x64B, 0x627},
         {"uniFEE3", "uni064E", "uniFEAE", "uni0652", "uniFEA3", "uni064E", "uniFE92", "uni064B",
          "uniFE8E"},
         {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"a fatha inside the lam-alef",
         {0x633, 0x64E, 0x644, 0x64E, 0x627, 0x645, 0x64C},
         {"uniFEB3", "uni064E", "uniFEFC", "uni064E", "uni0645", "uni064C"},
         {0, 1, 2, 2, 5, 6}},
        {"lam with alef madda and alef hamza",
         {0x644, 0x622, 0x20, 0x644, 0x623},
         {"uniFEF5", "space", "uniFEF7"},
         {0, 2, 3}},
    };
    FreetypeRenderer engine{Path(text_test::kSans)};
    Face face(text_test::kSans);
    for (const auto& c : cases) {
        for (char charset : {CHARSET_UTF8, CHARSET_UTF16LE}) {
            SCOPED_TRACE(std::string(c.what) + (charset == CHARSET_UTF8 ? " UTF-8" : " UTF-16LE"));
            GlyphString gs(text_test::kSans,
                           charset == CHARSET_UTF8 ? Utf8(c.codes) : text_test::Utf16Le(c.codes),
                           charset);
            std::vector<textlayout::CharSpan> spans;
            engine.ShapeGlyphString(gs.get(), charset, false, gs.text(), &spans);
            const std::vector<unsigned> ids = gs.ids();
            ASSERT_EQ(c.names.size(), ids.size());
            ASSERT_EQ(ids.size(), spans.size());
            const int n = static_cast<int>(c.codes.size());
            for (size_t k = 0; k < ids.size(); ++k) {
                EXPECT_EQ(face.Named(c.names[k]), ids[k]) << "glyph " << k << " " << c.names[k];
                // A cluster ends before the next one begins.
                int last = n - 1;
                for (size_t j = k + 1; j < c.clusters.size(); ++j) {
                    if (c.clusters[j] != c.clusters[k]) {
                        last = c.clusters[j] - 1;
                        break;
                    }
                }
                EXPECT_EQ(c.clusters[k], spans[k].first) << "glyph " << k;
                EXPECT_EQ(last, spans[k].last) << "glyph " << k;
                // Its code is one of those characters' (never 0).
                bool own = false;
                for (int i = c.clusters[k]; i <= last; ++i)
                    own = own || static_cast<int>(c.codes[static_cast<size_t>(i)]) ==
                                     gs.get()->glyphs[k].c;
                EXPECT_TRUE(own) << "glyph " << k << " code " << gs.get()->glyphs[k].c;
            }
        }
    }
}
#endif

#ifndef VQ_FLASHPANE
// The engine as the host's renderer calls it, through its virtual table:
// a ligature comes back with its first character's code, so line fitting
// counts its width.
TEST(GlyphEngine, ShapedLigatureKeepsItsFirstCharactersCode)
{
    RenderEngine* engine = RenderEngine::GetInstance(Path(text_test::kSans));
    ASSERT_NE(nullptr, engine);
    GlyphString gs(text_test::kSans, Utf8({0x644, 0x627}), CHARSET_UTF8);
    engine->GlyphStringPostProcessing(gs.get(), CHARSET_UTF8, false, gs.text());
    ASSERT_EQ(1, gs.get()->used);
    EXPECT_EQ(0x644, gs.get()->glyphs[0].c);
    RenderEngine::DeleteInstance(&engine);
}
#endif

// ---- Bitmap cache -----------------------------------------------------------

// Records of cache hits are handed out again once released: drawing a text
// of cached glyphs allocates nothing, and a record handed out again shows
// only its new glyph.
TEST(GlyphEngine, HitsReuseReleasedRecords)
{
    FreetypeRenderer engine{Path(text_test::kSans)};
    Face face(text_test::kSans);
    const OTF_Glyph a = GlyphOf(face.Of('a'), 'a');
    const OTF_Glyph b = GlyphOf(face.Of('b'), 'b');
    FT_GlyphRec_* g = nullptr;
    engine.getGlyph(a, &g, true, 0); // loaded: FreeType's own glyph
    engine.releaseGlyph(g);
    engine.getGlyph(b, &g, false, 0); // advance only
    engine.releaseGlyph(g);
    EXPECT_EQ(0u, engine.GetCacheCounters().records);
    for (int round = 0; round < 3; ++round) {
        engine.getGlyph(a, &g, true, 0);
        ASSERT_NE(nullptr, g);
        ASSERT_EQ(FT_GLYPH_FORMAT_BITMAP, g->format);
        const _FreetypeBitmapItem* item = engine.findBitmapCache(a.glyph_id, 24, 0);
        EXPECT_EQ(item->bitmap, reinterpret_cast<FT_BitmapGlyph>(g)->bitmap.buffer);
        engine.releaseGlyph(g);
        engine.getGlyph(b, &g, false, 0);
        ASSERT_NE(nullptr, g);
        EXPECT_NE(FT_GLYPH_FORMAT_BITMAP, g->format) << "nothing of the earlier glyph";
        EXPECT_EQ(nullptr, reinterpret_cast<FT_BitmapGlyph>(g)->bitmap.buffer);
        EXPECT_EQ(engine.findBitmapCache(b.glyph_id, 24, 0)->advanceX, g->advance.x);
        engine.releaseGlyph(g);
    }
    EXPECT_EQ(1u, engine.GetCacheCounters().records);
    // Two held at once are two records.
    FT_GlyphRec_* h = nullptr;
    engine.getGlyph(a, &g, true, 0);
    engine.getGlyph(a, &h, true, 0);
    EXPECT_NE(g, h);
    engine.releaseGlyph(g);
    engine.releaseGlyph(h);
    EXPECT_EQ(2u, engine.GetCacheCounters().records);
}

// A blank rendered once is a cache hit from then on, handed out as the
// empty bitmap FreeType gave (its bearing kept for the ink advance).
TEST(GlyphEngine, BlankIsRenderedOnce)
{
    FreetypeRenderer engine{Path(text_test::kSans)};
    Face face(text_test::kSans);
    const OTF_Glyph blank = GlyphOf(face.Of(' '), ' ');
    FT_GlyphRec_* g = nullptr;
    engine.getGlyph(blank, &g, true, 0);
    ASSERT_NE(nullptr, g);
    ASSERT_EQ(FT_GLYPH_FORMAT_BITMAP, g->format);
    const FT_BitmapGlyph first = reinterpret_cast<FT_BitmapGlyph>(g);
    ASSERT_EQ(0u, first->bitmap.rows * first->bitmap.width);
    const FT_Int left = first->left, top = first->top;
    const FT_Pos advance = g->advance.x;
    engine.releaseGlyph(g);
    const FreetypeCacheCounters once = engine.GetCacheCounters();
    for (int round = 0; round < 2; ++round) {
        engine.getGlyph(blank, &g, true, 0);
        ASSERT_NE(nullptr, g);
        EXPECT_EQ(FT_GLYPH_FORMAT_BITMAP, g->format);
        const FT_BitmapGlyph again = reinterpret_cast<FT_BitmapGlyph>(g);
        EXPECT_EQ(left, again->left);
        EXPECT_EQ(top, again->top);
        EXPECT_EQ(advance, g->advance.x);
        EXPECT_EQ(0u, again->bitmap.rows * again->bitmap.width);
        engine.releaseGlyph(g);
    }
    EXPECT_EQ(once.loads, engine.GetCacheCounters().loads);
    EXPECT_EQ(once.renders, engine.GetCacheCounters().renders);
    // Measuring it still gives the advance alone.
    engine.getGlyph(blank, &g, false, 0);
    EXPECT_NE(FT_GLYPH_FORMAT_BITMAP, g->format);
    EXPECT_EQ(advance, g->advance.x);
    engine.releaseGlyph(g);
}

TEST(GlyphEngine, CacheKeepsGlyphsPerHeightShearAndRenderMode)
{
    FreetypeRenderer engine{Path(text_test::kSans)};
    Face face(text_test::kSans);
    const OTF_Glyph a = GlyphOf(face.Of('a'), 'a');
    FT_GlyphRec_* g = nullptr;

    // Measuring twice loads the outline once.
    GlyphString word(text_test::kSans, "abcabc", CHARSET_UTF8);
    const int width = engine.getStringAdvanceX(word.get());
    EXPECT_EQ(width, engine.getStringAdvanceX(word.get()));
    EXPECT_EQ(3u, engine.GetCacheCounters().loads);
    EXPECT_EQ(3u, engine.GetCacheCounters().entries);

    struct Step {
        const char* what;
        int height;
        bool italic;
        int style;
        unsigned long loads; // after the step
        unsigned long entries;
        int pixelMode;
    };
    // An advance-only entry gets its bitmap on the first drawing.
    const Step steps[] = {
        {"first drawing at 24", 24, false, 0, 4, 3, FT_PIXEL_MODE_GRAY},
        {"again at 24: a hit", 24, false, 0, 4, 3, FT_PIXEL_MODE_GRAY},
        {"at 30: a new entry", 30, false, 0, 5, 4, FT_PIXEL_MODE_GRAY},
        {"at 24 again: a hit", 24, false, 0, 5, 4, FT_PIXEL_MODE_GRAY},
        {"italic: a new entry", 24, true, 0, 6, 5, FT_PIXEL_MODE_GRAY},
        {"italic again: a hit", 24, true, 0, 6, 5, FT_PIXEL_MODE_GRAY},
        {"mono: a new entry", 24, false, TEXTSTYLE_MONO, 7, 6, FT_PIXEL_MODE_MONO},
        {"mono again: a hit", 24, false, TEXTSTYLE_MONO, 7, 6, FT_PIXEL_MODE_MONO},
        {"antialiased is still there", 24, false, 0, 7, 6, FT_PIXEL_MODE_GRAY},
    };
    for (const Step& s : steps) {
        engine.ChangeHeight(s.height);
        if (s.italic)
            engine.setItalic(true, 16384);
        engine.getGlyph(a, &g, true, s.style);
        ASSERT_NE(nullptr, g) << s.what;
        ASSERT_EQ(FT_GLYPH_FORMAT_BITMAP, g->format) << s.what;
        EXPECT_EQ(s.pixelMode, reinterpret_cast<FT_BitmapGlyph>(g)->bitmap.pixel_mode) << s.what;
        EXPECT_GT(reinterpret_cast<FT_BitmapGlyph>(g)->bitmap.rows, 0u) << s.what;
        engine.releaseGlyph(g);
        if (s.italic)
            engine.setItalic(false, 16384);
        EXPECT_EQ(s.loads, engine.GetCacheCounters().loads) << s.what;
        EXPECT_EQ(s.entries, engine.GetCacheCounters().entries) << s.what;
    }
    EXPECT_NE(nullptr, engine.findBitmapCache(a.glyph_id, 24, 0));
    EXPECT_NE(nullptr, engine.findBitmapCache(a.glyph_id, 24, 16384));
    EXPECT_NE(nullptr, engine.findBitmapCache(a.glyph_id, 30, 0));
    EXPECT_NE(nullptr, engine.findBitmapCache(a.glyph_id, 24, 0, FT_RENDER_MODE_MONO));
    EXPECT_EQ(nullptr, engine.findBitmapCache(a.glyph_id, 30, 0, FT_RENDER_MODE_MONO));
}

TEST(GlyphEngine, CacheBucketsFollowTheKey)
{
    FreetypeRenderer engine{Path(text_test::kSans)};
    const struct {
        int id, height, italic, bucket;
    } cases[] = {{0, 24, 0, 40}, {100, 28, 0, 0}, {10, 24, 16384, 118}, {1001, 24, 0, 7}};
    for (const auto& c : cases)
        EXPECT_EQ(c.bucket, engine.genBitmapCacheHashIndex(c.id, c.height, c.italic)) << c.id;
}

TEST(GlyphEngine, CacheStaysWithinItsBudgetAndKeepsTheNewestEntry)
{
    // CJK glyphs at 80 pixels are some 6 KB each: the budget holds about 40.
    FreetypeRenderer engine{Path(text_test::kCjk)};
    engine.ChangeHeight(80);
    Face face(text_test::kCjk);
    FT_GlyphRec_* g = nullptr;
    unsigned long bitmapBytes = 0;
    for (unsigned long code = 0x4E00; code < 0x4E00 + 120; ++code) {
        const OTF_Glyph glyph = GlyphOf(face.Of(code), code);
        engine.getGlyph(glyph, &g, true, 0);
        ASSERT_NE(nullptr, g);
        const FT_Bitmap& bm = reinterpret_cast<FT_BitmapGlyph>(g)->bitmap;
        bitmapBytes += bm.rows * bm.width;
        engine.releaseGlyph(g);
        const FreetypeCacheCounters counters = engine.GetCacheCounters();
        EXPECT_LE(counters.bytes, static_cast<unsigned long>(FreetypeRenderer::CACHE_BUDGET));
        // The glyph just drawn is kept, bitmap and all.
        _FreetypeBitmapItem* newest = engine.findBitmapCache(glyph.glyph_id, 80, 0);
        ASSERT_NE(nullptr, newest) << std::hex << code;
        EXPECT_NE(nullptr, newest->bitmap) << std::hex << code;
    }
    const FreetypeCacheCounters counters = engine.GetCacheCounters();
    EXPECT_GT(bitmapBytes, static_cast<unsigned long>(FreetypeRenderer::CACHE_BUDGET));
    EXPECT_GT(counters.evictions, 0u);
    EXPECT_EQ(120u, counters.entries + counters.evictions);
    // Evicted glyphs are loaded again, kept ones are not.
    unsigned long evicted = 0, kept = 0;
    for (unsigned long code = 0x4E00; code < 0x4E00 + 120; ++code) {
        if (engine.findBitmapCache(face.Of(code), 80, 0) == nullptr)
            evicted = evicted != 0 ? evicted : code;
        else
            kept = kept != 0 ? kept : code;
    }
    ASSERT_NE(0u, evicted);
    ASSERT_NE(0u, kept);
    const unsigned long loads = counters.loads;
    engine.getGlyph(GlyphOf(face.Of(kept), kept), &g, true, 0);
    engine.releaseGlyph(g);
    EXPECT_EQ(loads, engine.GetCacheCounters().loads);
    engine.getGlyph(GlyphOf(face.Of(evicted), evicted), &g, true, 0);
    engine.releaseGlyph(g);
    EXPECT_EQ(loads + 1, engine.GetCacheCounters().loads);
}

TEST(GlyphEngine, OversizedBitmapsAreRenderedEachTimeOrKeptWhole)
{
    FreetypeRenderer engine{Path(text_test::kSans)};
    Face face(text_test::kSans);
    FT_GlyphRec_* g = nullptr;
    const struct {
        const char* what;
        unsigned long code;
        int height;
        bool cached;
    } cases[] = {
        // Wider than 255 bytes a row: not cached, rendered each time.
        {"W at 600", 'W', 600, false},
        // A bar 2000 pixels tall is narrow enough to keep, though it alone
        // is over the budget: the entry just added is not evicted.
        {"| at 2000", '|', 2000, true},
    };
    for (const auto& c : cases) {
        engine.ChangeHeight(c.height);
        const OTF_Glyph glyph = GlyphOf(face.Of(c.code), c.code);
        const unsigned long renders = engine.GetCacheCounters().renders;
        for (int i = 0; i < 2; ++i) {
            engine.getGlyph(glyph, &g, true, 0);
            ASSERT_NE(nullptr, g) << c.what;
            const FT_Bitmap& bm = reinterpret_cast<FT_BitmapGlyph>(g)->bitmap;
            EXPECT_GT(bm.rows * bm.width, 1000u) << c.what;
            engine.releaseGlyph(g);
        }
        EXPECT_EQ(renders + (c.cached ? 1 : 2), engine.GetCacheCounters().renders) << c.what;
        _FreetypeBitmapItem* item = engine.findBitmapCache(glyph.glyph_id, c.height, 0);
        ASSERT_NE(nullptr, item) << c.what;
        EXPECT_EQ(c.cached, item->bitmap != nullptr) << c.what;
        if (c.cached) {
            EXPECT_GT(engine.GetCacheCounters().bytes,
                      static_cast<unsigned long>(FreetypeRenderer::CACHE_BUDGET));
        }
    }
}

// ---- Transforms -------------------------------------------------------------

// Rows and width of a glyph's bitmap rendered by a fresh engine.
std::pair<unsigned, unsigned> BitmapSize(FreetypeRenderer& engine, unsigned long code)
{
    Face face(text_test::kSans);
    FT_GlyphRec_* g = nullptr;
    engine.getGlyph(GlyphOf(face.Of(code), code), &g, true, 0);
    if (g == nullptr)
        return {0, 0};
    const FT_Bitmap& bm = reinterpret_cast<FT_BitmapGlyph>(g)->bitmap;
    std::pair<unsigned, unsigned> size(bm.rows, bm.width);
    engine.releaseGlyph(g);
    return size;
}

TEST(GlyphEngine, AspectRatioStretchesScalableGlyphsAndRefusesBadRatios)
{
    FreetypeRenderer plain{Path(text_test::kSans)};
    const std::pair<unsigned, unsigned> upright = BitmapSize(plain, 'I');

    const struct {
        int x, y, result;
    } cases[] = {{0, 1, 0}, {1, 0, 0}, {-2, 3, 0}, {2, -3, 0}, {1, 2, 1}};
    for (const auto& c : cases) {
        FreetypeRenderer engine{Path(text_test::kSans)};
        EXPECT_EQ(c.result, engine.SetPAR(c.x, c.y)) << c.x << ":" << c.y;
        const std::pair<unsigned, unsigned> size = BitmapSize(engine, 'I');
        if (c.result == 0) {
            EXPECT_EQ(upright, size) << c.x << ":" << c.y;
        } else {
            EXPECT_NEAR(2.0 * upright.first, size.first, 2.0);
            EXPECT_EQ(upright.second, size.second);
        }
    }

    // The shear of italic leans the glyph; switching it off restores it.
    FreetypeRenderer engine{Path(text_test::kSans)};
    engine.setItalic(true, 16384);
    const std::pair<unsigned, unsigned> leaning = BitmapSize(engine, 'I');
    engine.setItalic(false, 16384);
    EXPECT_EQ(upright.first, leaning.first);
    EXPECT_GE(leaning.second, upright.second + upright.first / 4 - 1);
    EXPECT_EQ(upright, BitmapSize(engine, 'I'));
}

TEST(GlyphEngine, BitmapFontsGiveTheirBitmapsAndUnloadableGlyphsTheBlank)
{
    // A bitmap-only font: FreeType hands out its strike whatever the load
    // flags; its bitmaps cannot be transformed and are used as they are.
    const std::string path = text_test::WriteBitmapOnlyFont();
    FreetypeRenderer engine{Path(path)};
    ASSERT_TRUE(engine.IsOpen());
    EXPECT_EQ(0, engine.SetPAR(1, 2)); // not scalable
    OTF_Glyph glyphs[2];
    unsigned codes[2] = {'A', 'B'};
    engine.getGlyphID(glyphs, 2, codes);
    for (bool italic : {false, true}) {
        if (italic)
            engine.setItalic(true, 16384);
        FT_GlyphRec_* g = nullptr;
        engine.getGlyph(glyphs[0], &g, true, 0);
        ASSERT_NE(nullptr, g);
        const FT_Bitmap& bm = reinterpret_cast<FT_BitmapGlyph>(g)->bitmap;
        EXPECT_EQ(24u, bm.rows);
        EXPECT_EQ(12u, bm.width);
        EXPECT_EQ(0xFF, bm.buffer[0]);
        EXPECT_EQ(12, static_cast<int>(g->advance.x >> 16));
        engine.releaseGlyph(g);
        if (italic)
            engine.setItalic(false, 16384);
    }
    EXPECT_EQ(12, engine.getCharAdvanceX(glyphs[1]));

    // A glyph id the font does not have cannot be loaded: it comes out as
    // the blank, its advance and no ink.
    FreetypeRenderer sans{Path(text_test::kSans)};
    Face face(text_test::kSans);
    for (bool render : {false, true}) {
        FT_GlyphRec_* g = nullptr;
        sans.getGlyph(GlyphOf(60000, 'x'), &g, render, 0);
        ASSERT_NE(nullptr, g);
        EXPECT_EQ(face.Advance(' ', 24), static_cast<int>(g->advance.x >> 16));
        EXPECT_NE(FT_GLYPH_FORMAT_BITMAP, g->format);
        sans.releaseGlyph(g);
    }
}

} // namespace
