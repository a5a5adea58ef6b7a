// Joining drawer chains. A chain is linked through m_pNext, a public field:
// a drawer added twice, or a chain linked into a loop by hand, is refused
// before anything walks it for ever or links it into a loop.
#pragma once

#include "Platform_Lib/Graphics/AbstractDrawer.h"

// Whether following m_pNext from start comes back to a drawer passed before.
bool DGChainLoops(const DGAbstractDrawer* start);

// Whether drawer is in the chain from start (a chain that loops is looked
// at once round).
bool DGChainHas(const DGAbstractDrawer* start, const DGAbstractDrawer* drawer);

enum DGChainJoin {
    DGCHAIN_JOIN,    // drawer's chain goes in front; *last, when set, takes head as its next
    DGCHAIN_IS_HEAD, // drawer is head already
    DGCHAIN_REFUSED, // a chain loops, or drawer's chain meets a taken drawer
};

// How the chain from drawer goes in front of the chain from head: walked up
// to head (a chain that already leads into head is not linked again), every
// drawer on the way must not be taken(d): already in head's chain, or
// anywhere else it has an owner.
template <class Taken>
DGChainJoin DGJoinChain(DGAbstractDrawer* head, DGAbstractDrawer* drawer, DGAbstractDrawer** last,
                        Taken taken)
{
    *last = nullptr;
    if (drawer == head)
        return DGCHAIN_IS_HEAD;
    if (DGChainLoops(drawer) || DGChainLoops(head))
        return DGCHAIN_REFUSED;
    DGAbstractDrawer* d = drawer;
    for (; d != nullptr && d != head; d = d->m_pNext) {
        if (taken(d))
            return DGCHAIN_REFUSED;
        *last = d;
    }
    if (d == head && head != nullptr)
        *last = nullptr;
    return DGCHAIN_JOIN;
}

// Puts drawer (and the chain it heads) in front of *head, the chain of a
// component's own list; a drawer in that chain already, or a chain that
// loops or would make one, is refused: HR_FAIL with a message naming
// function and state. A null drawer is ignored (HR_OK).
HRESULT DGPrependChain(DGAbstractDrawer** head, DGAbstractDrawer* drawer, const char* function,
                       int state);
