// The root of everything the toolkit draws (a rectangle and its drawer
// manager) and the control that a menu can focus.
#pragma once

#include "Platform_Lib/Graphics/AbstractDrawer.h"
#include "Platform_Lib/Graphics/DGTypes.h"

// Virtual table: DrawImpl, SetDimension, complete and deleting destructor.
class DGVisualComponent
{
public:
    // Second slot for the outermost drawing guard (DGContainerMenu's guard
    // claims and clears it).
    class VisualDrawingController
    {
    public:
        static VisualDrawingController* m_pController;
    };

    DGVisualComponent();
    virtual HRESULT DrawImpl(void* surface);
    virtual void SetDimension(int x, int y, int w, int h);
    // Deletes the drawer manager and with it every registered drawer.
    virtual ~DGVisualComponent();

    int m_x;
    int m_y;
    int m_w;
    int m_h;
    DGDrawerManager* m_pDrawerManager; // owned

private:
    DGVisualComponent(const DGVisualComponent&) = delete;
    DGVisualComponent& operator=(const DGVisualComponent&) = delete;
};

// Focus statuses of a control; also the state index of its drawer chains.
enum {
    FOCUS_STATUS_NORMAL = 0,
    FOCUS_STATUS_FOCUSED = 1,
    FOCUS_STATUS_FOCUSED_IN_INACTIVE_MENU = 2,
    FOCUS_STATUS_DISABLED = 3,
};

// Virtual table: DrawImpl, SetDimension, destructor (two), OnUp, OnDown,
// OnLeft, OnRight, OnSelect, OnReturn, SetFocus, SetTextDimension, IsVisible.
class DGFocusControl : public DGVisualComponent
{
public:
    DGFocusControl();
    HRESULT DrawImpl(void* surface) override = 0;
    ~DGFocusControl() override;
    // Defaults print one line and report the command handled (0).
    virtual int OnUp();
    virtual int OnDown();
    virtual int OnLeft();
    virtual int OnRight();
    virtual int OnSelect();
    virtual int OnReturn();
    // Stores the drawing state the owning menu gives (FOCUS_STATUS_*).
    virtual void SetFocus(int status);
    virtual void SetTextDimension(int x, int y, int w, int h);
    virtual int IsVisible() = 0;

    // Not virtual: the virtual DrawImpl and its result.
    HRESULT Draw(void* surface);

    int m_status;
    rect_t m_textRect; // relative to the control
};
