// The toolkit's binary interface on this target: virtual-table slots of the
// components, menus and drawers (read from the compiler's member pointers,
// which hold the slot offset of a virtual member), record sizes and offsets,
// and MSG_TABLE rows as plain aggregates whose handlers dispatch virtually.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <type_traits>
#include <typeinfo>

#include "Platform_Lib/Graphics/EditBox.h"
#include "Platform_Lib/Graphics/RollingTextButton.h"
#include "Platform_Lib/Graphics/TextButton.h"
#include "WidgetProbes.h"
#include "VtableSlot.h"

namespace
{

struct SlotCase {
    const char* name;
    int slot;
    int expected;
};

TEST(Abi, VisualComponentAndFocusControlSlots)
{
    const SlotCase cases[] = {
        {"DGVisualComponent::DrawImpl", SlotOf(&DGVisualComponent::DrawImpl), 0},
        {"DGVisualComponent::SetDimension", SlotOf(&DGVisualComponent::SetDimension), 1},
        // Destructors take slots 2 and 3, so the control's first own slot is 4.
        {"DGFocusControl::OnUp", SlotOf(&DGFocusControl::OnUp), 4},
        {"DGFocusControl::OnDown", SlotOf(&DGFocusControl::OnDown), 5},
        {"DGFocusControl::OnLeft", SlotOf(&DGFocusControl::OnLeft), 6},
        {"DGFocusControl::OnRight", SlotOf(&DGFocusControl::OnRight), 7},
        {"DGFocusControl::OnSelect", SlotOf(&DGFocusControl::OnSelect), 8},
        {"DGFocusControl::OnReturn", SlotOf(&DGFocusControl::OnReturn), 9},
        {"DGFocusControl::SetFocus", SlotOf(&DGFocusControl::SetFocus), 10},
        {"DGFocusControl::SetTextDimension", SlotOf(&DGFocusControl::SetTextDimension), 11},
        {"DGFocusControl::IsVisible", SlotOf(&DGFocusControl::IsVisible), 12},
        {"DGFocusControl::DrawImpl", SlotOf(&DGFocusControl::DrawImpl), 0},
    };
    for (const SlotCase& c : cases)
        EXPECT_EQ(c.slot, c.expected) << c.name;
}

TEST(Abi, TextButtonMarqueeAndEditBoxSlots)
{
    typedef DGAbstractTextButton A;
    typedef DGTextButton T;
    typedef DGRollingTextButton R;
    const SlotCase cases[] = {
        // After the focus control's slots 0 to 12.
        {"A::SetText(state, text)", SlotOf(static_cast<HRESULT (A::*)(int, char*)>(&A::SetText)),
         13},
        {"A::SetText(state, text, size, style)",
         SlotOf(static_cast<HRESULT (A::*)(int, char*, int, int)>(&A::SetText)), 14},
        {"A::SetText(state, text, size)",
         SlotOf(static_cast<HRESULT (A::*)(int, char*, int)>(&A::SetText)), 15},
        {"A::SetTextColor", SlotOf(&A::SetTextColor), 16},
        {"A::AddBackgroundDrawer", SlotOf(&A::AddBackgroundDrawer), 17},
        {"A::AddBorderDrawer", SlotOf(&A::AddBorderDrawer), 18},
        {"A::AddTextDrawer", SlotOf(&A::AddTextDrawer), 19},
        {"A::SetButtonColor", SlotOf(&A::SetButtonColor), 20},
        {"A::SetButtonImage", SlotOf(&A::SetButtonImage), 21},
        {"A::SetTextCharSetBySetting", SlotOf(&A::SetTextCharSetBySetting), 22},
        {"A::SetTextDimension", SlotOf(&A::SetTextDimension), 11},
        {"A::IsVisible", SlotOf(&A::IsVisible), 12},
        {"A::GetPointerToText", SlotOf(&A::GetPointerToText), -1},
        // DGTextButton overrides and adds no slot.
        {"T::SetText(state, text, size, style)",
         SlotOf(static_cast<HRESULT (T::*)(int, char*, int, int)>(&T::SetText)), 14},
        {"T::SetTextColor", SlotOf(&T::SetTextColor), 16},
        {"T::SetText(state, text, size, style, language)",
         SlotOf(static_cast<HRESULT (T::*)(int, char*, int, int, osd_language)>(&T::SetText)), -1},
        {"T::RegDrawers", SlotOf(&T::RegDrawers), -1},
        {"T::SetPosSize", SlotOf(&T::SetPosSize), -1},
        // The marquee: one new slot after the text button's.
        {"R::SetFocus", SlotOf(&R::SetFocus), 10},
        {"R::SetText(state, text)", SlotOf(static_cast<HRESULT (R::*)(int, char*)>(&R::SetText)),
         13},
        {"R::HandleTimer", SlotOf(&R::HandleTimer), 23},
        {"DGEditBox::OnLeft", SlotOf(&DGEditBox::OnLeft), 6},
        {"DGEditBox::OnRight", SlotOf(&DGEditBox::OnRight), 7},
        {"DGEditBox::IsVisible", SlotOf(&DGEditBox::IsVisible), 12},
    };
    for (const SlotCase& c : cases)
        EXPECT_EQ(c.slot, c.expected) << c.name;
}

TEST(Abi, ContainerMenuSlots)
{
    typedef DGContainerMenu M;
    const SlotCase cases[] = {
        {"DrawImpl", SlotOf(&M::DrawImpl), 0},
        {"SetDimension", SlotOf(&M::SetDimension), 1},
        {"MenuMove", SlotOf(&M::MenuMove), 4},
        {"MenuProc(char)", SlotOf(static_cast<int (M::*)(char)>(&M::MenuProc)), 5},
        {"MenuProc(_command_buffer*)",
         SlotOf(static_cast<int (M::*)(_command_buffer*)>(&M::MenuProc)), 6},
        {"SetFocus", SlotOf(&M::SetFocus), 7},
        {"SetButtonStatus", SlotOf(&M::SetButtonStatus), 8},
        {"CmdExec(char)", SlotOf(static_cast<int (M::*)(char)>(&M::CmdExec)), 9},
        {"CmdExec(_command_buffer*, void*)",
         SlotOf(static_cast<int (M::*)(_command_buffer*, void*)>(&M::CmdExec)), 10},
        {"OnSelect", SlotOf(&M::OnSelect), 11},
        {"OnUp", SlotOf(&M::OnUp), 12},
        {"OnLeft", SlotOf(&M::OnLeft), 13},
        {"OnDown", SlotOf(&M::OnDown), 14},
        {"OnRight", SlotOf(&M::OnRight), 15},
        {"OnReturn", SlotOf(&M::OnReturn), 16},
        {"DefMenuProc(char)", SlotOf(static_cast<int (M::*)(char)>(&M::DefMenuProc)), 17},
        {"DefMenuProc(_command_buffer*)",
         SlotOf(static_cast<int (M::*)(_command_buffer*)>(&M::DefMenuProc)), 18},
        {"OnChildMenuReturn", SlotOf(&M::OnChildMenuReturn), 19},
        // Not virtual.
        {"Draw", SlotOf(&M::Draw), -1},
        {"GetNextFocusedCtrlIndex", SlotOf(&M::GetNextFocusedCtrlIndex), -1},
    };
    for (const SlotCase& c : cases)
        EXPECT_EQ(c.slot, c.expected) << c.name;
}

TEST(Abi, DrawerSlotsAndFactorySlots)
{
    const SlotCase cases[] = {
        // Destructors take slots 0 and 1.
        {"DGAbstractDrawer::DrawImpl", SlotOf(&DGAbstractDrawer::DrawImpl), 2},
        {"DGAbstractDrawer::GetMainColor", SlotOf(&DGAbstractDrawer::GetMainColor), 3},
        {"DGAbstractDrawer::SetMainColor", SlotOf(&DGAbstractDrawer::SetMainColor), 4},
        {"DGAbstractDrawer::SetMainImage", SlotOf(&DGAbstractDrawer::SetMainImage), 5},
        {"DGAbstractBackgroundDrawer::SetMainImage",
         SlotOf(&DGAbstractBackgroundDrawer::SetMainImage), 5},
        {"DGAbstractBorderDrawer::SetMainImage", SlotOf(&DGAbstractBorderDrawer::SetMainImage), 5},
        {"DGAbstractTextDrawer::SetMainImage", SlotOf(&DGAbstractTextDrawer::SetMainImage), 5},
        {"DGAbstractTextDrawer::SetLanguage", SlotOf(&DGAbstractTextDrawer::SetLanguage), 6},
        {"DGAbstractTextDrawer::SetSecondaryColor",
         SlotOf(&DGAbstractTextDrawer::SetSecondaryColor), 7},
        {"DGAbstractTextDrawer::SetFontSize", SlotOf(&DGAbstractTextDrawer::SetFontSize), 8},
        {"DGAbstractTextDrawer::SetTextStyle", SlotOf(&DGAbstractTextDrawer::SetTextStyle), 9},
        {"DGAbstractTextDrawer::SetFontStyle", SlotOf(&DGAbstractTextDrawer::SetFontStyle), 10},
        {"DGAbstractTextDrawer::SetTextColor", SlotOf(&DGAbstractTextDrawer::SetTextColor), 11},
        {"DGAbstractTextDrawer::SetFontID", SlotOf(&DGAbstractTextDrawer::SetFontID), 12},
        {"DGAbstractTextDrawer::GetFontSize", SlotOf(&DGAbstractTextDrawer::GetFontSize), 13},
        {"DGAbstractTextDrawer::GetTextStyle", SlotOf(&DGAbstractTextDrawer::GetTextStyle), 14},
        {"DGAbstractTextDrawer::SetTextCharSetByDefaultSetting",
         SlotOf(&DGAbstractTextDrawer::SetTextCharSetByDefaultSetting), 15},
        {"DGAbstractTextDrawer::getTextCharSetByDefaultSetting",
         SlotOf(&DGAbstractTextDrawer::getTextCharSetByDefaultSetting), 16},
        {"DGAbstractTextDrawer::GetFontStyle", SlotOf(&DGAbstractTextDrawer::GetFontStyle), 17},
        {"DGAbstractTextDrawer::GetFontID", SlotOf(&DGAbstractTextDrawer::GetFontID), 18},
        {"DGAbstractFocusControlFactory::Create", SlotOf(&DGAbstractFocusControlFactory::Create),
         0},
        {"DGAbstractContainerMenuFactory::Create", SlotOf(&DGAbstractContainerMenuFactory::Create),
         0},
        {"DGFocusControl::Draw", SlotOf(&DGFocusControl::Draw), -1},
        {"DGAbstractDrawer::Draw", SlotOf(&DGAbstractDrawer::Draw), -1},
    };
    for (const SlotCase& c : cases)
        EXPECT_EQ(c.slot, c.expected) << c.name;
}

// The same slots seen from the other side: entry k of an object's virtual
// table, called the way the host's code calls it, runs the operation
// expected at k. Every argument is a register word on these ABIs, and the
// overrides below read none of them.
std::vector<std::string> called;

class AllMenuOps : public DGContainerMenu
{
public:
    AllMenuOps() : DGContainerMenu(nullptr, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr) {}
    HRESULT DrawImpl(void*) override { return Note("DrawImpl"); }
    void SetDimension(int, int, int, int) override { Note("SetDimension"); }
    void MenuMove(int, int) override { Note("MenuMove"); }
    int MenuProc(char) override { return Note("MenuProc(char)"); }
    int MenuProc(_command_buffer*) override { return Note("MenuProc(cmd)"); }
    void SetFocus(bool) override { Note("SetFocus"); }
    int SetButtonStatus() override { return Note("SetButtonStatus"); }
    int CmdExec(char) override { return Note("CmdExec(char)"); }
    int CmdExec(_command_buffer*, void*) override { return Note("CmdExec(cmd)"); }
    int OnSelect() override { return Note("OnSelect"); }
    int OnUp() override { return Note("OnUp"); }
    int OnLeft() override { return Note("OnLeft"); }
    int OnDown() override { return Note("OnDown"); }
    int OnRight() override { return Note("OnRight"); }
    int OnReturn() override { return Note("OnReturn"); }
    int DefMenuProc(char) override { return Note("DefMenuProc(char)"); }
    int DefMenuProc(_command_buffer*) override { return Note("DefMenuProc(cmd)"); }
    int OnChildMenuReturn() override { return Note("OnChildMenuReturn"); }
    static int Note(const char* name)
    {
        called.push_back(name);
        return 0;
    }
};

class AllControlOps : public DGFocusControl
{
public:
    HRESULT DrawImpl(void*) override { return AllMenuOps::Note("DrawImpl"); }
    void SetDimension(int, int, int, int) override { AllMenuOps::Note("SetDimension"); }
    int OnUp() override { return AllMenuOps::Note("OnUp"); }
    int OnDown() override { return AllMenuOps::Note("OnDown"); }
    int OnLeft() override { return AllMenuOps::Note("OnLeft"); }
    int OnRight() override { return AllMenuOps::Note("OnRight"); }
    int OnSelect() override { return AllMenuOps::Note("OnSelect"); }
    int OnReturn() override { return AllMenuOps::Note("OnReturn"); }
    void SetFocus(int) override { AllMenuOps::Note("SetFocus"); }
    void SetTextDimension(int, int, int, int) override { AllMenuOps::Note("SetTextDimension"); }
    int IsVisible() override { return AllMenuOps::Note("IsVisible"); }
};

class AllDrawerOps : public DGAbstractTextDrawer
{
public:
    HRESULT DrawImpl(SURFACEHANDLE) override { return AllMenuOps::Note("DrawImpl"); }
    int GetMainColor() override { return AllMenuOps::Note("GetMainColor"); }
    void SetMainColor(int) override { AllMenuOps::Note("SetMainColor"); }
    void SetMainImage(int) override { AllMenuOps::Note("SetMainImage"); }
    void SetLanguage(ENUM_OSD_LANGUAGE) override { AllMenuOps::Note("SetLanguage"); }
    void SetSecondaryColor(int) override { AllMenuOps::Note("SetSecondaryColor"); }
    void SetFontSize(int) override { AllMenuOps::Note("SetFontSize"); }
    void SetTextStyle(int) override { AllMenuOps::Note("SetTextStyle"); }
    void SetFontStyle(ENUM_FONT_STYLE) override { AllMenuOps::Note("SetFontStyle"); }
    void SetTextColor(int) override { AllMenuOps::Note("SetTextColor"); }
    void SetFontID(ENUM_FONT) override { AllMenuOps::Note("SetFontID"); }
    int GetFontSize() override { return AllMenuOps::Note("GetFontSize"); }
    int GetTextStyle() override { return AllMenuOps::Note("GetTextStyle"); }
    void SetTextCharSetByDefaultSetting(bool) override
    {
        AllMenuOps::Note("SetTextCharSetByDefaultSetting");
    }
    bool getTextCharSetByDefaultSetting() override
    {
        return AllMenuOps::Note("getTextCharSetByDefaultSetting") != 0;
    }
    ENUM_FONT_STYLE GetFontStyle() override
    {
        return ENUM_FONT_STYLE(AllMenuOps::Note("GetFontStyle"));
    }
    ENUM_FONT GetFontID() override { return ENUM_FONT(AllMenuOps::Note("GetFontID")); }
};

#if defined(__clang__)
__attribute__((no_sanitize("function")))
#endif
std::vector<std::string>
CallSlots(void* object, const std::vector<int>& slots)
{
    typedef int (*Entry)(void*, intptr_t, intptr_t, intptr_t, intptr_t);
    void** table = *static_cast<void***>(object);
    called.clear();
    for (int k : slots)
        reinterpret_cast<Entry>(table[k])(object, 0, 0, 0, 0);
    return called;
}

TEST(Abi, VirtualTableEntriesRunTheirOperations)
{
    AllMenuOps menu;
    EXPECT_EQ(CallSlots(&menu, {0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}),
              (std::vector<std::string>{
                  "DrawImpl", "SetDimension", "MenuMove", "MenuProc(char)", "MenuProc(cmd)",
                  "SetFocus", "SetButtonStatus", "CmdExec(char)", "CmdExec(cmd)", "OnSelect",
                  "OnUp", "OnLeft", "OnDown", "OnRight", "OnReturn", "DefMenuProc(char)",
                  "DefMenuProc(cmd)", "OnChildMenuReturn"}));
    AllControlOps control;
    EXPECT_EQ(CallSlots(&control, {0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12}),
              (std::vector<std::string>{"DrawImpl", "SetDimension", "OnUp", "OnDown", "OnLeft",
                                        "OnRight", "OnSelect", "OnReturn", "SetFocus",
                                        "SetTextDimension", "IsVisible"}));
    AllDrawerOps drawer;
    EXPECT_EQ(
        CallSlots(&drawer, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}),
        (std::vector<std::string>{"DrawImpl", "GetMainColor", "SetMainColor", "SetMainImage",
                                  "SetLanguage", "SetSecondaryColor", "SetFontSize", "SetTextStyle",
                                  "SetFontStyle", "SetTextColor", "SetFontID", "GetFontSize",
                                  "GetTextStyle", "SetTextCharSetByDefaultSetting",
                                  "getTextCharSetByDefaultSetting", "GetFontStyle", "GetFontID"}));
}

