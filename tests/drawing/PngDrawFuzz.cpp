// Fuzz target: the PNG drawers (direct and scaled, keepAspect, colour keys,
// alpha modes) on images the input describes (any colour type and bit depth,
// palettes and tRNS, small or large enough that a lowered cache limit evicts),
// into small surfaces, with boxes and source rectangles from the whole
// unsigned range and the host's coordinate scale or any other. The input
// also chooses the header's age (the file may be replaced by another image
// after its header was read, and that image drawn and kept by the cache
// before the old header is used), damage to the file (cut short, or a byte
// changed so that a chunk's CRC fails) and rewrites of the file in place
// between two draws, and when the file's times settle (the clock moved past
// the file system's time granule, so that the cache keeps what is drawn):
// before the header is read, before a draw, or not at all, a rewrite then
// falling within the second of a kept draw. File times are kept in whole
// seconds and follow the clock as the library reads it. A redraw after a
// rewrite is compared with a draw of a fresh copy of the file.
#include <directfb.h>
#include <fcntl.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../support/FuzzReader.h"
#include "DfbFuzzCommon.h"
#include "FileClock.h"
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

// Samples of one row packed at the bit depth, each row to whole bytes.
struct RowPacker {
    std::vector<uint8_t>& out;
    int depth;
    int bits = 0;
    void Put(uint32_t sample)
    {
        if (depth == 16) {
            out.push_back((uint8_t)(sample >> 8));
            out.push_back((uint8_t)sample);
            return;
        }
        if (depth == 8) {
            out.push_back((uint8_t)sample);
            return;
        }
        if (bits % 8 == 0)
            out.push_back(0);
        out.back() |= (uint8_t)((sample & ((1u << depth) - 1)) << (8 - depth - bits % 8));
        bits += depth;
    }
    void EndRow() { bits = 0; }
};

// An image of four colours in the pattern the input gives: small (at most
// 64x64), or up to 1024x256 (a strip up to 32768 wide). Its kind byte: the
// colour type (bits 0-1), interlaced (bit 2), palette (bit 3), another bit
// depth (bit 4: 16; 1, 2 or 4 for palettes; 16, 2, 4 or 1 for grey), tRNS
// (bit 5), large (bit 6), a strip of at most four rows (bit 7).
imagefiles::Png AnyImage(Reader& in)
{
    const uint32_t kind = in.Take(1);
    int w = 1 + (int)(in.Take(1) % 64), h = 1 + (int)(in.Take(1) % 64);
    uint32_t colours[4];
    for (uint32_t& c : colours)
        c = in.Take(4);
    const uint32_t pattern = in.Take(2);
    if (kind & 0x40 && kind & 0x80) { // a strip up to 32768 wide
        w = 1 + (int)(((uint32_t)(w - 1) << 16 | in.Take(2)) % 32768);
        h = 1 + (int)(((uint32_t)(h - 1) << 8 | in.Take(1)) % 256);
    } else if (kind & 0x40) {
        w = 1 + (int)(((uint32_t)(w - 1) << 8 | in.Take(1)) % 1024);
        h = 1 + (int)(((uint32_t)(h - 1) << 8 | in.Take(1)) % 256);
    }
    if (kind & 0x80)
        h = 1 + (h - 1) % 4; // a thin strip
    const int colourTypes[] = {6, 2, 0, 4};
    imagefiles::Png p;
    p.width = w;
    p.height = h;
    p.colourType = kind & 0x08 ? 3 : colourTypes[kind % 4];
    p.interlaced = (kind >> 2) & 1;
    if (kind & 0x10) {
        static const int kPaletteDepths[] = {1, 2, 4}, kGreyDepths[] = {16, 2, 4, 1};
        const uint32_t choice = in.Take(1);
        p.bitDepth = p.colourType == 3   ? kPaletteDepths[choice % 3]
                     : p.colourType == 0 ? kGreyDepths[choice % 4]
                                         : 16;
    }
    // Channel values of the four colours: R, G, B, A bytes (grey is red).
    auto channel = [&](uint32_t c, int i) { return (c >> (24 - 8 * i)) & 0xFF; };
    // As many palette entries as the depth reaches (1 bit: two).
    const int entries = std::min(4, 1 << p.bitDepth);
    if (p.colourType == 3) {
        for (int e = 0; e < entries; ++e)
            for (int i = 0; i < 3; ++i)
                p.palette.push_back((uint8_t)channel(colours[e], i));
        const int alphas = kind & 0x20 ? (int)(in.Take(1) % (entries + 1)) : 0;
        for (int i = 0; i < alphas; ++i)
            p.trns.push_back((uint8_t)channel(colours[i], 3));
    } else if ((kind & 0x20) && (p.colourType == 0 || p.colourType == 2)) {
        // The first colour is drawn transparent.
        const int n = p.colourType == 0 ? 1 : 3;
        for (int i = 0; i < n; ++i) {
            const uint32_t v = channel(colours[0], i);
            p.trnsColour.push_back(
                (uint16_t)(p.bitDepth == 16 ? v << 8 | (v ^ 0x5A) : v >> (8 - p.bitDepth)));
        }
    }
    static const int kChannels[] = {1, 0, 3, 1, 2, 0, 4};
    static const int kOrder[][4] = {{0}, {}, {0, 1, 2}, {}, {0, 3}, {}, {0, 1, 2, 3}};
    RowPacker out{p.data, p.bitDepth};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int index =
                (int)(((x * (pattern & 7) + y * ((pattern >> 3) & 7) + (pattern >> 6)) >> 2) & 3);
            if (p.colourType == 3) {
                out.Put((uint32_t)(index % entries));
                continue;
            }
            for (int i = 0; i < kChannels[p.colourType]; ++i) {
                const uint32_t v = channel(colours[index], kOrder[p.colourType][i]);
                out.Put(p.bitDepth == 16 ? v << 8 | (v ^ 0x5A) : v >> (8 - p.bitDepth));
            }
        }
        out.EndRow();
    }
    return p;
}

