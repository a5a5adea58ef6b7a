// flashpane's flat DG_* drawing API over the 2D graphics engine, and the
// display output of its surfaces (DirectGraphicsOnBoard2_vo).
//
// Pixel memory comes from an 8 MiB pool of contiguous memory taken once from
// the platform layer, or from the platform layer directly. Every buffer has
// three addresses: the cached one (address2, buffer), the uncached alias
// 0x20000000 above it, and the physical one the engine and display use.
#pragma once

#include <cstdint>
#include <semaphore.h>

#include "FpResult.h"
#include "Platform_Lib/Graphics/DGTypes.h"
#include "Platform_Lib/Graphics/PixelConvert.h"
#include "Threads.h"

// The object a SURFACEHANDLE points to; valid while self points to it.
struct surface_info_t {
    surface_info_t* next;
    surface_info_t* prev;
    surface_info_t* self;
    uint64_t seCount[2]; // last engine instruction count of this surface per queue
    int zoneIdx;         // address-map zone held, -1 for none
    SURFACEDESC desc;
    osal_mutex_t mutex;
    int rowBytes; // width x bytes per pixel (tiled: rounded up to 256)
    int lockCount;
    uint8_t dirty; // CPU wrote through the cached address since the last flush
    uint32_t bufferSize;
    int bytesPerPixel;
    void* buffer; // cached address of the pixel buffer
    uint8_t ownsBuffer;
    int memZone; // DG_MemZoneLock zone, -1 for none
};

struct DCU_MEM_ZONE {
    uint32_t start;
    uint32_t end;
    uint32_t id;
};

// One entry of the graphics pool.
struct graphic_entry_t {
    uintptr_t address; // pool (cached) address
    int used;
    uint32_t size;
};

// Largest surface side the engine's 12-bit rectangle fields can reach.
const int DG_MAX_SURFACE_SIDE = 4095;
const uint32_t DG_GRAPHIC_POOL_BYTES = 0x800000;
const int DG_DCU_ZONES = 4;
const int DG_DCU_ID_BASE = 124;

// Engine control calls of the drawing layer (answered HR_FAIL by the engine
// layer, which is not an error here).
const uint32_t SE_IOC_TILED_LOCK = 0x80046B0F;
const uint32_t SE_IOC_SET_DCU = 0x80046B13;

extern osal_mutex_t g_dg_mutex;
extern osal_mutex_t g_se_cmd_mutex;
extern osal_mutex_t g_surface_pool_mutex;
extern surface_info_t* g_surface_head;
extern surface_info_t* g_surface_tail;
extern sem_t g_graphic_dcu_sem;
extern DCU_MEM_ZONE DCU_Mem[DG_DCU_ZONES];
extern int g_graphic_dcu_avail[DG_DCU_ZONES];
extern bool g_graphic_prealloc;
extern uintptr_t g_VirtAddrStart;
extern intptr_t g_graphic_phys_offset;
extern intptr_t g_graphic_alias_offset;
extern graphic_entry_t* entryGraphic;
extern int entryGraphicCount;

// Makes g_graphic_dcu_sem (count 4) on construction, destroys it on destruction.
class DcuSemHolder
{
public:
    DcuSemHolder();
    ~DcuSemHolder();
};

void DG_Init();
void DG_UnInit();
void DG_InitGraphicPool();
uintptr_t DG_PreAllocGraphicMemory();
void* graphic_malloc(const char* name, uint32_t len, uint32_t* alias, uint32_t* phys);

SURFACEHANDLE DG_CreateSurface(SURFACEDESC* desc);
SURFACEHANDLE DG_CreateSurfaceEx3(SURFACEDESC* desc, bool allocate, bool useUncached, bool fromPool,
                                  bool byteOrder);
HRESULT DG_GetSurfaceDesc(SURFACEHANDLE handle, SURFACEDESC* out);
HRESULT DG_Lock(SURFACEHANDLE handle, int x = 0, int y = 0, int w = 0, int h = 0, int flags = 0);
HRESULT DG_Unlock(SURFACEHANDLE handle);
HRESULT DG_DrawRectangle(SURFACEHANDLE handle, int x, int y, int w, int h, uint32_t colour,
                         int queue);
// Waits for queue 0 (DG_WaitComplete) or the given queue; HR_FAIL, with a
// message, when the engine stalls before it is done (se_waitFor). DG_Lock and
// DG_DisplayArea fail the same way, and DG_DrawRectangle when the engine
// takes no commands.
HRESULT DG_WaitComplete(SURFACEHANDLE handle);
HRESULT DG_WaitCmdDone(int queue);
int DG_PixelEndianSwap(int format, int colour);
HRESULT DG_MemZoneLock(uint32_t start, uint32_t end, int* zone);
void DG_MemZoneUnlock(int zone);

void SetDcuMem(unsigned index, uint32_t start, uint32_t end);
HRESULT GetDcuMem(unsigned index, DCU_MEM_ZONE* out);
HRESULT AddrMapIdx_alloc(unsigned* index);
HRESULT AddrMapIdx_free(unsigned index);
HRESULT AddrMapIdx_acquire(surface_info_t* a, surface_info_t* b);
// HR_FAIL, and nothing written, for a destination format the engine has no
// colour format for.
HRESULT SetColorFormat(uint32_t queue, surface_info_t* dst, surface_info_t* src);
uint64_t GetSeInstCount(int queue);
void FlushSurfaceCache(surface_info_t* surface);
// The handle as a surface, or null when it is not a valid one.
surface_info_t* DG_SurfaceOf(SURFACEHANDLE handle);

// ---- Display output ---------------------------------------------------------
const int DG_DISPLAY_PLANES = 3;
const int DG_DISPLAY_WINDOWS = 16;
// Display DMA requests on "/dev/gdma0" (type 'z').
const unsigned long GDMA_IOC_WIN_CREATE = 0x40047A01;
const unsigned long GDMA_IOC_WIN_UPDATE = 0x40047A02;
const unsigned long GDMA_IOC_WIN_CONFIG = 0x40047A03;
// Media-processor program and procedures of plane 1.
const uint32_t DG_VO_PROGRAM = 100;
const uint32_t DG_VO_WIN_CREATE = 3184;
const uint32_t DG_VO_WIN_CONFIG = 3186;
const uint32_t DG_VO_WIN_UPDATE = 3188;

struct dg_window_t {
    int inUse;
    int windowId;          // -1 until the window is created
    surface_info_t* shown; // last surface shown, -1 at first
    int flags;             // low byte sent as windowParam
    int spare;
};
struct dg_plane_t {
    int count;
    dg_window_t window[DG_DISPLAY_WINDOWS];
};
extern dg_plane_t g_display_plane[DG_DISPLAY_PLANES];

// Display format code sent for a _PIXELFORMAT; -1 for a format without one.
int DG_DisplayFormat(int format);
int DG_GetDisplayHandle(int plane);
HRESULT DG_DisplayArea(int handle, int x, int y, int w, int h, SURFACEHANDLE surface, int srcX,
                       int srcY, int alphaMode, unsigned char alpha, int keyMode, int key);
HRESULT DG_DisplayAreaEx(int handle, int x, int y, int w, int h, SURFACEHANDLE surface, int srcX,
                         int srcY, int alphaMode, unsigned char alpha, int keyMode, int key,
                         int noFlush);
