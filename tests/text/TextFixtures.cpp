// Fonts and texts shared by the text renderer's suites.
#include "TextFixtures.h"

#include "TestFiles.h"

namespace text_test
{

const char kSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char kSansMono[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
const char kCjk[] = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

std::string Utf8(const std::vector<unsigned long>& codes)
{
    std::string out;
    for (unsigned long c : codes) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string Utf16Le(const std::vector<unsigned long>& codes)
{
    std::string out;
    for (unsigned long c : codes) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>((c >> 8) & 0xFF);
    }
    return out;
}

std::string WriteTruncatedFont()
{
    const std::string path = testing_support::MakeTempDir("font") + "/truncated.ttf";
    testing_support::WriteFile(path, testing_support::ReadFile(kSans).substr(0, 600));
    return path;
}

std::string WriteBitmapOnlyFont()
{
    std::string glyphs;
    const struct {
        const char* name;
        int code;
        const char* row;
    } chars[] = {{"space", 32, "0000"}, {"A", 65, "FFF0"}, {"B", 66, "FFF0"}};
    for (const auto& c : chars) {
        glyphs += std::string("STARTCHAR ") + c.name + "\nENCODING " + std::to_string(c.code) +
                  "\nSWIDTH 500 0\nDWIDTH 12 0\nBBX 12 24 0 -4\nBITMAP\n";
        for (int row = 0; row < 24; ++row)
            glyphs += std::string(c.row) + "\n";
        glyphs += "ENDCHAR\n";
    }
    const std::string path = testing_support::MakeTempDir("font") + "/blocks.bdf";
    testing_support::WriteFile(
        path, "STARTFONT 2.1\n"
              "FONT -velquin-blocks-medium-r-normal--24-240-75-75-c-120-iso10646-1\n"
              "SIZE 24 75 75\n"
              "FONTBOUNDINGBOX 12 24 0 -4\n"
              "STARTPROPERTIES 5\n"
              "PIXEL_SIZE 24\n"
              "FONT_ASCENT 20\n"
              "FONT_DESCENT 4\n"
              "CHARSET_REGISTRY \"ISO10646\"\n"
              "CHARSET_ENCODING \"1\"\n"
              "ENDPROPERTIES\n"
              "CHARS 3\n" +
                  glyphs + "ENDFONT\n");
    return path;
}

} // namespace text_test
