// Decoded pixels of image files, kept between draws: a redraw of the same
// file blits what the first draw decoded instead of reading and decoding the
// file again; beside them, what the PNG header reader found. Entries are
// keyed by path, kind and variant (found through a hash map of the paths,
// so a lookup costs the same however many entries there are) and stamped
// with the file's device, inode, size, modification and change time (a file
// written anew is decoded anew). A stamp taken while either time is within
// 2 s of the clock, on either side, is not kept at all: a file system
// keeping whole seconds gives a file rewritten within that second the same
// stamp. Times far from the clock (old files, or a clock not yet set at
// boot, before which every file looks written in the future) could not be
// shared by a write to come, so those files are kept. Entries are bounded in
// bytes, each counted at what it really holds (pixels, key, bookkeeping),
// the least recently drawn going first. DirectFB is called outside the
// cache's lock: surfaces of entries that go are released once it is let go.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "DirectGraphicsInternal.h"
#include "Platform_Lib/Graphics/DrawBitmap2.h"

namespace
{

// The limit while no surface drawn into asks for more; with one, the limit
// is two and a half times that surface's ARGB pixels: two full-screen
// layers (a background and an overlay over it) and half a screen for the
// rest of a screen's images (icons, headers) and the bookkeeping.
const size_t kBaseLimit = 8u << 20;
const size_t kHalfScreensKept = 5;
const size_t kLargestScreen = (size_t)3840 * 2160 * 4;

// What DirectFB holds for a surface kept over an entry's pixels (its
// interface, core surface, buffer and lock records; 3 to 6 KiB seen on the
// dummy system), counted with the entry while the surface is kept.
const size_t kKeptSurfaceBytes = 8u << 10;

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

struct PathEntries;

struct Entry {
    PathEntries* owner; // its path's entries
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

using EntryList = std::list<Entry>; // most recently drawn first

// The entries of one path (a header, an image, stretched boxes: a few).
struct PathEntries {
    const std::string* path; // the map's key
    std::vector<EntryList::iterator> entries;
    size_t bytes; // the path's own share: map node, path and the vector
};

using PathMap = std::unordered_map<std::string, PathEntries>;

struct Cache {
    std::mutex mutex;
    EntryList entries;
    PathMap paths;
    // The entry owning pixels, for their kept surface.
    std::unordered_map<const dg_imagecache::Pixels*, EntryList::iterator> owners;
    const std::string* releasedPath = nullptr; // whose entries were unloaded last
    size_t bytes = 0;
    size_t setLimit = DG_IMAGE_CACHE_BY_SCREEN;
    size_t largestTarget = 0; // bytes of the largest surface drawn into
    bool keepSurfaces = false;
    // The work surface kept across draws while surfaces are kept (null
    // while there is none), its width, and whether a draw holds it now.
    IDirectFBSurface* work = nullptr;
    int workW = 0;
    bool workLent = false;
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

// A surface released with the last holder of the pointer.
std::shared_ptr<IDirectFBSurface> Owned(IDirectFBSurface* s)
{
    return std::shared_ptr<IDirectFBSurface>(s, [](IDirectFBSurface* s) { s->Release(s); });
}

// Lets the kept work surface go: at once, or when the draw holding it gives
// it back. Called with the lock held.
void DropWork(Cache& c)
{
    if (c.work && !c.workLent)
        c.going.push_back(Owned(c.work));
    c.work = nullptr;
    c.workLent = false;
}

size_t Limit(const Cache& c)
{
    if (c.setLimit != DG_IMAGE_CACHE_BY_SCREEN)
        return c.setLimit;
    // largestTarget is at most kLargestScreen: no wrap, in 32 bits either.
    const size_t screens = c.largestTarget * kHalfScreensKept / 2;
    return screens > kBaseLimit ? screens : kBaseLimit;
}

// ---- What an entry really holds ----------------------------------------------------
//
// The heap blocks below are modelled on glibc's allocator on 64-bit targets
// and libstdc++'s containers (a block's word of header and 16-byte
// granules; the nodes' links; the hash tables' bucket arrays counted as
// they are): an estimate of their overhead, not a measure. Another
// allocator or library, or a large block the allocator maps on its own
// (rounded to pages), differs by a few bytes per block; 32-bit targets'
// smaller blocks are counted at more than they take.

// A heap block of n bytes as the allocator hands it out: a word of header,
// rounded to 16 bytes.
size_t Block(size_t n)
{
    const size_t b = (n + sizeof(size_t) + 15) & ~(size_t)15;
    return b < 32 ? 32 : b;
}

// The heap a string holds beyond its object (none while short).
size_t HeapOf(const std::string& s)
{
    static const size_t inPlace = std::string().capacity();
    return s.capacity() > inPlace ? Block(s.capacity() + 1) : 0;
}

// A list node: the value and two links.
template <typename T> size_t ListNodeOf()
{
    return Block(sizeof(T) + 2 * sizeof(void*));
}

// A hash node: the value, a link and, where the key's hash is slow (a
// string), the hash kept beside it.
template <typename T> size_t HashNodeOf(bool hashKept)
{
    return Block(sizeof(T) + sizeof(void*) + (hashKept ? sizeof(size_t) : 0));
}

// A hash table's bucket array (one bucket lives in the table itself).
size_t BucketsOf(size_t buckets)
{
    return buckets > 1 ? Block(buckets * sizeof(void*)) : 0;
}

// The block shared_ptr makes beside an object it is given: the deleter's
// table, the two counts and the object's address.
const size_t kSharedCountBytes = 2 * sizeof(void*) + 2 * sizeof(int);

size_t BytesOf(const Entry& e)
{
    size_t n = ListNodeOf<Entry>() + HeapOf(e.variant);
    if (e.pixels) {
        // The pixels, their record and the shared pointer's control block,
        // and their owner's index node.
        n += Block((size_t)e.pixels->pitch * (size_t)e.pixels->height) +
             Block(sizeof(dg_imagecache::Pixels)) + Block(kSharedCountBytes) +
             HashNodeOf<std::pair<const dg_imagecache::Pixels* const, EntryList::iterator>>(false);
    }
    return n;
}

size_t BytesOf(const PathEntries& p)
{
    return HashNodeOf<PathMap::value_type>(true) + HeapOf(*p.path) +
           (p.entries.capacity() ? Block(p.entries.capacity() * sizeof(EntryList::iterator)) : 0);
}

// Everything the cache holds: its entries, their paths and the bucket
// arrays of its two tables.
size_t Total(const Cache& c)
{
    return c.bytes + BucketsOf(c.paths.bucket_count()) + BucketsOf(c.owners.bucket_count());
}

// What the cache would hold with the entry alone left (its path's share
// and the tables' buckets as they are): past the limit, trimming would let
// every other entry go, and then the entry too.
size_t AloneBytes(const Cache& c, const Entry& e)
{
    return Total(c) - c.bytes + e.bytes + e.owner->bytes;
}

// Recounts the path's own share after its vector changed.
void Recount(Cache& c, PathEntries& p)
{
    c.bytes -= p.bytes;
    p.bytes = BytesOf(p);
    c.bytes += p.bytes;
}

void Erase(Cache& c, EntryList::iterator it)
{
    PathEntries& p = *it->owner;
    c.bytes -= it->bytes;
    if (it->surface)
        c.going.push_back(std::move(it->surface));
    if (it->pixels)
        c.owners.erase(it->pixels.get());
    for (auto at = p.entries.begin(); at != p.entries.end(); ++at)
        if (*at == it) {
            p.entries.erase(at);
            break;
        }
    c.entries.erase(it);
    if (p.entries.empty()) {
        c.bytes -= p.bytes;
        if (c.releasedPath == p.path)
            c.releasedPath = nullptr;
        c.paths.erase(*p.path);
    } else {
        Recount(c, p);
    }
    if (c.entries.empty()) { // their buckets too
        PathMap().swap(c.paths);
        decltype(c.owners)().swap(c.owners);
    }
}

void Trim(Cache& c)
{
    const size_t limit = Limit(c);
    while (Total(c) > limit && !c.entries.empty())
        Erase(c, std::prev(c.entries.end()));
}

PathEntries* EntriesOf(Cache& c, const char* path)
{
    auto it = c.paths.find(path);
    return it == c.paths.end() ? nullptr : &it->second;
}

// The entry of the path with the content and variant, or end.
EntryList::iterator Match(Cache& c, PathEntries* p, Content content, const std::string& variant)
{
    if (p)
        for (EntryList::iterator it : p->entries)
            if (it->content == content && it->variant == variant)
                return it;
    return c.entries.end();
}

} // namespace

namespace dg_imagecache
{

Pixels::~Pixels()
{
    free(data);
}

bool Stamp(const char* path, FileStamp* out)
{
    struct stat st;
    return path && stat(path, &st) == 0 && StampFromStat(st, out);
}

bool StampOf(int fd, FileStamp* out)
{
    struct stat st;
    return fd >= 0 && fstat(fd, &st) == 0 && StampFromStat(st, out);
}

namespace
{

// The entry of the file as stamped, made the most recently drawn; null when
// there is none (a stale one is dropped). Called with the lock held.
Entry* Lookup(Cache& c, const char* path, const FileStamp& stamp, Content content,
              const std::string& variant)
{
    const EntryList::iterator it = Match(c, EntriesOf(c, path), content, variant);
    if (it == c.entries.end())
        return nullptr;
    if (!(it->stamp == stamp)) {
        Erase(c, it); // the file changed since
        return nullptr;
    }
    it->released = false;
    c.entries.splice(c.entries.begin(), c.entries, it);
    return &c.entries.front();
}

// Keeps the entry (replacing the earlier one of its path, content and
// variant) unless it alone exceeds the limit. Called with the lock held.
void Insert(Cache& c, const char* path, Entry entry)
{
    if (PathEntries* p = EntriesOf(c, path)) {
        const EntryList::iterator old = Match(c, p, entry.content, entry.variant);
        if (old != c.entries.end())
            Erase(c, old);
    }
    entry.bytes = BytesOf(entry);
    auto slot = c.paths.try_emplace(path, PathEntries{nullptr, {}, 0});
    PathEntries& p = slot.first->second;
    if (slot.second)
        p.path = &slot.first->first;
    c.entries.push_front(std::move(entry));
    const EntryList::iterator it = c.entries.begin();
    it->owner = &p;
    p.entries.push_back(it);
    if (it->pixels)
        c.owners[it->pixels.get()] = it;
    c.bytes += it->bytes;
    Recount(c, p);
    // Alone over the limit (with its path's share and the buckets): not
    // kept, and the others stay.
    if (AloneBytes(c, *it) > Limit(c))
        Erase(c, it);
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
    Insert(c, path,
           Entry{nullptr, stamp, Content{false, kind}, variant,
                 std::shared_ptr<const Pixels>(pixels.release()), PngGeometry{}, 0, false,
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
    Insert(c, path,
           Entry{nullptr, stamp, Content{true, Kind::Png}, std::string(), nullptr, geometry, 0,
                 false, nullptr});
}

void DrawingInto(int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    const uint64_t bytes = (uint64_t)width * (uint64_t)height * 4; // no wrap in 32 bits
    const size_t screen = bytes < kLargestScreen ? (size_t)bytes : kLargestScreen;
    Cache& c = TheCache();
    Locked lock(c);
    if (screen > c.largestTarget)
        c.largestTarget = screen;
}

} // namespace dg_imagecache

void DG_ImageCacheRelease(const char* path)
{
    if (!path)
        return;
    Cache& c = TheCache();
    Locked lock(c);
    // Images released before go now; this one stays until another image is
    // released, so an image loaded, drawn and released at every draw (the
    // edit box's background) is still decoded only once.
    PathEntries* p = EntriesOf(c, path);
    if (c.releasedPath && (!p || c.releasedPath != p->path)) {
        PathEntries* before = EntriesOf(c, c.releasedPath->c_str());
        c.releasedPath = nullptr;
        std::vector<EntryList::iterator> going;
        for (EntryList::iterator it : before->entries)
            if (it->released)
                going.push_back(it);
        for (EntryList::iterator it : going)
            Erase(c, it); // the last one takes the path's entries with it
        p = EntriesOf(c, path);
    }
    if (!p)
        return;
    for (EntryList::iterator it : p->entries)
        it->released = true;
    c.releasedPath = p->path;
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
    size_t old = c.setLimit;
    c.setLimit = bytes;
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
        if (!on) {
            DropWork(c);
            for (Entry& e : c.entries)
                if (e.surface) {
                    going.push_back(std::move(e.surface));
                    e.bytes -= kKeptSurfaceBytes;
                    c.bytes -= kKeptSurfaceBytes;
                }
        }
    }
    // Released here, outside the lock; a draw still holding one keeps it.
}

size_t DG_ImageCacheBytes()
{
    Cache& c = TheCache();
    Locked lock(c);
    return Total(c);
}

namespace dg_imagecache
{

bool Fits(size_t bytes)
{
    Cache& c = TheCache();
    Locked lock(c);
    return bytes <= Limit(c);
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
    if (!c.keepSurfaces)
        return nullptr;
    auto it = c.owners.find(p.get());
    return it == c.owners.end() ? nullptr : &*it->second;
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
        // Not kept where the entry with it would be over the limit alone.
        if (AloneBytes(c, *owner) + kKeptSurfaceBytes > Limit(c))
            return made;
        owner->surface = made;
        owner->bytes += kKeptSurfaceBytes;
        c.bytes += kKeptSurfaceBytes;
        Trim(c); // the least recently drawn go; this draw holds its own reference
    }
    return made;
}

namespace
{
// A work surface back from its draw: kept for the next one if it is still
// the kept one, else released.
void GiveBack(IDirectFBSurface* s)
{
    Cache& c = TheCache();
    {
        Locked lock(c);
        if (c.work == s) {
            c.workLent = false;
            return;
        }
    }
    s->Release(s);
}
} // namespace

std::shared_ptr<IDirectFBSurface> WorkSurface(int width)
{
    Cache& c = TheCache();
    {
        Locked lock(c);
        // (One is kept only while surfaces are kept.)
        if (c.work && !c.workLent && c.workW >= width) {
            c.workLent = true;
            return std::shared_ptr<IDirectFBSurface>(c.work, GiveBack);
        }
    }
    // Made outside the lock; kept while surfaces are kept, in place of the
    // one kept before (narrower, or held by another draw: it goes when given
    // back).
    DFBResult refused;
    IDirectFBSurface* s =
        dg_internal::CreatePlainSurface(width, kWorkRows, DSCAPS_NONE, DSPF_ARGB, &refused);
    if (!s)
        return nullptr;
    Locked lock(c);
    if (!c.keepSurfaces)
        return Owned(s);
    DropWork(c);
    c.work = s;
    c.workW = width;
    c.workLent = true;
    return std::shared_ptr<IDirectFBSurface>(s, GiveBack);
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
