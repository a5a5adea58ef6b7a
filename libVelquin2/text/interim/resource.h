// INTERIM, for this branch only: ResourceMgr with just what the character
// decoding uses (the singleton holder and the renderer). The resource
// manager's own resource.h replaces this folder.
#ifndef VELQUIN_INTERIM_RESOURCE_H
#define VELQUIN_INTERIM_RESOURCE_H

#include "SetupTypes.h"

class FontRenderer;

class ResourceMgr
{
public:
    class AutoPtr
    {
    public:
        ResourceMgr* m_p;
        operator ResourceMgr*() const { return m_p; }
    };
    static AutoPtr p;
    // Weak until the resource manager is part of the library, so the library
    // loads without it (see LigatureRenderer).
    bool GetFontRenderer(FontRenderer** out, osd_language language) __attribute__((weak));
};

#endif
