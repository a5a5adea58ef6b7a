// Test components for the toolkit suites: a control, a menu and factories
// that record what the toolkit does to them (draws with their status,
// commands, handlers, construction and deletion) in one event log.
#pragma once

#include <string>
#include <vector>

#include "Platform_Lib/Graphics/ContainerMenu.h"

namespace probes
{

// Every event of the toolkit seen by the probes, in order, e.g. "draw 3 s2",
// "up 1", "menu-up", "def-cmd -20", "begin", "after".
std::vector<std::string>& Log();
void ClearLog();
// The events that start with prefix.
std::vector<std::string> LogOf(const std::string& prefix);

// Parameter record of a probe control (a WND_DATA row's param).
struct ControlParam {
    int id;
    int x, y, w, h;
    bool failCreate; // the factory returns null
};

class ProbeControl : public DGFocusControl
{
public:
    explicit ProbeControl(int id) : m_id(id) {}
    ~ProbeControl() override;
    HRESULT DrawImpl(void* surface) override;
    int OnUp() override;
    int OnDown() override;
    int OnLeft() override;
    int OnRight() override;
    int OnSelect() override;
    int OnReturn() override;
    int IsVisible() override { return 1; }
    int m_id;
};

class ProbeControlFactory : public DGAbstractFocusControlFactory
{
public:
    DGFocusControl* Create(void* surface, int menuX, int menuY, void* param) override;
    static ProbeControlFactory theFactory;
};

// A menu whose own handlers and defaults are logged; the MSG_TABLE handlers
// of the tests point at its members.
class ProbeMenu : public DGContainerMenu
{
public:
    using DGContainerMenu::DGContainerMenu;
    ~ProbeMenu() override;
    HRESULT DrawImpl(void* surface) override;
    int DefMenuProc(char code) override;
    int DefMenuProc(_command_buffer* cmd) override;
    int OnUp() override;
    int HandlerA();
    int HandlerB();

    void SetActiveChild(DGContainerMenu* child) { m_pActiveChild = child; }
    DGContainerMenu* ActiveChild() const { return m_pActiveChild; }
    int Count() const { return m_count; }
    void* Surface() const { return m_surface; }
    int m_menuId = 0;
};

// Child-menu factory: param is a ChildParam.
struct ChildParam {
    int menuId;
    int count;
    MSG_TABLE* msgTable;
    WND_DATA* wndTable;
    bool failCreate;
};

class ProbeMenuFactory : public DGAbstractContainerMenuFactory
{
public:
    DGContainerMenu* Create(void* surface, void* param, DGContainerMenu* parent) override;
    static ProbeMenuFactory theFactory;
};

// The host's two drawing hooks, logging "begin" and "after".
void InstallHooks();
void RemoveHooks();

_command_buffer Command(int word);

// A drawer kind made concrete for test drawers: the text kind's pure slots
// keep nothing and answer 0.
template <class Base> class DrawerKind : public Base
{
public:
    using Base::Base;
};

template <> class DrawerKind<DGAbstractTextDrawer> : public DGAbstractTextDrawer
{
public:
    using DGAbstractTextDrawer::DGAbstractTextDrawer;
    void SetSecondaryColor(int) override {}
    void SetFontSize(int) override {}
    void SetTextStyle(int) override {}
    void SetFontStyle(ENUM_FONT_STYLE) override {}
    void SetFontID(ENUM_FONT) override {}
    int GetFontSize() override { return 0; }
    int GetTextStyle() override { return 0; }
    ENUM_FONT_STYLE GetFontStyle() override { return ENUM_FONT_STYLE(0); }
    ENUM_FONT GetFontID() override { return ENUM_FONT(0); }
};

} // namespace probes
