// The marquee button on DirectFB's dummy system with the host stand-in's
// timer: the texts shown at each tick, what each tick draws, ticks of other
// timers and the gate, the timer armed and killed as focus and activity
// change, and the factory's record from the keyboard's tables.
#include <gtest/gtest.h>

#include <string.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "DfbFixture.h"
#include "DrawerProbes.h"
#include "HostServicesStandIn.h"
#include "KeyboardTables.h"
#include "Platform_Lib/Graphics/CommandBuffer.h"
#include "Platform_Lib/Graphics/RollingTextButton.h"
#include "Platform_Lib/Graphics/TrivialDrawer.h"
#include "ResourceFixture.h"
#include "render.h"
#include "resource.h"

using dfbtest::FillPixels;
using dfbtest::Pixels;
using dfbtest::ReadPixels;

namespace
{

const uint32_t kPaper = 0xFF000000;
const int kWhite = int(0xFFFFFFFFu), kBlue = int(0xFF0000FFu), kRed = int(0xFFFF0000u);

std::vector<int> g_gateCalls;
bool g_gateAnswer = true;
bool Gate(int phase)
{
    g_gateCalls.push_back(phase);
    return g_gateAnswer;
}

class Marquee : public testing_support::ResourceTest
{
protected:
    void SetUp() override
    {
        sim::HostServices::Instance().Reset();
        ResourceTest::SetUp();
        if (HasFatalFailure())
            return;
        surface_ = MakeSurface(400, 100, DSPF_ARGB, "target");
        FillPixels(surface_, kPaper);
        g_gateCalls.clear();
        g_gateAnswer = true;
    }
    void TearDown() override
    {
        button_.reset();
        sim::HostServices::Instance().Reset();
        ResourceTest::TearDown();
    }
    // A button at (10, 10), 60 x 40, colour backgrounds, the given roll
    // switches and text (its own copy or the caller's pointer).
    DGRollingTextButton* Make(std::vector<int> switches, char* text, bool ownText = false,
                              int width = 60, bool (*gate)(int) = nullptr)
    {
        button_.reset(new DGRollingTextButton(surface_, 10, 10, width, 40, 1, switches.data(), gate,
                                              ownText));
        DGRollingTextButton* b = button_.get();
        for (int s = 0; s < 4; ++s) {
            b->AddBackgroundDrawer(s, new DGTrivialBackgroundDrawer(b, kBlue));
            b->AddTextDrawer(s, new DGTrivialTextDrawer(b, kWhite, kBlue, s, 0, 1, 0, false));
            b->SetText(s, text, 30, 0);
        }
        b->RegDrawers();
        return b;
    }
    TimerHandler* Handler() { return static_cast<TimerHandler*>(button_.get()); }
    bool Armed() { return sim::HostServices::Instance().TimerArmed(Handler(), button_->m_timerId); }
    size_t CallsTo(const char* f) { return sim::HostServices::Instance().CallsTo(f).size(); }
    // One tick of the button's timer, a little later than the last one.
    std::string Tick(bool* drew = nullptr)
    {
        usleep(3000);
        FillPixels(surface_, kPaper);
        EXPECT_TRUE(sim::HostServices::Instance().FireTimer(Handler(), button_->m_timerId));
        if (drew != nullptr) {
            const Pixels p = ReadPixels(surface_);
            *drew = p.Count(0, 0, p.width, p.height, kPaper) != p.width * p.height;
        }
        return button_->GetTextString(0);
    }

