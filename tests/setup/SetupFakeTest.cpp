// The test stand-in other areas install as SetupClass::m_ptr.
#include <gtest/gtest.h>

#include "SetupClassFake.h"

namespace
{

TEST(SetupClassFake, InstallsAndRestoresTheGlobalObject)
{
    ASSERT_EQ(nullptr, SetupClass::m_ptr);
    {
        SetupClassFake outer;
        outer.Install();
        EXPECT_EQ(&outer, SetupClass::m_ptr);
        {
            SetupClassFake inner;
            inner.Install();
            EXPECT_EQ(&inner, SetupClass::m_ptr);
        }
        EXPECT_EQ(&outer, SetupClass::m_ptr);
        outer.Uninstall();
        EXPECT_EQ(nullptr, SetupClass::m_ptr);
    }
    EXPECT_EQ(nullptr, SetupClass::m_ptr);
}

TEST(SetupClassFake, SettableValuesThroughTheInterface)
{
    SetupClassFake fake;
    fake.Install();
    SetupClass* s = SetupClass::m_ptr;
    EXPECT_EQ(0, s->GetOsdLanguage());
    fake.osdLanguage = osd_language(10);
    fake.textEncoding = text_encoding(3);
    fake.tvSystem = video_system(9);
    EXPECT_EQ(10, s->GetOsdLanguage());
    EXPECT_EQ(3, s->GetTextSubtitleEncoding());
    EXPECT_EQ(9, s->GetTvSystem());
    // The interface's own setters change what the getters answer.
    s->SetOsdLanguage(osd_language(0));
    s->SetTextSubtitleEncoding(text_encoding(4));
    s->SetTvSystem(video_system(2));
    EXPECT_EQ(0, s->GetOsdLanguage());
    EXPECT_EQ(4, s->GetTextSubtitleEncoding());
    EXPECT_EQ(2, s->GetTvSystem());

    // Dimension: the interface's table until the test sets one.
    EXPECT_EQ(720, s->GetDimension(s->GetTvSystem()).w);
    fake.SetDimension(0, 0, 1920, 1080);
    _rectangle_dimension d = s->GetDimension(s->GetTvSystem());
    EXPECT_EQ(1920, d.w);
    EXPECT_EQ(1080, d.h);
    fake.ClearDimension();
    EXPECT_EQ(480, s->GetDimension(video_system(0)).h);
}

TEST(SetupClassFake, EverythingElseAnswersZero)
{
    SetupClassFake fake;
    SetupClass* s = &fake;
    EXPECT_EQ(0, s->Init());
    EXPECT_EQ(0, s->GetVolume());
    EXPECT_FALSE(s->GetSubWoof());
    EXPECT_EQ(0, s->GetLocalOffset());
    EXPECT_EQ(nullptr, s->GetSystemDeviceFriendlyName());
    EXPECT_EQ(nullptr, s->GetNetWlan0IPAddr(2));
    EXPECT_EQ(nullptr, s->GetTvSetting(0));
    EXPECT_EQ(0, s->Sync());
    _AUDIO_TSXT_CFG tsxt = s->GetTSXTConfig();
    for (int32_t w : tsxt.Word)
        EXPECT_EQ(0, w);
    _tv_channel ch = s->GetFavoriteChIndex(0, _FAVORITE_CH_GROUP(1), 2);
    EXPECT_EQ(0, ch.Channel | ch.Frequency | ch.TvSystem | ch.TvService);
    EXPECT_EQ(0, s->SetVolume(50));
    EXPECT_EQ(0, s->GetVolume());
}

} // namespace
