// The multi-pass stretch: plans checked through the recorded StretchBlit
// calls (pass sizes, temporary surface, far-edge placement), results by
// pixel.
#include <gtest/gtest.h>

#include <memory>

#include "DfbFixture.h"
#include "Platform_Lib/Graphics/DirectGraphicsOnBoard3.h"

using dfbtest::DfbHook;
using dfbtest::DfbTest;
using dfbtest::FillPixels;
using dfbtest::Pixels;
using dfbtest::ReadPixels;

namespace
{

struct Pass {
    bool toTemp;   // target is the temporary surface (else the destination)
    bool fromTemp; // source is the temporary surface
    DFBRectangle from, to;
    int flags;
};

std::ostream& operator<<(std::ostream& os, const Pass& p)
{
    return os << (p.fromTemp ? "temp" : "src") << "{" << p.from.x << "," << p.from.y << ","
              << p.from.w << "," << p.from.h << "} -> " << (p.toTemp ? "temp" : "dst") << "{"
              << p.to.x << "," << p.to.y << "," << p.to.w << "," << p.to.h << "} flags " << p.flags;
}

bool operator==(const Pass& a, const Pass& b)
{
    return a.toTemp == b.toTemp && a.fromTemp == b.fromTemp && a.from == b.from && a.to == b.to &&
           a.flags == b.flags;
}

// Records every StretchBlit into the destination and into temporary
// surfaces the layer creates, with the blitting flags in force.
class StretchRecorder
{
public:
    explicit StretchRecorder(IDirectFBSurface* dst)
    {
        Watch(dst);
        m_create.reset(new DfbHook<&IDirectFB::CreateSurface>(
            dfb, [this](auto original, IDirectFB* self, const DFBSurfaceDescription* d,
                        IDirectFBSurface** out) {
                if (failCreate)
                    return DFB_NOVIDEOMEMORY;
                DFBResult r = original(self, d, out);
                if (r == DFB_OK) {
                    temps.push_back(*out);
                    tempDescs.push_back(*d);
                    (*out)->AddRef(*out); // outlives the layer's Release
                    Watch(*out);
                }
                return r;
            }));
    }
    ~StretchRecorder()
    {
        m_create.reset();
        m_stretch.clear();
        m_flags.clear();
        for (IDirectFBSurface* t : temps)
            t->Release(t);
    }

    bool IsTemp(IDirectFBSurface* s) const
    {
        return std::find(temps.begin(), temps.end(), s) != temps.end();
    }

    std::vector<Pass> passes;
    std::vector<IDirectFBSurface*> temps;
    std::vector<DFBSurfaceDescription> tempDescs;
    bool failCreate = false;

private:
    void Watch(IDirectFBSurface* s)
    {
        m_flags.emplace_back(new DfbHook<&IDirectFBSurface::SetBlittingFlags>(
            s, [this](auto original, IDirectFBSurface* self, DFBSurfaceBlittingFlags f) {
                m_current[self] = (int)f;
                return original(self, f);
            }));
        m_stretch.emplace_back(new DfbHook<&IDirectFBSurface::StretchBlit>(
            s, [this](auto original, IDirectFBSurface* self, IDirectFBSurface* source,
                      const DFBRectangle_C* from, const DFBRectangle_C* to) {
                passes.push_back(Pass{IsTemp(self), IsTemp(source), *from, *to, m_current[self]});
                return original(self, source, from, to);
            }));
    }

