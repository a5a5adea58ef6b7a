// Fuzz target: the PNG drawers (direct and scaled, keepAspect, colour keys,
// alpha modes) on small images the input describes, into small surfaces,
// with boxes and source rectangles from the whole unsigned range. The input
// also chooses the header's age: the file may be replaced by another image
// after its header was read, and that image drawn (and kept by the cache)
// before the old header is used.
#include <directfb.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "../support/FuzzReader.h"
#include "ImageFiles.h"
#include "Platform_Lib/Graphics/DirectGraphicsOnBoard3.h"
#include "Platform_Lib/Graphics/DrawBitmap2.h"

namespace
{

using Reader = FuzzReader;

// A box or source coordinate: mostly small, sometimes large (a thin image
// over a tall box), at times at the ends of the ranges.
unsigned AnyCoord(Reader& in)
{
    static const unsigned kEnds[] = {0u, 1u, 0x7FFFFFFEu, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
    switch (in.Take(1) % 8) {
    case 0:
        return kEnds[in.Take(1) % (sizeof kEnds / sizeof kEnds[0])];
    case 1:
        return in.Take(4);
    case 2:
        return in.Take(2) * 4u; // up to 262,140
    case 3:
        return in.Take(2) % 2048;
    default:
        return in.Take(1) % 160;
    }
}

// A box width: within what a screen holds, or far beyond it (the work
// surfaces are as wide as the part of the box inside the target).
unsigned AnyWidth(Reader& in)
{
    switch (in.Take(1) % 8) {
    case 0:
        return in.Take(1) & 1 ? 0x7FFFFFFFu : 0xFFFFFFFFu;
    case 1:
        return in.Take(2) % 2048;
    default:
        return in.Take(1) % 160;
    }
}

// A small image of four colours in the pattern the input gives.
imagefiles::Png AnyImage(Reader& in)
{
    const uint32_t kind = in.Take(1);
    int w = 1 + (int)(in.Take(1) % 64), h = 1 + (int)(in.Take(1) % 64);
    if (kind & 0x80)
        h = 1 + (h - 1) % 4; // a thin strip
    uint32_t colours[4];
    for (uint32_t& c : colours)
        c = in.Take(4);
    const uint32_t pattern = in.Take(2);
    const int colourTypes[] = {6, 2, 0, 4};
    imagefiles::Png p;
    p.width = w;
    p.height = h;
    p.colourType = colourTypes[kind % 4];
    p.interlaced = (kind >> 2) & 1;
    const int channels = p.colourType == 6 ? 4 : p.colourType == 2 ? 3 : p.colourType == 4 ? 2 : 1;
    p.data.resize((size_t)w * h * channels);
    uint8_t* o = p.data.data();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t c =
                colours[((x * (pattern & 7) + y * ((pattern >> 3) & 7) + (pattern >> 6)) >> 2) & 3];
            uint8_t rgba[4] = {(uint8_t)(c >> 24), (uint8_t)(c >> 16), (uint8_t)(c >> 8),
                               (uint8_t)c};
            if (channels == 4 || channels == 3) {
                for (int i = 0; i < channels; ++i)
                    *o++ = rgba[i];
            } else {
                *o++ = rgba[0];
                if (channels == 2)
                    *o++ = rgba[3];
            }
        }
    return p;
}

// Work memory is bounded by what is drawn: while a draw runs, no surface
// the layer makes (other than one over pixels it already holds) is taller
// or wider than the target surface or a band (the images are at most 64
// pixels wide).
int g_tallestAllowed = INT_MAX;
int g_widestAllowed = INT_MAX;
decltype(IDirectFB::CreateSurface) g_createSurface;

DFBResult CreateSurfaceChecked(IDirectFB* self, const DFBSurfaceDescription* desc,
                               IDirectFBSurface** out)
{
    if (!(desc->flags & DSDESC_PREALLOCATED) &&
        (((desc->flags & DSDESC_HEIGHT) && desc->height > g_tallestAllowed) ||
         ((desc->flags & DSDESC_WIDTH) && desc->width > g_widestAllowed))) {
        fprintf(stderr, "surface %dx%d asked for, %dx%d allowed\n", desc->width, desc->height,
                g_widestAllowed, g_tallestAllowed);
        __builtin_trap();
    }
    return g_createSurface(self, desc, out);
}

IDirectFB* Dfb()
{
    static IDirectFB* d = [] {
        setenv("DFBARGS", "system=dummy,quiet,mode=1280x720", 1);
        int argc = 1;
        char arg0[] = "velquin-fuzz";
        char* argvBuf[] = {arg0, nullptr};
        char** argv = argvBuf;
        IDirectFB* made = nullptr;
        if (DirectFBInit(&argc, &argv) != DFB_OK || DirectFBCreate(&made) != DFB_OK)
            abort();
        dfb = made;
        g_createSurface = made->CreateSurface;
        made->CreateSurface = CreateSurfaceChecked;
        return made;
    }();
    return d;
}

IDirectFBSurface* Surface(int w, int h, DFBSurfacePixelFormat format)
{
    IDirectFB* d = Dfb();
    DFBSurfaceDescription desc;
    desc.flags = (DFBSurfaceDescriptionFlags)(DSDESC_WIDTH | DSDESC_HEIGHT | DSDESC_PIXELFORMAT);
    desc.width = w;
    desc.height = h;
    desc.pixelformat = format;
    IDirectFBSurface* s = nullptr;
    if (d->CreateSurface(d, &desc, &s) != DFB_OK)
        abort();
    return s;
}

const std::string& Path()
{
    static const std::string path = "/tmp/velquin-fuzz-draw-" + std::to_string(getpid()) + ".png";
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader in{data, size};
    const uint32_t flags = in.Take(1);
    const bool replace = flags & 1, drawReplacement = flags & 2, keepSurfaces = flags & 4,
               rgb16 = flags & 8;
    DG_ImageCacheClear();
    DG_ImageCacheKeepSurfaces(keepSurfaces);
    const std::string& path = Path();
    const std::string fresh = path + ".new";
    imagefiles::Png first = AnyImage(in);
    if (!imagefiles::WritePng(path, first))
        return 0;
    DGIMAGEHDR* header = nullptr;
    if (DG_GetPngHeader(const_cast<char*>(path.c_str()), &header) != HR_OK)
        return 0;
    IDirectFBSurface* target = Surface(1 + (int)(in.Take(1) % 128), 1 + (int)(in.Take(1) % 128),
                                       rgb16 ? DSPF_RGB16 : DSPF_ARGB);
    if (replace) {
        imagefiles::Png second = AnyImage(in);
        if (imagefiles::WritePng(fresh, second) && rename(fresh.c_str(), path.c_str()) == 0 &&
            drawReplacement) {
            DGIMAGEHDR* now = nullptr;
            if (DG_GetPngHeader(const_cast<char*>(path.c_str()), &now) == HR_OK) {
                DG_DrawPng(target, 0, 0, now, nullptr); // kept by the cache
                DG_FreePngHeader(now);
            }
        }
    }
    int targetW = 0, targetH = 0;
    target->GetSize(target, &targetW, &targetH);
    const int draws = 1 + (int)(in.Take(1) % 4);
    for (int i = 0; i < draws; ++i) {
        const uint32_t how = in.Take(1);
        unsigned x = AnyCoord(in), y = AnyCoord(in), w = AnyWidth(in), h = AnyCoord(in);
        unsigned sx = AnyCoord(in), sy = AnyCoord(in), sw = AnyCoord(in), sh = AnyCoord(in);
        if (how & 0x10) { // the whole image, as most callers draw it
            sx = sy = 0;
            sw = (unsigned)header->width;
            sh = (unsigned)header->height;
        }
        if (how & 0x20) { // at its own size: the direct drawer where it can
            w = (unsigned)header->width;
            h = (unsigned)header->height;
        }
        if (how & 0x80) // a box far wider than any surface
            w *= 1024u;
        const _COLORKEYMODE keyMode = (_COLORKEYMODE)(in.Take(1) % 4);
        // A key that the image holds, or any.
        uint32_t key = in.Take(4);
        if (how & 0x40)
            key = 0xFF000000u | ((key >> 8) & 0xFFFFFF);
        const _ALPHAMODE alphaMode = (_ALPHAMODE)(in.Take(1) % 4);
        g_tallestAllowed = targetH > 64 ? targetH : 64;
        g_widestAllowed = targetW > 64 ? targetW : 64;
        switch (how % 4) {
        case 0:
            DG_DrawPngCommon(target, x, y, w, h, (how >> 2) & 1, header, sx, sy, sw, sh, keyMode,
                             key, alphaMode, 255, 0, nullptr, false);
            break;
        case 1:
            DG_DrawPngCommon_basic(target, x, y, w, h, header, sx, sy, sw, sh, keyMode, key,
                                   alphaMode, 255, 0);
            break;
        case 2:
            DG_DrawPngEx1(target, x, y, w, h, header, sx, sy, sw, sh, keyMode, key, alphaMode, 255,
                          0, nullptr);
            break;
        default:
            DG_DrawPngFileEx1(target, const_cast<char*>(path.c_str()), x, y, w, h, (how >> 2) & 1,
                              sx % 101, sy % 101, sw % 101, sh % 101, keyMode, key, alphaMode, 255,
                              0, nullptr);
            break;
        }
        g_tallestAllowed = g_widestAllowed = INT_MAX;
    }
    target->Release(target);
    DG_FreePngHeader(header);
    DG_ImageCacheKeepSurfaces(false);
    DG_ImageCacheClear();
    unlink(path.c_str());
    return 0;
}

// The process's IDirectFB lives until exit, as in the TV application;
// DirectFB's own allocations behind it are not leaks of the code under test.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdirectfb-1.7.so\nleak:libdirect-1.7.so\nleak:libfusion-1.7.so\n";
}
