// Fuzz target: DG_DrawBitmap (DirectFB's image provider) on bitmaps whose
// headers lie about their size (any width and height, stored top-down,
// 12-byte headers, tagged bitmaps with any original width) and on bitmaps
// cut short anywhere in their rows, drawn at any place of a small surface.
// The input is the place drawn at (two bytes), then one of:
//   0, then the file's bytes as they are;
//   1, then a header's fields (width and height from a few sizes at and
//      around the limits, or any 32 bits; bit depth; 12-byte header;
//      tagged with an original width), then bytes that follow as rows;
//   2, then a well-formed bitmap's size and depth, its pixels, and where
//      the file is cut;
//   3, then a well-formed bitmap whose header is read, after which the
//      file is rewritten as in 1 (any bit depth, 1 and 4 bits included).
// A refused size, or a file cut short in its rows, makes no surface; nor
// does a bitmap rewritten after its header was read into one the header
// check refuses; a failed draw leaves every pixel of the target as it was;
// a draw leaves the pixels outside the image's place as they were.
#include <directfb.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "../support/FuzzReader.h"
#include "DfbFuzzCommon.h"
#include "ImageFiles.h"
#include "ImageFuzzCommon.h"
#include "Platform_Lib/Graphics/DirectGraphicsOnBoard3.h"
#include "Platform_Lib/Graphics/DrawBitmap2.h"

