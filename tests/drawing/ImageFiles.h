// Small image files written by the tests: PNG through libpng in any colour
// type, Windows bitmaps and "MV" headers byte by byte.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

namespace imagefiles
{

struct Png {
    int width = 1;
    int height = 1;
    int colourType = 6; // PNG_COLOR_TYPE_RGBA
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<uint8_t> palette;     // r, g, b triples
    std::vector<uint8_t> trns;        // alpha of the palette's entries
    std::vector<uint16_t> trnsColour; // grey, or red, green, blue: the colour drawn transparent
    std::vector<uint8_t> data;        // packed rows, as libpng takes them
};

// False when libpng refuses.
bool WritePng(const std::string& path, const Png& png);
// An 8-bit RGBA image; rgba(x, y) gives 0xRRGGBBAA.
Png RgbaPng(int width, int height, const std::function<uint32_t(int, int)>& rgba,
            bool interlaced = false);
// rgba of RgbaPng for a solid image of an opaque ARGB colour.
std::function<uint32_t(int, int)> Solid(uint32_t argb);

// Bitmap file bytes: "BM" header, 40-byte DIB header (or 12-byte when
// core), pixel rows bottom-up padded to 4 bytes. pixel(x, y) gives the
// bytes of one pixel, blue first.
std::string Bmp(int width, int height, int bpp, bool core = false,
                const std::function<uint32_t(int, int)>& pixel = nullptr);
// The headers of that file alone, the sizes it gives included (its pixel
// rows are not made: any size may be asked for).
std::string BmpHeader(int width, int height, int bpp, bool core = false);
// 32-byte "MV" header followed by nothing.
std::string Mvt(uint32_t format, int width, int height, int oriWidth, int oriHeight, uint32_t size1,
                uint32_t size2, uint32_t size3);

} // namespace imagefiles
