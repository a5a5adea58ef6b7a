// The resource manager's font renderer: one renderer on the resource
// directory's first font file, handed to every caller. Built with the text
// renderer (vq_text).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>

#include "render.h"
#include "resource.h"

#ifdef VQ_FLASHPANE

// flashpane: a renderer per font file. A language outside 0 to 15 means the
// current one; languages whose font file names are equal share the slot of
// the first of them.
bool ResourceMgr::GetFontRenderer(FontRenderer** out, osd_language requested)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    int language = requested;
    if (language < 0 || language >= kRendererSlots)
        language = m_Language;
    if (language < 0 || language >= kRendererSlots)
        language = 0; // the current language may be out of range too
    char* const* names = m_pFontFileNameArray;
    if (names == nullptr || names[language] == nullptr || m_ResourcePath == nullptr)
        return false;
    int slot = language;
    for (int i = 0; i < kRendererSlots; ++i) {
        if (names[i] != nullptr && strcmp(names[i], names[language]) == 0) {
            slot = i;
            break;
        }
    }
    if (m_pFontRenderer[slot] == nullptr) {
        const size_t size = strlen(m_ResourcePath) + 1 + strlen(names[language]) + 1;
        char* path = static_cast<char*>(malloc(size));
        if (path == nullptr)
            return false;
        snprintf(path, size, "%s/%s", m_ResourcePath, names[language]);
        FontRenderer* renderer = new (std::nothrow) FontRenderer(path);
        free(path);
        if (renderer == nullptr || !renderer->HasEngine()) {
            delete renderer;
            return false;
        }
        m_pFontRenderer[slot] = renderer;
        renderer->setLanguage(m_Language);
    }
    *out = m_pFontRenderer[slot];
    return true;
}

#else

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

#endif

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
