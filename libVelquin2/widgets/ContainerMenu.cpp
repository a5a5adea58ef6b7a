// DGContainerMenu: a menu of controls and child menus made from its WND_DATA
// table, with command routing through the active child, focus movement by
// its MSG_TABLE, drawing, and the drawing guard around every draw.
#include "Platform_Lib/Graphics/ContainerMenu.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "DrawerChain.h"

DGContainerMenu::DrawingController* DGContainerMenu::DrawingController::m_pController = nullptr;
void (*DGContainerMenu::DrawingController::m_BeginDrawingHookFtn)() = nullptr;
void (*DGContainerMenu::DrawingController::m_AfterDrawingHookFtn)() = nullptr;

DGContainerMenu::DrawingController::DrawingController(rect_t*) : m_bOutermost(false)
{
    if (DGVisualComponent::VisualDrawingController::m_pController == nullptr)
        DGVisualComponent::VisualDrawingController::m_pController = this;
    if (m_pController == nullptr) {
        if (m_BeginDrawingHookFtn != nullptr)
            m_BeginDrawingHookFtn();
        m_pController = this;
        m_bOutermost = true;
    }
}

DGContainerMenu::DrawingController::~DrawingController()
{
    if (!m_bOutermost)
        return;
    if (m_AfterDrawingHookFtn != nullptr)
        m_AfterDrawingHookFtn();
    m_pController = nullptr;
    DGVisualComponent::VisualDrawingController::m_pController = nullptr;
}

DGContainerMenu::DGContainerMenu(void* surface, int x, int y, int w, int h, int style, int count,
                                 MSG_TABLE* msgTable, WND_DATA* wndTable, DGContainerMenu* parent)
    : DGContainerMenu(surface, x, y, w, h, style, count, msgTable, count, wndTable, count, parent)
{
}

DGContainerMenu::DGContainerMenu(void* surface, int x, int y, int w, int h, int style, int count,
                                 MSG_TABLE* msgTable, int msgRows, WND_DATA* wndTable, int wndRows,
                                 DGContainerMenu* parent)
    : m_ppControls(nullptr), m_ppChildMenus(nullptr), m_surface(surface), m_style(style),
      m_bFocus(false), m_count(count > 0 ? count : 0), m_focusedIndex(0), m_pActiveChild(this),
      m_pMsgTable(msgTable), m_pWndTable(wndTable), m_pParent(parent), m_pBackgroundDrawer{},
      m_msgRows(msgTable != nullptr && msgRows > 0 ? msgRows : 0),
      m_wndRows(wndTable != nullptr && wndRows > 0 ? wndRows : 0)
{
    SetDimension(x, y, w, h);
    Construct();
}

void DGContainerMenu::Construct()
{
    if (m_count > 0) {
        m_ppControls = static_cast<DGFocusControl**>(calloc(m_count, sizeof(*m_ppControls)));
        m_ppChildMenus = static_cast<DGContainerMenu**>(calloc(m_count, sizeof(*m_ppChildMenus)));
        if (m_ppControls == nullptr || m_ppChildMenus == nullptr) {
            // Without its arrays the menu has no controls rather than a
            // count that points past them.
            free(m_ppControls);
            free(m_ppChildMenus);
            m_ppControls = nullptr;
            m_ppChildMenus = nullptr;
            m_count = 0;
        }
    }
    for (int i = 0; i < m_count; ++i) {
        const WND_DATA* row = WndRowAt(i);
        if (row == nullptr)
            continue;
        if (row->factory != nullptr)
            m_ppControls[i] = row->factory->Create(m_surface, m_x, m_y, row->param);
        if (row->childFactory != nullptr)
            m_ppChildMenus[i] = row->childFactory->Create(m_surface, row->childParam, this);
    }
}

DGContainerMenu::~DGContainerMenu()
{
    for (int i = 0; i < m_count; ++i) {
        delete m_ppControls[i];
        delete m_ppChildMenus[i];
    }
    free(m_ppControls);
    free(m_ppChildMenus);
}

const MSG_ITEM* DGContainerMenu::MsgItemAt(int index, int direction) const
{
    if (index < 0 || index >= m_msgRows || direction < 0 || direction >= MSG_DIR_COUNT)
        return nullptr;
    return &m_pMsgTable[index].item[direction];
}

const WND_DATA* DGContainerMenu::WndRowAt(int index) const
{
    if (index < 0 || index >= m_wndRows)
        return nullptr;
    return &m_pWndTable[index];
}

DGFocusControl* DGContainerMenu::ControlAt(int index) const
{
    if (index < 0 || index >= m_count)
        return nullptr;
    return m_ppControls[index];
}