TEST(Abi, FactoriesAreTheirVirtualTableOnly)
{
    // No virtual destructor: the one slot is Create, and the object holds
    // nothing but its type.
    EXPECT_EQ(sizeof(DGAbstractFocusControlFactory), sizeof(void*));
    EXPECT_EQ(sizeof(DGAbstractContainerMenuFactory), sizeof(void*));
    EXPECT_EQ(sizeof(probes::ProbeControlFactory), sizeof(void*));
}

TEST(Abi, RecordSizesAndOffsets)
{
    const size_t word = sizeof(void*);
    // Member pointers are two words: 8 bytes on ARM and MIPS, 16 on x86_64.
    EXPECT_EQ(sizeof(DG_MSG_HANDLER), 2 * word);
    EXPECT_EQ(offsetof(MSG_ITEM, next), 0u);
    EXPECT_EQ(offsetof(MSG_ITEM, handler), word == 4 ? 4u : 8u);
    EXPECT_EQ(sizeof(MSG_ITEM), word == 4 ? 12u : 24u);
    EXPECT_EQ(sizeof(MSG_TABLE), 5 * sizeof(MSG_ITEM));
    EXPECT_EQ(sizeof(WND_DATA), 4 * word);
    EXPECT_EQ(offsetof(WND_DATA, param), word);
    EXPECT_EQ(offsetof(WND_DATA, childFactory), 2 * word);
    EXPECT_EQ(offsetof(WND_DATA, childParam), 3 * word);
    // Parameter words hold addresses as well as numbers.
    EXPECT_EQ(sizeof(DG_PARAM_WORD), word);
    EXPECT_EQ(sizeof(BasicBgImageParam), 12 * word);
    EXPECT_EQ(sizeof(_command_buffer), 136u);
    EXPECT_EQ(offsetof(_command_buffer, payload), 21u);
    EXPECT_EQ(sizeof(DGContainerMenu::DrawingController), 1u);
#if defined(__arm__) || defined(__mips__)
    EXPECT_EQ(word, 4u);
    EXPECT_EQ(sizeof(MSG_TABLE), 60u);
    EXPECT_EQ(sizeof(WND_DATA), 16u);
    EXPECT_EQ(sizeof(BasicBgImageParam), 48u);
#endif
}

