// The renderer's font file as a host or an update may leave it: something
// else than a regular file at the path (refused at once, and the renderer
// is one without a font), or a font replaced after it was opened (the font
// opened is the one read). Built for the library and for flashpane's
// reduced form.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "FileFaults.h"
#include "NotAFile.h"
#include "TestFiles.h"
#include "TextFixtures.h"
#include "freetypeRenderer.h"
#include "render.h"

using testing_support::kNotAFiles;
using testing_support::TimeBounded;
using text_test::Path;
using text_test::Text;

namespace
{

const auto kAtOnce = std::chrono::seconds(1);

// A FIFO with no writer, a directory, a device or a socket named as the
// font: the renderer is made at once and says what stands there, has no
// engine, measures nothing and has no metrics; FreeType's face requester
// refuses it alike.
TEST(TextFiles, AFontPathNamingNoRegularFileIsRefusedAtOnce)
{
    const std::string font = testing_support::MakeTempDir("font") + "/font.ttf";
    for (const auto& c : kNotAFiles) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(testing_support::PutNotAFile(font, c.kind)) << strerror(errno);
        FontRenderer* renderer = nullptr;
        std::string log;
        auto took = TimeBounded(
            [&] {
                testing::internal::CaptureStdout();
                renderer = new FontRenderer(Path(font));
                fflush(stdout);
                log = testing::internal::GetCapturedStdout();
            },
            {font});
        RecordProperty(std::string("renderer on ") + c.name + " (us)", took.count());
        EXPECT_LT(took, kAtOnce);
        EXPECT_NE(log.find("FreetypeRenderer: " + font + " is " + c.said +
                           ", not read: no font from it\n"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("FontRenderer: cannot open font " + font), std::string::npos) << log;
        EXPECT_FALSE(renderer->HasEngine());
        EXPECT_EQ(0, renderer->TextWidth(Text("abc"), CHARSET_UTF8, -1, 0, 16384, nullptr));
        EXPECT_EQ(0, renderer->GetLineHeight());
        delete renderer;

        FT_Library library;
        ASSERT_EQ(0, FT_Init_FreeType(&library));
        Path request(font);
        FT_Face face = reinterpret_cast<FT_Face>(1);
        FT_Error error = 0;
        testing::internal::CaptureStdout();
        took = TimeBounded(
            [&] {
                error = FreetypeRenderer::face_requester(nullptr, library,
                                                         static_cast<char*>(request), &face);
            },
            {font});
        testing::internal::GetCapturedStdout();
        EXPECT_LT(took, kAtOnce);
        EXPECT_NE(0, error);
        EXPECT_EQ(nullptr, face);
        FT_Done_FreeType(library);
        testing_support::RemoveNotAFile(font);
    }
}

// A FIFO or a directory at the font's path is refused without being opened:
// a process waiting to write to the FIFO is not let through (to be ended by
// SIGPIPE when the read end closes again), and a device put there by a link
// would never see an open either.
TEST(TextFiles, NoRegularFileAtTheFontPathIsOpened)
{
    const std::string font = testing_support::MakeTempDir("font-unopened") + "/font.ttf";
    for (const auto& c : kNotAFiles) {
        if (c.kind != testing_support::NotAFile::Fifo &&
            c.kind != testing_support::NotAFile::Directory)
            continue; // a link to a shared device would see others' opens
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(testing_support::PutNotAFile(font, c.kind)) << strerror(errno);
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, font.c_str(), IN_OPEN), 0);
        FontRenderer* renderer = nullptr;
        testing::internal::CaptureStdout();
        TimeBounded([&] { renderer = new FontRenderer(Path(font)); }, {font});
        testing::internal::GetCapturedStdout();
        EXPECT_FALSE(renderer->HasEngine());
        delete renderer;
        char events[4096];
        EXPECT_EQ(-1, read(watch, events, sizeof events)) << "opened";
        close(watch);
        testing_support::RemoveNotAFile(font);
    }
}

