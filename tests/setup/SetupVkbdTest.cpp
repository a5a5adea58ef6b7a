// The keyboard's settings store: its virtual table (the no-op SetTvSetting,
// the five appended operations), building and deleting it through
// SetupClass::m_ptr as the keyboard does, and its files.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "SetupClassVkbd.h"
#include "SetupStoreSupport.h"
#include "VtableSlot.h"

using namespace setup_test;
using testing_support::ReadFile;
using testing_support::WriteFile;

namespace
{

// Calls the operation at a virtual-table position, as the host does.
template <class R, class... A> R CallSlot(SetupClass* object, int slot, A... args)
{
    void** vtable = *reinterpret_cast<void***>(object);
    auto fn = reinterpret_cast<R (*)(SetupClass*, A...)>(vtable[slot]);
    return fn(object, args...);
}

void** VtableOf(SetupClass* object)
{
    return *reinterpret_cast<void***>(object);
}

// What the keyboard's initKeyboard does: the store without a timer, made the
// global object, then Init.
void InitKeyboardStore()
{
    SetupClass::m_ptr = new SetupClassVkbd();
    SetupClass::m_ptr->Init();
}

// What a full closeKeyboard does.
void CloseKeyboardStore()
{
    delete SetupClass::m_ptr;
    SetupClass::m_ptr = nullptr;
}

class SetupVkbd : public testing::Test
{
protected:
    void SetUp() override { ResetPlatform(); }
    void TearDown() override
    {
        if (SetupClass::m_ptr != nullptr)
            CloseKeyboardStore();
    }
};

// A view of the keyboard's store for its dirty flag; no virtual of its own.
class VkbdView : public SetupClassVkbd
{
public:
    bool Dirty() const { return m_bDirty; }
    _tv_setting* OwnAir() const { return m_pTvSetting[0]; }
};

TEST_F(SetupVkbd, AppendedOperationsAnswerAtTheirPositions)
{
    // Slots count both destructor entries: GetDefaultAspectRatio is the
    // last of SetupClassBinary at 872, the keyboard's five follow.
    InitKeyboardStore();
    SetupClass* p = SetupClass::m_ptr;
    EXPECT_EQ(1, CallSlot<int>(p, 873, 5)); // xLoadCustomItem(5)
    EXPECT_EQ(0, CallSlot<int>(p, 874));    // GetAV1ColorSys
    EXPECT_EQ(0, CallSlot<int>(p, 875));    // GetAV2ColorSys
    CallSlot<int>(p, 876, 3);               // SetAV1ColorSys: nothing to see
    CallSlot<int>(p, 877, 3);               // SetAV2ColorSys
    EXPECT_EQ(0, CallSlot<int>(p, 874));

    // Everything else is SetupClassBinary's, but the destructors and
    // SetTvSetting.
    SetupClassBinary binary;
    void** mine = VtableOf(p);
    void** base = VtableOf(&binary);
    for (int slot = 0; slot <= 872; ++slot) {
        bool own = slot == 0 || slot == 1 || slot == 583;
        EXPECT_EQ(own, mine[slot] != base[slot]) << slot;
    }
}

#if defined(__x86_64__) || defined(__i386__)
TEST_F(SetupVkbd, MemberPointersGiveTheListedPositions)
{
    struct Row {
        long slot;
        long actual;
        const char* name;
    };
    const Row rows[] = {
        {583, SlotOf(&SetupClassVkbd::SetTvSetting), "SetTvSetting"},
        {870, SlotOf(&SetupClassVkbd::QM047_md5), "QM047_md5"},
        {872, SlotOf(&SetupClassVkbd::GetDefaultAspectRatio), "GetDefaultAspectRatio"},
        {873, SlotOf(&SetupClassVkbd::xLoadCustomItem), "xLoadCustomItem"},
        {874, SlotOf(&SetupClassVkbd::GetAV1ColorSys), "GetAV1ColorSys"},
        {875, SlotOf(&SetupClassVkbd::GetAV2ColorSys), "GetAV2ColorSys"},
        {876, SlotOf(&SetupClassVkbd::SetAV1ColorSys), "SetAV1ColorSys"},
        {877, SlotOf(&SetupClassVkbd::SetAV2ColorSys), "SetAV2ColorSys"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.slot, r.actual) << r.name;
}
#endif

TEST_F(SetupVkbd, DeletingThroughTheGlobalLeavesNoTimer)
{
    // The host's own store runs its auto-save on timer 7; the keyboard's
    // store comes and goes beside it without touching the host's timers.
    Store host(7);
    auto timersBefore = sim::HostServices::Instance().Timers();
    auto timerCalls = [] {
        auto& host = sim::HostServices::Instance();
        return host.CallsTo("CommandManager::SetTimer").size() +
               host.CallsTo("CommandManager::KillTimer").size() + host.CallsTo("KillTimer").size();
    };
    size_t callsBefore = timerCalls();

    InitKeyboardStore();
    SetupClass::m_ptr->SetOsdLanguage(osd_language(3)); // a setter moves no timer
    CloseKeyboardStore(); // the deleting destructor: ASan/LSan see the free

    EXPECT_EQ(callsBefore, timerCalls());
    auto timersAfter = sim::HostServices::Instance().Timers();
    ASSERT_EQ(timersBefore.size(), timersAfter.size());
    for (size_t i = 0; i < timersAfter.size(); ++i)
        EXPECT_EQ(timersBefore[i].handler, timersAfter[i].handler);
    EXPECT_EQ(0u, SetupClassBinary::m_AutoSaveTimerID); // the last store built decides
}

TEST_F(SetupVkbd, InitOnNoFilesWritesTheDefaults)
{
    InitKeyboardStore();
    auto* store = static_cast<SetupClassBinary*>(SetupClass::m_ptr);
    EXPECT_TRUE(store->IsLoadFromDefault());
    std::string main = ReadFile(kMain), bak = ReadFile(kBak);
    EXPECT_EQ(20292u, main.size());
    EXPECT_TRUE(Signed(main, 20276));
    EXPECT_EQ(main, bak);
    EXPECT_FALSE(Exists(kBak2)); // written only by the directory backup

    // What the keyboard reads answers from that block, as the host's store
    // loaded from the same file does.
    Store reference;
    reference.Init();
    SetupClass* p = SetupClass::m_ptr;
    EXPECT_EQ(reference.GetOsdLanguage(), p->GetOsdLanguage());
    EXPECT_EQ(reference.GetTextSubtitleEncoding(), p->GetTextSubtitleEncoding());
    EXPECT_EQ(reference.GetTvSystem(), p->GetTvSystem());
    _rectangle_dimension a = reference.GetDimension(reference.GetTvSystem());
    _rectangle_dimension b = p->GetDimension(p->GetTvSystem());
    EXPECT_EQ(0, memcmp(&a, &b, sizeof a));
}

TEST_F(SetupVkbd, SettersWriteNothingUntilSync)
{
    auto* store = new VkbdView();
    SetupClass::m_ptr = store;
    store->Init();
    const std::string main = ReadFile(kMain), bak = ReadFile(kBak);
    osd_language next = osd_language((store->GetOsdLanguage() + 1) % 8);

    store->SetOsdLanguage(next);
    EXPECT_TRUE(store->Dirty());
    EXPECT_EQ(0, sim::HostServices::Instance().FireAllTimers()); // no timer to tick
    EXPECT_EQ(main, ReadFile(kMain));
    EXPECT_EQ(bak, ReadFile(kBak));

    SetupClass::m_ptr->Sync();
    std::string saved = ReadFile(kMain);
    EXPECT_NE(main, saved);
    EXPECT_TRUE(Signed(saved, 20276));
    EXPECT_EQ(static_cast<int32_t>(next), Word(saved, 0)); // OsdLanguage at byte 0
    EXPECT_EQ(saved, ReadFile(kBak));
}

TEST_F(SetupVkbd, SetTvSettingKeepsTheStoresRecords)
{
    auto* store = new VkbdView();
    SetupClass::m_ptr = store;
    store->Init();
    SetupClass::m_ptr->Sync();
    const bool dirty = store->Dirty();
    const std::string main = ReadFile(kMain);
    std::string before(reinterpret_cast<char*>(store->OwnAir()), sizeof(_tv_setting));

    _tv_setting foreign;
    memset(&foreign, 0x5A, sizeof foreign);
    for (int i : {0, 1}) {
        EXPECT_EQ(0, SetupClass::m_ptr->SetTvSetting(i, &foreign));
        EXPECT_NE(0, memcmp(SetupClass::m_ptr->GetTvSetting(i), &foreign, sizeof foreign));
    }
    EXPECT_EQ(store->OwnAir(), SetupClass::m_ptr->GetTvSetting(0));
    EXPECT_EQ(before, std::string(reinterpret_cast<char*>(store->OwnAir()), sizeof(_tv_setting)));
    EXPECT_EQ(dirty, store->Dirty());
    SetupClass::m_ptr->Sync();
    EXPECT_EQ(main, ReadFile(kMain));
}

} // namespace