TEST(Abi, ParameterWordsHoldAddressesAndColours)
{
    // A type-5 background names the variable that holds its source surface;
    // colours and keys are 32-bit words read back as int.
    int pixels = 0;
    void* source = &pixels;
    static_assert(std::is_trivial<BasicBgImageParam>::value, "plain record");
    const BasicBgImageParam param = {{0, 0, 1280, 720, BG_TYPE_SURFACE, -1, -1, COLORKEY_NONE,
                                      COLORKEY_NONE, DG_PARAM_WORD(0xFFFF00FFu),
                                      DG_PARAM_WORD(0xFFFF00FFu),
                                      reinterpret_cast<DG_PARAM_WORD>(&source)}};
    EXPECT_EQ(*reinterpret_cast<void**>(param.word[11]), &pixels);
    EXPECT_EQ(int(param.word[9]), int(0xFFFF00FFu));
    EXPECT_EQ(int(param.word[5]), -1);
}

TEST(Abi, TypeNamesInExportedSignatures)
{
    // Mangled names of the types that appear in the exported signatures
    // (the constructor, CmdExec, AddDrawer): a typedef of a differently
    // named struct would change every one of those symbols.
    EXPECT_STREQ(typeid(_command_buffer).name(), "15_command_buffer");
    EXPECT_STREQ(typeid(COMMAND_BUFFER).name(), "15_command_buffer");
    EXPECT_STREQ(typeid(MSG_TABLE).name(), "9MSG_TABLE");
    EXPECT_STREQ(typeid(WND_DATA).name(), "8WND_DATA");
    EXPECT_STREQ(typeid(BasicBgImageParam).name(), "17BasicBgImageParam");
    EXPECT_STREQ(typeid(DGDrawerManager::DrawerCategory).name(),
                 "N15DGDrawerManager14DrawerCategoryE");
}

