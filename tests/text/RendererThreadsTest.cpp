// One renderer shared by threads: each measuring call holds the renderer's
// mutex across its own height change, so widths at different heights never
// mix. Labelled tsan: scripts/test runs it under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "TextFixtures.h"
#include "render.h"

namespace
{

TEST(RendererThreads, MeasuringAtDifferentHeightsFromManyThreads)
{
    FontRenderer renderer{text_test::Path(text_test::kSans)};
    ASSERT_TRUE(renderer.HasEngine());
    const int heights[] = {14, 20, 33, 47};
    int expected[4];
    for (int i = 0; i < 4; ++i) {
        text_test::Text text("Wave of glyphs");
        expected[i] = renderer.TextWidth(text, CHARSET_UTF8, heights[i], 0, 16384, nullptr);
    }
    ASSERT_LT(expected[0], expected[3]);

    std::atomic<int> wrong(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            text_test::Text text("Wave of glyphs");
            for (int round = 0; round < 200; ++round) {
                if (renderer.TextWidth(text, CHARSET_UTF8, heights[t],
                                       t == 1 ? TEXTSTYLE_ITALIC : 0, 16384,
                                       nullptr) != expected[t])
                    ++wrong;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(0, wrong.load());
    EXPECT_EQ(24, renderer.GetHeight());
}

} // namespace
