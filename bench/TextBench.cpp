// The glyph engine and text width against FreeType's own calls for the same
// glyphs, interleaved within each iteration. Counters: engine_us, peer_us
// and "speedup" = peer time / engine time (goal for a cached glyph fetch
// against FreeType's load-and-render: at least 20). The Arabic cases shape
// their text (joining forms, lam-alef ligatures, marks) where the peer only
// adds the characters' advances: they tell what shaping costs.
#include <benchmark/benchmark.h>
#include <string.h>

#include <functional>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include "Interleaved.h"
#include "freetypeRenderer.h"
#include "render.h"

namespace
{

char kSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
char kCjk[] = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
const int kBatch = 64; // calls per timed block, so the clock's cost is small

struct Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    explicit Face(const char* path, int height)
    {
        FT_Init_FreeType(&library);
        FT_New_Face(library, path, 0, &face);
        FT_Set_Pixel_Sizes(face, 0, height);
    }
    ~Face()
    {
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
};

// Both sides timed in blocks of kBatch calls, interleaved; counters per call.
void Compare(benchmark::State& state, const std::function<void()>& ours,
             const std::function<void()>& peer)
{
    auto batch = [](const std::function<void()>& call) {
        return [&call] {
            for (int i = 0; i < kBatch; ++i)
                call();
        };
    };
    bench::Interleaved(state, "engine", batch(ours), "peer", batch(peer));
    const double ratio = state.counters["ratio"];
    state.counters.erase("ratio");
    state.counters["engine_us"] = state.counters["engine_us"] / kBatch;
    state.counters["peer_us"] = state.counters["peer_us"] / kBatch;
    state.counters["speedup"] = ratio > 0 ? 1 / ratio : 0;
}

// A cached glyph from the engine against FreeType loading and rendering it.
void BM_GlyphFetch(benchmark::State& state)
{
    RenderEngine* engine = RenderEngine::GetInstance(kSans);
    Face ft(kSans, 24);
    OTF_Glyph glyph;
    memset(&glyph, 0, sizeof glyph);
    unsigned code = 'g';
    engine->getGlyphID(&glyph, 1, &code);
    FT_GlyphRec_* warm = nullptr;
    engine->getGlyph(glyph, &warm, true, 0);
    engine->releaseGlyph(warm);
    Compare(
        state,
        [&] {
            FT_GlyphRec_* g = nullptr;
            engine->getGlyph(glyph, &g, true, 0);
            benchmark::DoNotOptimize(g);
            engine->releaseGlyph(g);
        },
        [&] {
            FT_Glyph g = nullptr;
            FT_Load_Glyph(ft.face, glyph.glyph_id, FT_LOAD_NO_BITMAP);
            FT_Get_Glyph(ft.face->glyph, &g);
            FT_Glyph_To_Bitmap(&g, FT_RENDER_MODE_NORMAL, nullptr, 1);
            benchmark::DoNotOptimize(g);
            FT_Done_Glyph(g);
        });
    RenderEngine::DeleteInstance(&engine);
}

// TextWidth of a text against FreeType's advances of the same characters.
void TextWidthAgainstFreetype(benchmark::State& state, char* font, const std::string& utf8,
                              const std::u32string& codes)
{
    FontRenderer renderer(font);
    Face ft(font, 24);
    std::string text = utf8;
    renderer.TextWidth(&text[0], CHARSET_UTF8, -1, 0, 16384, nullptr);
    int ourWidth = 0, peerWidth = 0;
    Compare(
        state,
        [&] { ourWidth = renderer.TextWidth(&text[0], CHARSET_UTF8, -1, 0, 16384, nullptr); },
        [&] {
            long width = 0;
            for (char32_t c : codes) {
                FT_Load_Glyph(ft.face, FT_Get_Char_Index(ft.face, c), FT_LOAD_NO_BITMAP);
                width += ft.face->glyph->advance.x >> 6;
            }
            peerWidth = static_cast<int>(width);
        });
    if (ourWidth != peerWidth)
        state.SkipWithError("the widths differ");
}

void BM_TextWidthLatin40(benchmark::State& state)
{
    const std::string text = "The quick brown fox jumps over a lazy dog";
    TextWidthAgainstFreetype(state, kSans, text.substr(0, 40),
                             std::u32string(text.begin(), text.begin() + 40));
}

void BM_TextWidthCjk20(benchmark::State& state)
{
    std::u32string codes;
    std::string utf8;
    for (char32_t c = 0x4E2D; codes.size() < 20; c += 7) {
        codes += c;
        utf8 += static_cast<char>(0xE0 | (c >> 12));
        utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
    TextWidthAgainstFreetype(state, kCjk, utf8, codes);
}

// An Arabic sentence with lam-alef ligatures and marks, 58 characters.
std::string ArabicText(std::u32string* codes)
{
    const std::u32string text =
        U"\u0627\u0644\u0633\u0651\u064E\u0644\u064E\u0627\u0645\u064F "
        U"\u0639\u064E\u0644\u064E\u064A\u0652\u0643\u064F\u0645\u0652 "
        U"\u0644\u0627 \u0628\u0623\u0633 \u0648\u0631\u062D\u0645\u0629 "
        U"\u0627\u0644\u0644\u0647 \u0648\u0628\u0631\u0643\u0627\u062A\u0647 "
        U"\u0644\u0627 \u0633\u0644\u0627\u0645 \u0644\u0622";
    std::string utf8;
    for (char32_t c : text) {
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    *codes = text;
    return utf8;
}

// TextWidth of the shaped text against FreeType's advances of its characters.
void BM_TextWidthArabic(benchmark::State& state)
{
    std::u32string codes;
    std::string text = ArabicText(&codes);
    FontRenderer renderer(kSans);
    Face ft(kSans, 24);
    renderer.TextWidth(&text[0], CHARSET_UTF8, -1, 0, 16384, nullptr);
    Compare(
        state,
        [&] {
            benchmark::DoNotOptimize(
                renderer.TextWidth(&text[0], CHARSET_UTF8, -1, 0, 16384, nullptr));
        },
        [&] {
            long width = 0;
            for (char32_t c : codes) {
                FT_Load_Glyph(ft.face, FT_Get_Char_Index(ft.face, c), FT_LOAD_NO_BITMAP);
                width += ft.face->glyph->advance.x >> 6;
            }
            benchmark::DoNotOptimize(width);
        });
}

} // namespace

BENCHMARK(BM_GlyphFetch)
    ->UseManualTime()
    ->MinTime(0.05)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_TextWidthLatin40)
    ->UseManualTime()
    ->MinTime(0.05)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_TextWidthCjk20)
    ->UseManualTime()
    ->MinTime(0.05)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_TextWidthArabic)
    ->UseManualTime()
    ->MinTime(0.05)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
