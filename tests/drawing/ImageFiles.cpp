// Small image files written by the tests: PNG, Windows bitmaps, "MV" headers.
#include "ImageFiles.h"

#include <png.h>
#include <stdio.h>
#include <string.h>

namespace imagefiles
{

bool WritePng(const std::string& path, const Png& p)
{
    FILE* fp = fopen(path.c_str(), "wb");
    if (!fp)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(fp);
        return false;
    }
    png_init_io(png, fp);
    // Any size the format holds, beyond what libpng reads (the readers'
    // refusals are tested on such files).
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_set_IHDR(png, info, p.width, p.height, p.bitDepth, p.colourType,
                 p.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> pal;
    for (size_t i = 0; i + 2 < p.palette.size(); i += 3)
        pal.push_back(png_color{p.palette[i], p.palette[i + 1], p.palette[i + 2]});
    if (!pal.empty())
        png_set_PLTE(png, info, pal.data(), (int)pal.size());
    if (!p.trns.empty())
        png_set_tRNS(png, info, p.trns.data(), (int)p.trns.size(), nullptr);
    if (!p.trnsColour.empty()) {
        png_color_16 c{};
        c.gray = p.trnsColour[0];
        if (p.trnsColour.size() >= 3) {
            c.red = p.trnsColour[0];
            c.green = p.trnsColour[1];
            c.blue = p.trnsColour[2];
        }
        png_set_tRNS(png, info, nullptr, 0, &c);
    }
    png_write_info(png, info);
    size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<png_bytep> rows(p.height);
    for (int y = 0; y < p.height; ++y)
        rows[y] = const_cast<png_bytep>(p.data.data() + (size_t)y * rowBytes);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    fclose(fp);
    return true;
}

std::function<uint32_t(int, int)> Solid(uint32_t argb)
{
    return [argb](int, int) { return (argb << 8) | 0xFFu; };
}

Png RgbaPng(int width, int height, const std::function<uint32_t(int, int)>& rgba, bool interlaced)
{
    Png p;
    p.width = width;
    p.height = height;
    p.interlaced = interlaced;
    p.data.resize((size_t)width * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t v = rgba(x, y);
            uint8_t* o = &p.data[((size_t)y * width + x) * 4];
            o[0] = v >> 24, o[1] = v >> 16, o[2] = v >> 8, o[3] = v;
        }
    return p;
}

namespace
{
void Put(std::string& s, size_t at, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        s[at + i] = (char)(v >> (8 * i));
}
} // namespace

std::string BmpHeader(int width, int height, int bpp, bool core)
{
    int dib = core ? 12 : 40;
    int offset = 14 + dib;
    uint32_t pitch = (uint32_t)(((bpp / 8) * (int64_t)width + 3) & ~3);
    uint32_t rows = height < 0 ? 0u - (uint32_t)height : (uint32_t)height;
    std::string s(offset, '\0');
    s[0] = 'B', s[1] = 'M';
    Put(s, 2, (uint32_t)offset + pitch * rows, 4);
    Put(s, 10, offset, 4);
    Put(s, 14, dib, 4);
    if (core) {
        Put(s, 18, width, 2);
        Put(s, 20, height, 2);
        Put(s, 22, 1, 2);
        Put(s, 24, bpp, 2);
    } else {
        Put(s, 18, (uint32_t)width, 4);
        Put(s, 22, (uint32_t)height, 4);
        Put(s, 26, 1, 2);
        Put(s, 28, bpp, 2);
        Put(s, 34, pitch * rows, 4);
    }
    return s;
}

std::string Bmp(int width, int height, int bpp, bool core,
                const std::function<uint32_t(int, int)>& pixel)
{
    std::string s = BmpHeader(width, height, bpp, core);
    const size_t offset = s.size();
    const int pitch = ((bpp / 8) * width + 3) & ~3;
    const int rows = height < 0 ? -height : height;
    s.resize(offset + (size_t)pitch * rows, '\0');
    if (pixel && bpp >= 8) {
        for (int y = 0; y < rows; ++y) {
            int fileRow = height < 0 ? y : rows - 1 - y; // bottom-up unless negative
            for (int x = 0; x < width; ++x)
                Put(s, offset + (size_t)fileRow * pitch + (size_t)x * (bpp / 8), pixel(x, y),
                    bpp / 8);
        }
    }
    return s;
}

std::string Mvt(uint32_t format, int width, int height, int oriWidth, int oriHeight, uint32_t size1,
                uint32_t size2, uint32_t size3)
{
    std::string s(32, '\0');
    s[0] = 'M', s[1] = 'V';
    Put(s, 4, format, 4);
    Put(s, 8, width, 2);
    Put(s, 10, height, 2);
    Put(s, 12, oriWidth, 2);
    Put(s, 14, oriHeight, 2);
    Put(s, 16, size1, 4);
    Put(s, 20, size2, 4);
    Put(s, 24, size3, 4);
    return s;
}

} // namespace imagefiles
