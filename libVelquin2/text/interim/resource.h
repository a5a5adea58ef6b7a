// ResourceMgr as the character decoding sees it: the singleton holder and the
// renderer it hands out.
#pragma once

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
    // Weak, so the library loads without a resource manager (see
    // LigatureRenderer).
    bool GetFontRenderer(FontRenderer** out, osd_language language) __attribute__((weak));
};
