// Surfaces, the graphics pool, locking and rectangle fills of flashpane's
// drawing layer over the 2D graphics engine.
#include "DirectGraphicsOnBoard2.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "FpAssert.h"
#include "PLI_kcpu.h"
#include "Platform_Lib/Graphics/Scale.h"
#include "SeDrv_mmap.h"
#include "SeLibVantorin.h"

namespace
{

const char kSource[] = "DirectGraphicsOnBoard2";
const uint32_t kMemCtlRegister = 0xB8008004;
const int kEntryGrowth = 16;

// Bytes per pixel of _PIXELFORMAT 0 to 15, as a shift.
const int kPixelShift[16] = {0, 1, 2, 2, 0, 0, 0, 1, 1, 1, 2, 1, 1, 1, 1, 2};

DcuSemHolder* g_dcu_sem_holder = nullptr;

uint32_t granuleBits()
{
    return (pli_readReg32(kMemCtlRegister) >> 16) & 3;
}

uint32_t low32(uintptr_t v)
{
    return static_cast<uint32_t>(v);
}

void* addressOf(uint32_t v)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(v));
}

bool validCpuAddress(void* p)
{
    return p && reinterpret_cast<uintptr_t>(p) != static_cast<uintptr_t>(-1) &&
           low32(reinterpret_cast<uintptr_t>(p)) != 0xFFFFFFFFu;
}

// Splits entry i at len: the remainder joins entry i + 1.
void splitInto(int i, uint32_t len)
{
    graphic_entry_t& next = entryGraphic[i + 1];
    next.address = entryGraphic[i].address + len;
    next.size += entryGraphic[i].size - len;
    entryGraphic[i].size = len;
}

} // namespace

osal_mutex_t g_dg_mutex;
osal_mutex_t g_se_cmd_mutex;
osal_mutex_t g_surface_pool_mutex;
surface_info_t* g_surface_head = nullptr;
surface_info_t* g_surface_tail = nullptr;
sem_t g_graphic_dcu_sem;
DCU_MEM_ZONE DCU_Mem[DG_DCU_ZONES];
int g_graphic_dcu_avail[DG_DCU_ZONES] = {1, 1, 1, 1};
bool g_graphic_prealloc = true;
uintptr_t g_VirtAddrStart = 0;
intptr_t g_graphic_phys_offset = 0;
intptr_t g_graphic_alias_offset = 0;
graphic_entry_t* entryGraphic = nullptr;
int entryGraphicCount = 0;

DcuSemHolder::DcuSemHolder()
{
    sem_init(&g_graphic_dcu_sem, 0, DG_DCU_ZONES);
}

DcuSemHolder::~DcuSemHolder()
{
    sem_destroy(&g_graphic_dcu_sem);
}

void DG_Init()
{
    if (g_dcu_sem_holder)
        return;
    g_dcu_sem_holder = new DcuSemHolder();
    osal_MutexCreate(&g_dg_mutex);
    osal_MutexCreate(&g_se_cmd_mutex);
    osal_MutexCreate(&g_surface_pool_mutex);
}

void DG_UnInit()
{
    if (!g_dcu_sem_holder)
        return;
    delete g_dcu_sem_holder;
    g_dcu_sem_holder = nullptr;
    osal_MutexDestroy(&g_se_cmd_mutex);
    osal_MutexDestroy(&g_dg_mutex);
    osal_MutexDestroy(&g_surface_pool_mutex);
}

uintptr_t DG_PreAllocGraphicMemory()
{
    if (g_VirtAddrStart)
        return g_VirtAddrStart;
    uint32_t alias = 0, phys = 0;
    void* cached = pli_allocContinuousMemoryMesg("graphics", DG_GRAPHIC_POOL_BYTES, &alias, &phys);
    if (!cached)
        return 0;
    const uintptr_t c = reinterpret_cast<uintptr_t>(cached);
    g_VirtAddrStart = c;
    g_graphic_alias_offset = static_cast<intptr_t>(c - alias);
    g_graphic_phys_offset = static_cast<intptr_t>(c - phys);
    if (!entryGraphic) {
        entryGraphic = static_cast<graphic_entry_t*>(calloc(kEntryGrowth, sizeof(graphic_entry_t)));
        if (!entryGraphic) {
            std::printf("%s,%d :ERROR entryGraphic malloc eroor!\n", kSource, 779);
            return g_VirtAddrStart;
        }
        entryGraphicCount = kEntryGrowth;
    }
    entryGraphic[0].address = c;
    entryGraphic[0].used = 0;
    entryGraphic[0].size = DG_GRAPHIC_POOL_BYTES;
    return g_VirtAddrStart;
}

