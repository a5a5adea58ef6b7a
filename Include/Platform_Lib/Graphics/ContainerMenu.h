// Menus built from two static tables (WND_DATA makes the controls and child
// menus, MSG_TABLE moves the focus), the factory interfaces the tables name,
// the background record of menus, and the drawing guard that brackets every
// draw with the host's two hooks.
#pragma once

#include <stdint.h>

#include "Platform_Lib/Graphics/CommandBuffer.h"
#include "Platform_Lib/Graphics/VisualComponent.h"

class DGContainerMenu;

// A word of a parameter record (BasicBgImageParam, the buttons' style
// records): 32 bits on the targets, wide enough for the addresses some words
// hold everywhere.
typedef intptr_t DG_PARAM_WORD;

// Makes the control of a WND_DATA row. Factories are never deleted, so there
// is no virtual destructor; each concrete factory has one static instance,
// theFactory.
class DGAbstractFocusControlFactory
{
public:
    // surface: the menu's; menuX, menuY: the menu's position (param places
    // the control relative to it); param: the row's param. Owned by the caller.
    virtual DGFocusControl* Create(void* surface, int menuX, int menuY, void* param) = 0;

protected:
    ~DGAbstractFocusControlFactory() {}
};

// Makes the child menu of a WND_DATA row.
class DGAbstractContainerMenuFactory
{
public:
    virtual DGContainerMenu* Create(void* surface, void* param, DGContainerMenu* parent) = 0;

protected:
    ~DGAbstractContainerMenuFactory() {}
};

// One row per control index. (Named as the type itself: the name is part of
// the menus' exported signatures.)
struct WND_DATA {
    DGAbstractFocusControlFactory* factory;       // makes the control
    void* param;                                  // handed to factory unchanged
    DGAbstractContainerMenuFactory* childFactory; // null: no child menu
    void* childParam;                             // handed to childFactory
};

// Handler of a MSG_TABLE entry, called on the menu; a virtual member
// dispatches through the menu's virtual table.
typedef int (DGContainerMenu::*DG_MSG_HANDLER)();

struct MSG_ITEM {
    int next;               // control that takes the focus; -1 none
    DG_MSG_HANDLER handler; // called when next is -1; null none
};

// Directions of a MSG_TABLE row, in row order.
enum {
    MSG_DIR_UP = 0,
    MSG_DIR_DOWN = 1,
    MSG_DIR_LEFT = 2,
    MSG_DIR_RIGHT = 3,
    MSG_DIR_SELECT = 4,
    MSG_DIR_COUNT = 5,
};

// One row per control index: up, down, left, right, select.
struct MSG_TABLE {
    MSG_ITEM item[MSG_DIR_COUNT];
};

// Background of a menu (and of the universal drawers): twelve words.
// 0-3 x, y, w, h; 4 type (BG_TYPE_*); 5, 6 colour or image id per state;
// 7, 8 border colour or colour-key mode per state; 9, 10 colour key per
// state (type 3: word 10 is the state-0 border colour); 11 type 3 the
// state-1 border colour, type 5 the address of the source surface pointer.
struct BasicBgImageParam {
    DG_PARAM_WORD word[12];
};

enum {
    BG_TYPE_COLOR = 0,
    BG_TYPE_IMAGE = 1,
    BG_TYPE_COLOR_BORDER = 2,
    BG_TYPE_IMAGE_BORDER = 3,
    BG_TYPE_PARTIAL_IMAGE = 4,
    BG_TYPE_SURFACE = 5,
};

#if defined(__arm__) || defined(__mips__) || UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(DG_MSG_HANDLER) == 8, "member pointers are two words");
static_assert(sizeof(MSG_ITEM) == 12, "MSG_TABLE entry: next and handler");
static_assert(offsetof(MSG_ITEM, handler) == 4, "handler follows next");
static_assert(sizeof(MSG_TABLE) == 60, "MSG_TABLE row: five entries");
static_assert(sizeof(WND_DATA) == 16, "WND_DATA row: four pointers");
static_assert(sizeof(BasicBgImageParam) == 48, "BasicBgImageParam: twelve words");
#elif defined(__x86_64__)
static_assert(sizeof(DG_MSG_HANDLER) == 16, "member pointers are two words");
static_assert(sizeof(MSG_ITEM) == 24, "MSG_TABLE entry: next and handler");
static_assert(offsetof(MSG_ITEM, handler) == 8, "handler follows next");
static_assert(sizeof(MSG_TABLE) == 120, "MSG_TABLE row: five entries");
static_assert(sizeof(WND_DATA) == 32, "WND_DATA row: four pointers");
static_assert(sizeof(BasicBgImageParam) == 96, "BasicBgImageParam: twelve words");
#endif

