// Display output: the window table, the records the display DMA model and the
// media-processor model receive, byte for byte, and the picture shown.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "FpDrawSupport.h"
#include "MediaProcessorModel.h"

namespace
{

// A record written out field by field at the offsets of its layout.
struct Bytes {
    std::vector<uint8_t> b;
    explicit Bytes(size_t n) : b(n, 0) {}
    Bytes& u8(size_t at, uint32_t v)
    {
        b[at] = static_cast<uint8_t>(v);
        return *this;
    }
    Bytes& u16(size_t at, uint32_t v) { return u8(at, v).u8(at + 1, v >> 8); }
    Bytes& u32(size_t at, uint32_t v) { return u16(at, v).u16(at + 2, v >> 16); }
};

class FpDisplay : public FpDraw
{
protected:
    sim::MediaProcessorModel& mp = sim::MediaProcessorModel::Instance();
    void SetUp() override
    {
        m.gdma.ClearRequests();
        mp.Reset();
    }
    void TearDown() override { mp.Reset(); }
};

TEST_F(FpDisplay, FirstShowCreatesConfiguresAndUpdatesLaterShowsConfigure)
{
    SURFACEHANDLE h = Surface(720, 576);
    ASSERT_NE(h, nullptr);
    surface_info_t* s = static_cast<surface_info_t*>(h);
    ASSERT_EQ(DG_DrawRectangle(h, 0, 0, 720, 576, 0xFFFF6600, 0), HR_OK);
    ASSERT_EQ(DG_DrawRectangle(h, 80, 80, 560, 100, 0xFF99CCFF, 0), HR_OK);
    const int handle = DG_GetDisplayHandle(0);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(handle >> 28, 0);
    const int slot = (handle & 0x0FFFFFFF) - 1;

    ASSERT_EQ(DG_DisplayArea(handle, 0, 0, 1920, 1080, h, 0, 0, 2, 255, 0, -1), HR_OK);
    const int id = g_display_plane[0].window[slot].windowId;
    ASSERT_GE(id, 0);
    EXPECT_EQ(g_display_plane[0].window[slot].shown, s);
    const uint32_t phys = s->desc.phys_address;

    const std::vector<sim::DriverRequest> r = m.gdma.Requests();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].command, 0x40047A01u);
    EXPECT_EQ(r[1].command, 0x40047A03u);
    EXPECT_EQ(r[2].command, 0x40047A02u);
    // The window takes the surface's size; format 39; alpha mode 2 gives 0.
    const Bytes create = Bytes(28).u32(0, 0).u16(8, 720).u16(10, 576).u32(12, 39).u32(20, ~0u);
    EXPECT_EQ(r[0].bytes, create.b);
    Bytes config = Bytes(84)
                       .u8(4, id)
                       .u8(5, 255)
                       .u16(10, 720)
                       .u16(12, 576)
                       .u32(16, 39)
                       .u32(24, ~0u)
                       .u32(32, 1)
                       .u8(36, 255)
                       .u16(56, 2880)
                       .u32(64, phys);
    EXPECT_EQ(r[1].bytes, config.b);
    const Bytes update =
        Bytes(60).u16(4, id).u32(8, 1).u8(12, 255).u16(32, 2880).u32(40, phys).u8(57, 1);
    EXPECT_EQ(r[2].bytes, update.b);
    EXPECT_EQ(m.gdma.OpenCount(), 0); // each request on a fresh descriptor, closed again

    // The picture the DMA scanned: the fills, in the surface's own size.
    const sim::GdmaModel::Picture p = m.gdma.Shown();
    EXPECT_EQ(p.width, 720);
    EXPECT_EQ(p.height, 576);
    const std::vector<uint32_t> argb = m.gdma.ShownArgb();
    ASSERT_EQ(argb.size(), 720u * 576u);
    EXPECT_EQ(argb[0], 0xFFFF6600u);
    EXPECT_EQ(argb[80 * 720 + 80], 0xFF99CCFFu);
    EXPECT_EQ(argb[179 * 720 + 639], 0xFF99CCFFu);
    EXPECT_EQ(argb[180 * 720 + 639], 0xFFFF6600u);

    // Later shows only configure, with commit set.
    m.gdma.ClearRequests();
    ASSERT_EQ(DG_DisplayArea(handle, 0, 0, 1920, 1080, h, 0, 0, 2, 255, 0, -1), HR_OK);
    const std::vector<sim::DriverRequest> again = m.gdma.Requests();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].command, 0x40047A03u);
    config.u8(81, 1);
    EXPECT_EQ(again[0].bytes, config.b);
    // Without the flush the commit stays 0.
    m.gdma.ClearRequests();
    ASSERT_EQ(DG_DisplayAreaEx(handle, 0, 0, 1920, 1080, h, 0, 0, 2, 255, 0, -1, 1), HR_OK);
    config.u8(81, 0);
    EXPECT_EQ(m.gdma.Requests().at(0).bytes, config.b);
}