// How many mappings of the process are of the file at path.
int MappingsOf(const std::string& path)
{
    const std::string maps = testing_support::ReadFile("/proc/self/maps");
    int n = 0;
    for (size_t at = 0; (at = maps.find(" " + path + "\n", at)) != std::string::npos; ++at)
        ++n;
    return n;
}

// The font is read from a mapping of the file, as FreeType maps a file it
// opens itself: no descriptor stays open, and the renderer's end takes the
// mapping with it. A face requested without a path is no face.
TEST(TextFiles, ARendererKeepsNoDescriptorAndLetsItsFontGo)
{
    const std::string font = testing_support::MakeTempDir("font-map") + "/font.ttf";
    testing_support::WriteFile(font, testing_support::ReadFile(text_test::kSans));
    const int open = testing_support::OpenFiles();
    FontRenderer* renderer = new FontRenderer(Path(font));
    ASSERT_TRUE(renderer->HasEngine());
    EXPECT_GT(renderer->TextWidth(Text("abc"), CHARSET_UTF8, -1, 0, 16384, nullptr), 0);
    EXPECT_EQ(testing_support::OpenFiles(), open);
    EXPECT_GT(MappingsOf(font), 0);
    delete renderer;
    EXPECT_EQ(MappingsOf(font), 0);

    FT_Library library;
    ASSERT_EQ(0, FT_Init_FreeType(&library));
    FT_Face face = reinterpret_cast<FT_Face>(1);
    EXPECT_NE(0, FreetypeRenderer::face_requester(nullptr, library, nullptr, &face));
    EXPECT_EQ(nullptr, face);
    FT_Done_FreeType(library);
}

std::string g_swapped, g_fifo;

// After the font's first open, a FIFO takes its name: any later open of the
// path would wait for a writer.
void SwapForAFifo(const char* path, int fd)
{
    if (fd >= 0 && !g_swapped.empty() && g_swapped == path) {
        rename(g_fifo.c_str(), g_swapped.c_str());
        g_swapped.clear();
    }
}

// A font replaced by a FIFO right after it was opened: the renderer reads
// the font it opened, whole (glyphs, metrics and, in the library, the
// OpenType tables that shape Arabic), and never opens the path again.
TEST(TextFiles, AFontReplacedAfterItsOpenIsReadAsOpened)
{
    const std::string dir = testing_support::MakeTempDir("font-swap");
    const std::string font = dir + "/font.ttf";
    testing_support::WriteFile(font, testing_support::ReadFile(text_test::kSans));
    g_fifo = dir + "/fifo";
    ASSERT_EQ(0, mkfifo(g_fifo.c_str(), 0666));
    g_swapped = font;
    sim::SetOpenHook(SwapForAFifo);
    FontRenderer* renderer = nullptr;
    const auto took = TimeBounded([&] { renderer = new FontRenderer(Path(font)); }, {font});
    sim::SetOpenHook(nullptr);
    EXPECT_TRUE(g_swapped.empty()) << "the font was never opened";
    EXPECT_LT(took, kAtOnce);
    ASSERT_TRUE(renderer->HasEngine());

    FontRenderer original{Path(text_test::kSans)};
    for (const std::string& text :
         {std::string("abc"), text_test::Utf8({0x644, 0x627, 0x20, 0x633, 0x644, 0x627, 0x645})}) {
        SCOPED_TRACE(text);
        const int width = renderer->TextWidth(Text(text), CHARSET_UTF8, -1, 0, 16384, nullptr);
        EXPECT_GT(width, 0);
        EXPECT_EQ(original.TextWidth(Text(text), CHARSET_UTF8, -1, 0, 16384, nullptr), width);
    }
    EXPECT_EQ(original.GetLineHeight(), renderer->GetLineHeight());
    delete renderer;
}

} // namespace
