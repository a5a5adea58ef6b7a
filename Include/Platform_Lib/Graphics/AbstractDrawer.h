// Drawers: small objects that each paint one layer (background, border,
// text) of a component for one focus state, linked in chains; and the drawer
// manager every component owns, which keeps the chains per category and
// state, draws them and deletes them.
#pragma once

#include "Platform_Lib/Graphics/DGTypes.h"
#include "SetupTypes.h"

class DGVisualComponent;

// Virtual table: complete and deleting destructor, DrawImpl, GetMainColor,
// SetMainColor, SetMainImage.
class DGAbstractDrawer
{
public:
    explicit DGAbstractDrawer(DGVisualComponent* owner = nullptr)
        : m_pNext(nullptr), m_pOwner(owner)
    {
    }
    // Frees the rest of the chain, so a chain is freed from its head.
    virtual ~DGAbstractDrawer();
    // Paints this drawer only.
    virtual HRESULT DrawImpl(SURFACEHANDLE surface) = 0;
    // Base: the next drawer's colour, 0 at the end of the chain.
    virtual int GetMainColor();
    // Base: passes the colour along the chain.
    virtual void SetMainColor(int color);
    // Pure, with a base body that passes the id along the chain.
    virtual void SetMainImage(int imageId) = 0;

    // Draws the chain that starts here: the end of the chain first, this
    // drawer last (on top).
    HRESULT Draw(SURFACEHANDLE surface);

    static void SetDefaultDimension(_rectangle_dimension dimension);
    // Every drawer passes its rectangle and font size through these before
    // drawing; this system defines no adaptation, so they return their input.
    static _rectangle_dimension RefreshDimension(int x, int y, int w, int h);
    static int RefreshFontSize(int size);

    static _rectangle_dimension m_defaultDimension;

    DGAbstractDrawer* m_pNext;   // owned: the rest of the chain
    DGVisualComponent* m_pOwner; // the component painted; not owned
};

class DGAbstractBackgroundDrawer : public DGAbstractDrawer
{
public:
    explicit DGAbstractBackgroundDrawer(DGVisualComponent* owner = nullptr)
        : DGAbstractDrawer(owner)
    {
    }
    void SetMainImage(int imageId) override = 0;
};

class DGAbstractBorderDrawer : public DGAbstractDrawer
{
public:
    explicit DGAbstractBorderDrawer(DGVisualComponent* owner = nullptr) : DGAbstractDrawer(owner) {}
    void SetMainImage(int imageId) override = 0;
};

class DGAbstractTextButton;
class FontRenderer;

typedef osd_language ENUM_OSD_LANGUAGE;
// Font number and font style as the text drawers keep them (0 and 2 by default).
enum ENUM_FONT : int {};
enum ENUM_FONT_STYLE : int {};

// Virtual table after the six of DGAbstractDrawer: SetLanguage,
// SetSecondaryColor, SetFontSize, SetTextStyle, SetFontStyle, SetTextColor,
// SetFontID, GetFontSize, GetTextStyle, SetTextCharSetByDefaultSetting,
// getTextCharSetByDefaultSetting, GetFontStyle, GetFontID.
class DGAbstractTextDrawer : public DGAbstractDrawer
{
public:
    explicit DGAbstractTextDrawer(DGVisualComponent* owner = nullptr)
        : DGAbstractDrawer(owner), m_pButton(nullptr), m_pFont(nullptr), m_bFontReady(false),
          m_ppText(nullptr)
    {
    }
    // The drawer of button for state: keeps the address of the button's text
    // pointer, never the text.
    DGAbstractTextDrawer(DGAbstractTextButton* button, int state);
    void SetMainImage(int imageId) override = 0;

    // Fetches the renderer of language; without one the drawer stays as it
    // was (the reason is printed).
    virtual void SetLanguage(ENUM_OSD_LANGUAGE language);
    virtual void SetSecondaryColor(int color) = 0;
    virtual void SetFontSize(int size) = 0;
    virtual void SetTextStyle(int style) = 0;
    virtual void SetFontStyle(ENUM_FONT_STYLE style) = 0;
    virtual void SetTextColor(int color);
    virtual void SetFontID(ENUM_FONT font) = 0;
    virtual int GetFontSize() = 0;
    virtual int GetTextStyle() = 0;
    virtual void SetTextCharSetByDefaultSetting(bool bySetting);
    virtual bool getTextCharSetByDefaultSetting();
    virtual ENUM_FONT_STYLE GetFontStyle() = 0;
    virtual ENUM_FONT GetFontID() = 0;

    static char** GetTextButtonPointerToText(DGAbstractTextButton* button, int state);

    DGAbstractTextButton* m_pButton; // the owner as a button; not owned
    FontRenderer* m_pFont;           // the resource manager's; not owned
    bool m_bFontReady;               // SetLanguage has fetched m_pFont
    char** m_ppText;                 // the address of the button's text pointer

protected:
    // The renderer to draw with: the language's once SetLanguage has run,
    // else the current one, fetched every time. False (with the assertion
    // text printed) when the resource manager has none.
    bool FetchFont(const char* source, unsigned line, const char* function);
};

// Prints a failed condition the way an assertion does, without ending the
// program: the drawers answer such a failure with HR_FAIL.
void DGReportCondition(const char* expression, const char* source, unsigned line,
                       const char* function);

class DGDrawerManager
{
public:
    enum DrawerCategory {
        DRAWER_BACKGROUND = 0,
        DRAWER_BORDER = 1,
        DRAWER_TEXT = 2,
    };
    enum {
        CATEGORY_COUNT = 3,
        STATE_COUNT = 4,
        POOL_SIZE = 8,
    };

    DGDrawerManager();
    ~DGDrawerManager();

    // Draws, per category in the order background, border, text, the chain
    // of the state; state 2 falls back to the state-1 chain of a category
    // that has none of its own.
    HRESULT Draw(SURFACEHANDLE surface, int state);
    // *drawer (and the chain it heads) goes in front of the chain; the
    // manager owns it from then on. A drawer that heads the chain already
    // changes nothing; one that is in a chain of the manager already, or a
    // chain that loops or would make one, is refused: HR_FAIL with a message.
    HRESULT AddDrawer(int state, DrawerCategory category, DGAbstractDrawer** drawer);
    // Unlinks *drawer from the chain and keeps it for deletion.
    void RemoveDrawer(int state, DrawerCategory category, DGAbstractDrawer** drawer);

    DGAbstractDrawer* heads[CATEGORY_COUNT][STATE_COUNT];
    DGAbstractDrawer* pool[CATEGORY_COUNT][POOL_SIZE];

private:
    DGDrawerManager(const DGDrawerManager&) = delete;
    DGDrawerManager& operator=(const DGDrawerManager&) = delete;

    bool IsRegistered(const DGAbstractDrawer* drawer) const;
    void ForgetRemoved(const DGAbstractDrawer* drawer);
    void KeepRemoved(DGAbstractDrawer* drawer, int category);

    // Removed drawers for which the pool had no room: still owned, so they
    // are deleted with the manager rather than lost.
    DGAbstractDrawer** m_ppOverflow;
    int m_overflowCount;
};