TEST_F(FpDisplay, WindowAlphaKeyAndSourceOffsets)
{
    SURFACEHANDLE h = Surface(200, 100);
    const int handle = DG_GetDisplayHandle(0);
    ASSERT_GT(handle, 0);
    struct Case {
        int x, y, w, h, srcX, srcY, alphaMode, alpha, keyMode, key;
        int wantX, wantY, wantW, wantH, wantSrcX, wantSrcY, wantAlpha, wantKey;
    };
    const Case cases[] = {
        {0, 0, 50, 40, 10, 20, 0, 9, 2, 0x123, 0, 0, 50, 40, 10, 20, 255, -1},
        {0, 0, 50, 40, 0, 0, 1, 0, 0, 0x123, 0, 0, 50, 40, 0, 0, 1, 0x123},
        {0, 0, 50, 40, 0, 0, 1, 77, 1, 0x55, 0, 0, 50, 40, 0, 0, 77, 0x55},
        {0, 0, 50, 40, 0, 0, 3, 77, 1, 0x55, 0, 0, 50, 40, 0, 0, 0, 0x55},
        // A negative source offset moves the window; the surface cuts the rest.
        {0, 0, 100, 40, -10, -5, 2, 0, 2, 0, 10, 5, 90, 35, 0, 0, 0, -1},
        {5, 5, 500, 500, 150, 90, 2, 0, 2, 0, 5, 5, 50, 10, 150, 90, 0, -1},
    };
    for (const Case& c : cases) {
        m.gdma.ClearRequests();
        ASSERT_EQ(DG_DisplayArea(handle, c.x, c.y, c.w, c.h, h, c.srcX, c.srcY, c.alphaMode,
                                 static_cast<unsigned char>(c.alpha), c.keyMode, c.key),
                  HR_OK);
        const std::vector<sim::DriverRequest> r = m.gdma.RequestsOf(0x40047A03);
        ASSERT_EQ(r.size(), 1u);
        const std::vector<uint8_t>& b = r[0].bytes;
        auto u16 = [&](size_t at) { return b[at] | b[at + 1] << 8; };
        auto i32 = [&](size_t at) {
            return static_cast<int>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 |
                                    static_cast<uint32_t>(b[at + 3]) << 24);
        };
        EXPECT_EQ(u16(6), c.wantX);
        EXPECT_EQ(u16(8), c.wantY);
        EXPECT_EQ(u16(10), c.wantW);
        EXPECT_EQ(u16(12), c.wantH);
        EXPECT_EQ(u16(40), c.wantSrcX);
        EXPECT_EQ(u16(48), c.wantSrcY);
        EXPECT_EQ(b[28], c.wantAlpha);
        EXPECT_EQ(i32(24), c.wantKey);
        EXPECT_EQ(u16(56), 800); // rowBytes
    }
}

