// Text buttons: a focus control that shows one text and draws itself
// through per-state drawer chains (background, border, text), the concrete
// button the factories make, with its once-only registration and up to eight
// extra background drawers per state that can be shown and hidden, and the
// two factories that build buttons from TextButtonStyleParam records.
#pragma once

#include "Platform_Lib/Graphics/AbstractDrawer.h"
#include "Platform_Lib/Graphics/ContainerMenu.h"
#include "Platform_Lib/Graphics/VisualComponent.h"

class DGAbstractTextButton : public DGFocusControl
{
public:
    enum { STATE_COUNT = 4 };

    // style is not used by this class.
    DGAbstractTextButton(int x, int y, int w, int h, int style, bool ownText);
    ~DGAbstractTextButton() override = 0;

    HRESULT DrawImpl(void* surface) override;
    void SetTextDimension(int x, int y, int w, int h) override;
    // True when the shown text is not empty.
    int IsVisible() override;

    // The text is the button's, whatever the state: copied into the buffer
    // (511 bytes at most, the rest of the buffer cleared) and kept as the
    // external text. A null text is an empty one.
    virtual HRESULT SetText(int state, char* text);
    // The text, then (each when not negative) the state's font size and text
    // style.
    virtual HRESULT SetText(int state, char* text, int fontSize, int textStyle);
    virtual HRESULT SetText(int state, char* text, int fontSize);
    virtual HRESULT SetTextColor(int state, int colour);
    // A null drawer is ignored; otherwise it (and the chain it heads) goes in
    // front of the state's chain and the button owns it. A drawer in that
    // chain already, or a chain that loops or would make one, is refused:
    // HR_FAIL with a message (and the caller keeps what it handed in).
    virtual HRESULT AddBackgroundDrawer(int state, DGAbstractBackgroundDrawer* drawer);
    virtual HRESULT AddBorderDrawer(int state, DGAbstractBorderDrawer* drawer);
    virtual HRESULT AddTextDrawer(int state, DGAbstractTextDrawer* drawer);
    // The state's background main colour and its text drawer's secondary one.
    virtual HRESULT SetButtonColor(int state, int colour);
    virtual HRESULT SetButtonImage(int state, int imageId);
    // True: the state's text drawer takes its charset from the settings.
    virtual HRESULT SetTextCharSetBySetting(int state, bool bySetting);

    // The address of the pointer to the shown text (text drawers keep it).
    char** GetPointerToText(int state);
    char* GetTextString(int state);

    rect_t m_textDimension; // where the text goes, relative to the button
    char* m_pTextBuffer;    // owned, 512 bytes
    char* m_pExternalText;  // the last text given, not owned
    bool m_bOwnText;        // which of the two is shown
    DGAbstractBackgroundDrawer* m_pBackgroundDrawer[STATE_COUNT];
    DGAbstractBorderDrawer* m_pBorderDrawer[STATE_COUNT];
    DGAbstractTextDrawer* m_pTextDrawer[STATE_COUNT];

protected:
    static bool ValidState(int state) { return state >= 0 && state < STATE_COUNT; }
    // The state's text drawer; null for a state out of range or without one
    // (the setters then leave the drawer out and still answer HR_OK).
    DGAbstractTextDrawer* TextDrawer(int state) const
    {
        return ValidState(state) ? m_pTextDrawer[state] : nullptr;
    }
    DGAbstractBackgroundDrawer* BackgroundDrawer(int state) const
    {
        return ValidState(state) ? m_pBackgroundDrawer[state] : nullptr;
    }
};

class DGTextButton : public DGAbstractTextButton
{
public:
    enum { EXTRA_SLOTS = 8 };

    // Style 0 gets the default look (and its registration) here; any other
    // style has no drawers until its maker adds them and calls RegDrawers.
    DGTextButton(int x, int y, int w, int h, int style, bool ownText);
    ~DGTextButton() override;

    HRESULT DrawImpl(void* surface) override;
    int IsVisible() override;

    HRESULT SetText(int state, char* text) override;
    // The state's font size and text style (negative values included), then
    // the text.
    HRESULT SetText(int state, char* text, int fontSize, int textStyle) override;
    HRESULT SetText(int state, char* text, int fontSize) override;
    HRESULT SetText(int state, char* text, int fontSize, int textStyle, osd_language language);
    // The state's text drawer's main colour (passed along its chain).
    HRESULT SetTextColor(int state, int colour) override;
    HRESULT SetLanguage(int state, osd_language language);
    HRESULT SetTextStyle(int state, int style);
    HRESULT SetFontId(int state, ENUM_FONT id);
    HRESULT SetFontStyle(int state, ENUM_FONT_STYLE style);
    HRESULT SetFontSize(int state, int size);

    // Hands every chain that is set to the drawer manager; once per button.
    void RegDrawers();
    // Copies the shown text, NUL included; HR_FALSE for a null out.
    HRESULT GetText(int state, char* out);
    // Moves and resizes the button; the text rectangle keeps its offset and
    // follows the size (empty when it would start outside the button).
    HRESULT SetPosSize(int x, int y, int w, int h);
    // Stores the drawer in the state's first free extra slot; with all eight
    // taken it is not stored.
    void AddDGAbstractBackgroundDrawerList(int state, DGAbstractBackgroundDrawer* drawer);
    // Adds (true) or removes (false) every stored extra drawer on top of the
    // manager's background chains; the slots keep them either way.
    void IsShowBackgroundDrawerList(bool show);
    // Unlinks drawer from the state's background chain (and from the drawer
    // manager's, once registered); the drawer is the caller's again.
    void RemoveBackgroundDrawer(int state, DGAbstractBackgroundDrawer* drawer);

    bool m_DrawerRegistered;
    DGAbstractBackgroundDrawer* m_pExtraBackgroundDrawer[STATE_COUNT][EXTRA_SLOTS];
    // Per extra slot: 0 never handed to the drawer manager (the button
    // deletes it), 1 in the manager's chain, 2 removed again (the manager
    // keeps it for deletion), 3 removed again from the head of the state's
    // own chain (it heads that chain again when shown).
    unsigned char m_extraState[STATE_COUNT][EXTRA_SLOTS];
};

// Both factories make a DGTextButton from a TextButtonStyleParam (ButtonParam.h)
// at the menu's position plus words 0 and 1; the record's style word picks one
// of the looks. The button shows the text pointer it is given (a resource
// string or the record's static text). The theme factory takes its colours
// from the resource manager's theme table.
class DGTextButtonFactory : public DGAbstractFocusControlFactory
{
public:
    DGFocusControl* Create(void* surface, int menuX, int menuY, void* param) override;
    static DGTextButtonFactory theFactory;
};

class DGThemeTextButtonFactory : public DGAbstractFocusControlFactory
{
public:
    DGFocusControl* Create(void* surface, int menuX, int menuY, void* param) override;
    static DGThemeTextButtonFactory theFactory;
};
