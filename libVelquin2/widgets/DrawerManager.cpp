// DGDrawerManager: one drawer chain per category and focus state, drawn in
// the order background, border, text; owns every drawer registered with it.
#include "Platform_Lib/Graphics/AbstractDrawer.h"

#include <stdio.h>
#include <stdlib.h>

#include "DrawerChain.h"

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

bool DGChainLoops(const DGAbstractDrawer* start)
{
    const DGAbstractDrawer* slow = start;
    const DGAbstractDrawer* fast = start;
    while (fast != nullptr && fast->m_pNext != nullptr) {
        slow = slow->m_pNext;
        fast = fast->m_pNext->m_pNext;
        if (slow == fast)
            return true;
    }
    return false;
}

bool DGChainHas(const DGAbstractDrawer* start, const DGAbstractDrawer* drawer)
{
    const DGAbstractDrawer* slow = start;
    const DGAbstractDrawer* fast = start;
    while (slow != nullptr) {
        if (slow == drawer)
            return true;
        slow = slow->m_pNext;
        fast = fast != nullptr && fast->m_pNext != nullptr ? fast->m_pNext->m_pNext : nullptr;
        if (fast != nullptr && fast == slow) {
            // A loop: the drawers before slow were looked at; the loop's
            // others lie once round from here.
            const DGAbstractDrawer* d = slow;
            do {
                if (d == drawer)
                    return true;
                d = d->m_pNext;
            } while (d != slow);
            return false;
        }
    }
    return false;
}

HRESULT DGPrependChain(DGAbstractDrawer** head, DGAbstractDrawer* drawer, const char* function,
                       int state)
{
    if (drawer == nullptr)
        return HR_OK;
    DGAbstractDrawer* const old = *head;
    DGAbstractDrawer* last = nullptr;
    if (DGJoinChain(old, drawer, &last, [old](const DGAbstractDrawer* d) {
            return DGChainHas(old, d);
        }) != DGCHAIN_JOIN) {
        printf("%s: drawer %p is in the chain of state %d already or would close a loop; not "
               "added\n",
               function, static_cast<void*>(drawer), state);
        return HR_FAIL;
    }
    if (last != nullptr)
        last->m_pNext = old;
    *head = drawer;
    return HR_OK;
}

// Whether a chain of this manager reaches drawer.
bool DGDrawerManager::IsRegistered(const DGAbstractDrawer* drawer) const
{
    for (int category = 0; category < CATEGORY_COUNT; ++category)
        for (int state = 0; state < STATE_COUNT; ++state)
            if (DGChainHas(heads[category][state], drawer))
                return true;
    return false;
}

HRESULT DGDrawerManager::AddDrawer(int state, DrawerCategory category, DGAbstractDrawer** pp)
{
    if (pp == nullptr || *pp == nullptr)
        return HR_OK;
    if (!ValidSlot(state, category))
        return HR_FAIL;
    DGAbstractDrawer* drawer = *pp;
    DGAbstractDrawer*& head = heads[category][state];
    // The new chain is hung in front of the old one. A chain that already
    // leads into the old head is not linked twice; one that leads into any
    // other registered drawer would make a loop or give that drawer two
    // owners, and one that loops would be walked for ever: both are refused.
    DGAbstractDrawer* last = nullptr;
    switch (DGJoinChain(head, drawer, &last,
                        [this](const DGAbstractDrawer* d) { return IsRegistered(d); })) {
    case DGCHAIN_REFUSED:
        printf("DGDrawerManager::AddDrawer: drawer %p is in a chain already or would close a "
               "loop (category %d, state %d); not added\n",
               static_cast<void*>(drawer), int(category), state);
        return HR_FAIL;
    case DGCHAIN_JOIN:
        if (last != nullptr)
            last->m_pNext = head;
        head = drawer;
        break;
    case DGCHAIN_IS_HEAD:
        break;
    }
    ForgetRemoved(drawer);
    return HR_OK;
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