TEST_F(FpDisplay, RefusedHandlesAndEmptyWindows)
{
    SURFACEHANDLE h = Surface(64, 64);
    const int handle = DG_GetDisplayHandle(0);
    Capture();
    EXPECT_EQ(DG_DisplayArea(0, 0, 0, 10, 10, h, 0, 0, 2, 0, 2, 0), HR_FAIL);
    EXPECT_EQ(DG_DisplayArea(handle, 0, 0, 10, 10, nullptr, 0, 0, 2, 0, 2, 0), HR_FAIL);
    EXPECT_EQ(DG_DisplayArea(5 << 28 | 1, 0, 0, 10, 10, h, 0, 0, 2, 0, 2, 0), HR_FAIL);
    EXPECT_EQ(DG_DisplayArea(0 << 28 | 17, 0, 0, 10, 10, h, 0, 0, 2, 0, 2, 0), HR_FAIL);
    EXPECT_EQ(DG_DisplayArea(-1, 0, 0, 10, 10, h, 0, 0, 2, 0, 2, 0), HR_FAIL);
    // Clipped to nothing: refused instead of sent as a huge size.
    EXPECT_EQ(DG_DisplayArea(handle, 0, 0, 10, 10, h, 64, 0, 2, 0, 2, 0), HR_FAIL);
    EXPECT_EQ(DG_DisplayArea(handle, 0, 0, 10, 10, h, 0, -10, 2, 0, 2, 0), HR_FAIL);
    const std::string out = Captured();
    EXPECT_EQ(out, "DG_DisplayArea: Invalid handleDes!\n"
                   "DG_DisplayArea: Invalid handleDes!\n"
                   "ERROR:DirectGraphicsOnBoard2_vo,526:Plane or Disp out of range.\n"
                   "ERROR:DirectGraphicsOnBoard2_vo,526:Plane or Disp out of range.\n"
                   "ERROR:DirectGraphicsOnBoard2_vo,526:Plane or Disp out of range.\n"
                   "ERROR:DG_DisplayArea: empty window 0 x 10\n"
                   "ERROR:DG_DisplayArea: empty window 10 x 0\n");
    EXPECT_TRUE(m.gdma.Requests().empty());

    // Sixteen windows per plane; planes 0 to 2 only.
    EXPECT_EQ(DG_GetDisplayHandle(3), -1);
    EXPECT_EQ(DG_GetDisplayHandle(-1), -1);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(DG_GetDisplayHandle(2), 2 << 28 | (i + 1));
    EXPECT_EQ(DG_GetDisplayHandle(2), -1);
}

TEST_F(FpDisplay, FailedCreationIsNotStored)
{
    SURFACEHANDLE h = Surface(16, 16);
    const int handle = DG_GetDisplayHandle(0);
    const int slot = (handle & 0x0FFFFFFF) - 1;
    m.gdma.failCreate = true;
    EXPECT_EQ(DG_DisplayArea(handle, 0, 0, 16, 16, h, 0, 0, 2, 0, 2, 0), HR_FAIL);
    m.gdma.failCreate = false;
    EXPECT_EQ(g_display_plane[0].window[slot].windowId, -1);
    EXPECT_EQ(m.gdma.RequestsOf(0x40047A03).size(), 0u);
    EXPECT_EQ(DG_DisplayArea(handle, 0, 0, 16, 16, h, 0, 0, 2, 0, 2, 0), HR_OK);
    EXPECT_EQ(m.gdma.RequestsOf(0x40047A01).size(), 2u);
}