void DG_InitGraphicPool()
{
    if (g_graphic_prealloc)
        DG_PreAllocGraphicMemory();
}

void* graphic_malloc(const char* name, uint32_t len, uint32_t* alias, uint32_t* phys)
{
    const uint32_t granule = 1u << (11 + granuleBits());
    if (len > UINT32_MAX - granule)
        return nullptr;
    len = (len + granule - 1) / granule * granule;
    if (len <= DG_GRAPHIC_POOL_BYTES && DG_PreAllocGraphicMemory() && entryGraphic) {
        for (int i = 0; i < entryGraphicCount; ++i) {
            if (entryGraphic[i].used || entryGraphic[i].size < len)
                continue;
            if (i == entryGraphicCount - 1) {
                // The last entry: the table grows first, and the entry is
                // reached through its index in the new table.
                graphic_entry_t* grown = static_cast<graphic_entry_t*>(
                    calloc(entryGraphicCount + kEntryGrowth, sizeof(graphic_entry_t)));
                if (!grown) {
                    std::printf("%s,%d :ERROR: ntrybuffer malloc error!\n", kSource, 879);
                    return nullptr;
                }
                std::memcpy(grown, entryGraphic, entryGraphicCount * sizeof(graphic_entry_t));
                free(entryGraphic);
                entryGraphic = grown;
                entryGraphicCount += kEntryGrowth;
                entryGraphic[i].used = 1;
                splitInto(i, len);
            } else {
                entryGraphic[i].used = 1;
                if (!entryGraphic[i + 1].used)
                    splitInto(i, len);
            }
            const uintptr_t a = entryGraphic[i].address;
            if (phys)
                *phys = low32(a - g_graphic_phys_offset);
            if (alias)
                *alias = low32(a - g_graphic_alias_offset);
            return reinterpret_cast<void*>(a);
        }
    }
    return pli_allocContinuousMemoryMesg(name, len, alias, phys);
}

surface_info_t* DG_SurfaceOf(SURFACEHANDLE handle)
{
    surface_info_t* s = static_cast<surface_info_t*>(handle);
    return s && s->self == s ? s : nullptr;
}

SURFACEHANDLE DG_CreateSurface(SURFACEDESC* desc)
{
    return DG_CreateSurfaceEx3(desc, true, true, g_graphic_prealloc, false);
}

