// PNG decoding through libpng: the transforms, the row source of the
// drawers and the streaming decoder (a file decoded row by row, or the whole
// image the cache holds replayed), the row converters into surface pixels,
// and the header reader with the geometry it keeps per file.
#include "DrawBitmap2_pngdecode.h"

#include <fcntl.h>
#include <png.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <memory>

#include "DirectGraphicsInternal.h"
#include "Platform_Lib/Graphics/DirectGraphicsOnBoard3.h"
#include "Platform_Lib/Graphics/DrawBitmap2.h"

namespace
{

const uint64_t kMaxWholeImagePixels = 2000000;

// The library names libpng's own limit of rows.
static_assert(PNG_USER_HEIGHT_MAX == dg_internal::kTallestImage, "libpng's limit of rows");

png_structp CreateReadStruct()
{
    // Built against libpng 1.6.7; any 1.6 library reads for it.
    return png_create_read_struct("1.6.7", nullptr, nullptr, nullptr);
}

// What a reader makes of the image's rows.
enum class PngRows {
    HeaderGeometry, // the header's bit depth and bytes per pixel: alpha stripped, grey kept
    Rgba,           // R, G, B, A bytes per pixel for drawing
    Argb,           // ARGB words as an ARGB surface holds them (little-endian: B, G, R, A)
};

// The one libpng transform set-up of the header reader and the row source: 8-bit channels, palettes
// and low-depth grey expanded, transparency as alpha, a filler byte after
// the colour. Returns whether the image is interlaced (libpng then delivers
// it in passes).
bool SetTransforms(png_structp png, png_infop info, int depth, int colourType, PngRows rows)
{
    if (depth == 16)
        png_set_strip_16(png);
    if (depth < 8)
        png_set_packing(png);
    if (rows == PngRows::HeaderGeometry)
        png_set_strip_alpha(png);
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (rows != PngRows::HeaderGeometry &&
        (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA))
        png_set_gray_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (rows == PngRows::Argb)
        png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    return png_set_interlace_handling(png) != 1;
}

} // namespace

namespace dg_png
{

void RowRgbaToArgb(const png_byte* in, uint32_t* out, int width)
{
    for (int i = 0; i < width; ++i, in += 4)
        out[i] = ((uint32_t)in[3] << 24) | ((uint32_t)in[0] << 16) | ((uint32_t)in[1] << 8) | in[2];
}

void RowArgbKeyed(const uint32_t* in, uint32_t* out, int width, uint32_t colorKey)
{
    for (int i = 0; i < width; ++i)
        out[i] = in[i] == colorKey ? DG_TRANSPARENT_COLOR : in[i];
}

uint32_t* PixelRow(const dg_imagecache::Pixels* p, int r)
{
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(p->data) + (size_t)r * p->pitch);
}

void PngDecodeFree(PngDecode* d)
{
    if (d->png)
        png_destroy_read_struct(&d->png, d->info ? &d->info : nullptr, nullptr);
    d->png = nullptr;
    d->info = nullptr;
    if (d->rows) {
        free(d->rows[0]); // the block of every row
        free(d->rows);
        d->rows = nullptr;
    }
    free(d->row);
    d->row = nullptr;
    delete d->imageToCache;
    d->imageToCache = nullptr;
    if (d->fp)
        fclose(d->fp);
    d->fp = nullptr;
}

bool PngDecodeCreate(PngDecode* d)
{
    d->png = CreateReadStruct();
    d->info = d->png ? png_create_info_struct(d->png) : nullptr;
    return d->info != nullptr;
}

void PngDecodeStart(PngDecode* d, bool updateInfo)
{
    if (d->cachedImage) {
        d->width = d->cachedImage->width;
        d->height = d->cachedImage->height;
        d->interlaced = false;
        return;
    }
    png_structp png = d->png;
    png_infop info = d->info;
    png_init_io(png, d->fp);
    png_read_info(png, info);
    png_uint_32 w, h;
    int depth, colourType;
    png_get_IHDR(png, info, &w, &h, &depth, &colourType, nullptr, nullptr, nullptr);
    d->interlaced =
        SetTransforms(png, info, depth, colourType, d->argb ? PngRows::Argb : PngRows::Rgba);
    if (updateInfo)
        png_read_update_info(png, info);
    d->width = (int)w;
    d->height = (int)h;
}

} // namespace dg_png