TEST_F(FpDisplay, PlaneOneGoesToTheMediaProcessor)
{
    SURFACEHANDLE h = Surface(720, 576);
    surface_info_t* s = static_cast<surface_info_t*>(h);
    const int handle = DG_GetDisplayHandle(1);
    ASSERT_EQ(handle, 1 << 28 | 1);
    ASSERT_EQ(DG_DisplayArea(handle, 0, 0, 1920, 1080, h, 0, 0, 2, 255, 0, -1), HR_OK);
    ASSERT_EQ(DG_DisplayArea(handle, 0, 0, 1920, 1080, h, 0, 0, 2, 255, 0, -1), HR_OK);
    EXPECT_TRUE(m.gdma.Requests().empty());
    const std::vector<sim::RpcCall> calls = mp.Calls();
    ASSERT_EQ(calls.size(), 4u);
    const uint32_t procedures[4] = {3184, 3186, 3188, 3186};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(calls[i].programNumber, 100u);
        EXPECT_EQ(calls[i].versionNumber, 0u);
        EXPECT_EQ(calls[i].procedureNumber, procedures[i]);
        EXPECT_NE(calls[i].taskId, 0u); // blocking
    }
    const int id = g_display_plane[1].window[0].windowId;
    EXPECT_EQ(id, 0); // the model's first window of plane 1
    // Big-endian fields at the records' own offsets.
    const sim::RpcCall& c = calls[0];
    EXPECT_EQ(c.paramSize, 26u);
    EXPECT_EQ(c.Word(0), 1u);
    EXPECT_EQ(c.Half(4), 0u);
    EXPECT_EQ(c.Half(8), 720u);
    EXPECT_EQ(c.Half(10), 576u);
    EXPECT_EQ(c.Word(12), 39u);
    EXPECT_EQ(c.Word(20), 0xFFFFFFFFu);
    EXPECT_EQ(c.Byte(24), 0u);
    for (size_t k : {1u, 3u}) {
        const sim::RpcCall& g = calls[k];
        EXPECT_EQ(g.paramSize, 82u);
        EXPECT_EQ(g.Word(0), 1u);
        EXPECT_EQ(g.Byte(5), 255u);
        EXPECT_EQ(g.Half(10), 720u);
        EXPECT_EQ(g.Word(32), 1u);
        EXPECT_EQ(g.Byte(36), 255u);
        EXPECT_EQ(g.Half(56), 2880u);
        EXPECT_EQ(g.Word(64), s->desc.phys_address);
        EXPECT_EQ(g.Byte(81), k == 1 ? 0u : 1u);
    }
    const sim::RpcCall& u = calls[2];
    EXPECT_EQ(u.paramSize, 58u);
    EXPECT_EQ(u.Half(4), 0u);
    EXPECT_EQ(u.Word(8), 1u);
    EXPECT_EQ(u.Half(32), 2880u);
    EXPECT_EQ(u.Word(40), s->desc.phys_address);
    EXPECT_EQ(u.Byte(57), 1u);

    // A creation call that does not go out fails the show; its failure value
    // is not freed as a result block.
    const int second = DG_GetDisplayHandle(1);
    mp.FailWrites(1, -1);
    EXPECT_EQ(DG_DisplayArea(second, 0, 0, 10, 10, h, 0, 0, 2, 0, 2, 0), HR_FAIL);
    EXPECT_EQ(g_display_plane[1].window[1].windowId, -1);
}