// The file's times set to the clock as the library reads it (moved ahead
// by every settle), in whole seconds as the file system keeps them: a file
// written after a settle looks as new as it is.
void TimesFromTheClock(const std::string& path)
{
    struct timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_nsec = 0;
    times[1] = times[0];
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

bool Write(const std::string& path, const imagefiles::Png& png)
{
    if (!imagefiles::WritePng(path, png))
        return false;
    TimesFromTheClock(path);
    return true;
}

// The file's bytes as they are now.
std::string FileBytes(const std::string& path)
{
    std::string bytes;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;)
            bytes.append(buf, n);
        fclose(f);
    }
    return bytes;
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    if (FILE* f = fopen(path.c_str(), "wb")) {
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    TimesFromTheClock(path);
}

// Damage in place: the file cut short, or one byte past the signature
// changed (the CRC of its chunk then fails, or the chunk's length or type is
// wrong).
void Damage(Reader& in, const std::string& path)
{
    std::string bytes = FileBytes(path);
    const uint32_t how = in.Take(1), at = in.Take(2), change = in.Take(1) | 1;
    if (bytes.size() <= 8)
        return;
    if (how & 1)
        bytes.resize(at % bytes.size());
    else
        bytes[8 + at % (bytes.size() - 8)] ^= (char)change;
    WriteBytes(path, bytes);
}

// The coordinate scale: none, the host's (widgets in 1280x720 on 1920x1080),
// others that enlarge or reduce, or any factors (0 and negative included).
void AnyScale(Reader& in)
{
    static const int kScales[][4] = {
        {1, 1, 1, 1}, {1280, 1920, 720, 1080}, {2, 3, 2, 3}, {1920, 1280, 1080, 720}};
    const uint32_t choice = in.Take(1) % 8;
    if (choice < 4) {
        const int* c = kScales[choice];
        Scale::SetCoeff(c[0], c[1], c[2], c[3]);
        return;
    }
    int f[4];
    for (int& v : f)
        v = (int8_t)in.Take(1);
    Scale::SetCoeff(f[0], f[1], f[2], f[3]);
}

// Work memory is bounded by what is drawn: while a draw runs, no surface
// the layer makes (other than one over pixels it already holds) is taller
// or wider than the target surface or a band (as wide as the widest image
// the input wrote, among those drawn at all).
const int kWidestDrawn = 20480; // wider images are refused before any surface is made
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
    return FuzzDirectFB([](IDirectFB* made) {
        dfbtest::WholeSecondFileTimes(true);
        g_createSurface = made->CreateSurface;
        made->CreateSurface = CreateSurfaceChecked;
    });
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

