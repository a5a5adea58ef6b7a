// Helpers shared by the DirectFB drawing sources (not exported API).
#pragma once

#include <stddef.h>

#include <memory>
#include <string>

#include "FileStamp.h"
#include "Platform_Lib/Graphics/DirectGraphicsOnBoard3.h"

namespace dg_internal
{

// A DirectFB call whose failure the layer cannot survive: stores the result
// in g_dfb_err and, on failure, prints "<source> <line>:" on standard error
// and hands the call's text to DirectFBErrorFatal.
DFBResult FailureForm(int line, const char* text, DFBResult result);
// The layer's assertion form "%s(%s, %d ): ASSERT(%s) failed".
void AssertFailed(const char* function, int line, const char* expression);
bool SurfaceSize(IDirectFBSurface* s, int* w, int* h);
DFBSurfacePixelFormat PixelFormatOf(IDirectFBSurface* s);
// A surface made from dfb; null (and the result) when dfb is null or
// DirectFB refuses.
IDirectFBSurface* CreatePlainSurface(int width, int height, DFBSurfaceCapabilities caps,
                                     DFBSurfacePixelFormat format, DFBResult* result);
bool ScaleAndClip(IDirectFBSurface* s, int x, int y, int w, int h, DFBRectangle* out);
// An image file opened for reading, or -1: a regular file only
// (OpenRegularFile). A FIFO or a device put at the path is refused without
// waiting for its other end, a directory without reading it, each with a
// line naming it.
int OpenImageFile(const char* path);

// The largest images drawn. DirectFB makes no surface with a side above
// kWidestImage, and the PNG drawers decode through a band as wide as the
// image; libpng reads no image of more than kTallestImage rows (its own
// user limit).
const int kWidestImage = 20480;
const int kTallestImage = 1000000;
// False (after the message naming the limit) for an image both wider and
// taller than 4096 pixels.
bool ImageAreaDrawn(long long width, long long height);
// False (after the message naming the limit) for more than kTallestImage
// rows.
bool ImageHeightDrawn(long long height);
// False (after the message naming the limit) for an image too large to
// draw, before any surface or buffer is made for it: the 4096 x 4096 rule,
// wider than kWidestImage or taller than kTallestImage. Sides are taken
// without their sign (a bitmap stored top-down has a negative height).
bool ImageSizeDrawn(long long width, long long height);

} // namespace dg_internal

// Decoded pixels of image files kept between draws (DrawBitmap2_cache.cpp).
namespace dg_imagecache
{

// Which decoder made the pixels: libpng's rows as ARGB words, or DirectFB's
// image provider rendering into a surface of the format it chose; or a part
// of a PNG stretched to a box (before it is laid over the target).
enum class Kind { Png, Provider, PngScaled };

// What the PNG header reader found in a file: kept beside the pixels,
// without any (FindPngGeometry, StorePngGeometry).
struct PngGeometry {
    int width, height, bpp, bytesPerPixel, pitch;
    bool interlaced;
};

// A file as it is now (FileStamp.h).
using FileStamp = ::FileStamp;

struct Pixels {
    void* data; // malloc'ed, pitch x height bytes
    int width;
    int height;
    int pitch;
    DFBSurfacePixelFormat format;
    ~Pixels();
};

// False when the path is no regular file, or when its modification or
// change time is within 2 s of the clock, before or after it: a write
// within the file system's time granule could leave the stamp as it is, so
// such a file is read afresh and nothing of it is kept.
bool Stamp(const char* path, FileStamp* out);
// The same for a file already open.
bool StampOf(int fd, FileStamp* out);
// The pixels of the file as stamped, or null (a stale entry is dropped).
// `variant` tells apart pixels of one file and kind made differently (a
// scaling to another size).
std::shared_ptr<const Pixels> Find(const char* path, const FileStamp& stamp, Kind kind,
                                   const std::string& variant = std::string());
// Keeps pixels (replacing the earlier ones of the path, kind and variant)
// unless they alone exceed the limit; the least recently drawn entries go
// while over it.
void Store(const char* path, const FileStamp& stamp, Kind kind, std::unique_ptr<Pixels> pixels,
           const std::string& variant = std::string());
// The header geometry of the file as stamped; false when none is kept (a
// stale entry is dropped).
bool FindPngGeometry(const char* path, const FileStamp& stamp, PngGeometry* out);
// Keeps the header geometry of the file as stamped, counted with its key and
// bookkeeping as every entry is.
void StorePngGeometry(const char* path, const FileStamp& stamp, const PngGeometry& geometry);
// A surface of this size is drawn into: the limit that follows the screen
// grows to it.
void DrawingInto(int width, int height);
// Whether pixels of this many bytes may be kept at all.
bool Fits(size_t bytes);
// A DirectFB surface reading the pixels in place (released by the caller,
// before the pixels go); null (and DirectFB's result) when DirectFB refuses.
IDirectFBSurface* SurfaceOver(const Pixels& p, DFBResult* result = nullptr);
// A surface over pixels Find returned, released with the last holder (it
// holds the pixels): the one kept with their entry while surfaces are kept
// (DG_ImageCacheKeepSurfaces), else one made for this draw. Blits only: its
// state is shared by every draw of the entry. Null (and DirectFB's result)
// when DirectFB refuses.
std::shared_ptr<IDirectFBSurface> SurfaceOf(const std::shared_ptr<const Pixels>& p,
                                            DFBResult* result = nullptr);
// Rows of a work surface (WorkSurface): a strip, whatever is laid through it.
const int kWorkRows = 64;
// An ARGB work surface of kWorkRows rows and at least the width, for one
// draw at a time: while surfaces are kept, the one kept across draws (made
// anew when a draw needs a wider one or another draw holds it, let go when
// keeping ends), else one of the draw's own. Back to the cache,
// or released, with the last holder. Its state is the draw's to set. Null
// when DirectFB refuses.
std::shared_ptr<IDirectFBSurface> WorkSurface(int width);
// The whole surface's pixels, or null (too large, not lockable).
std::unique_ptr<Pixels> CopyOf(IDirectFBSurface* s);

} // namespace dg_imagecache
