// Decoded pixels of image files, kept between draws: a redraw of the same
// file blits what the first draw decoded instead of reading and decoding the
// file again; beside them, what the PNG header reader found. Entries are
// keyed by path and the file's device, inode, size, modification and change
// time (a file written anew is decoded anew) and bounded in bytes, the least
// recently drawn going first. DirectFB is called outside the cache's lock:
// surfaces of entries that go are released once it is let go.
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "DirectGraphicsInternal.h"
#include "Platform_Lib/Graphics/DrawBitmap2.h"

namespace
{

const size_t kDefaultLimit = 8u << 20;

// What an entry holds: pixels of one of the kinds, or a PNG header's
// geometry.
struct Content {
    bool header; // geometry, not pixels: kind is not used
    dg_imagecache::Kind kind;
};

bool operator==(const Content& a, const Content& b)
{
    return a.header == b.header && (a.header || a.kind == b.kind);
}

struct Entry {
    std::string path;
    size_t pathHash; // compared first: the paths share long prefixes
    dg_imagecache::FileStamp stamp;
    Content content;
    std::string variant;
    std::shared_ptr<const dg_imagecache::Pixels> pixels; // null for a header
    dg_imagecache::PngGeometry geometry;                 // a header's
    size_t bytes;                                        // counted against the limit
    bool released; // its image was unloaded: kept only until another one is
    // The surface over the pixels, while surfaces are kept.
    std::shared_ptr<IDirectFBSurface> surface;
};

struct Cache {
    std::mutex mutex;
    std::list<Entry> entries; // most recently drawn first
    size_t bytes = 0;
    size_t limit = kDefaultLimit;
    bool keepSurfaces = false;
    // Surfaces of entries gone while the lock was held, released after it.
    std::vector<std::shared_ptr<IDirectFBSurface>> going;
};

// The cache's lock; surfaces of the entries erased under it are released
// when it is let go, outside it.
class Locked
{
public:
    explicit Locked(Cache& c) : m_cache(c), m_lock(c.mutex) {}
    ~Locked()
    {
        std::vector<std::shared_ptr<IDirectFBSurface>> going;
        going.swap(m_cache.going);
        m_lock.unlock();
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    Cache& m_cache;
    std::unique_lock<std::mutex> m_lock;
};

Cache& TheCache()
{
    static Cache* cache = new Cache; // lives as long as the process: no exit-order hazard
    return *cache;
}

size_t BytesOf(const dg_imagecache::Pixels& p)
{
    return (size_t)p.pitch * (size_t)p.height;
}

size_t HashOf(const char* path)
{
    return std::hash<std::string_view>()(std::string_view(path));
}

bool SamePath(const Entry& e, size_t hash, const char* path)
{
    return e.pathHash == hash && e.path == path;
}

void Erase(Cache& c, std::list<Entry>::iterator it)
{
    c.bytes -= it->bytes;
    if (it->surface)
        c.going.push_back(std::move(it->surface));
    c.entries.erase(it);
}

void Trim(Cache& c)
{
    while (c.bytes > c.limit && !c.entries.empty())
        Erase(c, std::prev(c.entries.end()));
}

} // namespace

namespace dg_imagecache
{

Pixels::~Pixels()
{
    free(data);
}

namespace
{
bool StampFrom(const struct stat& st, FileStamp* out)
{
    if (!S_ISREG(st.st_mode))
        return false;
    out->device = (unsigned long long)st.st_dev;
    out->inode = (unsigned long long)st.st_ino;
    out->size = (long long)st.st_size;
    out->mtimeSec = (long long)st.st_mtim.tv_sec;
    out->mtimeNsec = (long)st.st_mtim.tv_nsec;
    out->ctimeSec = (long long)st.st_ctim.tv_sec;
    out->ctimeNsec = (long)st.st_ctim.tv_nsec;
    return true;
}
} // namespace

bool operator==(const FileStamp& a, const FileStamp& b)
{
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.mtimeSec == b.mtimeSec && a.mtimeNsec == b.mtimeNsec && a.ctimeSec == b.ctimeSec &&
           a.ctimeNsec == b.ctimeNsec;
}

bool Stamp(const char* path, FileStamp* out)
{
    struct stat st;
    return path && stat(path, &st) == 0 && StampFrom(st, out);
}

bool StampOf(int fd, FileStamp* out)
{
    struct stat st;
    return fd >= 0 && fstat(fd, &st) == 0 && StampFrom(st, out);
}

namespace
{

// The entry of the file as stamped, made the most recently drawn; null when
// there is none (a stale one is dropped). Called with the lock held.
Entry* Lookup(Cache& c, const char* path, const FileStamp& stamp, Content content,
              const std::string& variant)
{
    const size_t hash = HashOf(path);
    for (auto it = c.entries.begin(); it != c.entries.end(); ++it) {
        if (!(it->content == content) || !SamePath(*it, hash, path) || it->variant != variant)
            continue;
        if (!(it->stamp == stamp)) {
            Erase(c, it); // the file changed since
            return nullptr;
        }
        it->released = false;
        c.entries.splice(c.entries.begin(), c.entries, it);
        return &c.entries.front();
    }
    return nullptr;
}

// Keeps the entry (replacing the earlier one of its path, content and
// variant) unless it alone exceeds the limit. Called with the lock held.
void Insert(Cache& c, Entry entry)
{
    if (entry.bytes > c.limit)
        return;
    for (auto it = c.entries.begin(); it != c.entries.end(); ++it)
        if (it->content == entry.content && SamePath(*it, entry.pathHash, entry.path.c_str()) &&
            it->variant == entry.variant) {
            Erase(c, it);
            break;
        }
    c.bytes += entry.bytes;
    c.entries.push_front(std::move(entry));
    Trim(c);
}

} // namespace

std::shared_ptr<const Pixels> Find(const char* path, const FileStamp& stamp, Kind kind,
                                   const std::string& variant)
{
    Cache& c = TheCache();
    Locked lock(c);
    Entry* e = Lookup(c, path, stamp, Content{false, kind}, variant);
    return e ? e->pixels : nullptr;
}

void Store(const char* path, const FileStamp& stamp, Kind kind, std::unique_ptr<Pixels> pixels,
           const std::string& variant)
{
    if (!path || !pixels || !pixels->data)
        return;
    Cache& c = TheCache();
    Locked lock(c);
    const size_t bytes = BytesOf(*pixels);
    Insert(c, Entry{path, HashOf(path), stamp, Content{false, kind}, variant,
                    std::shared_ptr<const Pixels>(pixels.release()), PngGeometry{}, bytes, false,
                    nullptr});
}

bool FindPngGeometry(const char* path, const FileStamp& stamp, PngGeometry* out)
{
    Cache& c = TheCache();
    Locked lock(c);
    Entry* e = Lookup(c, path, stamp, Content{true, Kind::Png}, std::string());
    if (e)
        *out = e->geometry;
    return e != nullptr;
}

void StorePngGeometry(const char* path, const FileStamp& stamp, const PngGeometry& geometry)
{
    if (!path)
        return;
    Cache& c = TheCache();
    Locked lock(c);
    Insert(c, Entry{path, HashOf(path), stamp, Content{true, Kind::Png}, std::string(), nullptr,
                    geometry, sizeof(PngGeometry), false, nullptr});
}

} // namespace dg_imagecache

void DG_ImageCacheRelease(const char* path)
{
    if (!path)
        return;
    const size_t hash = HashOf(path);
    Cache& c = TheCache();
    Locked lock(c);
    // Images released before go now; this one stays until another image is
    // released, so an image loaded, drawn and released at every draw (the
    // edit box's background) is still decoded only once.
    for (auto it = c.entries.begin(); it != c.entries.end();) {
        auto next = std::next(it);
        if (SamePath(*it, hash, path))
            it->released = true;
        else if (it->released)
            Erase(c, it);
        it = next;
    }
}

void DG_ImageCacheClear()
{
    Cache& c = TheCache();
    Locked lock(c);
    while (!c.entries.empty())
        Erase(c, c.entries.begin());
}

size_t DG_ImageCacheLimit(size_t bytes)
{
    Cache& c = TheCache();
    Locked lock(c);
    size_t old = c.limit;
    c.limit = bytes;
    Trim(c);
    return old;
}

void DG_ImageCacheKeepSurfaces(bool on)
{
    std::vector<std::shared_ptr<IDirectFBSurface>> going;
    {
        Cache& c = TheCache();
        Locked lock(c);
        c.keepSurfaces = on;
        if (!on)
            for (Entry& e : c.entries)
                if (e.surface)
                    going.push_back(std::move(e.surface));
    }
    // Released here, outside the lock; a draw still holding one keeps it.
}

size_t DG_ImageCacheBytes()
{
    Cache& c = TheCache();
    Locked lock(c);
    return c.bytes;
}

namespace dg_imagecache
{

bool Fits(size_t bytes)
{
    Cache& c = TheCache();
    Locked lock(c);
    return bytes <= c.limit;
}

IDirectFBSurface* SurfaceOver(const Pixels& p, DFBResult* result)
{
    DFBResult ignored;
    DFBResult& res = result ? *result : ignored;
    res = DFB_THIZNULL;
    if (!dfb || !p.data)
        return nullptr;
    DFBSurfaceDescription d;
    memset(&d, 0, sizeof d);
    d.flags = (DFBSurfaceDescriptionFlags)(DSDESC_WIDTH | DSDESC_HEIGHT | DSDESC_PIXELFORMAT |
                                           DSDESC_PREALLOCATED | DSDESC_CAPS);
    d.caps = DSCAPS_SYSTEMONLY;
    d.width = p.width;
    d.height = p.height;
    d.pixelformat = p.format;
    d.preallocated[0].data = p.data;
    d.preallocated[0].pitch = p.pitch;
    IDirectFBSurface* s = nullptr;
    res = dfb->CreateSurface(dfb, &d, &s);
    return res == DFB_OK ? s : nullptr;
}

namespace
{
// The entry holding the pixels while surfaces are kept, else null. Called
// with the lock held.
Entry* OwnerOf(Cache& c, const std::shared_ptr<const Pixels>& p)
{
    if (c.keepSurfaces)
        for (Entry& e : c.entries)
            if (e.pixels == p)
                return &e;
    return nullptr;
}
} // namespace

std::shared_ptr<IDirectFBSurface> SurfaceOf(const std::shared_ptr<const Pixels>& p,
                                            DFBResult* result)
{
    if (!p)
        return nullptr;
    Cache& c = TheCache();
    {
        Locked lock(c);
        Entry* owner = OwnerOf(c, p);
        if (owner && owner->surface) {
            if (result)
                *result = DFB_OK;
            return owner->surface;
        }
    }
    // Made outside the lock; kept with the entry unless another draw kept
    // one meanwhile (then this one goes with the draw).
    IDirectFBSurface* s = SurfaceOver(*p, result);
    if (!s)
        return nullptr;
    std::shared_ptr<IDirectFBSurface> made(s, [p](IDirectFBSurface* s) { s->Release(s); });
    Locked lock(c);
    if (Entry* owner = OwnerOf(c, p)) {
        if (owner->surface)
            return owner->surface;
        owner->surface = made;
    }
    return made;
}

std::unique_ptr<Pixels> CopyOf(IDirectFBSurface* s)
{
    int w = 0, h = 0;
    DFBSurfacePixelFormat format = DSPF_UNKNOWN;
    if (!s || s->GetSize(s, &w, &h) != DFB_OK || w <= 0 || h <= 0 ||
        s->GetPixelFormat(s, &format) != DFB_OK)
        return nullptr;
    const int pitch = DFB_BYTES_PER_LINE(format, w);
    if (pitch <= 0 || !Fits((size_t)pitch * (size_t)h))
        return nullptr;
    void* pixels = nullptr;
    int srcPitch = 0;
    if (s->Lock(s, DSLF_READ, &pixels, &srcPitch) != DFB_OK)
        return nullptr;
    std::unique_ptr<Pixels> copy(
        new Pixels{malloc((size_t)pitch * (size_t)h), w, h, pitch, format});
    if (copy->data)
        for (int y = 0; y < h; ++y)
            memcpy(static_cast<char*>(copy->data) + (size_t)y * pitch,
                   static_cast<const char*>(pixels) + (size_t)y * srcPitch, (size_t)pitch);
    s->Unlock(s);
    if (!copy->data)
        return nullptr;
    return copy;
}

} // namespace dg_imagecache