namespace
{

using dg_png::PngDecode;

// An interlaced image is held whole: refused (after the message) above
// kMaxWholeImagePixels.
bool InterlacedFits(const PngDecode* d)
{
    if (d->interlaced && (uint64_t)d->width * (uint64_t)d->height > kMaxWholeImagePixels) {
        puts("XXXXXXXXXXXXXXXXXXXXXXXXXXXXXX - FW - orig img is bigger than 2M pixels !!");
        return false;
    }
    return true;
}

// Decoded from the file: gathered for the next draw when the cache takes it
// (its size counted in 64 bits: a size_t of 32 would wrap). Without memory
// for it, nothing is cached.
void StartImageToCache(PngDecode* d)
{
    const size_t rowBytes = (size_t)d->width * 4;
    const uint64_t imageBytes = (uint64_t)rowBytes * (uint64_t)d->height;
    if (d->cachedImage || !d->mayCache || d->width <= 0 || d->height <= 0 ||
        imageBytes > SIZE_MAX || !dg_imagecache::Fits((size_t)imageBytes))
        return;
    if (void* data = malloc(rowBytes * (size_t)d->height))
        d->imageToCache =
            new dg_imagecache::Pixels{data, d->width, d->height, (int)rowBytes, DSPF_ARGB};
}

// The row buffers: when interlaced, one block of the whole image and a
// table of pointers to its rows (no allocation per row); else one row.
// (InterlacedFits keeps the block within 2,000,000 pixels.)
bool MakeRowBuffers(PngDecode* d)
{
    const size_t rowBytes = (size_t)d->width * 4;
    if (!d->interlaced) {
        d->row = static_cast<png_bytep>(malloc(rowBytes));
        return d->row != nullptr;
    }
    png_bytep block = static_cast<png_bytep>(malloc(rowBytes * (size_t)d->height));
    d->rows =
        block ? static_cast<png_bytepp>(malloc((size_t)d->height * sizeof(png_bytep))) : nullptr;
    if (!d->rows) {
        free(block);
        return false;
    }
    for (int i = 0; i < d->height; ++i)
        d->rows[i] = block + (size_t)i * rowBytes;
    return true;
}

} // namespace

namespace dg_png
{

bool PngDecodeReady(PngDecode* d)
{
    if (!InterlacedFits(d))
        return false;
    StartImageToCache(d);
    if (!MakeRowBuffers(d))
        return false;
    if (d->interlaced)
        png_read_image(d->png, d->rows);
    return true;
}

} // namespace dg_png

namespace
{

// The next image row as the decoder delivers it (R, G, B, A bytes, or ARGB
// words: argb), and in *argb the same row as ARGB words where one is held
// (the row itself, or its copy in the image to cache), else null.
png_bytep NextRow(PngDecode* d, const uint32_t** argb)
{
    const int r = d->nextRow++;
    if (d->cachedImage) {
        uint32_t* row = dg_png::PixelRow(d->cachedImage, r);
        *argb = row;
        return reinterpret_cast<png_bytep>(row);
    }
    uint32_t* toCache = d->imageToCache ? dg_png::PixelRow(d->imageToCache, r) : nullptr;
    if (!d->interlaced && d->argb && toCache) {
        // Decoded straight into the image to cache.
        png_read_row(d->png, reinterpret_cast<png_bytep>(toCache), nullptr);
        *argb = toCache;
        return reinterpret_cast<png_bytep>(toCache);
    }
    png_bytep row = d->rows ? d->rows[r] : d->row;
    if (!d->interlaced)
        png_read_row(d->png, d->row, nullptr);
    if (toCache && d->argb)
        memcpy(toCache, row, (size_t)d->width * 4);
    else if (toCache)
        dg_png::RowRgbaToArgb(row, toCache, d->width);
    *argb = d->argb ? reinterpret_cast<const uint32_t*>(row) : toCache;
    return row;
}

} // namespace