SURFACEHANDLE DG_CreateSurfaceEx3(SURFACEDESC* desc, bool allocate, bool useUncached, bool fromPool,
                                  bool byteOrder)
{
    if (!desc || static_cast<unsigned>(desc->format) > 15)
        return nullptr;
    const int shift = kPixelShift[desc->format];
    surface_info_t* s = static_cast<surface_info_t*>(calloc(1, sizeof(surface_info_t)));
    if (!s) {
        std::puts("DG_CreateSurface: malloc failed!");
        return nullptr;
    }
    if (desc->layout < 0 || desc->layout > 2)
        desc->layout = 1;
    desc->width = Scale::AdjustW(desc->width);
    desc->height = Scale::AdjustH(desc->height);
    // The engine's rectangle fields hold 12 bits; sizes beyond them, or
    // empty ones, would make buffers the engine cannot address.
    if (desc->width <= 0 || desc->height <= 0 || desc->width > DG_MAX_SURFACE_SIDE ||
        desc->height > DG_MAX_SURFACE_SIDE) {
        std::printf("DG_CreateSurface: invalid size %d x %d\n", desc->width, desc->height);
        free(s);
        return nullptr;
    }
    s->bytesPerPixel = 1 << shift;
    s->rowBytes = desc->width << shift;
    if (desc->layout == 0) {
        s->rowBytes = (s->rowBytes + 255) / 256 * 256;
        int pitch = 256;
        while (pitch < s->rowBytes)
            pitch <<= 1;
        desc->pitch = pitch;
        const int minTileHeight = 8 << granuleBits();
        std::printf("MIN_TILE_HEIGHT %d\n", minTileHeight);
        desc->height = (desc->height + minTileHeight - 1) / minTileHeight * minTileHeight;
    } else {
        desc->pitch = s->rowBytes;
    }
    const uint32_t size = (static_cast<uint32_t>(desc->height) * s->rowBytes + 4095) & ~4095u;
    s->ownsBuffer = 1;
    if (allocate) {
        uint32_t alias = 0, phys = 0;
        if (desc->layout == 1) {
            s->buffer = fromPool ? graphic_malloc("graphics", size, &alias, &phys)
                                 : pli_allocContinuousMemoryMesg("graphics", size, &alias, &phys);
            if (!s->buffer) {
                free(s);
                return nullptr;
            }
            // clang-format off
            FP_ASSERT((reinterpret_cast<uintptr_t>(s->buffer) & 4095) == 0, kSource, 1584, "SURFACEHANDLE DG_CreateSurfaceEx3(SURFACEDESC*, bool, bool, bool, bool)");
            // clang-format on
            desc->address = useUncached ? addressOf(alias) : s->buffer;
            desc->address2 = s->buffer;
            desc->phys_address = phys;
        } else if (desc->layout == 2) {
            s->buffer = graphic_malloc("Graphics", size, &alias, &phys);
            if (!s->buffer) {
                free(s);
                return nullptr;
            }
            desc->address = addressOf(alias);
            desc->address2 = s->buffer;
            desc->phys_address = phys;
            for (int q = 0; q < 4; ++q) {
                desc->quarter_address[q] = phys + q * (size / 4);
                desc->reserved6[q] = 0;
            }
            std::memset(desc->address, 0, size);
        } else {
            s->buffer = pli_allocGraphicMemory(static_cast<int>(size), nullptr);
            desc->address = s->buffer;
            desc->address2 = s->buffer;
        }
    } else {
        s->buffer = desc->address;
        s->ownsBuffer = 0;
    }
    if (!validCpuAddress(desc->address)) {
        std::puts("DG_CreateSurface: graphic_malloc failed!");
        free(s);
        return nullptr;
    }
    osal_MutexCreate(&s->mutex);
    desc->byte_order = byteOrder ? 1 : 0;
    desc->clip = {0, 0, desc->width, desc->height};
    desc->area = desc->clip;
    desc->reserved3[0] = desc->reserved3[1] = 0;
    desc->offset_x = desc->offset_y = 0;
    desc->reserved4 = 0;
    desc->clip_valid = 0;
    desc->reserved5 = 0;
    desc->offset_valid = 0;
    s->seCount[0] = GetSeInstCount(0);
    s->seCount[1] = GetSeInstCount(1);
    s->self = s;
    s->zoneIdx = -1;
    s->desc = *desc;
    s->lockCount = 0;
    s->bufferSize = size;
    osal_MutexLock(&g_surface_pool_mutex);
    s->prev = g_surface_tail;
    s->next = nullptr;
    if (g_surface_tail)
        g_surface_tail->next = s;
    else
        g_surface_head = s;
    g_surface_tail = s;
    s->memZone = -1;
    osal_MutexUnlock(&g_surface_pool_mutex);
    return s;
}

HRESULT DG_GetSurfaceDesc(SURFACEHANDLE handle, SURFACEDESC* out)
{
    surface_info_t* s = DG_SurfaceOf(handle);
    if (!s || !out)
        return HR_FAIL;
    *out = s->desc;
    return HR_OK;
}

HRESULT DG_MemZoneLock(uint32_t, uint32_t, int*)
{
    return HR_OK;
}