// Virtual table after DGVisualComponent's three (DrawImpl, SetDimension,
// destructor): MenuMove, MenuProc(char), MenuProc(_command_buffer*),
// SetFocus, SetButtonStatus, CmdExec(char), CmdExec(_command_buffer*, void*),
// OnSelect, OnUp, OnLeft, OnDown, OnRight, OnReturn, DefMenuProc(char),
// DefMenuProc(_command_buffer*), OnChildMenuReturn.
class DGContainerMenu : public DGVisualComponent
{
public:
    // Guard around one draw, made on the stack: the outermost live guard
    // calls the host's begin hook when it is made and the after hook when it
    // ends; nested guards do nothing.
    class DrawingController : public DGVisualComponent::VisualDrawingController
    {
    public:
        explicit DrawingController(rect_t* area);
        ~DrawingController();

        static DrawingController* m_pController;
        static void (*m_BeginDrawingHookFtn)();
        static void (*m_AfterDrawingHookFtn)();

    private:
        DrawingController(const DrawingController&) = delete;
        DrawingController& operator=(const DrawingController&) = delete;

        bool m_bOutermost;
    };

    // msgTable and wndTable are read for the life of the menu and are taken
    // to have count rows.
    DGContainerMenu(void* surface, int x, int y, int w, int h, int style, int count,
                    MSG_TABLE* msgTable, WND_DATA* wndTable, DGContainerMenu* parent);
    // The same with the number of rows each table really has: rows beyond
    // them (a count larger than a table, controls added later) read as empty.
    DGContainerMenu(void* surface, int x, int y, int w, int h, int style, int count,
                    MSG_TABLE* msgTable, int msgRows, WND_DATA* wndTable, int wndRows,
                    DGContainerMenu* parent);

    HRESULT DrawImpl(void* surface) override;
    ~DGContainerMenu() override;

    virtual void MenuMove(int oldIndex, int newIndex);
    virtual int MenuProc(char code);
    virtual int MenuProc(_command_buffer* cmd);
    virtual void SetFocus(bool focus);
    virtual int SetButtonStatus();
    virtual int CmdExec(char code);
    virtual int CmdExec(_command_buffer* cmd, void* extra);
    virtual int OnSelect();
    virtual int OnUp();
    virtual int OnLeft();
    virtual int OnDown();
    virtual int OnRight();
    virtual int OnReturn();
    virtual int DefMenuProc(char code);
    virtual int DefMenuProc(_command_buffer* cmd);
    virtual int OnChildMenuReturn();

    // Not virtual: DrawImpl inside a drawing guard.
    HRESULT Draw(void* surface);

    DGFocusControl* GetContainedControlAt(int index);
    DGContainerMenu* GetChildMenuAt(int index);
    int GetCurrentFocusedIndex();
    void SetCurrentFocusedIndex(int index);
    void ResetCurrentFocusedCtrlIndex();
    bool GetFocus();
    // Follows the MSG_TABLE chain for direction (MSG_DIR_*) from the focused
    // control through disabled controls; the focused index when it leads
    // nowhere.
    int GetNextFocusedCtrlIndex(char direction);

    // Background: param is a BasicBgImageParam*; makes the state-0 and
    // state-1 drawers for its type, puts them in front of the chains and
    // registers them. A type outside 0 to 5 changes nothing.
    void SetBackground(void* param);
    // drawer (and the chain it heads) goes in front of the state's chain.
    void AddBackgroundDrawer(int state, DGAbstractBackgroundDrawer* drawer);
    void RegDrawers();
    HRESULT SetBackgroundColor(int state, int color);
    HRESULT SetBackgroundImage(int state, int imageId);
    // Redraws the root of the menu tree.
    HRESULT DrawAllByParentFirst();
    // Spreads the surface (null: the stored one) to every child menu.
    void SetDrawSurface(void* surface);

    // Child list; the menu owns what it is given. The tables are not
    // changed: row i keeps applying to whatever control is at index i.
    HRESULT AddChild(DGFocusControl* control, DGContainerMenu* child);
    HRESULT InsertChild(DGFocusControl* control, DGContainerMenu* child, int index);
    HRESULT DelChild(int index);

protected:
    // Row index of the tables; a missing row reads as empty.
    const MSG_ITEM* MsgItemAt(int index, int direction) const;
    const WND_DATA* WndRowAt(int index) const;
    // A slot without a control, or with a disabled one: never focused, drawn
    // or sent a command.
    bool IsDisabledAt(int index) const;
    DGFocusControl* ControlAt(int index) const;
    // The steps of MenuProc its two forms share: answers CMD_RETURN and the
    // navigation codes into *result; false for any other code (DefMenuProc's).
    bool RouteNavigation(int code, int* result);

    DGFocusControl** m_ppControls;    // count entries, owned
    DGContainerMenu** m_ppChildMenus; // count entries, owned
    void* m_surface;
    int m_style;
    bool m_bFocus;
    int m_count;
    int m_focusedIndex;
    DGContainerMenu* m_pActiveChild; // this menu itself: none
    MSG_TABLE* m_pMsgTable;
    WND_DATA* m_pWndTable;
    DGContainerMenu* m_pParent;
    DGAbstractBackgroundDrawer* m_pBackgroundDrawer[2];
    int m_msgRows;
    int m_wndRows;

private:
    void Construct();
    // Both arrays one entry larger, contents kept; false (both unchanged in
    // content) when either cannot grow.
    bool GrowChildArrays();
};