namespace dg_png
{

png_bytep PngDecodeRow(PngDecode* d)
{
    const uint32_t* argb;
    return NextRow(d, &argb);
}

const uint32_t* PngDecodeRowArgb(PngDecode* d, uint32_t* scratch)
{
    const uint32_t* argb;
    png_bytep row = NextRow(d, &argb);
    if (argb)
        return argb;
    RowRgbaToArgb(row, scratch, d->width);
    return scratch;
}

void PngDecodeRest(PngDecode* d)
{
    if (!d->imageToCache || !d->png)
        return;
    if (setjmp(png_jmpbuf(d->png))) {
        delete d->imageToCache;
        d->imageToCache = nullptr;
        return;
    }
    while (d->nextRow < d->height)
        PngDecodeRow(d);
}

void PngDecodeCacheImage(PngDecode* d, const char* path, const dg_imagecache::FileStamp& stamp)
{
    if (!d->imageToCache || d->nextRow < d->height)
        return;
    dg_imagecache::Store(path, stamp, dg_imagecache::Kind::Png,
                         std::unique_ptr<dg_imagecache::Pixels>(d->imageToCache));
    d->imageToCache = nullptr;
}

bool OpenPng(const char* path, int width, int height, PngDecode* d, dg_imagecache::FileStamp* stamp,
             std::shared_ptr<const dg_imagecache::Pixels>* cachedImage)
{
    const int fd = dg_internal::OpenImageFile(path);
    if (fd < 0)
        return false;
    // The file opened is the one looked up, and the one whose pixels are
    // decoded and cached under its stamp, whatever replaces the path meanwhile.
    if (dg_imagecache::StampOf(fd, stamp)) {
        *cachedImage = dg_imagecache::Find(path, *stamp, dg_imagecache::Kind::Png);
        // An image of another size than the caller's header (read before
        // the file was replaced) is not served: the file is read as it is.
        if (*cachedImage && ((*cachedImage)->width != width || (*cachedImage)->height != height))
            cachedImage->reset();
        d->cachedImage = cachedImage->get();
        if (d->cachedImage) {
            close(fd);
            d->argb = true; // its rows are surface pixels already
            return true;
        }
        d->mayCache = true;
    }
    d->fp = fdopen(fd, "rb");
    if (!d->fp) {
        close(fd);
        return false;
    }
    return true;
}

} // namespace dg_png

extern "C" HRESULT DG_FreePngHeader(DGIMAGEHDR* header)
{
    return DG_FreeBmpHeader(header);
}

// ---- Header reader ------------------------------------------------------------------

