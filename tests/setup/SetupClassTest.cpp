// The settings interface: virtual-table positions, the screen-dimension
// table and the UUID text.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "SetupClassFake.h"
#include "VtableSlot.h"

namespace
{

// Calls the operation at a virtual-table position, as the host does.
template <class R> R CallSlot(SetupClass* object, int slot)
{
    void** vtable = *reinterpret_cast<void***>(object);
    auto fn = reinterpret_cast<R (*)(SetupClass*)>(vtable[slot]);
    return fn(object);
}

TEST(SetupClassSlots, NamedOperationsAnswerAtTheirPositions)
{
    // Positions count both destructor entries from 0: the 18th entry is slot 17.
    SetupClassFake fake;
    fake.osdLanguage = osd_language(11);
    fake.textEncoding = text_encoding(7);
    fake.tvSystem = video_system(5);
    EXPECT_EQ(11, CallSlot<osd_language>(&fake, 17));
    EXPECT_EQ(7, CallSlot<text_encoding>(&fake, 27));
    EXPECT_EQ(5, CallSlot<video_system>(&fake, 37));
    EXPECT_EQ(870, kSetupClassVirtualEntries);
}

#if defined(__x86_64__) || defined(__i386__)
TEST(SetupClassSlots, MemberPointersGiveTheListedPositions)
{
    struct Row {
        long slot;
        long actual;
        const char* name;
    };
    const Row rows[] = {
        {2, SlotOf(&SetupClass::Init), "Init"},
        {16, SlotOf(&SetupClass::GetDimension), "GetDimension"},
        {17, SlotOf(&SetupClass::GetOsdLanguage), "GetOsdLanguage"},
        {18, SlotOf(&SetupClass::SetOsdLanguage), "SetOsdLanguage"},
        {27, SlotOf(&SetupClass::GetTextSubtitleEncoding), "GetTextSubtitleEncoding"},
        {37, SlotOf(&SetupClass::GetTvSystem), "GetTvSystem"},
        {343, SlotOf(static_cast<char* (SetupClass::*)()>(&SetupClass::GetNetWlan0ProfileName)),
         "GetNetWlan0ProfileName()"},
        {344, SlotOf(static_cast<char* (SetupClass::*)(int)>(&SetupClass::GetNetWlan0ProfileName)),
         "GetNetWlan0ProfileName(int)"},
        {869, SlotOf(&SetupClass::GetWakeOnLAN), "GetWakeOnLAN"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.slot, r.actual) << r.name;
}
#endif

TEST(SetupClassDimension, TableByTvSystem)
{
    SetupClassFake fake;
    for (int v = 0; v < 14; ++v) {
        _rectangle_dimension d = fake.SetupClass::GetDimension(video_system(v));
        const int w = v < 8 ? 720 : 0, h = v < 8 ? 480 : 0;
        EXPECT_EQ(0, d.x) << v;
        EXPECT_EQ(0, d.y) << v;
        EXPECT_EQ(w, d.w) << v;
        EXPECT_EQ(h, d.h) << v;
    }
    // Outside the table: an empty rectangle instead of a read past its end.
    for (int v : {14, 255, -1}) {
        _rectangle_dimension d = fake.SetupClass::GetDimension(video_system(v));
        EXPECT_EQ(0, d.x | d.y | d.w | d.h) << v;
    }
}

TEST(SetupClassUuid, ShapeOfTheText)
{
    std::set<std::string> seen;
    for (int n = 0; n < 50; ++n) {
        char* text = SetupClass::UUIDGenerate();
        ASSERT_NE(nullptr, text);
        ASSERT_EQ(36u, strlen(text));
        for (int i = 0; i < 36; ++i) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if (i == 8 || i == 13 || i == 18 || i == 23)
                EXPECT_EQ('-', c) << i;
            else
                EXPECT_TRUE(isdigit(c) || (c >= 'a' && c <= 'f')) << i << " " << text;
        }
        EXPECT_EQ('\0', text[36]);
        seen.insert(text);
        free(text);
    }
    EXPECT_EQ(50u, seen.size());
}

} // namespace
