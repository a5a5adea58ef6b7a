// HierarchyMenu: a menu over a plain list of controls, vertical or
// horizontal, that needs no MSG_TABLE; the arrow keys along the list move the
// focus to the previous or next enabled control with wrap-around.
#ifndef PLATFORM_LIB_GRAPHICS_HIERARCHYMENU_H
#define PLATFORM_LIB_GRAPHICS_HIERARCHYMENU_H

#include "Platform_Lib/Graphics/ContainerMenu.h"

// Virtual table: DGContainerMenu's slots, then DrawHint.
class HierarchyMenu : public DGContainerMenu
{
public:
    // navigableCount: the arrow keys reach controls 0..navigableCount-1 only.
    // hintOnMove: DrawHint also runs after every MenuMove.
    HierarchyMenu(void* surface, int x, int y, int w, int h, int style, int count,
                  WND_DATA* wndTable, DGContainerMenu* parent, int navigableCount, bool hintOnMove,
                  bool vertical);
    ~HierarchyMenu() override;

    HRESULT DrawImpl(void* surface) override;
    void MenuMove(int oldIndex, int newIndex) override;
    int MenuProc(char code) override;
    int MenuProc(_command_buffer* cmd) override;
    int OnSelect() override;
    int OnUp() override;
    int OnLeft() override;
    int OnDown() override;
    int OnRight() override;
    // Runs after every draw (and after every move when asked); nothing here.
    virtual void DrawHint();

    // The enabled control before or after index, with wrap-around; index
    // itself when there is none.
    int QueryPrevFocusedCtrlIndex(int index);
    int QueryNextFocusedCtrlIndex(int index);
    // Takes a command code (not a direction, as the base's does).
    int GetNextFocusedCtrlIndex(char code);
    void CheckBoundary();
    // The base's store, then CheckBoundary.
    void SetCurrentFocusedIndex(int index);

    bool IsAtFirst() const { return m_bAtFirst; }
    bool IsAtLast() const { return m_bAtLast; }

protected:
    bool m_bVertical;
    int m_navigableCount;
    bool m_bAtFirst;
    bool m_bAtLast;
    bool m_bHintOnMove;

private:
    // The steps both forms of MenuProc share; false for the codes that go to
    // DefMenuProc.
    bool Route(int code, int* result);
};

#endif