namespace
{

// Everything libpng touches between setjmp and a long jump lives in this
// record (in memory, not in registers) and holds no C++ object.
struct PngHeaderJob {
    FILE* fp;
    png_structp png;
    png_infop info;
    DGIMAGEHDR* header;
    bool* interlaced;
};

bool ReadPngHeader(PngHeaderJob* job)
{
    if (setjmp(png_jmpbuf(job->png)))
        return false;
    png_structp png = job->png;
    png_infop info = job->info;
    png_init_io(png, job->fp);
    png_read_info(png, info);
    png_uint_32 width, height;
    int depth, colourType, interlace;
    png_get_IHDR(png, info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
    bool interlaced = SetTransforms(png, info, depth, colourType, PngRows::HeaderGeometry);
    if (job->interlaced)
        *job->interlaced = interlaced;
    png_read_update_info(png, info);
    png_get_IHDR(png, info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
    size_t rowBytes = png_get_rowbytes(png, info);
    // libpng limits width and height to 2^31 - 1; the row size may still
    // not fit an int.
    if (width == 0 || rowBytes > INT32_MAX)
        return false;
    DGIMAGEHDR* h = job->header;
    h->width = (int)width;
    h->height = (int)height;
    h->bpp = depth;
    h->bytes_per_pixel = (int)(rowBytes / width);
    h->pitch = (int)rowBytes;
    h->ori_width = (int)width;
    h->ori_height = (int)height;
    h->ENUM_IMG_TYPE = IMG_TYPE_PNG;
    return true;
}

// False (after the library's message naming the limit) for a PNG whose
// header claims more rows than libpng reads, before libpng is asked (it
// would refuse with a message of its own). Anything else is judged by
// libpng.
bool HeightRead(int fd)
{
    unsigned char b[24]; // signature, then the IHDR chunk: length, type, width, height
    if (pread(fd, b, sizeof b, 0) != (ssize_t)sizeof b || png_sig_cmp(b, 0, 8) != 0 ||
        memcmp(b + 12, "IHDR", 4) != 0)
        return true;
    return dg_internal::ImageHeightDrawn(png_get_uint_32(b + 20));
}

// A header as the reader makes it, from the geometry an earlier reading of
// the unchanged file found.
HRESULT HeaderFrom(const dg_imagecache::PngGeometry& g, const char* path, DGIMAGEHDR** out,
                   bool* interlaced)
{
    DGIMAGEHDR* h = static_cast<DGIMAGEHDR*>(calloc(1, sizeof(DGIMAGEHDR)));
    if (!h || !(h->filename = strdup(path))) {
        free(h);
        return HR_FAIL;
    }
    h->width = h->ori_width = g.width;
    h->height = h->ori_height = g.height;
    h->bpp = g.bpp;
    h->bytes_per_pixel = g.bytesPerPixel;
    h->pitch = g.pitch;
    h->ENUM_IMG_TYPE = IMG_TYPE_PNG;
    if (interlaced)
        *interlaced = g.interlaced;
    if (out)
        *out = h;
    else
        DG_FreeBmpHeader(h);
    return HR_OK;
}

} // namespace

HRESULT DG_GetPngHeader_int(const char* path, DGIMAGEHDR** out, bool* interlaced)
{
    printf("DG_GetPngHeader_int filename%s\n", path ? path : "(null)");
    // A regular file only; the stream is made only when the file is read,
    // and the open file is stamped without a second lookup.
    const int fd = dg_internal::OpenImageFile(path);
    if (fd < 0) {
        printf("file %s not exist\n", path ? path : "(null)");
        return HR_FAIL;
    }
    printf("open %s OK!!!\n", path);
    // An unchanged file read before: its header from what that reading found.
    dg_imagecache::FileStamp stamp{};
    const bool stamped = dg_imagecache::StampOf(fd, &stamp);
    dg_imagecache::PngGeometry cachedGeometry;
    if (stamped && dg_imagecache::FindPngGeometry(path, stamp, &cachedGeometry)) {
        close(fd);
        return HeaderFrom(cachedGeometry, path, out, interlaced);
    }
    FILE* fp = HeightRead(fd) ? fdopen(fd, "rb") : nullptr;
    if (!fp) {
        close(fd);
        return HR_FAIL;
    }
    // The interlace flag is always found, so that a cached geometry has it.
    bool foundInterlaced = interlaced ? *interlaced : false;
    PngHeaderJob job = {fp, nullptr, nullptr, nullptr, &foundInterlaced};
    job.header = static_cast<DGIMAGEHDR*>(calloc(1, sizeof(DGIMAGEHDR)));
    job.png = job.header ? CreateReadStruct() : nullptr;
    job.info = job.png ? png_create_info_struct(job.png) : nullptr;
    bool ok = job.info && ReadPngHeader(&job);
    if (job.png)
        png_destroy_read_struct(&job.png, job.info ? &job.info : nullptr, nullptr);
    fclose(fp);
    if (interlaced)
        *interlaced = foundInterlaced;
    if (ok)
        ok = (job.header->filename = strdup(path)) != nullptr;
    if (!ok) {
        free(job.header);
        return HR_FAIL;
    }
    if (stamped) {
        const DGIMAGEHDR* h = job.header;
        dg_imagecache::StorePngGeometry(path, stamp,
                                        dg_imagecache::PngGeometry{h->width, h->height, h->bpp,
                                                                   h->bytes_per_pixel, h->pitch,
                                                                   foundInterlaced});
    }
    if (out)
        *out = job.header;
    else
        DG_FreeBmpHeader(job.header);
    return HR_OK;
}

HRESULT DG_GetPngHeader(char* path, DGIMAGEHDR** out)
{
    return DG_GetPngHeader_int(path, out, nullptr);
}