void DG_MemZoneUnlock(int) {}

HRESULT DG_Lock(SURFACEHANDLE handle, int, int, int, int, int)
{
    surface_info_t* s = DG_SurfaceOf(handle);
    if (!s) {
        std::printf("%s: Invalid handleDes!\n", "DG_Lock");
        return HR_FAIL;
    }
    if (s->desc.layout == 0) {
        if (AddrMapIdx_acquire(s, nullptr) != HR_OK)
            return HR_FAIL;
        DCU_MEM_ZONE zone;
        GetDcuMem(static_cast<unsigned>(s->zoneIdx), &zone);
        uint32_t record[5] = {static_cast<uint32_t>(s->seCount[0]),
                              static_cast<uint32_t>(s->seCount[0] >> 32), s->desc.phys_address,
                              static_cast<uint32_t>(s->desc.pitch), zone.id};
        se_ioctl(SE_IOC_TILED_LOCK, record); // answered HR_FAIL: not an error here
    } else if (s->desc.byte_order) {
        osal_MutexLock(&s->mutex);
        if (s->lockCount == 0) {
            const uint32_t start = s->desc.phys_address & ~4095u;
            const uint32_t end =
                ((s->desc.phys_address + s->desc.pitch * s->desc.height + 4095) & ~4095u) - 1;
            if (DG_MemZoneLock(start, end, &s->memZone) != HR_OK) {
                osal_MutexUnlock(&s->mutex);
                return HR_FAIL;
            }
        } else {
            // The zone word as the 32-bit device prints it.
            std::printf("%s: WARNING! SB2 zone %lu is relocked\n", "DG_Lock",
                        static_cast<unsigned long>(static_cast<uint32_t>(s->memZone)));
        }
        ++s->lockCount;
        osal_MutexUnlock(&s->mutex);
    } else {
        osal_MutexLock(&s->mutex);
        s->dirty = 1;
        osal_MutexUnlock(&s->mutex);
    }
    // The CPU must not draw under fills the engine has yet to make: when the
    // engine does not finish them in time, the lock fails and is undone.
    if (DG_WaitComplete(s) != HR_OK) {
        DG_Unlock(s);
        return HR_FAIL;
    }
    return HR_OK;
}

HRESULT DG_Unlock(SURFACEHANDLE handle)
{
    surface_info_t* s = DG_SurfaceOf(handle);
    if (s && s->desc.byte_order) {
        osal_MutexLock(&s->mutex);
        if (s->lockCount > 0 && --s->lockCount == 0 && s->memZone != -1) {
            DG_MemZoneUnlock(s->memZone);
            s->memZone = -1;
        }
        osal_MutexUnlock(&s->mutex);
    }
    return HR_OK;
}

int DG_PixelEndianSwap(int format, int colour)
{
    const uint32_t c = static_cast<uint32_t>(colour);
    switch (format) {
    case 1:
    case 7:
    case 8:
    case 9:
    case 11:
    case 12:
        return static_cast<int>((c & 0xFF) << 8 | (c >> 8 & 0xFF));
    case 2:
    case 10:
        return static_cast<int>(__builtin_bswap32(c));
    default:
        return colour;
    }
}

void FlushSurfaceCache(surface_info_t* s)
{
    if (!s || s->desc.address != s->desc.address2)
        return;
    pli_flushRange(s->desc.phys_address,
                   s->desc.phys_address + static_cast<uint32_t>(s->desc.height * s->desc.pitch));
    osal_MutexLock(&s->mutex);
    s->dirty = 0;
    osal_MutexUnlock(&s->mutex);
}

uint64_t GetSeInstCount(int queue)
{
    uint32_t record[2] = {static_cast<uint32_t>(queue) & 0xF, 0};
    if (se_ioctl(SE_IOC_GET_INST_COUNT, record) != HR_OK)
        return 0;
    return static_cast<uint64_t>(record[1]) << 32 | record[0];
}