    std::map<IDirectFBSurface*, int> m_current;
    std::unique_ptr<DfbHook<&IDirectFB::CreateSurface>> m_create;
    std::vector<std::unique_ptr<DfbHook<&IDirectFBSurface::StretchBlit>>> m_stretch;
    std::vector<std::unique_ptr<DfbHook<&IDirectFBSurface::SetBlittingFlags>>> m_flags;
};

class StretchTest : public DfbTest
{
protected:
    HRESULT Stretch(IDirectFBSurface* dst, int x, int y, int w, int h, IDirectFBSurface* src,
                    int sx, int sy, int sw, int sh, int keyMode = 2, unsigned long key = 0)
    {
        return DG_Stretch(dst, x, y, w, h, src, sx, sy, sw, sh, (_COLORKEYMODE)keyMode, key, false,
                          nullptr, STRETCH_COEFF_DEFAULT, 0, 0);
    }
};

const uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00, kMagenta = 0xFFFF00FF;

struct PlanCase {
    const char* name;
    int srcW, srcH, dstW, dstH;
    int tempW, tempH; // 0: no temporary surface
    std::vector<Pass> passes;
};

TEST_F(StretchTest, PassPlans)
{
    const DFBRectangle S = {1, 2, 0, 0}; // source position
    const DFBRectangle D = {3, 4, 0, 0}; // destination position
    auto src = [&](int w, int h) { return DFBRectangle{S.x, S.y, w, h}; };
    auto dst = [&](int w, int h) { return DFBRectangle{D.x, D.y, w, h}; };
    const PlanCase cases[] = {
        {"100 to 300 in one pass",
         100,
         100,
         300,
         300,
         0,
         0,
         {{false, false, src(100, 100), dst(300, 300), 0}}},
        {"10 to 1000 wide, three growing passes",
         10,
         10,
         1000,
         10,
         126,
         10,
         {{true, false, src(10, 10), {47, 0, 79, 10}, 0},
          {true, true, {47, 0, 79, 10}, {0, 0, 126, 10}, 0},
          {false, true, {0, 0, 126, 10}, dst(1000, 10), 0}}},
        {"exact eightfold takes two",
         10,
         10,
         80,
         10,
         11,
         10,
         {{true, false, src(10, 10), {0, 0, 11, 10}, 0},
          {false, true, {0, 0, 11, 10}, dst(80, 10), 0}}},
        {"1000 to 10, three shrinking passes",
         1000,
         10,
         10,
         10,
         126,
         10,
         {{true, false, src(1000, 10), {0, 0, 126, 10}, 0},
          {true, true, {0, 0, 126, 10}, {0, 0, 16, 10}, 0},
          {false, true, {0, 0, 16, 10}, dst(10, 10), 0}}},
        {"width tenfold held, height hundredfold",
         10,
         10,
         100,
         1000,
         13,
         126,
         {{true, false, src(10, 10), {3, 47, 10, 79}, 0}, // held width at the far edge too
          {true, true, {3, 47, 10, 79}, {0, 0, 13, 126}, 0},
          {false, true, {0, 0, 13, 126}, dst(100, 1000), 0}}},
        {"height held while the width grows",
         10,
         4,
         1000,
         40,
         126,
         6,
         {{true, false, src(10, 4), {47, 2, 79, 4}, 0},
          {true, true, {47, 2, 79, 4}, {0, 0, 126, 6}, 0},
          {false, true, {0, 0, 126, 6}, dst(1000, 40), 0}}},
        {"grow one, shrink the other",
         10,
         200,
         100,
         10,
         13,
         26,
         {{true, false, src(10, 200), {0, 0, 13, 26}, 0},
          {false, true, {0, 0, 13, 26}, dst(100, 10), 0}}},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.name);
        IDirectFBSurface* s = MakeSurface(S.x + c.srcW, S.y + c.srcH);
        IDirectFBSurface* d = MakeSurface(D.x + c.dstW, D.y + c.dstH);
        FillPixels(s, kRed);
        StretchRecorder rec(d);
        ASSERT_EQ(HR_OK, Stretch(d, D.x, D.y, c.dstW, c.dstH, s, S.x, S.y, c.srcW, c.srcH));
        EXPECT_EQ(c.passes, rec.passes);
        if (c.tempW) {
            ASSERT_EQ(1u, rec.temps.size());
            EXPECT_EQ(c.tempW, rec.tempDescs[0].width);
            EXPECT_EQ(c.tempH, rec.tempDescs[0].height);
            EXPECT_EQ(15, (int)rec.tempDescs[0].flags);
            EXPECT_EQ(0x100000, (int)rec.tempDescs[0].caps);
            EXPECT_EQ(DSPF_ARGB, rec.tempDescs[0].pixelformat);
        } else {
            EXPECT_TRUE(rec.temps.empty());
        }
        EXPECT_TRUE(ReadPixels(d).Solid(D.x, D.y, c.dstW, c.dstH, kRed));
    }
}

