// The resource manager's font renderer: one renderer on the resource
// directory's first font file, handed to every caller. Built with the text
// renderer (vq_text).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>

#include "render.h"
#include "resource.h"

bool ResourceMgr::GetFontRenderer(FontRenderer** out, osd_language)
{
    if (out == nullptr)
        return false;
    if (m_pFontRenderer[0] == nullptr) {
        const char* name = m_pFontFileNameArray != nullptr ? m_pFontFileNameArray[0] : nullptr;
        if (m_ResourcePath == nullptr || name == nullptr) {
            *out = nullptr;
            return false;
        }
        const size_t size = strlen(m_ResourcePath) + 1 + strlen(name) + 1;
        char* path = static_cast<char*>(malloc(size));
        if (path == nullptr) {
            *out = nullptr;
            return false;
        }
        snprintf(path, size, "%s/%s", m_ResourcePath, name);
        FontRenderer* renderer = new (std::nothrow) FontRenderer(path);
        free(path);
        // A font that cannot be opened gives no renderer: slot 0 stays empty
        // and the next request tries again.
        if (renderer == nullptr || !renderer->HasEngine()) {
            delete renderer;
            *out = nullptr;
            return false;
        }
        m_pFontRenderer[0] = renderer;
        renderer->setLanguage(m_Language);
    }
    *out = m_pFontRenderer[0];
    return true;
}

void ResourceMgr::SetRenderersLanguage(int language)
{
    for (FontRenderer* renderer : m_pFontRenderer) {
        if (renderer != nullptr)
            renderer->setLanguage(language);
    }
}

void ResourceMgr::DeleteRenderers()
{
    for (FontRenderer*& renderer : m_pFontRenderer) {
        delete renderer;
        renderer = nullptr;
    }
}