HRESULT SetColorFormat(uint32_t queue, surface_info_t* dst, surface_info_t* src)
{
    int format, alphaLocation = 2;
    switch (static_cast<int>(dst->desc.format)) {
    case 0:
        format = 3;
        break;
    case 1:
        format = 4;
        break;
    case 2:
        format = 7;
        alphaLocation = 0;
        break;
    case 3:
        format = 7;
        alphaLocation = 1;
        break;
    case 6:
        format = 2;
        break;
    case 7:
        format = 5;
        break;
    case 8:
        format = 6;
        break;
    default:
        // A surface of another format can be made but not filled: its fill
        // fails instead of ending the program.
        std::printf("SetColorFormat: no engine colour format for %d\n",
                    static_cast<int>(dst->desc.format));
        return HR_FAIL;
    }
    const int options[4] = {src ? src->desc.byte_order : 0, dst->desc.byte_order,
                            dst->desc.byte_order, 1};
    return SE_ConfigColorFormat(queue, format, alphaLocation, alphaLocation, 0, 0, options);
}

HRESULT DG_DrawRectangle(SURFACEHANDLE handle, int x, int y, int w, int h, uint32_t colour,
                         int queue)
{
    surface_info_t* s = DG_SurfaceOf(handle);
    if (!s) {
        std::puts("DG_DrawRectangle: Invalid handleDes!");
        return HR_FAIL;
    }
    if (x < 0 || y < 0 || w <= 0 || h <= 0)
        return HR_FAIL;
    const int format = s->desc.format;
    if (!s->desc.byte_order)
        colour = static_cast<uint32_t>(DG_PixelEndianSwap(format, static_cast<int>(colour)));
    FlushSurfaceCache(s);
    const int x2 = Scale::AdjustX(x + w), y2 = Scale::AdjustY(y + h);
    x = Scale::AdjustX(x);
    y = Scale::AdjustY(y);
    if (s->desc.layout != 1)
        return HR_FAIL;
    HRESULT result = HR_OK;
    osal_MutexLock(&s->mutex);
    rect_t r = {x, y, x2 - x, y2 - y};
    rect_t cut;
    if (s->desc.clip_valid) {
        GetIntersectRect(&cut, &r, &s->desc.clip);
        r = cut;
    }
    if (s->desc.offset_valid) {
        r.x += s->desc.offset_x;
        r.y += s->desc.offset_y;
    }
    rect_t bounds = {0, 0, s->desc.width, s->desc.height};
    GetIntersectRect(&cut, &r, &bounds);
    if (cut.w > 0 && cut.h > 0) {
        const uint32_t q = static_cast<uint32_t>(queue);
        osal_MutexLock(&g_se_cmd_mutex);
        if (SetColorFormat(q, s, nullptr) != HR_OK) {
            result = HR_FAIL;
        } else {
            const uint32_t pitch = static_cast<uint32_t>(s->desc.pitch);
            SE_SetAddressAndPitch(q, 0, s->desc.phys_address, pitch, 0);
            SE_SetAddressAndPitch(q, 1, s->desc.phys_address, pitch, 0);
            const bool alphaLow = format == 3 && s->desc.byte_order;
            SE_SetConstColor(q, alphaLow ? colour >> 8 : colour);
            uint32_t alpha = 0;
            if (alphaLow)
                alpha = colour & 0xFF;
            else if (format == 2 || format == 3)
                alpha = colour >> 24;
            else if (format == 7)
                alpha = colour >> 15 & 1;
            else if (format == 8)
                alpha = colour >> 12 & 0xF;
            SE_SetConstAlpha(q, alpha);
            SE_RECT src = {static_cast<uint16_t>(cut.x),
                           static_cast<uint16_t>(cut.y),
                           static_cast<uint16_t>(cut.h),
                           static_cast<uint16_t>(cut.w),
                           0,
                           0};
            SE_RECT dst = src;
            dst.slot = 1;
            SE_BitBltEx(q, s, &src, 0, &dst, SE_SELECT_CONST_COLOR, 0, SE_SELECT_CONST_COLOR, 0, 0,
                        0, 0, 0, 0, 0, 3, nullptr, 0);
            if (SE_Flush(q) != HR_OK)
                result = HR_FAIL;
            s->seCount[q & 1] = GetSeInstCount(queue);
        }
        osal_MutexUnlock(&g_se_cmd_mutex);
    }
    osal_MutexUnlock(&s->mutex);
    return result;
}