TEST_F(StretchTest, MultiPassResultsKeepSolidRegions)
{
    // Two halves (red | blue, split across the given axis) stretched through
    // the temporary surface; every pass that holds one dimension is among
    // them.
    const struct {
        int srcW, srcH, dstW, dstH;
        bool splitX;
    } cases[] = {
        {10, 4, 1000, 40, true}, // height held while the width grows
        {10, 4, 1000, 40, false},
        {10, 10, 100, 1000, true}, // width held while the height grows
        {10, 10, 100, 1000, false},
        {4, 10, 40, 1000, true},
        // The height's exact eightfold growths take a pass more than
        // counted: the width reaches its size before the last pass.
        {4, 1, 16, 64, true},
        {64, 1, 128, 512, true},
        {6, 8, 30, 512, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.srcW << "x" << c.srcH << " to " << c.dstW << "x"
                                        << c.dstH << (c.splitX ? " split x" : " split y"));
        IDirectFBSurface* s = MakeSurface(c.srcW, c.srcH, DSPF_ARGB, "source");
        FillPixels(s, kRed);
        if (c.splitX)
            FillPixels(s, c.srcW / 2, 0, c.srcW / 2, c.srcH, kBlue);
        else
            FillPixels(s, 0, c.srcH / 2, c.srcW, c.srcH / 2, kBlue);
        IDirectFBSurface* d = MakeSurface(c.dstW, c.dstH, DSPF_ARGB, "dest");
        FillPixels(d, kGreen);
        ASSERT_EQ(HR_OK, Stretch(d, 0, 0, c.dstW, c.dstH, s, 0, 0, c.srcW, c.srcH));
        Pixels p = ReadPixels(d);
        // Away from the seam: an intermediate size of a few pixels moves it by
        // up to one of those pixels (a fifth of the size either side).
        if (c.splitX) {
            int m = c.dstW / 5;
            EXPECT_TRUE(p.Solid(0, 0, c.dstW / 2 - m, c.dstH, kRed));
            EXPECT_TRUE(p.Solid(c.dstW / 2 + m, 0, c.dstW / 2 - m, c.dstH, kBlue));
        } else {
            int m = c.dstH / 5;
            EXPECT_TRUE(p.Solid(0, 0, c.dstW, c.dstH / 2 - m, kRed));
            EXPECT_TRUE(p.Solid(0, c.dstH / 2 + m, c.dstW, c.dstH / 2 - m, kBlue));
        }
        EXPECT_EQ(0, p.Count(0, 0, c.dstW, c.dstH, kGreen));
    }
}

TEST_F(StretchTest, ShrinkResultKeepsSolidRegions)
{
    IDirectFBSurface* s = MakeSurface(1000, 8, DSPF_ARGB, "source");
    FillPixels(s, 0, 0, 500, 8, kRed);
    FillPixels(s, 500, 0, 500, 8, kBlue);
    IDirectFBSurface* d = MakeSurface(10, 8, DSPF_ARGB, "dest");
    ASSERT_EQ(HR_OK, Stretch(d, 0, 0, 10, 8, s, 0, 0, 1000, 8));
    Pixels p = ReadPixels(d);
    EXPECT_TRUE(p.Solid(0, 0, 4, 8, kRed));
    EXPECT_TRUE(p.Solid(6, 0, 4, 8, kBlue));
}

TEST_F(StretchTest, ColourKeyOnlyInTheLastPass)
{
    // A magenta-keyed source with a red middle, stretched 10 -> 1000: the
    // keyed pixels leave the destination as it was.
    IDirectFBSurface* s = MakeSurface(10, 2, DSPF_ARGB, "source");
    FillPixels(s, kMagenta);
    FillPixels(s, 4, 0, 2, 2, kRed);
    IDirectFBSurface* d = MakeSurface(1000, 2, DSPF_ARGB, "dest");
    FillPixels(d, kGreen);
    StretchRecorder rec(d);
    ASSERT_EQ(HR_OK, Stretch(d, 0, 0, 1000, 2, s, 0, 0, 10, 2, 0, 0x00FF00FF));
    ASSERT_EQ(3u, rec.passes.size());
    EXPECT_EQ(0, rec.passes[0].flags);
    EXPECT_EQ(0, rec.passes[1].flags);
    EXPECT_EQ((int)DSBLIT_SRC_COLORKEY, rec.passes[2].flags);
    Pixels p = ReadPixels(d);
    EXPECT_TRUE(p.Solid(0, 0, 380, 2, kGreen));
    EXPECT_TRUE(p.Solid(420, 0, 160, 2, kRed));
    EXPECT_TRUE(p.Solid(620, 0, 380, 2, kGreen));
    EXPECT_EQ(0, p.Count(0, 0, 1000, 2, kMagenta));
}

TEST_F(StretchTest, KeyModesSetKeysAndFlags)
{
    const struct {
        int keyMode;
        int flags;
    } cases[] = {{0, 8}, {1, 16}, {3, 1024}, {2, 0}, {7, 0}};
    IDirectFBSurface* s = MakeSurface(10, 10);
    IDirectFBSurface* d = MakeSurface(30, 30);
    for (auto& c : cases) {
        std::vector<std::string> keys;
        DfbHook<&IDirectFBSurface::SetSrcColorKey> hs(
            s, [&](auto original, IDirectFBSurface* self, u8 r, u8 g, u8 b) {
                keys.push_back("src " + std::to_string(r) + "," + std::to_string(g) + "," +
                               std::to_string(b));
                return original(self, r, g, b);
            });
        DfbHook<&IDirectFBSurface::SetDstColorKey> hd(
            d, [&](auto original, IDirectFBSurface* self, u8 r, u8 g, u8 b) {
                keys.push_back("dst " + std::to_string(r) + "," + std::to_string(g) + "," +
                               std::to_string(b));
                return original(self, r, g, b);
            });
        StretchRecorder rec(d);
        ASSERT_EQ(HR_OK, Stretch(d, 0, 0, 30, 30, s, 0, 0, 10, 10, c.keyMode, 0x80102030));
        ASSERT_EQ(1u, rec.passes.size());
        EXPECT_EQ(c.flags, rec.passes[0].flags) << c.keyMode;
        std::vector<std::string> expect;
        if (c.keyMode == 0 || c.keyMode == 3)
            expect.push_back("src 16,32,48");
        if (c.keyMode == 1 || c.keyMode == 3)
            expect.push_back("dst 16,32,48");
        EXPECT_EQ(expect, keys) << c.keyMode;
    }
}

