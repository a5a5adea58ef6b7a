// Model of the display DMA "/dev/gdma0".
#include "GdmaModel.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <png.h>

#include "FpPhysicalMemory.h"
#include "SeEngineModel.h"

namespace sim
{

namespace
{

template <typename T> T field(const uint8_t* record, size_t offset)
{
    T v;
    std::memcpy(&v, record + offset, sizeof v);
    return v;
}

// Bytes per pixel and engine format of a display format code.
bool displayFormat(int code, uint32_t* engineFormat)
{
    switch (code) {
    case 39:
        *engineFormat = 7;
        return true;
    case 36:
        *engineFormat = 4;
        return true;
    default:
        return false;
    }
}

} // namespace

size_t GdmaModel::RecordSize(unsigned long request)
{
    switch (request) {
    case kInputSize:
        return 24;
    case kWinCreate:
        return 28;
    case kWinUpdate:
        return 60;
    case kWinConfig:
        return 84;
    case kOutputWindow:
        return 12;
    case kVerticalFlip:
        return 4;
    default:
        return 0;
    }
}

int GdmaModel::Open(int, int)
{
    if (failOpen) {
        errno = ENODEV;
        return -1;
    }
    std::lock_guard<std::mutex> g(m_lock);
    ++m_open;
    return 0;
}

int GdmaModel::Close(int)
{
    std::lock_guard<std::mutex> g(m_lock);
    --m_open;
    return 0;
}

int GdmaModel::OpenCount() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_open;
}

int GdmaModel::Ioctl(int, unsigned long request, void* arg)
{
    const size_t size = RecordSize(request);
    Record(request, size ? arg : nullptr, size);
    if (!size) {
        errno = ENOTTY;
        return -1;
    }
    if (!arg) {
        errno = EFAULT;
        return -1;
    }
    const uint8_t* record = static_cast<const uint8_t*>(arg);
    if (request == kWinCreate) {
        if (failCreate)
            return -1;
        std::lock_guard<std::mutex> g(m_lock);
        return m_nextId[field<int32_t>(record, 0)]++;
    }
    if (request == kWinConfig)
        show(record);
    return 0;
}

void GdmaModel::show(const uint8_t* record)
{
    Picture p;
    p.plane = field<int32_t>(record, 0);
    p.windowId = record[4];
    p.x = field<int16_t>(record, 6);
    p.y = field<int16_t>(record, 8);
    p.width = field<uint16_t>(record, 10);
    p.height = field<uint16_t>(record, 12);
    p.colorFormat = field<int32_t>(record, 16);
    p.xOffset = field<uint16_t>(record, 40);
    p.yOffset = field<uint16_t>(record, 48);
    p.pitch = field<uint16_t>(record, 56);
    p.bufferAddr = field<uint32_t>(record, 64);
    uint32_t format;
    if (displayFormat(p.colorFormat, &format) && p.width > 0 && p.height > 0) {
        const uint32_t bpp = SeEngineModel::PixelBytes(format);
        const size_t row = static_cast<size_t>(p.width) * bpp;
        const size_t first = static_cast<size_t>(p.yOffset) * p.pitch + p.xOffset * bpp;
        const size_t span = first + static_cast<size_t>(p.height - 1) * p.pitch + row;
        const uint8_t* mem = static_cast<const uint8_t*>(FpPhysToHost(p.bufferAddr, span));
        if (mem && row <= p.pitch) {
            p.bytes.resize(row * p.height);
            for (int y = 0; y < p.height; ++y)
                std::memcpy(&p.bytes[row * y], mem + first + static_cast<size_t>(y) * p.pitch, row);
        }
    }
    std::string path;
    {
        std::lock_guard<std::mutex> g(m_lock);
        p.shows = m_shown.shows + 1;
        m_shown = p;
        path = pngOnShow;
    }
    if (!path.empty())
        WritePng(path);
}

GdmaModel::Picture GdmaModel::Shown() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_shown;
}

std::vector<uint32_t> GdmaModel::ShownArgb(bool alphaLast) const
{
    const Picture p = Shown();
    uint32_t format;
    std::vector<uint32_t> argb;
    if (p.bytes.empty() || !displayFormat(p.colorFormat, &format))
        return argb;
    const uint32_t bpp = SeEngineModel::PixelBytes(format);
    argb.resize(static_cast<size_t>(p.width) * p.height);
    for (size_t i = 0; i < argb.size(); ++i)
        argb[i] = SeEngineModel::ToArgb(format, alphaLast,
                                        SeEngineModel::LoadPixel(format, false, &p.bytes[i * bpp]));
    return argb;
}

bool GdmaModel::WritePng(const std::string& path, bool alphaLast) const
{
    const Picture p = Shown();
    const std::vector<uint32_t> argb = ShownArgb(alphaLast);
    if (argb.empty())
        return false;
    const std::string part = path + ".part";
    FILE* f = std::fopen(part.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<uint8_t> row(static_cast<size_t>(p.width) * 4);
    volatile bool ok = false;
    if (info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, f);
        png_set_IHDR(png, info, p.width, p.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x) {
                const uint32_t c = argb[static_cast<size_t>(y) * p.width + x];
                row[4 * x] = static_cast<uint8_t>(c >> 16);
                row[4 * x + 1] = static_cast<uint8_t>(c >> 8);
                row[4 * x + 2] = static_cast<uint8_t>(c);
                row[4 * x + 3] = static_cast<uint8_t>(c >> 24);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    // Renamed into place, so a reader never sees half a picture.
    return ok && std::rename(part.c_str(), path.c_str()) == 0;
}

} // namespace sim