    IDirectFBSurface* surface_ = nullptr;
    std::unique_ptr<DGRollingTextButton> button_;
};

TEST_F(Marquee, FramesAtEachTick)
{
    static char abc[] = "ABCDEFGHIJ";
    for (bool own : {false, true}) {
        SCOPED_TRACE(own ? "own text" : "caller's text");
        DGRollingTextButton* b = Make({1, 1, 1, 1}, abc, own);
        b->SetRollingActive();
        EXPECT_EQ(HR_OK, b->DrawImpl(surface_));
        ASSERT_NE(-1, b->m_timerId) << "a text too wide for 60 pixels scrolls";
        EXPECT_TRUE(Armed());
        EXPECT_STREQ(b->GetTextString(0), "ABCDEFGHIJ");
        std::vector<std::string> frames;
        for (int i = 0; i < 15; ++i) {
            bool drew = false;
            frames.push_back(Tick(&drew));
            EXPECT_TRUE(drew) << "tick " << i;
        }
        const std::vector<std::string> expected = {
            "ABCDEFGHIJ", "BCDEFGHIJ",  "CDEFGHIJ",   "DEFGHIJ",   "EFGHIJ",
            "FGHIJ",      "GHIJ",       "HIJ",        "IJ",        "J",
            " ",          "ABCDEFGHIJ", "ABCDEFGHIJ", "BCDEFGHIJ", "CDEFGHIJ"};
        EXPECT_EQ(frames, expected);
        EXPECT_EQ(b->m_timerId, int(sim::HostServices::Instance().Timers().at(0).id));
        EXPECT_EQ(sim::HostServices::Instance().Timers().at(0).ms, 200u);
    }
}

TEST_F(Marquee, MultiByteCharactersAdvanceWhole)
{
    // "ÄÖ中文..." in UTF-8: two-byte and three-byte characters.
    static char text[] = "\xC3\x84\xC3\x96\xE4\xB8\xAD\xE6\x96\x87XYZXYZXYZ";
    DGRollingTextButton* b = Make({1, 1, 1, 1}, text);
    b->SetRollingActive();
    b->DrawImpl(surface_);
    ASSERT_NE(-1, b->m_timerId);
    std::vector<std::string> frames;
    for (int i = 0; i < 5; ++i)
        frames.push_back(Tick());
    const std::vector<std::string> expected = {text, text + 2, text + 4, text + 7, text + 10};
    EXPECT_EQ(frames, expected);
}

TEST_F(Marquee, TickOfAnotherTimerDoesNothing)
{
    static char abc[] = "ABCDEFGHIJ";
    DGRollingTextButton* b = Make({1, 1, 1, 1}, abc, false, 60, Gate);
    b->SetRollingActive();
    b->DrawImpl(surface_);
    ASSERT_NE(-1, b->m_timerId);
    Tick();
    const std::string before = b->GetTextString(0);
    const int offset = b->m_offset[0];
    g_gateCalls.clear();
    usleep(3000);
    FillPixels(surface_, kPaper);
    unsigned char record[136] = {};
    DGSetCommandTimerId(reinterpret_cast<_command_buffer*>(record), uint32_t(b->m_timerId) + 1);
    EXPECT_EQ(0, b->HandleTimer(reinterpret_cast<_command_buffer*>(record)));
    EXPECT_EQ(b->GetTextString(0), before);
    EXPECT_EQ(b->m_offset[0], offset);
    const Pixels p = ReadPixels(surface_);
    EXPECT_EQ(p.Count(0, 0, p.width, p.height, kPaper), p.width * p.height) << "nothing drawn";
    EXPECT_EQ(g_gateCalls, (std::vector<int>{1, 0})) << "the gate still brackets the tick";

    // The gate refusing a tick: skipped, then released.
    g_gateCalls.clear();
    g_gateAnswer = false;
    EXPECT_EQ(Tick(), before);
    EXPECT_EQ(g_gateCalls, (std::vector<int>{1, 0}));
    g_gateAnswer = true;
    EXPECT_NE(Tick(), before);
}

TEST_F(Marquee, TimerDrawsThroughTheSurfaceHolder)
{
    // With a surface holder, a tick draws the button into the holder's
    // surface and copies the button's rectangle, and only that, from there
    // to the drawing surface; other draws go straight to the surface.
    static char abc[] = "ABCDEFGHIJ";
    DGRollingTextButton* b = Make({1, 1, 1, 1}, abc);
    const uint32_t kGreen = 0xFF00FF00;
    IDirectFBSurface* off = MakeSurface(400, 100, DSPF_ARGB, "holder");
    FillPixels(off, kGreen);
    void* holder = off;
    b->m_ppSurfaceHolder = &holder;
    b->SetRollingActive();
    b->DrawImpl(surface_);
    ASSERT_NE(-1, b->m_timerId);
    EXPECT_EQ(ReadPixels(surface_).at(11, 11), uint32_t(kBlue));
    Pixels held = ReadPixels(off);
    EXPECT_EQ(held.Count(0, 0, held.width, held.height, kGreen), held.width * held.height)
        << "a draw not from the timer leaves the holder alone";

    EXPECT_EQ(Tick(), "ABCDEFGHIJ");
    EXPECT_EQ(Tick(), "BCDEFGHIJ");
    held = ReadPixels(off);
    const Pixels shown = ReadPixels(surface_);
    EXPECT_EQ(held.at(11, 11), uint32_t(kBlue));
    EXPECT_EQ(held.at(9, 9), kGreen);
    int differ = 0;
    for (int y = 10; y < 50; ++y)
        for (int x = 10; x < 70; ++x)
            differ += held.at(x, y) != shown.at(x, y) ? 1 : 0;
    EXPECT_EQ(differ, 0) << "the button's rectangle, text included, copied from the holder";
    EXPECT_LT(shown.Count(10, 10, 60, 40, uint32_t(kBlue)), 60 * 40) << "text drawn";
    EXPECT_EQ(shown.Count(0, 0, shown.width, shown.height, kPaper),
              shown.width * shown.height - 60 * 40)
        << "nothing outside the button";
}

TEST_F(Marquee, TimerFollowsFocusAndActivity)
{
    // Roll switches {0, 1, 0, 0}: only the focused state scrolls.
    static char abc[] = "ABCDEFGHIJ";
    DGRollingTextButton* b = Make({0, 1, 0, 0}, abc);
    b->SetRollingActive();
    b->DrawImpl(surface_);
    EXPECT_EQ(-1, b->m_timerId) << "state 0 is still";
    EXPECT_EQ(0u, CallsTo("CommandManager::SetTimer"));
    EXPECT_EQ(b->m_textStyle[0], TEXTSTYLE_ELLIPSIS_END) << "a still text too long ends in ...";

    b->SetFocus(1);
    b->DrawImpl(surface_);
    ASSERT_NE(-1, b->m_timerId);
    EXPECT_TRUE(Armed());
    const auto set = sim::HostServices::Instance().CallsTo("CommandManager::SetTimer");
    ASSERT_EQ(1u, set.size());
    EXPECT_EQ(set[0].args[1], 0xFFFFFFFFu) << "any id";
    EXPECT_EQ(set[0].args[2], 200u);
    EXPECT_EQ(b->m_textStyle[1], 0) << "a scrolling text has no ellipsis";

    // Focus leaves: the next draw of the still state stops the timer.
    const int id = b->m_timerId;
    b->SetFocus(0);
    b->DrawImpl(surface_);
    EXPECT_EQ(-1, b->m_timerId);
    EXPECT_FALSE(sim::HostServices::Instance().TimerArmed(Handler(), unsigned(id)));
    EXPECT_STREQ(b->GetTextString(0), "ABCDEFGHIJ") << "the whole text again";

    // A new interval re-arms a running timer; deactivation kills it.
    b->SetFocus(1);
    b->DrawImpl(surface_);
    b->SetTimeInterval(500);
    ASSERT_FALSE(sim::HostServices::Instance().Timers().empty());
    EXPECT_EQ(sim::HostServices::Instance().Timers().back().ms, 500u);
    b->SetRollingDeactive(false);
    EXPECT_EQ(-1, b->m_timerId);
    EXPECT_TRUE(sim::HostServices::Instance().Timers().empty());
    b->DrawImpl(surface_);
    EXPECT_EQ(-1, b->m_timerId) << "inactive: drawing starts no timer";

    // Destruction kills a running timer.
    b->SetRollingActive();
    EXPECT_TRUE(Armed());
    button_.reset();
    EXPECT_TRUE(sim::HostServices::Instance().Timers().empty());
}

TEST_F(Marquee, TextThatFitsStaysStill)
{
    static char ab[] = "A";
    DGRollingTextButton* b = Make({1, 1, 1, 1}, ab, true, 300);
    b->SetRollingActive();
    EXPECT_NE(-1, b->m_timerId) << "before measuring, the switch decides";
    b->DrawImpl(surface_);
    EXPECT_EQ(-1, b->m_timerId) << "measured: it fits";
    EXPECT_EQ(b->m_rolling[0], 0);
    EXPECT_EQ(b->m_textStyle[0], TEXTSTYLE_ELLIPSIS_END);
    const Pixels p = ReadPixels(surface_);
    EXPECT_EQ(p.at(11, 11), uint32_t(kBlue));
    // A new text is measured again.
    static char wide[] = "WWWWWWWWWWWWWWWWWWWWWWWW";
    for (int s = 0; s < 4; ++s)
        b->SetText(s, wide, 30, 0);
    EXPECT_FALSE(b->m_measured[0]);
    b->DrawImpl(surface_);
    EXPECT_NE(-1, b->m_timerId);
}

TEST_F(Marquee, FactoryRecordOfTheKeyboard)
{
    // Control 61 of the keyboard's default table: style 3 at (190, 310),
    // 144 x 37, images 115 / 97 / 115, text inset 5, roll switches
    // {0, 1, 0, word 12}.
    DG_PARAM_WORD* w = g_KbdBtnParamDefault[61];
    ASSERT_EQ(w[4], 3);
    button_.reset(dynamic_cast<DGRollingTextButton*>(
        DGRollingTextButtonFactory::theFactory.Create(surface_, 0, 0, w)));
    DGRollingTextButton* b = button_.get();
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(b->m_x, 190);
    EXPECT_EQ(b->m_y, 310);
    EXPECT_EQ(b->m_w, 144);
    EXPECT_EQ(b->m_h, 37);
    EXPECT_EQ(b->m_textDimension.x, 5);
    EXPECT_EQ(b->m_textDimension.y, 0);
    EXPECT_EQ(b->m_textDimension.w, 134);
    EXPECT_EQ(b->m_textDimension.h, 37);
    EXPECT_EQ(b->m_rollSwitch[0], 0);
    EXPECT_EQ(b->m_rollSwitch[1], 1);
    EXPECT_EQ(b->m_rollSwitch[2], 0);
    EXPECT_EQ(uint32_t(b->m_rollSwitch[3]), 0xFFF5F5F5u);
    EXPECT_TRUE(b->m_bActive);
    EXPECT_EQ(-1, b->m_timerId) << "state 0 does not scroll";
    EXPECT_EQ(nullptr, b->m_ppSurfaceHolder);
    const int images[] = {115, 97, 97, 115};
    const uint32_t colours[] = {0xFFF5F5F5, 0xFF000000, 0xFF000000, 0xFF000000};
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        DGBmpBackgroundDrawer* bg = dynamic_cast<DGBmpBackgroundDrawer*>(b->m_pBackgroundDrawer[s]);
        ASSERT_NE(nullptr, bg);
        EXPECT_EQ(bg->*BmpProbe::Image(), images[s]);
        EXPECT_EQ(int(bg->*BmpProbe::Mode()), 0);
        EXPECT_EQ(uint32_t(bg->*BmpProbe::Key()), 0xFFFF00FFu);
        DGTrivialTextDrawer* t = dynamic_cast<DGTrivialTextDrawer*>(b->m_pTextDrawer[s]);
        ASSERT_NE(nullptr, t);
        EXPECT_EQ(uint32_t(t->GetMainColor()), colours[s]);
        EXPECT_EQ(t->*TrivialTextProbe::Secondary(), images[s]);
        EXPECT_EQ(t->GetFontSize(), 23);
        EXPECT_EQ(t->GetTextStyle(), 0x100011 | TEXTSTYLE_ELLIPSIS_END);
        EXPECT_EQ(b->m_pDrawerManager->heads[DGDrawerManager::DRAWER_TEXT][s], t);
    }
    char* text = nullptr;
    ASSERT_TRUE(ResourceMgr::GetInstance()->GetString(0, &text));
    EXPECT_EQ(b->GetOrgText(1), text) << "the resource string itself";

    // Style 1: colour backgrounds, word 18 the surface holder.
    DG_PARAM_WORD r[26] = {4, 6, 50,     30,     1,      0,    20,    20,   0, 1,
                           1, 1, kWhite, kWhite, kWhite, kRed, kBlue, kRed, 0};
    std::unique_ptr<DGFocusControl> c(
        DGRollingTextButtonFactory::theFactory.Create(surface_, 10, 20, r));
    DGRollingTextButton* one = dynamic_cast<DGRollingTextButton*>(c.get());
    ASSERT_NE(nullptr, one);
    EXPECT_EQ(one->m_x, 14);
    EXPECT_EQ(one->m_y, 26);
    EXPECT_EQ(one->m_pBackgroundDrawer[1]->GetMainColor(), kBlue);
    EXPECT_EQ(one->m_pTextDrawer[0]->GetTextStyle(), TEXTSTYLE_ELLIPSIS_END);
}

} // namespace