HRESULT DG_WaitComplete(SURFACEHANDLE)
{
    return SE_WaitComplete(0);
}

HRESULT DG_WaitCmdDone(int queue)
{
    return SE_WaitComplete(static_cast<uint32_t>(queue));
}

void SetDcuMem(unsigned index, uint32_t start, uint32_t end)
{
    if (index >= DG_DCU_ZONES)
        return;
    DCU_Mem[index] = {start, end, index + DG_DCU_ID_BASE};
    uint32_t record[3] = {index + DG_DCU_ID_BASE, start, end};
    se_ioctl(SE_IOC_SET_DCU, record); // answered HR_FAIL, ignored
}

HRESULT GetDcuMem(unsigned index, DCU_MEM_ZONE* out)
{
    if (index > 3) {
        std::printf("ERROR:%s,%d:idx out of range\n", kSource, 564);
        return HR_FAIL;
    }
    *out = DCU_Mem[index];
    return HR_OK;
}

HRESULT AddrMapIdx_alloc(unsigned* index)
{
    if (sem_trywait(&g_graphic_dcu_sem) != 0)
        return HR_FAIL;
    for (unsigned i = 0; i < DG_DCU_ZONES; ++i)
        if (g_graphic_dcu_avail[i]) {
            g_graphic_dcu_avail[i] = 0;
            *index = i;
            return HR_OK;
        }
    sem_post(&g_graphic_dcu_sem);
    return HR_FAIL;
}

HRESULT AddrMapIdx_free(unsigned index)
{
    if (index > 3) {
        std::printf("ERROR:%s,%d : idx out of range.\n", kSource, 606);
        return HR_FAIL;
    }
    g_graphic_dcu_avail[index] = 1;
    sem_post(&g_graphic_dcu_sem);
    return HR_OK;
}

namespace
{

bool countDone(uint64_t count)
{
    return se_checkfinish(static_cast<uint32_t>(count), static_cast<uint32_t>(count >> 32)) != 0;
}

// A zone taken from another idle surface, or false when none can give one.
bool takeFromDonor(surface_info_t* a, surface_info_t* b, surface_info_t* served)
{
    bool found = false;
    osal_MutexLock(&g_surface_pool_mutex);
    for (surface_info_t* d = g_surface_head; d && !found; d = d->next) {
        if (d == a || d == b || d->lockCount != 0)
            continue;
        if (osal_MutexTryLock(&d->mutex) != HR_OK)
            continue;
        if (d->zoneIdx != -1 && countDone(served->seCount[0]) && countDone(served->seCount[1])) {
            AddrMapIdx_free(static_cast<unsigned>(d->zoneIdx));
            d->zoneIdx = -1;
            found = true;
        }
        osal_MutexUnlock(&d->mutex);
    }
    osal_MutexUnlock(&g_surface_pool_mutex);
    return found;
}

} // namespace

HRESULT AddrMapIdx_acquire(surface_info_t* a, surface_info_t* b)
{
    if ((a && a->desc.layout == 1) || (b && b->desc.layout == 1))
        return HR_FAIL;
    surface_info_t* order[2] = {b, a};
    for (surface_info_t* s : order) {
        if (!s || s->zoneIdx != -1)
            continue;
        for (int tries = 65535; tries > 0 && s->zoneIdx == -1; --tries) {
            unsigned index;
            if (AddrMapIdx_alloc(&index) == HR_OK) {
                s->zoneIdx = static_cast<int>(index);
                break;
            }
            if (!takeFromDonor(a, b, s) && tries % 256 == 0)
                usleep(10000);
        }
        if (s->zoneIdx == -1)
            return HR_FAIL;
        SetDcuMem(static_cast<unsigned>(s->zoneIdx), s->desc.phys_address,
                  static_cast<uint32_t>(s->rowBytes));
    }
    return HR_OK;
}