TEST_F(FpDisplay, ShowWaitsUntilTheEngineHasDrawnTheSurface)
{
    SURFACEHANDLE h = Surface(32, 32);
    const int handle = DG_GetDisplayHandle(0);
    ASSERT_EQ(DG_DisplayArea(handle, 0, 0, 32, 32, h, 0, 0, 2, 0, 2, 0), HR_OK);
    // The engine runs again 30 ms after the show began, long before the wait
    // would take it for stalled. A run in which the machine's load held this
    // thread back proves nothing either way: it is repeated.
    for (int attempt = 1;; ++attempt) {
        m.engine.SetRunning(false);
        const uint32_t colour = 0xFF000000u | (0x20u * attempt) << 8;
        ASSERT_EQ(DG_DrawRectangle(h, 0, 0, 32, 32, colour, 0), HR_OK);
        std::atomic<bool> returned{false};
        const auto t0 = std::chrono::steady_clock::now();
        std::thread show([&] {
            DG_DisplayArea(handle, 0, 0, 32, 32, h, 0, 0, 2, 0, 2, 0);
            returned = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        const bool early = returned;
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count();
        m.engine.SetRunning(true);
        show.join();
        if (ms >= 60.0 && attempt < 5)
            continue;
        EXPECT_FALSE(early) << "the show returned before the engine had drawn";
        EXPECT_TRUE(returned);
        EXPECT_EQ(m.gdma.ShownArgb().at(0), colour);
        break;
    }
}

// An engine that stops completing commands: each wait on it ends once the
// engine has made no progress for the stall limit, with a message naming it;
// the step fails and leaves nothing half done; a wait that begins while the
// engine still stands there gives up at once; and once the engine runs again
// the same steps succeed.
TEST_F(FpDisplay, WaitsOnAStalledEngineEndInTime)
{
    SURFACEHANDLE h = Surface(32, 32);
    SURFACEDESC d = {};
    d.size = SURFACEDESC_SIZE;
    d.width = 16;
    d.height = 16;
    d.flags = SURFACEDESC_FLAGS;
    d.format = static_cast<_PIXELFORMAT>(3);
    d.layout = 1;
    SURFACEHANDLE ordered = DG_CreateSurfaceEx3(&d, true, true, true, true);
    ASSERT_NE(ordered, nullptr);
    const int handle = DG_GetDisplayHandle(0);
    ASSERT_EQ(DG_DisplayArea(handle, 0, 0, 32, 32, h, 0, 0, 2, 0, 2, 0), HR_OK);
    const double limit = SE_STALL_LIMIT_MS;
    auto elapsed = [](std::chrono::steady_clock::time_point t0) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
            .count();
    };

    struct Case {
        const char* wait;
        std::function<HRESULT()> step;
    };
    const Case cases[] = {
        {"SE_WaitComplete", [] { return DG_WaitCmdDone(0); }},
        {"SE_WaitComplete", [&] { return DG_Lock(ordered); }},
        {"DG_DisplayArea",
         [&] { return DG_DisplayArea(handle, 0, 0, 32, 32, h, 0, 0, 2, 0, 2, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wait);
        const std::string message = std::string(c.wait) +
                                    ": the graphics engine made no progress for " +
                                    std::to_string(SE_STALL_LIMIT_MS) + " ms\n";
        m.gdma.ClearRequests();
        m.engine.SetRunning(false);
        ASSERT_EQ(DG_DrawRectangle(h, 0, 0, 32, 32, 0xFF00FF00, 0), HR_OK);
        Capture();
        auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(c.step(), HR_FAIL);
        const double first = elapsed(t0);
        // Still standing where the first wait left it: the next gives up at once.
        t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(c.step(), HR_FAIL);
        const double second = elapsed(t0);
        const std::string out = Captured();
        EXPECT_GE(first, limit);
        EXPECT_LT(first, limit + 4000.0);
        EXPECT_LT(second, limit);
        const size_t at = out.find(message);
        EXPECT_NE(at, std::string::npos) << out;
        EXPECT_NE(out.find(message, at + 1), std::string::npos) << "each failed wait says so";
        EXPECT_EQ(static_cast<surface_info_t*>(ordered)->lockCount, 0); // a failed lock is undone
        EXPECT_TRUE(m.gdma.Requests().empty());                         // nothing shown
        // Running again, the engine moves on from where it stood.
        m.engine.SetRunning(true);
        m.engine.RunPending();
        EXPECT_EQ(c.step(), HR_OK);
        DG_Unlock(ordered);
    }
    EXPECT_EQ(static_cast<surface_info_t*>(ordered)->lockCount, 0);

    // Fills while the engine stands still fill its ring; then a fill finds
    // no room before the engine is taken for stalled and fails, with the rest
    // of its commands dropped.
    const size_t errors = m.engine.Errors().size();
    m.engine.SetRunning(false);
    Capture();
    HRESULT r = HR_OK;
    int fills = 0;
    while (r == HR_OK && fills < 1000) {
        r = DG_DrawRectangle(h, 0, 0, 8, 8, 0xFF0000FF, 0);
        ++fills;
    }
    const std::string out = Captured();
    EXPECT_EQ(r, HR_FAIL);
    EXPECT_GT(fills, 8);
    EXPECT_NE(out.find("WriteCmd: the graphics engine made no progress for " +
                       std::to_string(SE_STALL_LIMIT_MS) + " ms\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(pSeDeviceInfo->cmdLength, 0u);
    m.engine.SetRunning(true);
    m.engine.RunPending();
    ASSERT_EQ(DG_DrawRectangle(h, 0, 0, 32, 32, 0xFFFF0000, 0), HR_OK);
    ASSERT_EQ(DG_WaitCmdDone(0), HR_OK);
    EXPECT_EQ(m.engine.Errors().size(), errors); // no command cut in two
    ASSERT_EQ(DG_DisplayArea(handle, 0, 0, 32, 32, h, 0, 0, 2, 0, 2, 0), HR_OK);
    EXPECT_EQ(m.gdma.ShownArgb().at(0), 0xFFFF0000u);
}

// A slow engine (one instruction every few milliseconds, so that a fill takes
// longer than a stalled engine is given) is waited for: the waits watch its
// progress, not the clock alone.
TEST_F(FpDisplay, SlowEngineIsWaitedFor)
{
    SURFACEHANDLE h = Surface(32, 32);
    const int handle = DG_GetDisplayHandle(0);
    ASSERT_EQ(DG_DisplayArea(handle, 0, 0, 32, 32, h, 0, 0, 2, 0, 2, 0), HR_OK);
    struct Pace {
        sim::SeEngineModel& engine;
        ~Pace() { engine.SetPace(std::chrono::microseconds(0)); }
    } restore{m.engine};
    const struct {
        const char* name;
        int paceMs;
        uint32_t colour;
        bool beyondTheLimit; // the show takes longer than the stall limit
    } cases[] = {
        {"a fill in about 300 ms", 6, 0xFF102030, false},
        {"a fill in more than the stall limit", 2 + int(SE_STALL_LIMIT_MS) / 40, 0xFF405060, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m.engine.SetPace(std::chrono::milliseconds(c.paceMs));
        const uint64_t before = m.engine.Completed();
        Capture();
        const auto t0 = std::chrono::steady_clock::now();
        ASSERT_EQ(DG_DrawRectangle(h, 0, 0, 32, 32, c.colour, 0), HR_OK);
        const HRESULT shown = DG_DisplayArea(handle, 0, 0, 32, 32, h, 0, 0, 2, 0, 2, 0);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count();
        const HRESULT locked = DG_Lock(h); // waits for queue 0
        const std::string out = Captured();
        EXPECT_EQ(shown, HR_OK);
        EXPECT_EQ(locked, HR_OK);
        DG_Unlock(h);
        EXPECT_EQ(out.find("the graphics engine"), std::string::npos) << out;
        EXPECT_EQ(m.gdma.ShownArgb().at(0), c.colour);
        // The engine was as slow as it was told: one instruction a pace.
        const uint64_t instructions = m.engine.Completed() - before;
        EXPECT_GE(instructions, 40u);
        EXPECT_GE(ms, double(instructions - 1) * c.paceMs);
        if (c.beyondTheLimit) {
            EXPECT_GT(ms, double(SE_STALL_LIMIT_MS));
        }
    }
}

// A program closing its display path cancels the waits on the engine: one in
// progress ends at once, later ones do not begin, none says the engine
// stalled; undone, the waits are as before. The engine is stopped, so the
// wait cannot end by itself before its stall limit; the cancel comes once it
// has looked at the engine, in the middle of the wait.
TEST_F(FpDisplay, CancelledWaitsEndAtOnce)
{
    SURFACEHANDLE h = Surface(32, 32);
    const int handle = DG_GetDisplayHandle(0);
    ASSERT_EQ(DG_DisplayArea(handle, 0, 0, 32, 32, h, 0, 0, 2, 0, 2, 0), HR_OK);
    m.engine.SetRunning(false);
    ASSERT_EQ(DG_DrawRectangle(h, 0, 0, 32, 32, 0xFF0000FF, 0), HR_OK);
    Capture();
    m.engine.MarkLooks();
    bool looked = false; // read once the canceller is joined
    std::thread canceller([&] {
        // Far beyond a look's time: the wait looks until it gives up.
        looked = m.engine.WaitForALook(std::chrono::seconds(20));
        se_cancelWaits(true);
    });
    const HRESULT waited = DG_WaitCmdDone(0);
    canceller.join();
    const HRESULT shown = DG_DisplayArea(handle, 0, 0, 32, 32, h, 0, 0, 2, 0, 2, 0);
    const std::string out = Captured();
    se_cancelWaits(false);
    m.engine.SetRunning(true);
    ASSERT_TRUE(looked) << "the wait never looked at the engine";
    EXPECT_EQ(waited, HR_FAIL);
    EXPECT_EQ(shown, HR_FAIL);
    EXPECT_EQ(out.find("made no progress"), std::string::npos) << out;
    EXPECT_EQ(DG_WaitCmdDone(0), HR_OK);
    ASSERT_EQ(DG_DisplayArea(handle, 0, 0, 32, 32, h, 0, 0, 2, 0, 2, 0), HR_OK);
    EXPECT_EQ(m.gdma.ShownArgb().at(0), 0xFF0000FFu);
}

} // namespace