bool DGContainerMenu::IsDisabledAt(int index) const
{
    DGFocusControl* control = ControlAt(index);
    return control == nullptr || control->m_status == FOCUS_STATUS_DISABLED;
}

DGFocusControl* DGContainerMenu::GetContainedControlAt(int index)
{
    if (index < 0 || index >= m_count)
        return nullptr;
    if (m_ppControls[index] == nullptr) {
        const WND_DATA* row = WndRowAt(index);
        if (row != nullptr && row->factory != nullptr)
            m_ppControls[index] = row->factory->Create(m_surface, m_x, m_y, row->param);
    }
    return m_ppControls[index];
}

DGContainerMenu* DGContainerMenu::GetChildMenuAt(int index)
{
    if (index < 0 || index >= m_count)
        return nullptr;
    if (m_ppChildMenus[index] == nullptr) {
        const WND_DATA* row = WndRowAt(index);
        if (row != nullptr && row->childFactory != nullptr)
            m_ppChildMenus[index] = row->childFactory->Create(m_surface, row->childParam, this);
    }
    return m_ppChildMenus[index];
}

int DGContainerMenu::GetCurrentFocusedIndex()
{
    return m_focusedIndex;
}

void DGContainerMenu::SetCurrentFocusedIndex(int index)
{
    if (index < 0 || index >= m_count)
        return;
    m_focusedIndex = index;
}

void DGContainerMenu::ResetCurrentFocusedCtrlIndex()
{
    m_focusedIndex = 0;
}

bool DGContainerMenu::GetFocus()
{
    return m_bFocus;
}

int DGContainerMenu::GetNextFocusedCtrlIndex(char direction)
{
    const int dir = DGCommandCode(direction);
    int i = m_focusedIndex;
    for (int step = 0; step < m_count; ++step) {
        const MSG_ITEM* item = MsgItemAt(i, dir);
        i = item != nullptr ? item->next : -1;
        // A target outside the controls leads nowhere, like -1.
        if (i < 0 || i >= m_count || i == m_focusedIndex)
            return m_focusedIndex;
        if (!IsDisabledAt(i))
            return i;
    }
    return m_focusedIndex;
}

void DGContainerMenu::MenuMove(int oldIndex, int newIndex)
{
    if (oldIndex == newIndex || newIndex < 0 || newIndex >= m_count)
        return;
    if (DGFocusControl* old = ControlAt(oldIndex)) {
        rect_t area = {old->m_x, old->m_y, old->m_w, old->m_h};
        DrawingController guard(&area);
        if (old->m_status != FOCUS_STATUS_DISABLED)
            old->SetFocus(FOCUS_STATUS_NORMAL);
        old->Draw(m_surface);
    }
    if (DGFocusControl* next = ControlAt(newIndex)) {
        rect_t area = {next->m_x, next->m_y, next->m_w, next->m_h};
        DrawingController guard(&area);
        if (next->m_status != FOCUS_STATUS_DISABLED)
            next->SetFocus(m_bFocus ? FOCUS_STATUS_FOCUSED : FOCUS_STATUS_FOCUSED_IN_INACTIVE_MENU);
        next->Draw(m_surface);
    }
    m_focusedIndex = newIndex;
}

bool DGContainerMenu::RouteNavigation(int code, int* result)
{
    if (code == CMD_RETURN) {
        *result = OnReturn();
        return true;
    }
    if (code < CMD_UP || code > CMD_SELECT)
        return false;
    const int dir = code - CMD_UP;
    const int f = m_focusedIndex;
    const MSG_ITEM* item = MsgItemAt(f, dir);
    if (item != nullptr && item->next != -1) {
        MenuMove(f, GetNextFocusedCtrlIndex(static_cast<char>(dir)));
        *result = CM_HANDLED;
        return true;
    }
    if (IsDisabledAt(f)) {
        *result = CM_HANDLED;
        return true;
    }
    if (item != nullptr && item->handler != nullptr) {
        *result = (this->*(item->handler))();
        return true;
    }
    switch (code) {
    case CMD_UP:
        *result = OnUp();
        break;
    case CMD_DOWN:
        *result = OnDown();
        break;
    case CMD_LEFT:
        *result = OnLeft();
        break;
    case CMD_RIGHT:
        *result = OnRight();
        break;
    default:
        *result = OnSelect();
        break;
    }
    return true;
}

int DGContainerMenu::MenuProc(char code)
{
    int result;
    if (RouteNavigation(DGCommandCode(code), &result))
        return result;
    return DefMenuProc(code);
}

int DGContainerMenu::MenuProc(_command_buffer* cmd)
{
    int result;
    if (RouteNavigation(DGCommandCode(cmd), &result))
        return result;
    return DefMenuProc(cmd);
}

