// Fuzz target: charset_convert and get_char_code on any text in any charset
// code. Input: charset code, destination size, then the text (terminated
// here by four zero bytes, enough for UTF-16 at any length).
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "RenderStandIn.h"
#include "render.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const char charset = static_cast<char>(data[0]);
    const unsigned room = data[1];
    std::vector<char> text(data + 2, data + size);
    text.insert(text.end(), 4, 0);

    // The destination is exactly room bytes, so a write past it is caught.
    char* dst = static_cast<char*>(malloc(room == 0 ? 1 : room));
    const unsigned written = FontRenderer::charset_convert(charset, 3, text.data(), dst, room);
    if (written > room)
        abort();
    free(dst);

    static FontRenderer renderer(codepage_test::FontPath());
    const int end = FontRenderer::mystrlen(text.data(), charset);
    for (int at = 0; at < end;) {
        int length = 0;
        FontRenderer::get_char_code(text.data() + at, charset, &length, &renderer,
                                    (data[1] & 1) != 0);
        if (length < 1 || at + length > end + 1)
            abort();
        at += length;
    }

    FontRenderer::get_charset_from_string(reinterpret_cast<unsigned char*>(text.data()), -1,
                                          charset);
    unsigned short* units = nullptr;
    renderer.convertToUnicodeString(text.data(), charset, &units);
    free(units);
    renderer.getStringIdxByWordCount(text.data(), charset, data[1]);
    renderer.getCharIndexByGlyphIndex(text.data(), charset, data[1]);
    return 0;
}
