// Image headers: Windows bitmaps, the platform maker's "MV" images, bitmaps
// tagged "MV" inside their file header, and PNG files through libpng.
#include "Platform_Lib/Graphics/DrawBitmap2.h"

#include <fcntl.h>
#include <png.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "DrawBitmap2Internal.h"

namespace
{

const char kSource[] = "DrawBitmap2";

uint32_t U16(const unsigned char* b, int at)
{
    return b[at] | (b[at + 1] << 8);
}
uint32_t U32(const unsigned char* b, int at)
{
    return (uint32_t)b[at] | ((uint32_t)b[at + 1] << 8) | ((uint32_t)b[at + 2] << 16) |
           ((uint32_t)b[at + 3] << 24);
}

// Bitmap fields, bytes 10 onward; false when the file is too short, the bit
// depth is below 8 or the row size does not fit an int.
bool ReadBitmapFields(const unsigned char* b, int n, DGIMAGEHDR* h)
{
    if (n < 18)
        return false;
    uint32_t dib = U32(b, 14);
    int64_t width, height;
    int bpp;
    if (dib == 12) {
        if (n < 26)
            return false;
        width = U16(b, 18), height = U16(b, 20), bpp = (int)U16(b, 24);
    } else {
        if (n < 30)
            return false;
        width = (int32_t)U32(b, 18), height = (int32_t)U32(b, 22), bpp = (int)U16(b, 28);
    }
    if (bpp < 8) {
        // Pitches are computed for 8 bits per pixel and more only.
        printf("%s(%s, %d ): ASSERT(%s) failed\n", "void ComputePitch(int, int, int*, int*)",
               kSource, 168, "bpp >= 8");
        return false;
    }
    int64_t pitch = ((int64_t)(bpp >> 3) * width + 3) & ~(int64_t)3;
    if (width < 0 || pitch > INT32_MAX)
        return false;
    h->width = (int)width;
    h->height = (int)height;
    h->bpp = bpp;
    h->bytes_per_pixel = bpp >> 3;
    h->pitch = (int)pitch;
    uint32_t offset = U32(b, 10);
    if (offset > INT32_MAX)
        return false;
    h->data_offset = (int)offset;
    return true;
}

bool ReadMvtFields(const unsigned char* b, int n, DGIMAGEHDR* h)
{
    if (n < 28)
        return false;
    h->sub_type = 1;
    uint32_t format = U32(b, 4);
    h->bytes_per_pixel = format == 4 ? 2 : 4;
    h->bpp = h->bytes_per_pixel * 8;
    h->width = (int)U16(b, 8);
    h->height = (int)U16(b, 10);
    h->ori_width = (int)U16(b, 12);
    h->ori_height = (int)U16(b, 14);
    h->pitch = h->bytes_per_pixel * h->width;
    h->data_offset = 32;
    uint64_t end = 32;
    for (int i = 0; i < 3; ++i) {
        end += U32(b, 16 + 4 * i);
        if (end > INT32_MAX)
            return false;
        h->section_offset[i] = (int)end;
    }
    return true;
}

} // namespace

HRESULT DG_GetBmpHeader(const char* path, DGIMAGEHDR** out)
{
    printf("DG_GetBmpHeader enter1111 filename=%s!\n", path ? path : "(null)");
    int fd = path ? open(path, O_RDONLY) : -1;
    if (fd < 0) {
        printf("Error opening file %s. \n", path ? path : "(null)");
        return HR_FAIL;
    }
    DGIMAGEHDR* h = static_cast<DGIMAGEHDR*>(calloc(1, sizeof(DGIMAGEHDR)));
    unsigned char b[64];
    ssize_t n = h ? read(fd, b, sizeof b) : -1;
    close(fd);
    bool ok = false;
    if (n < 0) {
        printf("[%s:%d] bitmap header read fail....................\n", kSource, 271);
    } else if (n >= 2 && b[0] == 'B' && b[1] == 'M') {
        ok = ReadBitmapFields(b, (int)n, h);
        if (ok)
            h->ori_width = h->width;
    } else if (n >= 2 && b[0] == 'M' && b[1] == 'V') {
        ok = ReadMvtFields(b, (int)n, h);
    } else if (n >= 10 && b[8] == 'M' && b[9] == 'V') {
        ok = ReadBitmapFields(b, (int)n, h);
        if (ok) {
            h->sub_type = 2;
            h->ori_width = (int)U16(b, 6);
        }
    }
    if (ok && (h->filename = strdup(path)) != nullptr) {
        if (h->sub_type != 1)
            h->ori_height = h->height;
        h->ENUM_IMG_TYPE = IMG_TYPE_BITMAP;
        if (out)
            *out = h;
        else
            DG_FreeBmpHeader(h);
        return HR_OK;
    }
    printf("[%s:%d] bitmap header read fail.......(%s).......\n", kSource, 378, path);
    free(h);
    if (out)
        *out = nullptr;
    return HR_FAIL;
}

HRESULT DG_FreeBmpHeader(DGIMAGEHDR* header)
{
    if (!header)
        return HR_FAIL;
    free(header->filename);
    free(header);
    return HR_OK;
}

extern "C" HRESULT DG_FreePngHeader(DGIMAGEHDR* header)
{
    return DG_FreeBmpHeader(header);
}

// ---- PNG header -------------------------------------------------------------------

namespace dg_png
{

png_structp CreateReadStruct()
{
    // Built against libpng 1.6.7; any 1.6 library reads for it.
    return png_create_read_struct("1.6.7", nullptr, nullptr, nullptr);
}

} // namespace dg_png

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
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_packing(png);
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    if (job->interlaced)
        *job->interlaced = png_set_interlace_handling(png) != 1;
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

} // namespace

HRESULT DG_GetPngHeader_int(const char* path, DGIMAGEHDR** out, bool* interlaced)
{
    printf("DG_GetPngHeader_int filename%s\n", path ? path : "(null)");
    FILE* fp = path ? fopen(path, "rb") : nullptr;
    if (!fp) {
        printf("file %s not exist\n", path ? path : "(null)");
        return HR_FAIL;
    }
    printf("open %s OK!!!\n", path);
    PngHeaderJob job = {fp, nullptr, nullptr, nullptr, interlaced};
    job.header = static_cast<DGIMAGEHDR*>(calloc(1, sizeof(DGIMAGEHDR)));
    job.png = job.header ? dg_png::CreateReadStruct() : nullptr;
    job.info = job.png ? png_create_info_struct(job.png) : nullptr;
    bool ok = job.info && ReadPngHeader(&job);
    if (job.png)
        png_destroy_read_struct(&job.png, job.info ? &job.info : nullptr, nullptr);
    fclose(fp);
    if (ok)
        ok = (job.header->filename = strdup(path)) != nullptr;
    if (!ok) {
        free(job.header);
        return HR_FAIL;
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
