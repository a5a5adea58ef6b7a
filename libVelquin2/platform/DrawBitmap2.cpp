// Bitmap images: headers of Windows bitmaps, the platform maker's "MV"
// images and bitmaps tagged "MV" inside their file header, and DG_DrawBitmap.
#include "Platform_Lib/Graphics/DrawBitmap2.h"

#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "DirectGraphicsInternal.h"
#include "RegularFile.h"
#include "Platform_Lib/Graphics/DirectGraphicsOnBoard3.h"

namespace
{

const char kSource[] = "DrawBitmap2";

// The bytes read from the start of an image file. Every field is read
// through it: a field beyond the bytes read gives 0 and marks the header
// short, so callers check once, after their reads.
class HeaderBytes
{
public:
    HeaderBytes(const unsigned char* b, int n) : m_b(b), m_n(n), m_short(false) {}
    uint32_t U8(int at) { return Fits(at, 1) ? m_b[at] : 0; }
    uint32_t U16(int at) { return Fits(at, 2) ? m_b[at] | (m_b[at + 1] << 8) : 0; }
    uint32_t U32(int at)
    {
        if (!Fits(at, 4))
            return 0;
        return (uint32_t)m_b[at] | ((uint32_t)m_b[at + 1] << 8) | ((uint32_t)m_b[at + 2] << 16) |
               ((uint32_t)m_b[at + 3] << 24);
    }
    // Whether the two bytes at `at` are the tag (and present).
    bool Tag(int at, const char* tag)
    {
        return U8(at) == (uint8_t)tag[0] && U8(at + 1) == (uint8_t)tag[1];
    }
    bool Short() const { return m_short; }

private:
    bool Fits(int at, int width)
    {
        if (at < 0 || at + width > m_n) {
            m_short = true;
            return false;
        }
        return true;
    }
    const unsigned char* m_b;
    int m_n;
    bool m_short;
};

// Bitmap fields, bytes 10 onward; false when the file is too short, the bit
// depth is below 8 or the row size does not fit an int.
bool ReadBitmapFields(HeaderBytes& in, DGIMAGEHDR* h)
{
    uint32_t dib = in.U32(14);
    int64_t width, height;
    int bpp;
    if (dib == 12)
        width = in.U16(18), height = in.U16(20), bpp = (int)in.U16(24);
    else
        width = (int32_t)in.U32(18), height = (int32_t)in.U32(22), bpp = (int)in.U16(28);
    if (in.Short())
        return false;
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
    uint32_t offset = in.U32(10);
    if (offset > INT32_MAX)
        return false;
    h->data_offset = (int)offset;
    return true;
}

bool ReadMvtFields(HeaderBytes& in, DGIMAGEHDR* h)
{
    uint32_t format = in.U32(4);
    int width = (int)in.U16(8), height = (int)in.U16(10);
    int oriWidth = (int)in.U16(12), oriHeight = (int)in.U16(14);
    uint32_t sections[3] = {in.U32(16), in.U32(20), in.U32(24)};
    if (in.Short())
        return false;
    h->sub_type = 1;
    h->bytes_per_pixel = format == 4 ? 2 : 4;
    h->bpp = h->bytes_per_pixel * 8;
    h->width = width;
    h->height = height;
    h->ori_width = oriWidth;
    h->ori_height = oriHeight;
    h->pitch = h->bytes_per_pixel * h->width;
    h->data_offset = 32;
    uint64_t end = 32;
    for (int i = 0; i < 3; ++i) {
        end += sections[i];
        if (end > INT32_MAX)
            return false;
        h->section_offset[i] = (int)end;
    }
    return true;
}

// False (after a message) for a bitmap DirectFB's provider is not given,
// judged from the file as it is now (the caller's header may be older than
// it): a file cut within its tag; its own size refused as any image's; a
// header cut short, or one the header check refuses; 8 bits naming more
// than 256 colours (the provider reads a palette of that many, and crashes
// on a count whose bytes overflow); or plain rows the file is too short to
// hold (the provider would fail only after a surface of the claimed size
// was made and rendered). Anything else is judged by the provider.
bool ProviderGiven(int fd)
{
    unsigned char b[64];
    const ssize_t n = pread(fd, b, sizeof b, 0);
    HeaderBytes in(b, n < 0 ? 0 : (int)n);
    if (n < 2) { // cut within its tag: no image's header at all
        printf("%s: bitmap rows cut short!\n", "DG_DrawBitmap");
        return false;
    }
    if (!in.Tag(0, "BM"))
        return true;
    const uint32_t dib = in.U32(14);
    const bool core = dib == 12;
    const int64_t width = core ? (int64_t)in.U16(18) : (int64_t)(int32_t)in.U32(18);
    const int64_t height = core ? (int64_t)in.U16(20) : (int64_t)(int32_t)in.U32(22);
    const uint32_t bpp = in.U16(core ? 24 : 28);
    const uint32_t compression = core ? 0 : in.U32(30);
    const uint32_t colours = core ? 0 : in.U32(46);
    const uint32_t offset = in.U32(10);
    if (!dg_internal::ImageSizeDrawn(width, height))
        return false;
    if (in.Short()) { // cut within its header, so before its rows
        printf("%s: bitmap rows cut short!\n", "DG_DrawBitmap");
        return false;
    }
    // What the header check refuses (below 8 bits per pixel, a negative
    // width, rows or an offset beyond an int) is refused here as well.
    DGIMAGEHDR now = {};
    if (!ReadBitmapFields(in, &now)) {
        printf("%s: bitmap header refused!\n", "DG_DrawBitmap");
        return false;
    }
    if (bpp <= 8 && colours > 256) {
        printf("%s: bitmap of %u colours!\n", "DG_DrawBitmap", colours);
        return false;
    }
    struct stat st;
    const int64_t pitch = ((int64_t)bpp * llabs(width) + 31) / 32 * 4;
    if (compression == 0 && fstat(fd, &st) == 0 &&
        st.st_size < (int64_t)offset + pitch * llabs(height)) {
        printf("%s: bitmap rows cut short!\n", "DG_DrawBitmap");
        return false;
    }
    return true;
}

} // namespace

