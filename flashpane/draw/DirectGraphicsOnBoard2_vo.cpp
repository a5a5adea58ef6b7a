// Display output: the window table of the three display planes; planes 0 and
// 2 through the display DMA "/dev/gdma0", plane 1 through a media processor.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "DirectGraphicsOnBoard2.h"
#include "Platform_Lib/Graphics/Scale.h"
#include "SeDrv_mmap.h"
#include "rpc_stub.h"
#include "rpc_stubs.h"
#include "rpc_transport.h"

dg_plane_t g_display_plane[DG_DISPLAY_PLANES];

namespace
{

const char kSource[] = "DirectGraphicsOnBoard2_vo";
const char kGdmaDevice[] = "/dev/gdma0";
surface_info_t* const kNoSurface = reinterpret_cast<surface_info_t*>(-1);

struct PlaneTableInit {
    PlaneTableInit()
    {
        for (dg_plane_t& p : g_display_plane)
            for (dg_window_t& w : p.window)
                w = {0, -1, kNoSurface, -1, -1};
    }
} g_planeTableInit;

int gdmaRequest(unsigned long request, void* record)
{
    const int fd = open(kGdmaDevice, O_RDONLY);
    if (fd < 0)
        return -1;
    const int result = ioctl(fd, request, record);
    close(fd);
    return result;
}

RPC_CLIENT voClient()
{
    return initRPCClient(3, DG_VO_PROGRAM, 0);
}

// Window id from the media processor; -1 for a failed call. The failure
// value of a call that did not go out is not a buffer and is not freed.
int remoteCreate(disp_win_create_t* record)
{
    if (openRPC() != 0)
        return -1;
    RPC_CLIENT client = voClient();
    RPC_RESULT* result = rpc_proc_3184(record, &client);
    if (!result || result == reinterpret_cast<RPC_RESULT*>(RPC_CALL_FAILED))
        return -1;
    const int id = *result;
    free(result);
    return id;
}

template <typename Record, RPC_RESULT* (*Stub)(Record*, RPC_CLIENT*)>
void remoteCall(Record* record)
{
    if (openRPC() != 0)
        return;
    RPC_CLIENT client = voClient();
    RPC_RESULT* result = Stub(record, &client);
    if (result && result != reinterpret_cast<RPC_RESULT*>(RPC_CALL_FAILED))
        free(result);
}

bool countDone(uint64_t count)
{
    return se_checkfinish(static_cast<uint32_t>(count), static_cast<uint32_t>(count >> 32)) != 0;
}

bool surfaceDrawn(void* surface)
{
    const surface_info_t* s = static_cast<const surface_info_t*>(surface);
    return countDone(s->seCount[0]) && countDone(s->seCount[1]);
}

} // namespace

int DG_DisplayFormat(int format)
{
    static const int kCodes[14] = {3, 36, 39, 39, 0, 1, 2, 37, 38, 43, 44, 45, 46, 0};
    return format >= 0 && format < 14 ? kCodes[format] : -1;
}

int DG_GetDisplayHandle(int plane)
{
    if (plane < 0 || plane >= DG_DISPLAY_PLANES ||
        g_display_plane[plane].count >= DG_DISPLAY_WINDOWS)
        return -1;
    dg_plane_t& p = g_display_plane[plane];
    for (int slot = 0; slot < DG_DISPLAY_WINDOWS; ++slot) {
        if (p.window[slot].inUse)
            continue;
        p.window[slot] = {1, -1, kNoSurface, -1, -1};
        ++p.count;
        return plane << 28 | (slot + 1);
    }
    return -1;
}

HRESULT DG_DisplayArea(int handle, int x, int y, int w, int h, SURFACEHANDLE surface, int srcX,
                       int srcY, int alphaMode, unsigned char alpha, int keyMode, int key)
{
    return DG_DisplayAreaEx(handle, x, y, w, h, surface, srcX, srcY, alphaMode, alpha, keyMode, key,
                            0);
}

