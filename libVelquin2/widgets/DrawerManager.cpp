// DGDrawerManager: one drawer chain per category and focus state, drawn in
// the order background, border, text; owns every drawer registered with it.
#include "Platform_Lib/Graphics/AbstractDrawer.h"

#include <stdlib.h>

static bool ValidSlot(int state, int category)
{
    return state >= 0 && state < DGDrawerManager::STATE_COUNT && category >= 0 &&
           category < DGDrawerManager::CATEGORY_COUNT;
}

DGDrawerManager::DGDrawerManager() : heads{}, pool{}, m_ppOverflow(nullptr), m_overflowCount(0) {}

DGDrawerManager::~DGDrawerManager()
{
    for (int category = 0; category < CATEGORY_COUNT; ++category) {
        for (int state = 0; state < STATE_COUNT; ++state)
            delete heads[category][state];
        for (int slot = 0; slot < POOL_SIZE; ++slot)
            delete pool[category][slot];
    }
    for (int i = 0; i < m_overflowCount; ++i)
        delete m_ppOverflow[i];
    free(m_ppOverflow);
}

HRESULT DGDrawerManager::Draw(SURFACEHANDLE surface, int state)
{
    if (state < 0 || state >= STATE_COUNT)
        return HR_OK;
    for (int category = 0; category < CATEGORY_COUNT; ++category) {
        DGAbstractDrawer* head = heads[category][state];
        if (head == nullptr && state == 2)
            head = heads[category][1];
        if (head != nullptr)
            head->Draw(surface);
    }
    return HR_OK;
}

// Whether a chain of this manager reaches drawer.
bool DGDrawerManager::IsRegistered(const DGAbstractDrawer* drawer) const
{
    for (int category = 0; category < CATEGORY_COUNT; ++category)
        for (int state = 0; state < STATE_COUNT; ++state)
            for (const DGAbstractDrawer* d = heads[category][state]; d != nullptr; d = d->m_pNext)
                if (d == drawer)
                    return true;
    return false;
}

void DGDrawerManager::AddDrawer(int state, DrawerCategory category, DGAbstractDrawer** pp)
{
    if (pp == nullptr || *pp == nullptr || !ValidSlot(state, category))
        return;
    DGAbstractDrawer* drawer = *pp;
    DGAbstractDrawer*& head = heads[category][state];
    // The new chain is hung in front of the old one. A chain that already
    // leads into the old head is not linked twice; one that leads into any
    // other registered drawer would make a loop or give that drawer two
    // owners, so it is refused (a drawer already registered included).
    DGAbstractDrawer* last = nullptr;
    for (DGAbstractDrawer* d = drawer; d != nullptr && d != head; d = d->m_pNext) {
        if (IsRegistered(d))
            return;
        last = d;
    }
    if (head != nullptr && last != nullptr && last->m_pNext == nullptr)
        last->m_pNext = head;
    head = drawer;
    ForgetRemoved(drawer);
}

void DGDrawerManager::RemoveDrawer(int state, DrawerCategory category, DGAbstractDrawer** pp)
{
    if (pp == nullptr || *pp == nullptr || !ValidSlot(state, category))
        return;
    DGAbstractDrawer* drawer = *pp;
    for (DGAbstractDrawer** link = &heads[category][state]; *link != nullptr;
         link = &(*link)->m_pNext) {
        if (*link != drawer)
            continue;
        *link = drawer->m_pNext;
        // The rest of the chain stays with the chain; a removed drawer that
        // still pointed into it would free it a second time.
        drawer->m_pNext = nullptr;
        KeepRemoved(drawer, category);
        return;
    }
}

// A drawer added again is owned through its chain; every pool slot that
// holds it lets go, whatever category it was removed from.
void DGDrawerManager::ForgetRemoved(const DGAbstractDrawer* drawer)
{
    for (int category = 0; category < CATEGORY_COUNT; ++category)
        for (int slot = 0; slot < POOL_SIZE; ++slot)
            if (pool[category][slot] == drawer)
                pool[category][slot] = nullptr;
    for (int i = 0; i < m_overflowCount;) {
        if (m_ppOverflow[i] == drawer)
            m_ppOverflow[i] = m_ppOverflow[--m_overflowCount];
        else
            ++i;
    }
}

void DGDrawerManager::KeepRemoved(DGAbstractDrawer* drawer, int category)
{
    for (int slot = 0; slot < POOL_SIZE; ++slot) {
        if (pool[category][slot] == nullptr) {
            pool[category][slot] = drawer;
            return;
        }
    }
    DGAbstractDrawer** grown = static_cast<DGAbstractDrawer**>(
        realloc(m_ppOverflow, sizeof(*m_ppOverflow) * (m_overflowCount + 1)));
    if (grown == nullptr)
        return; // no memory: the drawer stays with the caller, as before
    m_ppOverflow = grown;
    m_ppOverflow[m_overflowCount++] = drawer;
}