int dg_internal::OpenImageFile(const char* path)
{
    if (!path)
        return -1;
    const int fd = OpenRegularFile(path, O_RDONLY, "DrawBitmap2", "not drawn");
    return fd < 0 ? -1 : fd;
}

bool dg_internal::ImageAreaDrawn(long long width, long long height)
{
    if (llabs(width) > 4096 && llabs(height) > 4096) {
        puts("XXXXXXXXXXXXXXXXXXXXXXXXXXXXXX - FW - orig img is bigger than 4096x4096 !!");
        return false;
    }
    return true;
}

bool dg_internal::ImageSizeDrawn(long long width, long long height)
{
    if (!ImageAreaDrawn(width, height))
        return false;
    if (llabs(width) > kWidestImage) {
        printf("XXXXXXXXXXXXXXXXXXXXXXXXXXXXXX - FW - orig img is wider than %d !!\n",
               kWidestImage);
        return false;
    }
    return ImageHeightDrawn(height);
}

bool dg_internal::ImageHeightDrawn(long long height)
{
    if (llabs(height) > kTallestImage) {
        printf("XXXXXXXXXXXXXXXXXXXXXXXXXXXXXX - FW - orig img is taller than %d !!\n",
               kTallestImage);
        return false;
    }
    return true;
}