TEST_F(StretchTest, Refusals)
{
    IDirectFBSurface* s = MakeSurface(10, 10);
    IDirectFBSurface* d = MakeSurface(20, 20);
    IDirectFBSurface* d16 = MakeSurface(20, 20, DSPF_RGB16);
    EXPECT_EQ(HR_FAIL, Stretch(d, 30, 0, 10, 10, s, 0, 0, 10, 10)); // outside the destination
    EXPECT_EQ(HR_OK, DG_DrawRectangle(d, 30, 0, 10, 10, 0, nullptr));
    EXPECT_EQ(HR_OK, DG_BitBlt(d, 30, 0, 10, 10, s, 0, 0, 0, 11, nullptr, START_CONER_TOP_LEFT));
    EXPECT_EQ(HR_FAIL, Stretch(d, 0, 0, 10, 10, s, 10, 0, 5, 5)); // source outside
    EXPECT_EQ(HR_FAIL, Stretch(d, 0, 0, 0, 10, s, 0, 0, 5, 5));
    EXPECT_EQ(HR_FAIL, Stretch(d16, 0, 0, 10, 10, s, 0, 0, 5, 5));
    EXPECT_EQ(HR_FAIL, Stretch(nullptr, 0, 0, 10, 10, s, 0, 0, 5, 5));
    EXPECT_EQ(HR_FAIL, Stretch(d, 0, 0, 10, 10, nullptr, 0, 0, 5, 5));

    StretchRecorder rec(d);
    rec.failCreate = true;
    testing::internal::CaptureStdout();
    EXPECT_EQ(HR_FAIL, Stretch(d, 0, 0, 20, 20, s, 0, 0, 1, 1));
    EXPECT_EQ("create hBakSurface failed!\n", testing::internal::GetCapturedStdout());
    EXPECT_TRUE(rec.passes.empty());
}

TEST_F(StretchTest, ClipsBeforePlanning)
{
    IDirectFBSurface* s = MakeSurface(10, 10);
    IDirectFBSurface* d = MakeSurface(20, 20);
    StretchRecorder rec(d);
    ASSERT_EQ(HR_OK, Stretch(d, 10, 10, 30, 30, s, 0, 0, 10, 10));
    ASSERT_EQ(1u, rec.passes.size());
    EXPECT_EQ((DFBRectangle{10, 10, 10, 10}), rec.passes[0].to);
}

TEST_F(StretchTest, OnePixelWideSource)
{
    // A 1x4 column: red, red, blue, blue, widened to 50x8.
    IDirectFBSurface* s = MakeSurface(1, 4, DSPF_ARGB, "source");
    FillPixels(s, 0, 0, 1, 2, kRed);
    FillPixels(s, 0, 2, 1, 2, kBlue);
    IDirectFBSurface* d = MakeSurface(60, 10, DSPF_ARGB, "dest");
    FillPixels(d, kGreen);
    ASSERT_EQ(HR_OK, Stretch(d, 5, 1, 50, 8, s, 0, 0, 1, 4));
    Pixels p = ReadPixels(d);
    EXPECT_TRUE(p.Solid(5, 1, 50, 4, kRed));
    EXPECT_TRUE(p.Solid(5, 5, 50, 4, kBlue));
    EXPECT_EQ(60 * 10 - 50 * 8, p.Count(0, 0, 60, 10, kGreen));
}

TEST_F(StretchTest, OnePixelWideSourceIgnoresWidgetScale)
{
    // The stretch is in surface pixels, also when the widgets' scale is set.
    Scale::SetCoeff(2, 3, 2, 3);
    IDirectFBSurface* s = MakeSurface(1, 2, DSPF_ARGB, "source");
    FillPixels(s, kRed);
    IDirectFBSurface* d = MakeSurface(20, 4, DSPF_ARGB, "dest");
    FillPixels(d, kGreen);
    ASSERT_EQ(HR_OK, Stretch(d, 4, 0, 8, 4, s, 0, 0, 1, 2));
    Pixels p = ReadPixels(d);
    EXPECT_TRUE(p.Solid(4, 0, 8, 4, kRed));
    EXPECT_EQ(20 * 4 - 32, p.Count(0, 0, 20, 4, kGreen));
}

} // namespace
