// HierarchyMenu: focus movement along a list with wrap-around, the first and
// last tests, and the DrawHint hook after draws and moves.
#include "Platform_Lib/Graphics/HierarchyMenu.h"

HierarchyMenu::HierarchyMenu(void* surface, int x, int y, int w, int h, int style, int count,
                             WND_DATA* wndTable, DGContainerMenu* parent, int navigableCount,
                             bool hintOnMove, bool vertical)
    : DGContainerMenu(surface, x, y, w, h, style, count, nullptr, wndTable, parent),
      m_bVertical(vertical), m_navigableCount(navigableCount), m_bAtFirst(false), m_bAtLast(false),
      m_bHintOnMove(hintOnMove)
{
}

HierarchyMenu::~HierarchyMenu() {}

int HierarchyMenu::QueryPrevFocusedCtrlIndex(int index)
{
    const int n = m_navigableCount;
    int j = index - 1;
    for (int step = 0; step < n; ++step) {
        // From a focus set beyond the navigable part the search starts at
        // its end: the arrow keys never reach the controls above it.
        if (j < 0 || j >= n)
            j = n - 1;
        // A slot beyond the controls (a navigable count larger than the
        // menu, or controls deleted later) counts as disabled.
        if (!IsDisabledAt(j))
            return j;
        --j;
    }
    return index;
}

int HierarchyMenu::QueryNextFocusedCtrlIndex(int index)
{
    const int n = m_navigableCount;
    if (n <= 0)
        return index;
    int j = index + 1;
    for (int step = 0; step < n; ++step) {
        j %= n;
        if (j < 0)
            j += n;
        if (!IsDisabledAt(j))
            return j;
        ++j;
    }
    return index;
}

int HierarchyMenu::GetNextFocusedCtrlIndex(char code)
{
    switch (DGCommandCode(code)) {
    case CMD_UP:
    case CMD_LEFT:
        return QueryPrevFocusedCtrlIndex(m_focusedIndex);
    case CMD_DOWN:
    case CMD_RIGHT:
        return QueryNextFocusedCtrlIndex(m_focusedIndex);
    default:
        return m_focusedIndex;
    }
}

void HierarchyMenu::CheckBoundary()
{
    m_bAtFirst = QueryPrevFocusedCtrlIndex(m_focusedIndex) >= m_focusedIndex;
    m_bAtLast = GetNextFocusedCtrlIndex(CMD_DOWN) <= m_focusedIndex;
}

void HierarchyMenu::SetCurrentFocusedIndex(int index)
{
    DGContainerMenu::SetCurrentFocusedIndex(index);
    CheckBoundary();
}

void HierarchyMenu::MenuMove(int oldIndex, int newIndex)
{
    DGContainerMenu::MenuMove(oldIndex, newIndex);
    if (m_bHintOnMove)
        DrawHint();
    CheckBoundary();
}

HRESULT HierarchyMenu::DrawImpl(void* surface)
{
    HRESULT result = DGContainerMenu::DrawImpl(surface);
    DrawHint();
    return result;
}

bool HierarchyMenu::Route(int code, int* result)
{
    if (m_bVertical && (code == CMD_LEFT || code == CMD_RIGHT)) {
        *result = code == CMD_LEFT ? OnLeft() : OnRight();
        return true;
    }
    if (!m_bVertical && (code == CMD_UP || code == CMD_DOWN)) {
        *result = code == CMD_UP ? OnUp() : OnDown();
        return true;
    }
    switch (code) {
    case CMD_UP:
    case CMD_DOWN:
    case CMD_LEFT:
    case CMD_RIGHT:
        MenuMove(m_focusedIndex, GetNextFocusedCtrlIndex(static_cast<char>(code)));
        *result = CM_HANDLED;
        return true;
    case CMD_SELECT:
        *result = IsDisabledAt(m_focusedIndex) ? CM_HANDLED : OnSelect();
        return true;
    case CMD_RETURN:
        *result = OnReturn();
        return true;
    default:
        return false;
    }
}

int HierarchyMenu::MenuProc(char code)
{
    int result;
    if (Route(DGCommandCode(code), &result))
        return result;
    return DefMenuProc(code);
}

int HierarchyMenu::MenuProc(_command_buffer* cmd)
{
    int result;
    if (Route(DGCommandCode(cmd), &result))
        return result;
    return DefMenuProc(cmd);
}

int HierarchyMenu::OnSelect()
{
    return 0;
}

int HierarchyMenu::OnUp()
{
    return 0;
}

int HierarchyMenu::OnLeft()
{
    return 0;
}

int HierarchyMenu::OnDown()
{
    return 0;
}

int HierarchyMenu::OnRight()
{
    return 0;
}

void HierarchyMenu::DrawHint() {}