HRESULT DG_GetBmpHeader(const char* path, DGIMAGEHDR** out)
{
    printf("DG_GetBmpHeader enter1111 filename=%s!\n", path ? path : "(null)");
    int fd = dg_internal::OpenImageFile(path);
    if (fd < 0) {
        printf("Error opening file %s. \n", path ? path : "(null)");
        return HR_FAIL;
    }
    DGIMAGEHDR* h = static_cast<DGIMAGEHDR*>(calloc(1, sizeof(DGIMAGEHDR)));
    unsigned char b[64];
    ssize_t n = h ? read(fd, b, sizeof b) : -1;
    close(fd);
    bool ok = false;
    HeaderBytes in(b, n < 0 ? 0 : (int)n);
    if (n < 0) {
        printf("[%s:%d] bitmap header read fail....................\n", kSource, 271);
    } else if (in.Tag(0, "BM")) {
        ok = ReadBitmapFields(in, h);
        if (ok)
            h->ori_width = h->width;
    } else if (in.Tag(0, "MV")) {
        ok = ReadMvtFields(in, h);
    } else if (in.Tag(8, "MV")) {
        ok = ReadBitmapFields(in, h);
        if (ok) {
            h->sub_type = 2;
            h->ori_width = (int)in.U16(6);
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

// Bitmaps and "MV" images are drawn through DirectFB's image provider.
HRESULT DG_DrawBitmap(void* handleDes, int x, int y, DGIMAGEHDR* header)
{
    IDirectFBSurface* target = static_cast<IDirectFBSurface*>(handleDes);
    if (!header)
        return HR_FAIL;
    if (header->ori_width == 0 || header->ori_height == 0) {
        printf("%s: Invalid source rectangle!\n", "DG_DrawBitmap");
        return HR_FAIL;
    }
    // The temporary surface is of the size the header claims: refused
    // before it is made where the PNG drawers refuse.
    if (!dg_internal::ImageSizeDrawn(header->ori_width, header->ori_height))
        return HR_FAIL;
    if (!target || !header->filename)
        return HR_FAIL;
    // DirectFB's provider opens the path itself and would wait on a FIFO
    // there: it is handed only a path that is a regular file now.
    const int fd = dg_internal::OpenImageFile(header->filename);
    if (fd < 0) {
        printf("CreateImageProvider failed!res%d\n", (int)DFB_FILENOTFOUND);
        return HR_FAIL;
    }
    // Drawn before and unchanged since: its rendered pixels are blitted again
    // (the file was judged when they were rendered).
    dg_imagecache::FileStamp stamp{};
    const bool stamped = dg_imagecache::StampOf(fd, &stamp);
    if (stamped) {
        std::shared_ptr<const dg_imagecache::Pixels> kept =
            dg_imagecache::Find(header->filename, stamp, dg_imagecache::Kind::Provider);
        if (kept && kept->width == header->ori_width && kept->height == header->ori_height) {
            if (std::shared_ptr<IDirectFBSurface> view = dg_imagecache::SurfaceOf(kept)) {
                close(fd);
                target->Blit(target, view.get(), nullptr, x, y);
                return HR_OK;
            }
        }
    }
    if (!ProviderGiven(fd)) {
        close(fd);
        return HR_FAIL;
    }
    if (!dfb) {
        close(fd);
        printf("CreateImageProvider failed!res%d\n", (int)DFB_THIZNULL);
        return HR_FAIL;
    }
    // The surface is made first, so that a provider is made only where it
    // renders: DirectFB's bitmap provider released before it has rendered
    // reads memory nobody set, and crashes where that memory is not zero.
    DFBSurfaceDescription d;
    memset(&d, 0, sizeof d);
    d.flags = (DFBSurfaceDescriptionFlags)(DSDESC_WIDTH | DSDESC_HEIGHT);
    d.width = header->ori_width;
    d.height = header->ori_height;
    IDirectFBSurface* temp = nullptr;
    if (dfb->CreateSurface(dfb, &d, &temp) != DFB_OK) {
        close(fd);
        puts("create surface failed!");
        return HR_FAIL;
    }
    // The provider reads the file opened and judged here, not whatever its
    // path names by then: a FIFO put there would hold DirectFB's open.
    char source[24];
    snprintf(source, sizeof source, "fd:/%d", fd);
    IDirectFBImageProvider* provider = nullptr;
    const DFBResult res = dfb->CreateImageProvider(dfb, source, &provider);
    close(fd);
    if (res != DFB_OK) {
        printf("CreateImageProvider failed!res%d\n", (int)res);
        temp->Release(temp);
        return HR_FAIL;
    }
    // A provider that fails (a file cut short, rows missing) has written
    // what it decoded and left the rest of the surface as it was made:
    // nothing of it is drawn.
    const DFBResult rendered = provider->RenderTo(provider, temp, nullptr);
    provider->Release(provider);
    if (rendered != DFB_OK) {
        printf("RenderTo failed!res%d\n", (int)rendered);
        temp->Release(temp);
        return HR_FAIL;
    }
    if (stamped)
        dg_imagecache::Store(header->filename, stamp, dg_imagecache::Kind::Provider,
                             dg_imagecache::CopyOf(temp));
    target->Blit(target, temp, nullptr, x, y);
    temp->Release(temp);
    return HR_OK;
}