// The surface's pixels as bytes, row by row.
std::string Bytes(IDirectFBSurface* s)
{
    int w = 0, h = 0;
    DFBSurfacePixelFormat format = DSPF_UNKNOWN;
    s->GetSize(s, &w, &h);
    s->GetPixelFormat(s, &format);
    void* data = nullptr;
    int pitch = 0;
    std::string bytes;
    if (s->Lock(s, DSLF_READ, &data, &pitch) != DFB_OK)
        abort();
    for (int y = 0; y < h; ++y)
        bytes.append(static_cast<const char*>(data) + (size_t)y * pitch,
                     (size_t)DFB_BYTES_PER_LINE(format, w));
    s->Unlock(s);
    return bytes;
}

const std::string& Path()
{
    static const std::string path = "/tmp/velquin-fuzz-draw-" + std::to_string(getpid()) + ".png";
    return path;
}

} // namespace

// The input: a flags byte (bit 0: the file replaced after its header was
// read, bit 1: the replacement drawn first, bit 2: surfaces kept over cached
// pixels, bit 3: an RGB16 target, bit 4: a coordinate scale, bit 5: the file
// damaged before the draws, bit 6: a lowered cache limit, bit 7: rewrites
// between draws), the image, the target's size, the replacement, the scale,
// the damage, the limit, then the draws. The input's last byte says when
// the file's times settle: bit 0 after the first image is written, bit 1
// after the replacement is, bits 2-5 before each draw; bit 6: every draw
// (not only those after a rewrite) compared with a draw of a fresh copy.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint32_t settles = size > 1 ? data[size - 1] : 0;
    // Each input starts from the kernel's clock and gives it back when done
    // (the fuzzer times its inputs by it); nothing of one input's files is
    // kept into the next.
    struct ClockBack {
        ~ClockBack() { dfbtest::ResetClock(); }
    } clockBack;
    dfbtest::ResetClock();
    Reader in{data, size > 1 ? size - 1 : size};
    const uint32_t flags = in.Take(1);
    const bool replace = flags & 1, drawReplacement = flags & 2, keepSurfaces = flags & 4,
               rgb16 = flags & 8, scaled = flags & 0x10, damaged = flags & 0x20,
               smallCache = flags & 0x40, rewrites = flags & 0x80;
    DG_ImageCacheClear();
    DG_ImageCacheKeepSurfaces(keepSurfaces);
    const std::string& path = Path();
    const std::string fresh = path + ".new";
    const std::string copy = path + ".copy";
    imagefiles::Png first = AnyImage(in);
    if (!Write(path, first))
        return 0;
    if (settles & 1)
        dfbtest::LetFileTimesSettle();
    int widest = first.width;
    imagefiles::Png last = first; // what the file holds, undamaged
    // Whether the header is that of the file as it is now.
    bool headerCurrent = true;
    DGIMAGEHDR* header = nullptr;
    if (DG_GetPngHeader(const_cast<char*>(path.c_str()), &header) != HR_OK)
        return 0;
    IDirectFBSurface* target = Surface(1 + (int)(in.Take(1) % 128), 1 + (int)(in.Take(1) % 128),
                                       rgb16 ? DSPF_RGB16 : DSPF_ARGB);
    if (replace) {
        imagefiles::Png second = AnyImage(in);
        widest = std::max(widest, second.width);
        const bool replaced = Write(fresh, second) && rename(fresh.c_str(), path.c_str()) == 0;
        if (replaced) {
            last = second;
            headerCurrent = false;
            if (settles & 2)
                dfbtest::LetFileTimesSettle();
        }
        if (replaced && drawReplacement) {
            DGIMAGEHDR* now = nullptr;
            if (DG_GetPngHeader(const_cast<char*>(path.c_str()), &now) == HR_OK) {
                DG_DrawPng(target, 0, 0, now, nullptr); // kept by the cache
                DG_FreePngHeader(now);
            }
        }
    }
    if (scaled)
        AnyScale(in);
    if (damaged) {
        Damage(in, path);
        headerCurrent = false;
    }
    // Down to nothing: every image, or every box, evicts the others.
    const size_t limit = smallCache ? DG_ImageCacheLimit((size_t)in.Take(2) * 64) : 0;
    int targetW = 0, targetH = 0;
    target->GetSize(target, &targetW, &targetH);
    const int draws = 1 + (int)(in.Take(1) % 4);
    for (int i = 0; i < draws; ++i) {
        // Between two draws, the file rewritten in place (its old pixels
        // and header may be kept), the header read again or not; the new
        // image another, or the last one with other colours (a palette's
        // keeps the file's size: only the stamp's times can tell them).
        const uint32_t rewrite = rewrites && i > 0 ? in.Take(1) : 0;
        if (rewrite & 1) {
            imagefiles::Png next = last;
            if (rewrite & 4) {
                const uint32_t change = in.Take(1) | 1;
                for (uint8_t& b : next.palette.empty() ? next.data : next.palette)
                    b ^= (uint8_t)change;
            } else {
                next = AnyImage(in);
            }
            widest = std::max(widest, next.width);
            if (Write(path, next)) {
                last = next;
                headerCurrent = false;
            }
            DGIMAGEHDR* now = nullptr;
            if ((rewrite & 2) && DG_GetPngHeader(const_cast<char*>(path.c_str()), &now) == HR_OK) {
                DG_FreePngHeader(header);
                header = now;
                headerCurrent = true;
            }
        }
        if (settles & (4u << i))
            dfbtest::LetFileTimesSettle();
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
        g_tallestAllowed = std::max(targetH, 64);
        g_widestAllowed = std::max(targetW, std::min(widest, kWidestDrawn));
        auto draw = [&](IDirectFBSurface* into, DGIMAGEHDR* hd, const std::string& file) {
            switch (how % 4) {
            case 0:
                return DG_DrawPngCommon(into, x, y, w, h, (how >> 2) & 1, hd, sx, sy, sw, sh,
                                        keyMode, key, alphaMode, 255, 0, nullptr, false);
            case 1:
                return DG_DrawPngCommon_basic(into, x, y, w, h, hd, sx, sy, sw, sh, keyMode, key,
                                              alphaMode, 255, 0);
            case 2:
                return DG_DrawPngEx1(into, x, y, w, h, hd, sx, sy, sw, sh, keyMode, key, alphaMode,
                                     255, 0, nullptr);
            default:
                return DG_DrawPngFileEx1(into, const_cast<char*>(file.c_str()), x, y, w, h,
                                         (how >> 2) & 1, sx % 101, sy % 101, sw % 101, sh % 101,
                                         keyMode, key, alphaMode, 255, 0, nullptr);
            }
        };
        draw(target, header, path);
        // The redraw (from the cache where it kept the file) against a draw
        // of a copy written just now, which nothing kept: the same picture.
        // A header older than the file draws with its old geometry, which
        // the copy's would not have.
        if (((rewrite & 1) || (settles & 0x40)) && (headerCurrent || how % 4 == 3)) {
            const std::string bytes = FileBytes(path);
            WriteBytes(copy, bytes);
            DGIMAGEHDR* copyHeader = nullptr;
            if (DG_GetPngHeader(const_cast<char*>(copy.c_str()), &copyHeader) == HR_OK) {
                const DFBSurfacePixelFormat format = rgb16 ? DSPF_RGB16 : DSPF_ARGB;
                IDirectFBSurface* again = Surface(targetW, targetH, format);
                IDirectFBSurface* fromCopy = Surface(targetW, targetH, format);
                again->Clear(again, 0x20, 0x30, 0x40, 0x80);
                fromCopy->Clear(fromCopy, 0x20, 0x30, 0x40, 0x80);
                const HRESULT r1 = draw(again, header, path);
                const HRESULT r2 = draw(fromCopy, copyHeader, copy);
                if (r1 != r2 || Bytes(again) != Bytes(fromCopy)) {
                    fprintf(stderr, "redraw (%d) differs from a fresh copy's draw (%d)\n", (int)r1,
                            (int)r2);
                    abort();
                }
                again->Release(again);
                fromCopy->Release(fromCopy);
                DG_FreePngHeader(copyHeader);
            }
            unlink(copy.c_str());
        }
        g_tallestAllowed = g_widestAllowed = INT_MAX;
    }
    target->Release(target);
    DG_FreePngHeader(header);
    DG_ImageCacheKeepSurfaces(false);
    DG_ImageCacheClear();
    if (smallCache)
        DG_ImageCacheLimit(limit);
    Scale::SetCoeff(1, 1, 1, 1);
    unlink(path.c_str());
    return 0;
}

// The process's IDirectFB lives until exit, as in the TV application;
// DirectFB's own allocations behind it are not leaks of the code under test.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdirectfb-1.7.so\nleak:libdirect-1.7.so\nleak:libfusion-1.7.so\n";
}