HRESULT DG_DisplayAreaEx(int handle, int x, int y, int w, int h, SURFACEHANDLE surface, int srcX,
                         int srcY, int alphaMode, unsigned char alpha, int keyMode, int key,
                         int noFlush)
{
    surface_info_t* s = DG_SurfaceOf(surface);
    if ((handle & 0x0FFFFFFF) <= 0 || !s) {
        std::puts("DG_DisplayArea: Invalid handleDes!");
        return HR_FAIL;
    }
    if (!noFlush)
        FlushSurfaceCache(s);
    const unsigned plane = static_cast<unsigned>(handle) >> 28;
    const int slot = (handle & 0x0FFFFFFF) - 1;
    if (plane >= DG_DISPLAY_PLANES || slot >= DG_DISPLAY_WINDOWS) {
        std::printf("ERROR:%s,%d:Plane or Disp out of range.\n", kSource, 526);
        return HR_FAIL;
    }
    const int x2 = Scale::AdjustX(x + w), y2 = Scale::AdjustY(y + h);
    x = Scale::AdjustX(x);
    y = Scale::AdjustY(y);
    w = x2 - x;
    h = y2 - y;
    srcX = Scale::AdjustX(srcX);
    srcY = Scale::AdjustY(srcY);
    if (srcX < 0) {
        w += srcX;
        x -= srcX;
        srcX = 0;
    }
    if (srcY < 0) {
        h += srcY;
        y -= srcY;
        srcY = 0;
    }
    if (srcX + w > s->desc.width)
        w = s->desc.width - srcX;
    if (srcY + h > s->desc.height)
        h = s->desc.height - srcY;
    // A clipped window with nothing left would go out as a huge unsigned size.
    if (w <= 0 || h <= 0) {
        std::printf("ERROR:%s: empty window %d x %d\n", "DG_DisplayArea", w, h);
        return HR_FAIL;
    }
    // The picture is shown only once the engine has drawn this surface's
    // commands; an engine that does not get there in time fails the show.
    if (!se_waitFor("DG_DisplayArea", surfaceDrawn, s, 1000))
        return HR_FAIL;

    dg_window_t& win = g_display_plane[plane].window[slot];
    win.shown = s;
    const uint8_t windowAlpha = alphaMode == 0 ? 255 : alphaMode == 1 ? (alpha ? alpha : 1) : 0;
    const int format = DG_DisplayFormat(s->desc.format);
    const disp_rect_t rect = {static_cast<int16_t>(x), static_cast<int16_t>(y),
                              static_cast<uint16_t>(w), static_cast<uint16_t>(h)};
    const int32_t colorKey = keyMode == 2 ? -1 : key;

    const bool created = win.windowId == -1;
    if (created) {
        disp_win_create_t c;
        std::memset(&c, 0, sizeof c);
        c.plane = static_cast<disp_plane_t>(plane);
        c.rect = rect;
        c.colorFormat = format;
        c.formatVariant = 0;
        c.colorKey = colorKey;
        c.alpha = windowAlpha;
        const int id = plane == 1 ? remoteCreate(&c) : gdmaRequest(GDMA_IOC_WIN_CREATE, &c);
        if (id == -1)
            return HR_FAIL;
        win.windowId = id;
    }

    disp_win_config_t cfg;
    std::memset(&cfg, 0, sizeof cfg);
    cfg.plane = static_cast<disp_plane_t>(plane);
    cfg.windowId = static_cast<uint8_t>(win.windowId);
    cfg.windowAux = 255;
    cfg.rect = rect;
    cfg.colorFormat = format;
    cfg.formatVariant = 0;
    cfg.colorKey = colorKey;
    cfg.alpha = windowAlpha;
    cfg.bufferMode = s->desc.layout == 0 ? 0 : 1;
    cfg.windowParam = static_cast<uint8_t>(win.flags);
    cfg.quadBuffer = s->desc.layout == 2 ? 1 : 0;
    const int quarters = s->desc.layout == 2 ? 4 : 1;
    for (int q = 0; q < quarters; ++q) {
        cfg.xOffset[q] = static_cast<uint16_t>(srcX);
        cfg.yOffset[q] = static_cast<uint16_t>(srcY);
        cfg.pitch[q] = static_cast<uint16_t>(s->rowBytes);
        cfg.bufferAddr[q] =
            static_cast<int32_t>(quarters == 4 ? s->desc.quarter_address[q] : s->desc.phys_address);
    }
    cfg.tailFlag = 0;
    cfg.commit = !created && !noFlush ? 1 : 0;
    if (plane == 1)
        remoteCall<disp_win_config_t, rpc_proc_3186>(&cfg);
    else
        gdmaRequest(GDMA_IOC_WIN_CONFIG, &cfg);

    if (created) {
        disp_win_update_t u;
        std::memset(&u, 0, sizeof u);
        u.plane = cfg.plane;
        u.windowId = static_cast<uint16_t>(win.windowId);
        u.bufferMode = cfg.bufferMode;
        u.windowParam = cfg.windowParam;
        u.quadBuffer = cfg.quadBuffer;
        std::memcpy(u.xOffset, cfg.xOffset, sizeof u.xOffset);
        std::memcpy(u.yOffset, cfg.yOffset, sizeof u.yOffset);
        std::memcpy(u.pitch, cfg.pitch, sizeof u.pitch);
        std::memcpy(u.bufferAddr, cfg.bufferAddr, sizeof u.bufferAddr);
        u.tailFlag = 0;
        u.commit = noFlush ? 0 : 1;
        if (plane == 1)
            remoteCall<disp_win_update_t, rpc_proc_3188>(&u);
        else
            gdmaRequest(GDMA_IOC_WIN_UPDATE, &u);
    }
    return HR_OK;
}