void DGContainerMenu::SetFocus(bool focus)
{
    m_bFocus = focus;
    if (DGFocusControl* control = ControlAt(m_focusedIndex))
        control->SetFocus(focus ? FOCUS_STATUS_FOCUSED : FOCUS_STATUS_NORMAL);
}

int DGContainerMenu::SetButtonStatus()
{
    return 0;
}

int DGContainerMenu::CmdExec(char code)
{
    if (m_pActiveChild != nullptr && m_pActiveChild != this) {
        int r = m_pActiveChild->CmdExec(code);
        if (r != CM_CLOSE)
            return r;
        m_pActiveChild = this;
        SetFocus(true);
        OnChildMenuReturn();
        return CM_HANDLED;
    }
    int r = MenuProc(code);
    if (r == CM_CLOSE)
        SetFocus(false);
    return r;
}

int DGContainerMenu::CmdExec(_command_buffer* cmd, void*)
{
    if (m_pActiveChild != nullptr && m_pActiveChild != this) {
        int r = m_pActiveChild->CmdExec(cmd, nullptr);
        if (r != CM_CLOSE)
            return r;
        m_pActiveChild = this;
        SetFocus(true);
        OnChildMenuReturn();
        return CM_HANDLED;
    }
    int r = MenuProc(cmd);
    if (r == CM_CLOSE)
        SetFocus(false);
    return r;
}

// The menu's own key handlers: the focused control's, then that control
// redrawn; 0 whatever the control answered.
#define DG_CONTAINER_KEY_HANDLER(Name)                                                             \
    int DGContainerMenu::Name()                                                                    \
    {                                                                                              \
        if (IsDisabledAt(m_focusedIndex))                                                          \
            return 0;                                                                              \
        DGFocusControl* control = m_ppControls[m_focusedIndex];                                    \
        control->Name();                                                                           \
        control->Draw(m_surface);                                                                  \
        return 0;                                                                                  \
    }
DG_CONTAINER_KEY_HANDLER(OnSelect)
DG_CONTAINER_KEY_HANDLER(OnUp)
DG_CONTAINER_KEY_HANDLER(OnLeft)
DG_CONTAINER_KEY_HANDLER(OnDown)
DG_CONTAINER_KEY_HANDLER(OnRight)
#undef DG_CONTAINER_KEY_HANDLER

int DGContainerMenu::OnReturn()
{
    return CM_CLOSE;
}

int DGContainerMenu::DefMenuProc(char)
{
    return CM_NOT_HANDLED;
}

int DGContainerMenu::DefMenuProc(_command_buffer*)
{
    return CM_NOT_HANDLED;
}

int DGContainerMenu::OnChildMenuReturn()
{
    return Draw(m_surface);
}

HRESULT DGContainerMenu::Draw(void* surface)
{
    DrawingController guard(nullptr);
    return DrawImpl(surface);
}

HRESULT DGContainerMenu::DrawImpl(void* surface)
{
    if (surface != nullptr)
        m_surface = surface;
    m_pDrawerManager->Draw(m_surface, m_bFocus ? 1 : 0);
    for (int i = 0; i < m_count; ++i) {
        DGFocusControl* control = m_ppControls[i];
        if (control == nullptr)
            continue;
        if (control->m_status != FOCUS_STATUS_DISABLED)
            control->SetFocus(i == m_focusedIndex && m_bFocus ? FOCUS_STATUS_FOCUSED
                                                              : FOCUS_STATUS_NORMAL);
        control->Draw(m_surface);
    }
    if (IsDisabledAt(m_focusedIndex))
        return HR_OK;
    DGContainerMenu* child = GetChildMenuAt(m_focusedIndex);
    if (m_pActiveChild != nullptr && m_pActiveChild != this) {
        m_pActiveChild->Draw(m_surface);
    } else {
        const WND_DATA* row = WndRowAt(m_focusedIndex);
        if (row != nullptr && row->childFactory != nullptr && child != nullptr)
            child->Draw(m_surface);
    }
    return HR_OK;
}

void DGContainerMenu::AddBackgroundDrawer(int state, DGAbstractBackgroundDrawer* drawer)
{
    if (state < 0 || state > 1)
        return;
    // A chain that already leads into the old one is not linked twice; a
    // drawer in the chain already, or a chain that loops, is refused.
    DGPrependChain(reinterpret_cast<DGAbstractDrawer**>(&m_pBackgroundDrawer[state]), drawer,
                   "DGContainerMenu::AddBackgroundDrawer", state);
}

void DGContainerMenu::RegDrawers()
{
    for (int state = 0; state < 2; ++state) {
        if (m_pBackgroundDrawer[state] != nullptr)
            m_pDrawerManager->AddDrawer(
                state, DGDrawerManager::DRAWER_BACKGROUND,
                reinterpret_cast<DGAbstractDrawer**>(&m_pBackgroundDrawer[state]));
    }
}

