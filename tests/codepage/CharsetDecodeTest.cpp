// The renderer's character-set helpers: decoding, conversion to UTF-8, the
// UTF-8 test, counting, the subtitle encodings and the script classes.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "RenderStandIn.h"
#include "render.h"

namespace
{

typedef std::vector<uint8_t> Bytes;

// A text buffer starting at an odd address (UTF-16 units are read byte by
// byte), followed by four zero bytes.
class Text
{
public:
    explicit Text(const Bytes& bytes) : storage_(bytes.size() + 5, 0)
    {
        if (!bytes.empty())
            memcpy(storage_.data() + 1, bytes.data(), bytes.size());
    }
    char* get() { return storage_.data() + 1; }

private:
    std::vector<char> storage_;
};

class Charset : public testing::Test
{
protected:
    void SetUp() override { codepage_test::Reset(); }
    void TearDown() override { codepage_test::Reset(); }
    FontRenderer renderer_{codepage_test::FontPath()};
};

struct DecodeCase {
    unsigned charset;
    Bytes bytes;
    unsigned long code;
    int length;
};

TEST_F(Charset, DecodesOneCharacterInEveryCharset)
{
    const DecodeCase cases[] = {
        {0x00, {0xE9, 0x41}, 0xE9, 1},
        {0x01, {0x2D, 0x4E}, 0x4E2D, 2},
        {0x02, {0x4E, 0x2D}, 0x4E2D, 2},
        {0x02, {0x00, 0x41}, 0x41, 2},
        {0x03, {0x41}, 0x41, 1},
        {0x03, {0xC3, 0xA9}, 0xE9, 2},
        {0x03, {0xE4, 0xB8, 0xAD}, 0x4E2D, 3},
        {0x03, {0xF0, 0x9F, 0x98, 0x80}, 0x1F600, 4},
        {0x03, {0xC3, 0x41}, 0xC3, 1}, // missing continuation
        {0x03, {0xE4, 0xB8}, 0xE4, 1}, // cut by the terminator
        {0x03, {0xF0, 0x9F, 0x98, 0x41}, 0xF0, 1},
        {0x03, {0x80, 0x80}, 0x80, 1}, // stray continuation
        {0x03, {0xF8, 0x88, 0x80, 0x80, 0x80}, 0xF8, 1},
        {0x03, {0xFF}, 0xFF, 1},
        {0x03, {0xC0, 0x80}, 0x00, 2}, // over-long forms decode as written
        {0x21, {0xD6, 0xD0}, 0x4E2D, 2},
        {0x20, {0xA4, 0x40}, 0x4E00, 2},
        {0x23, {0xB0, 0xA1}, 0xAC00, 2},
#ifndef VQ_FLASHPANE
        {0x14, {0xC7}, 0x0627, 1},
        {0x18, {0xA1}, 0x0E01, 1},
        {0x22, {0x82, 0xA0}, 0x3042, 2},
#else
        // flashpane has no Arabic, Thai or Shift-JIS converter.
        {0x14, {0xC7}, 0xC7, 1},
        {0x18, {0xA1}, 0xA1, 1},
        {0x22, {0x82, 0xA0}, 0x82, 1},
#endif
        {0x10, {0xB0, 0xA1}, 0xB0, 1}, // codes outside the table: single bytes
        {0x17, {0xFE}, 0xFE, 1},
        {0xFF, {0xC3, 0xA9}, 0xC3, 1},
    };
    for (const DecodeCase& c : cases) {
        Text text(c.bytes);
        int length = -1;
        EXPECT_EQ(c.code, FontRenderer::get_char_code(text.get(), static_cast<char>(c.charset),
                                                      &length, nullptr, false))
            << std::hex << "charset 0x" << c.charset << " first byte 0x" << int(c.bytes[0]);
        EXPECT_EQ(c.length, length)
            << std::hex << "charset 0x" << c.charset << " first byte 0x" << int(c.bytes[0]);
    }
    EXPECT_EQ(0, codepage_test::Recorded().rendererRequests);
}

TEST_F(Charset, LigatureGroupingAsksTheRendererOnlyWhenOneExists)
{
    // "a", U+0627, U+0644 and "b": 1 + 2 + 2 + 1 bytes.
    Text text({0x61, 0xD8, 0xA7, 0xD9, 0x84, 0x62});
    int length = 0;

    // No renderer and no manager: one glyph per character, nothing created.
    EXPECT_EQ(0x61u, FontRenderer::get_char_code(text.get(), 3, &length, nullptr, true));
    EXPECT_EQ(1, length);
    EXPECT_EQ(nullptr, static_cast<ResourceMgr*>(ResourceMgr::p));

    // A manager exists: its renderer is fetched for ligatures only. The
    // FreeType engine joins no characters: each stays one unit.
    FontRenderer managers(codepage_test::FontPath());
    ResourceMgr manager;
    ResourceMgr::p.m_p = &manager;
    codepage_test::Recorded().managerRenderer = &managers;
    FontRenderer::get_char_code(text.get(), 3, &length, nullptr, false);
    EXPECT_EQ(1, length);
    EXPECT_EQ(0, codepage_test::Recorded().rendererRequests);
    EXPECT_EQ(0x627u, FontRenderer::get_char_code(text.get() + 1, 3, &length, nullptr, true));
    EXPECT_EQ(2, length);
    EXPECT_EQ(1, codepage_test::Recorded().rendererRequests);

    // A renderer handed in answers itself: every character of the text,
    // Latin and Arabic, is one unit.
    const struct {
        int at;
        unsigned long code;
        int length;
    } cases[] = {{0, 0x61, 1}, {1, 0x627, 2}, {3, 0x644, 2}, {5, 0x62, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.code,
                  FontRenderer::get_char_code(text.get() + c.at, 3, &length, &renderer_, true))
            << "at " << c.at;
        EXPECT_EQ(c.length, length) << "at " << c.at;
    }
    EXPECT_EQ(1, codepage_test::Recorded().rendererRequests);

    // A manager without a renderer: one glyph per character.
    codepage_test::Recorded().managerAnswer = false;
    codepage_test::Recorded().managerRenderer = nullptr;
    FontRenderer::get_char_code(text.get() + 1, 3, &length, nullptr, true);
    EXPECT_EQ(2, length);
    EXPECT_EQ(2, codepage_test::Recorded().rendererRequests);
}

// A sample text per charset and its characters in UTF-8.
struct Sample {
    unsigned charset;
    Bytes text;                    // without terminator
    std::vector<std::string> utf8; // one string per character
};

std::vector<Sample> Samples()
{
    return {
        {0x00, {0x41, 0xE9}, {"A", "\xC3\xA9"}},
        {0x01, {0x41, 0x00, 0x2D, 0x4E, 0xE9, 0x00}, {"A", "\xE4\xB8\xAD", "\xC3\xA9"}},
        {0x02, {0x00, 0x41, 0x4E, 0x2D, 0x00, 0xE9}, {"A", "\xE4\xB8\xAD", "\xC3\xA9"}},
        {0x03, {0x41, 0xE4, 0xB8, 0xAD, 0xC3}, {"A", "\xE4\xB8\xAD", "\xC3\x83"}},
#ifndef VQ_FLASHPANE
        {0x14, {0x41, 0xC7}, {"A", "\xD8\xA7"}},
        {0x18, {0x41, 0xA1}, {"A", "\xE0\xB8\x81"}},
        {0x22, {0x41, 0x82, 0xA0}, {"A", "\xE3\x81\x82"}},
#endif
        {0x20, {0x41, 0xA4, 0x40}, {"A", "\xE4\xB8\x80"}},
        {0x21, {0x41, 0xD6, 0xD0, 0x80}, {"A", "\xE4\xB8\xAD", "\xE2\x82\xAC"}},
        {0x23, {0x41, 0xB0, 0xA1}, {"A", "\xEA\xB0\x80"}},
        {0x12, {0x41, 0xB0}, {"A", "\xC2\xB0"}},
    };
}

const unsigned kAllCharsets[] = {0x00, 0x01, 0x02, 0x03, 0x10, 0x11, 0x12, 0x13, 0x14,
                                 0x15, 0x16, 0x17, 0x18, 0x20, 0x21, 0x22, 0x23, 0xFF};

// What charset_convert must leave in a destination of size bytes: the
// characters that fit whole, then a terminator when there is room.
std::string ExpectedConversion(const std::vector<std::string>& chars, unsigned size)
{
    std::string out;
    for (const std::string& c : chars) {
        if (out.size() + c.size() > size)
            break;
        out += c;
    }
    if (out.size() < size)
        out.push_back('\0');
    return out;
}

TEST_F(Charset, ConvertsEveryCharsetToUtf8WithAndWithoutRoom)
{
    for (const Sample& s : Samples()) {
        Bytes terminated = s.text;
        terminated.insert(terminated.end(), {0, 0});
        size_t full = 0;
        for (const std::string& c : s.utf8)
            full += c.size();
        for (unsigned size = 0; size <= full + 2; ++size) {
            Text src(terminated);
            char dst[32];
            memset(dst, 0x5A, sizeof dst);
            const std::string want = ExpectedConversion(s.utf8, size);
            const unsigned result = FontRenderer::charset_convert(static_cast<char>(s.charset), 3,
                                                                  src.get(), dst, size);
            EXPECT_EQ(want.size(), result)
                << std::hex << "charset 0x" << s.charset << std::dec << " size " << size;
            EXPECT_EQ(want, std::string(dst, want.size()))
                << std::hex << "charset 0x" << s.charset << " size " << size;
            EXPECT_EQ(0x5A, dst[want.size()]) << "wrote past its result, size " << size;
        }
    }
}

TEST_F(Charset, ConvertsToNothingButUtf8)
{
    for (unsigned from : kAllCharsets) {
        for (unsigned to : kAllCharsets) {
            if (to == 3)
                continue;
            Text src({0x41, 0x42, 0, 0});
            char dst[8];
            memset(dst, 0x5A, sizeof dst);
            EXPECT_EQ(0u, FontRenderer::charset_convert(static_cast<char>(from),
                                                        static_cast<char>(to), src.get(), dst, 8))
                << from << " to " << to;
            EXPECT_EQ(std::string(8, '\x5A'), std::string(dst, 8));
        }
    }
    for (unsigned from : kAllCharsets) {
        Text src({0x41, 0, 0, 0});
        char dst[8];
        EXPECT_GT(FontRenderer::charset_convert(static_cast<char>(from), 3, src.get(), dst, 8), 0u)
            << from;
    }
}

TEST_F(Charset, ByteOrderMarkSwitchesUtf16Order)
{
    const struct {
        unsigned from;
        Bytes text;
        std::string out;
    } cases[] = {
        {1, {0xFE, 0xFF, 0x00, 0x41, 0x00, 0x42, 0x00, 0x00}, std::string("AB\0", 3)},
        {2, {0xFF, 0xFE, 0x41, 0x00, 0x42, 0x00, 0x00, 0x00}, std::string("AB\0", 3)},
        {1, {0xFF, 0xFE, 0x2D, 0x4E, 0x00, 0x00}, std::string("\xE4\xB8\xAD\0", 4)},
        {2, {0xFE, 0xFF, 0x4E, 0x2D, 0x00, 0x00}, std::string("\xE4\xB8\xAD\0", 4)},
        {1,
         {0x41, 0x00, 0xFF, 0xFE, 0x00, 0x00},
         std::string("A\xEF\xBB\xBF\0", 5)}, // not at the start
        {2, {0xFE, 0xFF, 0x00, 0x00}, std::string("\0", 1)},
        {3,
         {0xFF, 0xFE, 0x41, 0x00},
         std::string("\xC3\xBF\xC3\xBE"
                     "A\0",
                     6)}, // only UTF-16 reads it
    };
    for (const auto& c : cases) {
        Text src(c.text);
        char dst[16];
        EXPECT_EQ(c.out.size(),
                  FontRenderer::charset_convert(static_cast<char>(c.from), 3, src.get(), dst, 16));
        EXPECT_EQ(c.out, std::string(dst, c.out.size()));
    }
}

TEST_F(Charset, ConversionEndsAtCodesBeyondSixteenBits)
{
    Text src({0x41, 0xF0, 0x9F, 0x98, 0x80, 0x42, 0x00});
    char dst[16];
    EXPECT_EQ(2u, FontRenderer::charset_convert(3, 3, src.get(), dst, 16));
    EXPECT_EQ(std::string("A\0", 2), std::string(dst, 2));

    Text gbk({0xD6, 0xD0, 0x00});
    EXPECT_EQ(3u, FontRenderer::charset_convert(0x21, 3, gbk.get(), dst, 3));
    EXPECT_EQ("\xE4\xB8\xAD", std::string(dst, 3));
}

TEST_F(Charset, TellsUtf8FromOtherText)
{
    const struct {
        Bytes text;
        int length;
        unsigned charset;
        unsigned result;
    } cases[] = {
        {{0x61, 0x62, 0x63}, -1, 0x21, 0x21},
        {{0xC3, 0xA9}, -1, 0x21, 0x03},
        {{0xC3, 0x41}, -1, 0x21, 0xFF},
        {{0xC3, 0xA9}, 1, 0x21, 0xFF}, // sequence cut by the length
        {{0x61, 0xC3, 0xA9}, 1, 0x21, 0x21},
        {{0x80}, -1, 0x00, 0xFF},
        {{0xF8, 0x88, 0x80, 0x80, 0x80}, -1, 0x00, 0x03},       // five bytes
        {{0xFC, 0x84, 0x80, 0x80, 0x80, 0x80}, -1, 0x00, 0x03}, // six bytes
        {{0xFE, 0x80}, -1, 0x00, 0xFF},
        {{0xE4, 0xB8, 0xAD, 0x61}, -1, 0x00, 0x03},
        {{}, -1, 0x22, 0x22},
        {{0x41, 0x00, 0xC3, 0xA9}, -1, 0x01, 0x03}, // UTF-16 length: up to the 16-bit zero
        {{0x41, 0x00, 0xC3, 0xA9}, -1, 0x00, 0x00}, // otherwise up to the first zero byte
        {{0x41, 0x00, 0xC3, 0x00}, -1, 0x02, 0xFF},
    };
    for (const auto& c : cases) {
        Text text(c.text);
        EXPECT_EQ(c.result, static_cast<unsigned char>(FontRenderer::get_charset_from_string(
                                reinterpret_cast<unsigned char*>(text.get()), c.length,
                                static_cast<char>(c.charset))))
            << testing::PrintToString(c.text) << " length " << c.length;
    }
}

TEST_F(Charset, MeasuresTextLength)
{
    const struct {
        Bytes text;
        unsigned charset;
        int length;
    } cases[] = {
        {{0x41, 0x00, 0x42, 0x00}, 1, 4},
        {{0x00, 0x41, 0x00, 0x42}, 2, 4},
        {{0x00, 0x41}, 1, 2}, // a zero byte alone is no terminator
        {{0x41, 0x00, 0x42}, 3, 1},
        {{0xD6, 0xD0, 0x41}, 0x21, 3},
        {{}, 1, 0},
    };
    for (const auto& c : cases) {
        Text text(c.text);
        EXPECT_EQ(c.length, FontRenderer::mystrlen(text.get(), static_cast<char>(c.charset)));
    }
    EXPECT_EQ(0, FontRenderer::mystrlen(nullptr, 3));
}

TEST_F(Charset, CountsCharactersAndOffsets)
{
    Text utf8({0x68, 0xC3, 0xA9, 0x6C});
    EXPECT_EQ(3, renderer_.getStringWordCount(utf8.get(), 3));
    EXPECT_EQ(3, renderer_.getStringIdxByWordCount(utf8.get(), 3, 2));
    EXPECT_EQ(4, renderer_.getStringIdxByWordCount(utf8.get(), 3, 3));
    EXPECT_EQ(0, renderer_.getStringIdxByWordCount(utf8.get(), 3, 4));
    EXPECT_EQ(0, renderer_.getStringIdxByWordCount(utf8.get(), 3, 0));
    EXPECT_EQ(0, renderer_.getStringIdxByWordCount(utf8.get(), 3, -1));
    EXPECT_EQ(3, renderer_.getCharIndexByGlyphIndex(utf8.get(), 3, 2));
    EXPECT_EQ(4, renderer_.getCharIndexByGlyphIndex(utf8.get(), 3, 9));
    EXPECT_EQ(0, renderer_.getCharIndexByGlyphIndex(utf8.get(), 3, 0));

    Text gbk({0x41, 0xD6, 0xD0, 0x42});
    EXPECT_EQ(3, renderer_.getStringWordCount(gbk.get(), 0x21));
    EXPECT_EQ(3, renderer_.getStringIdxByWordCount(gbk.get(), 0x21, 2));
    EXPECT_EQ(4, renderer_.getStringWordCount(gbk.get(), 0x00));

    // A UTF-16 text whose first character is below U+0100 is not empty.
    Text le({0x41, 0x00, 0x2D, 0x4E});
    Text be({0x00, 0x41, 0x4E, 0x2D});
    EXPECT_EQ(2, renderer_.getStringWordCount(le.get(), 1));
    EXPECT_EQ(2, renderer_.getStringWordCount(be.get(), 2));
    EXPECT_EQ(2, renderer_.getStringIdxByWordCount(be.get(), 2, 1));
    EXPECT_EQ(4, renderer_.getCharIndexByGlyphIndex(le.get(), 1, 5));

    Text empty({});
    EXPECT_EQ(0, renderer_.getStringWordCount(empty.get(), 1));
    EXPECT_EQ(0, renderer_.getStringWordCount(nullptr, 3));
    EXPECT_EQ(0, renderer_.getStringIdxByWordCount(nullptr, 3, 1));
    EXPECT_EQ(0, renderer_.getCharIndexByGlyphIndex(nullptr, 3, 1));
}

TEST_F(Charset, ConvertsToSixteenBitUnits)
{
    Text text({0x41, 0xE4, 0xB8, 0xAD, 0xF0, 0x9F, 0x98, 0x80});
    unsigned short* units = nullptr;
    ASSERT_EQ(3, renderer_.convertToUnicodeString(text.get(), 3, &units));
    ASSERT_NE(nullptr, units);
    EXPECT_EQ(0x41, units[0]);
    EXPECT_EQ(0x4E2D, units[1]);
    EXPECT_EQ(0xF600, units[2]); // low 16 bits of U+1F600
    EXPECT_EQ(0, units[3]);
    free(units);

    Text empty({});
    ASSERT_EQ(0, renderer_.convertToUnicodeString(empty.get(), 2, &units));
    ASSERT_NE(nullptr, units);
    EXPECT_EQ(0, units[0]);
    free(units);
}

TEST(SubtitleEncoding, MapsToCharsets)
{
    const unsigned want[] = {0x03, 0x21, 0x20, 0x10, 0x12, 0x13, 0x11,
                             0x15, 0x16, 0x17, 0x22, 0x23, 0x03};
    for (int value = 0; value <= 12; ++value)
        EXPECT_EQ(want[value], static_cast<unsigned char>(
                                   TextEncodingToCharset(static_cast<text_encoding>(value))))
            << value;
    EXPECT_EQ(3, TextEncodingToCharset(static_cast<text_encoding>(-1)));
    EXPECT_EQ(3, TextEncodingToCharset(static_cast<text_encoding>(255)));
}

TEST(ScriptClass, ClassifiesCodesAtTheRangeEdges)
{
    const struct {
        unsigned long code;
        int lang;
    } cases[] = {
        {0x0DFF, 12}, {0x0E00, 15}, {0x0E7F, 15}, {0x0E80, 0},  {0x05FF, 0},  {0x0600, 1},
        {0x06FF, 1},  {0xFB4F, 2},  {0xFB50, 1},  {0xFDFF, 1},  {0xFE00, 0},  {0xFE70, 1},
        {0xFEFF, 1},  {0x0590, 0},  {0x0591, 2},  {0x05F4, 2},  {0xFB00, 2},  {0x0900, 3},
        {0x097F, 3},  {0xA8E0, 3},  {0xA8FF, 3},  {0x1CD0, 3},  {0x1CFF, 3},  {0x0980, 4},
        {0x09FF, 4},  {0x0A00, 5},  {0x0A7F, 5},  {0x0A80, 6},  {0x0AFF, 6},  {0x0B00, 7},
        {0x0B7F, 7},  {0x0B80, 8},  {0x0BFF, 8},  {0x0C00, 9},  {0x0C7F, 9},  {0x0C80, 10},
        {0x0CFF, 10}, {0x0D00, 11}, {0x0D7F, 11}, {0x0D80, 12}, {0x1900, 13}, {0x194F, 13},
        {0x1950, 0},  {0xA800, 14}, {0xA82F, 14}, {0xA830, 0},  {0x4DFF, 0},  {0x4E00, 16},
        {0x9FFF, 16}, {0xA000, 0},  {0x41, 0},    {0x1F600, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.lang, FontRenderer::getUnicodeLang(c.code)) << std::hex << c.code;

    EXPECT_FALSE(FontRenderer::IS_CJK(0x2E7F));
    EXPECT_TRUE(FontRenderer::IS_CJK(0x2E80));
    EXPECT_TRUE(FontRenderer::IS_CJK(0x1F600));
    EXPECT_TRUE(FontRenderer::IS_ARABIC(0xFE70));
    EXPECT_FALSE(FontRenderer::IS_ARABIC(0xFE6F));
    EXPECT_TRUE(FontRenderer::IS_HEBREW(0x05F4));
    EXPECT_FALSE(FontRenderer::IS_HEBREW(0xFB00)); // the test is narrower than the class
    EXPECT_TRUE(FontRenderer::IS_THAI(0x0E01));
    EXPECT_FALSE(FontRenderer::IS_THAI(0x0E80));
}

TEST(ScriptClass, StringFormsTakeTheFirstClassifiedCode)
{
    unsigned long codes[] = {0x41, 0x20, 0x05D0, 0x0627};
    EXPECT_EQ(2, FontRenderer::getUnicodeLang_STRING(codes, 4));
    EXPECT_EQ(0, FontRenderer::getUnicodeLang_STRING(codes, 2));
    EXPECT_EQ(0, FontRenderer::getUnicodeLang_STRING(nullptr, 3));

    OTF_Glyph glyphs[4] = {};
    for (int i = 0; i < 4; ++i)
        glyphs[i].c = static_cast<int>(codes[i]);
    OTF_GlyphString gs = {};
    gs.size = 4;
    gs.used = 4;
    gs.glyphs = glyphs;
    EXPECT_EQ(2, FontRenderer::getUnicodeLang_STRING(gs));
    EXPECT_TRUE(FontRenderer::IS_HEBREW_STRING(gs));
    EXPECT_TRUE(FontRenderer::IS_ARABIC_STRING(gs));
    EXPECT_FALSE(FontRenderer::IS_THAI_STRING(gs));
    gs.used = 3; // only used glyphs count
    EXPECT_FALSE(FontRenderer::IS_ARABIC_STRING(gs));
    gs.used = 0;
    EXPECT_EQ(0, FontRenderer::getUnicodeLang_STRING(gs));
}

} // namespace