namespace
{

// The surfaces asked for since the count was last cleared.
int g_surfacesAsked = 0;
decltype(IDirectFB::CreateSurface) g_createSurface;

DFBResult CreateSurfaceCounted(IDirectFB* self, const DFBSurfaceDescription* desc,
                               IDirectFBSurface** out)
{
    ++g_surfacesAsked;
    return g_createSurface(self, desc, out);
}

IDirectFB* Dfb()
{
    return FuzzDirectFB([](IDirectFB* made) {
        g_createSurface = made->CreateSurface;
        made->CreateSurface = CreateSurfaceCounted;
    });
}

// A side of a lying header: small, at and around the limits, or any value.
int32_t AnySide(FuzzReader& in)
{
    static const int32_t kSides[] = {0,       1,       4096,      4097, 20480, 20481,  65535,
                                     1000000, 1000001, INT32_MAX, -1,   -4097, -20000, INT32_MIN};
    switch (in.Take(1) % 4) {
    case 0:
        return kSides[in.Take(1) % (sizeof kSides / sizeof kSides[0])];
    case 1:
        return (int32_t)in.Take(4);
    default:
        return (int32_t)(in.Take(1) % 64) - 8;
    }
}

std::string LyingBitmap(FuzzReader& in)
{
    static const int kDepths[] = {8, 16, 24, 32, 1, 4};
    const int32_t width = AnySide(in), height = AnySide(in);
    const int bpp = kDepths[in.Take(1) % (sizeof kDepths / sizeof kDepths[0])];
    const uint32_t flags = in.Take(1);
    std::string s = imagefiles::BmpHeader(width, height, bpp, flags & 1);
    if (flags & 2) { // tagged, with an original width
        const int32_t original = AnySide(in);
        s[0] = s[1] = '\0';
        s[6] = (char)original, s[7] = (char)(original >> 8);
        s[8] = 'M', s[9] = 'V';
    }
    s.append(reinterpret_cast<const char*>(in.p), in.n);
    return s;
}

// A well-formed bitmap, and in *whole the file before it was cut.
std::string CutBitmap(FuzzReader& in, std::string* whole)
{
    const int width = 1 + (int)(in.Take(1) % 48), height = 1 + (int)(in.Take(1) % 48);
    const int bpp = in.Take(1) & 1 ? 32 : 24;
    const uint32_t seed = in.Take(4);
    const uint32_t cutAt = in.Take(2);
    std::string s = imagefiles::Bmp(width, height, bpp, false, [&](int x, int y) {
        uint32_t v = seed ^ ((uint32_t)x * 2654435761u) ^ ((uint32_t)y * 40503u);
        return v ^ (v >> 13);
    });
    *whole = s;
    s.resize(cutAt % (s.size() + 1));
    return s;
}

std::string Pixels(IDirectFBSurface* s)
{
    void* data = nullptr;
    int pitch = 0, w = 0, h = 0;
    s->GetSize(s, &w, &h);
    std::string bytes;
    if (s->Lock(s, DSLF_READ, &data, &pitch) != DFB_OK)
        abort();
    for (int y = 0; y < h; ++y)
        bytes.append(static_cast<const char*>(data) + (size_t)y * pitch, (size_t)w * 4);
    s->Unlock(s);
    return bytes;
}

// The pixels of target (as they are now) after the whole file is drawn into
// a copy of it at (x, y).
std::string WholeDrawn(const std::string& whole, IDirectFBSurface* target, int x, int y)
{
    static const std::string path = "/tmp/velquin-fuzz-" + std::to_string(getpid()) + "-whole.bmp";
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        abort();
    fwrite(whole.data(), 1, whole.size(), f);
    fclose(f);
    IDirectFB* d = Dfb();
    DFBSurfaceDescription desc;
    memset(&desc, 0, sizeof desc);
    desc.flags = (DFBSurfaceDescriptionFlags)(DSDESC_WIDTH | DSDESC_HEIGHT | DSDESC_PIXELFORMAT);
    target->GetSize(target, &desc.width, &desc.height);
    desc.pixelformat = DSPF_ARGB;
    IDirectFBSurface* copy = nullptr;
    if (d->CreateSurface(d, &desc, &copy) != DFB_OK)
        abort();
    copy->SetBlittingFlags(copy, DSBLIT_NOFX);
    copy->Blit(copy, target, nullptr, 0, 0);
    DGIMAGEHDR* header = nullptr;
    if (DG_GetBmpHeader(path.c_str(), &header) != HR_OK ||
        DG_DrawBitmap(copy, x, y, header) != HR_OK)
        abort(); // a well-formed bitmap draws
    DG_FreeBmpHeader(header);
    unlink(path.c_str());
    std::string pixels = Pixels(copy);
    copy->Release(copy);
    return pixels;
}

long long Magnitude(long long v)
{
    return v < 0 ? -v : v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzReader in{data, size};
    const int x = (int)(in.Take(1) % 112) - 16, y = (int)(in.Take(1) % 80) - 16;
    std::string file, whole, rewritten;
    switch (in.Take(1) % 4) {
    case 0:
        file.assign(reinterpret_cast<const char*>(in.p), in.n);
        break;
    case 1:
        file = LyingBitmap(in);
        break;
    case 2:
        file = CutBitmap(in, &whole);
        break;
    default: {
        std::string uncut;
        file = CutBitmap(in, &uncut);
        file = uncut;
        rewritten = LyingBitmap(in);
        break;
    }
    }
    const std::string path =
        FuzzInputFile(reinterpret_cast<const uint8_t*>(file.data()), file.size());
    IDirectFB* d = Dfb();
    DGIMAGEHDR* header = nullptr;
    if (DG_GetBmpHeader(path.c_str(), &header) != HR_OK) {
        unlink(path.c_str());
        return 0;
    }
    // Rewritten after its header was read: a bitmap the header check
    // refuses is refused by the draw as well.
    bool refusedNow = false;
    if (!rewritten.empty()) {
        FuzzInputFile(reinterpret_cast<const uint8_t*>(rewritten.data()), rewritten.size());
        DGIMAGEHDR* now = nullptr;
        refusedNow =
            rewritten.compare(0, 2, "BM") == 0 && DG_GetBmpHeader(path.c_str(), &now) != HR_OK;
        DG_FreeBmpHeader(now);
    }
    const long long w = Magnitude(header->ori_width), h = Magnitude(header->ori_height);
    const bool refused = (w > 4096 && h > 4096) || w > 20480 || h > 1000000;
    // Sizes within the limits whose surface alone would take more than
    // 16 MB are not drawn here: they cost what they are allowed to.
    if (refused || w * h <= (1 << 22)) {
        DFBSurfaceDescription desc;
        memset(&desc, 0, sizeof desc);
        desc.flags =
            (DFBSurfaceDescriptionFlags)(DSDESC_WIDTH | DSDESC_HEIGHT | DSDESC_PIXELFORMAT);
        desc.width = 96;
        desc.height = 64;
        desc.pixelformat = DSPF_ARGB;
        IDirectFBSurface* target = nullptr;
        if (d->CreateSurface(d, &desc, &target) != DFB_OK)
            abort();
        target->Clear(target, 0x20, 0x30, 0x40, 0xFF);
        const std::string before = Pixels(target);
        // A file cut short: what its whole file draws at the same place.
        std::string reference;
        if (!whole.empty() && whole.size() != file.size())
            reference = WholeDrawn(whole, target, x, y);
        g_surfacesAsked = 0;
        const HRESULT r = DG_DrawBitmap(target, x, y, header);
        if ((refused || refusedNow) && (r != HR_FAIL || g_surfacesAsked != 0))
            __builtin_trap(); // a refused size or header made a surface, or drew
        if (!whole.empty() && whole.size() != file.size() && g_surfacesAsked != 0)
            __builtin_trap(); // a file without all its rows made a surface
        const std::string after = Pixels(target);
        if (r != HR_OK && after != before)
            __builtin_trap(); // a failed draw changed the target
        // A file cut short shows at most what its whole file would: never
        // pixels nobody wrote.
        for (size_t at = 0; !reference.empty() && at < after.size(); at += 4)
            if (memcmp(&after[at], &before[at], 4) != 0 &&
                memcmp(&after[at], &reference[at], 4) != 0)
                __builtin_trap();
        // Outside the image's place nothing changes.
        for (int row = 0; row < 64; ++row)
            for (int col = 0; col < 96; ++col) {
                const bool inside = col >= x && row >= y && col - x < w && row - y < h;
                const size_t at = ((size_t)row * 96 + col) * 4;
                if (!inside && memcmp(&after[at], &before[at], 4) != 0)
                    __builtin_trap();
            }
        target->Release(target);
    }
    DG_FreeBmpHeader(header);
    unlink(path.c_str());
    return 0;
}

// The process's IDirectFB lives until exit, as in the TV application;
// DirectFB's own allocations behind it are not leaks of the code under test.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdirectfb-1.7.so\nleak:libdirect-1.7.so\nleak:libfusion-1.7.so\n";
}