HRESULT DGContainerMenu::SetBackgroundColor(int state, int color)
{
    if (state >= 0 && state < 2 && m_pBackgroundDrawer[state] != nullptr)
        m_pBackgroundDrawer[state]->SetMainColor(color);
    return HR_OK;
}

HRESULT DGContainerMenu::SetBackgroundImage(int state, int imageId)
{
    if (state >= 0 && state < 2 && m_pBackgroundDrawer[state] != nullptr)
        m_pBackgroundDrawer[state]->SetMainImage(imageId);
    return HR_OK;
}

HRESULT DGContainerMenu::DrawAllByParentFirst()
{
    if (m_pParent != nullptr)
        return m_pParent->DrawAllByParentFirst();
    Draw(m_surface);
    return HR_OK;
}

void DGContainerMenu::SetDrawSurface(void* surface)
{
    if (surface != nullptr)
        m_surface = surface;
    if (m_surface == nullptr)
        return;
    for (int i = 0; i < m_count; ++i) {
        if (DGContainerMenu* child = GetChildMenuAt(i))
            child->SetDrawSurface(m_surface);
    }
}

bool DGContainerMenu::GrowChildArrays()
{
    const size_t n = static_cast<size_t>(m_count) + 1;
    DGFocusControl** controls =
        static_cast<DGFocusControl**>(realloc(m_ppControls, n * sizeof(*m_ppControls)));
    if (controls == nullptr)
        return false;
    m_ppControls = controls;
    DGContainerMenu** children =
        static_cast<DGContainerMenu**>(realloc(m_ppChildMenus, n * sizeof(*m_ppChildMenus)));
    if (children == nullptr)
        return false;
    m_ppChildMenus = children;
    return true;
}

HRESULT DGContainerMenu::AddChild(DGFocusControl* control, DGContainerMenu* child)
{
    if (control == nullptr) {
        puts("Invalid child FocusControl in AddFocusControl().");
        return HR_FAIL;
    }
    if (!GrowChildArrays())
        return HR_FAIL;
    m_ppControls[m_count] = control;
    m_ppChildMenus[m_count] = child;
    ++m_count;
    return HR_OK;
}

HRESULT DGContainerMenu::InsertChild(DGFocusControl* control, DGContainerMenu* child, int index)
{
    if (index == m_count)
        return AddChild(control, child);
    if (control == nullptr) {
        puts("Invalid child FocusControl in InsertFocusControl().");
        return HR_FAIL;
    }
    // An index outside 0..count would write outside the arrays.
    if (index < 0 || index > m_count)
        return HR_FAIL;
    if (!GrowChildArrays())
        return HR_FAIL;
    memmove(&m_ppControls[index + 1], &m_ppControls[index],
            (m_count - index) * sizeof(*m_ppControls));
    memmove(&m_ppChildMenus[index + 1], &m_ppChildMenus[index],
            (m_count - index) * sizeof(*m_ppChildMenus));
    m_ppControls[index] = control;
    m_ppChildMenus[index] = child;
    ++m_count;
    if (m_focusedIndex >= index)
        ++m_focusedIndex;
    return HR_OK;
}

HRESULT DGContainerMenu::DelChild(int index)
{
    if (index < 0 || index >= m_count)
        return HR_FAIL;
    delete m_ppControls[index];
    if (m_ppChildMenus[index] != nullptr && m_ppChildMenus[index] == m_pActiveChild)
        m_pActiveChild = this; // commands must not reach a deleted menu
    delete m_ppChildMenus[index];
    memmove(&m_ppControls[index], &m_ppControls[index + 1],
            (m_count - index - 1) * sizeof(*m_ppControls));
    memmove(&m_ppChildMenus[index], &m_ppChildMenus[index + 1],
            (m_count - index - 1) * sizeof(*m_ppChildMenus));
    --m_count;
    if (m_count == 0) {
        free(m_ppControls);
        free(m_ppChildMenus);
        m_ppControls = nullptr;
        m_ppChildMenus = nullptr;
        m_focusedIndex = 0;
        return HR_OK;
    }
    // A smaller block that cannot be had leaves the larger one in use.
    if (void* p = realloc(m_ppControls, m_count * sizeof(*m_ppControls)))
        m_ppControls = static_cast<DGFocusControl**>(p);
    if (void* p = realloc(m_ppChildMenus, m_count * sizeof(*m_ppChildMenus)))
        m_ppChildMenus = static_cast<DGContainerMenu**>(p);
    if (m_focusedIndex > index)
        --m_focusedIndex;
    // The focused last control deleted: its successor is the new last one.
    if (m_focusedIndex >= m_count)
        m_focusedIndex = m_count - 1;
    return HR_OK;
}
