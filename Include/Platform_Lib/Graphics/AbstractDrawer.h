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

class DGAbstractTextDrawer : public DGAbstractDrawer
{
public:
    explicit DGAbstractTextDrawer(DGVisualComponent* owner = nullptr) : DGAbstractDrawer(owner) {}
    void SetMainImage(int imageId) override = 0;
};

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
    // manager owns it from then on.
    void AddDrawer(int state, DrawerCategory category, DGAbstractDrawer** drawer);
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