TEST(Abi, DrawingHooksAreFunctionsWithoutArgumentsOrResult)
{
    void (*begin)() = DGContainerMenu::DrawingController::m_BeginDrawingHookFtn;
    void (*after)() = DGContainerMenu::DrawingController::m_AfterDrawingHookFtn;
    EXPECT_EQ(begin, nullptr);
    EXPECT_EQ(after, nullptr);
    EXPECT_EQ(DGContainerMenu::DrawingController::m_pController, nullptr);
    EXPECT_EQ(DGVisualComponent::VisualDrawingController::m_pController, nullptr);
}

// A static table as the keyboard's are written: brace-initialised rows, a
// handler naming a virtual member (dispatched to the menu's override) and
// one naming a derived class's own member.
const DG_MSG_HANDLER kVirtualUp = &DGContainerMenu::OnUp;
const DG_MSG_HANDLER kOwn = static_cast<DG_MSG_HANDLER>(&probes::ProbeMenu::HandlerB);
MSG_TABLE kStatic[2] = {
    {{{-1, kVirtualUp}, {1, nullptr}, {-1, kOwn}, {-1, nullptr}, {-1, nullptr}}},
    {{{0, nullptr}, {-1, nullptr}, {-1, nullptr}, {-1, nullptr}, {-1, nullptr}}},
};

TEST(Abi, StaticTableHandlersDispatchThroughTheMenu)
{
    probes::ControlParam p[2] = {{0, 0, 0, 1, 1, false}, {1, 0, 0, 1, 1, false}};
    WND_DATA wnd[2] = {{&probes::ProbeControlFactory::theFactory, &p[0], nullptr, nullptr},
                       {&probes::ProbeControlFactory::theFactory, &p[1], nullptr, nullptr}};
    probes::ProbeMenu menu(nullptr, 0, 0, 2, 1, 0, 2, kStatic, wnd, nullptr);
    menu.SetFocus(true);
    probes::ClearLog();
    EXPECT_EQ(menu.CmdExec(static_cast<char>(CMD_UP)), 0);
    EXPECT_EQ(menu.CmdExec(static_cast<char>(CMD_LEFT)), 51);
    EXPECT_EQ(probes::Log(),
              (std::vector<std::string>{"menu-up", "up 0", "draw 0 s1", "handler-b"}));
    EXPECT_EQ(menu.CmdExec(static_cast<char>(CMD_DOWN)), CM_HANDLED);
    EXPECT_EQ(menu.GetCurrentFocusedIndex(), 1);
}

} // namespace
