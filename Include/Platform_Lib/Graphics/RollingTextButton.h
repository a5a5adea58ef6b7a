// The marquee button: a text button whose text, when wider than its text
// rectangle, scrolls left one character per tick of a host timer, shows a
// blank for one tick and starts over; scrolling is switched per state. And
// the factory that makes it from a RollingTextButtonParam record.
#pragma once

#include <stdint.h>

#include "HostServices.h"
#include "Platform_Lib/Graphics/TextButton.h"

class DGRollingTextButton : public DGAbstractTextButton, public TimerHandler
{
public:
    enum { DEFAULT_INTERVAL_MS = 200 };

    // rollSwitches: four ints, per state whether it may scroll (all 0 when
    // null). gate: optional, called with 1 before a tick (false skips it) and
    // with 0 after it.
    DGRollingTextButton(void* surface, int x, int y, int w, int h, int style, int* rollSwitches,
                        bool (*gate)(int), bool ownText);
    ~DGRollingTextButton() override;

    HRESULT DrawImpl(void* surface) override;
    // The state's whole text (kept apart from the shown part); a new text is
    // measured again at the next draw. The style gets the end ellipsis when
    // it has no ellipsis bit.
    HRESULT SetText(int state, char* text, int fontSize, int textStyle) override;
    // Both as SetText(state, text, -1, -1): the font size is not applied.
    HRESULT SetText(int state, char* text) override;
    HRESULT SetText(int state, char* text, int fontSize) override;
    void SetFocus(int status) override;
    // A tick of the host's timer: one scrolling step when the record carries
    // this button's timer id.
    int HandleTimer(_command_buffer* cmd) override;

    // Hands every chain that is set to the drawer manager.
    void RegDrawers();
    HRESULT Draw(void* surface);
    // Rolling on: a timer runs while the current state scrolls.
    int SetRollingActive();
    // Rolling off: the timer stops; redraw draws the button at once.
    int SetRollingDeactive(bool redraw);
    int SetTimeInterval(int ms);
    // The state's whole text (the copy with own text, else the pointer).
    char* GetOrgText(int state);
    // Decides, once per text, whether the state scrolls and adjusts its style.
    void checkRollingState(int state);
    // One step of the pass of the current state, then its drawing.
    void RollingDraw(void* surface, bool fromTimer);

    void* m_pSurface;
    int m_timerId; // -1: none
    bool m_bActive;
    int m_interval;
    uint64_t m_startTime; // first tick of the pass (ms); 0 not started
    int m_rollSwitch[STATE_COUNT];
    int m_rolling[STATE_COUNT];
    bool m_measured[STATE_COUNT];
    char* m_pFullCopy[STATE_COUNT]; // owned, 512 bytes each
    char* m_pFullText[STATE_COUNT]; // not owned
    int m_offset[STATE_COUNT];
    int m_textStyle[STATE_COUNT];
    char m_separator[2];
    void** m_ppSurfaceHolder; // timer-driven draws go through *holder when set
    bool (*m_gate)(int);

private:
    DGRollingTextButton(const DGRollingTextButton&) = delete;
    DGRollingTextButton& operator=(const DGRollingTextButton&) = delete;

    int CurrentState() const;
    void StartTimer();
    void StopTimer();
    // Shows the whole text of state from byte offset on, or the separator.
    void Show(int state, int offset, bool separator);
    void DrawChains(void* surface, int state);
};

// param: a RollingTextButtonParam (ButtonParam.h); styles 1 colours, 2 images,
// 3 images with a text inset. The button is made active.
class DGRollingTextButtonFactory : public DGAbstractFocusControlFactory
{
public:
    DGFocusControl* Create(void* surface, int menuX, int menuY, void* param) override;
    static DGRollingTextButtonFactory theFactory;
};
