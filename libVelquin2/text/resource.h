// The resource manager: string tables of the on-screen-display language, the
// string-name index, the numbered image table, the font renderer and theme colours.
// flashpane's reduced build (VQ_FLASHPANE) keeps the string tables and the renderer.
#pragma once

#include <pthread.h>
#include <stdint.h>

#include "Platform_Lib/Graphics/DGTypes.h"
#include "SetupTypes.h"

class FontRenderer;

// Ten colours of one theme entry.
struct ThemeColorEntry {
    uint32_t focusBg;
    uint32_t unfocusBg;
    uint32_t inactiveBg;
    uint32_t focusText;
    uint32_t unfocusText;
    uint32_t inactiveText;
    uint32_t staticColor;
    uint32_t status;
    uint32_t warning;
    uint32_t reserve;
};

// One entry of the string-name index: a name of "id_list.txt" (null when the
// file had no line for the id) and its string id.
struct StringIdEntry {
    char* name;
    int id;
};

class ResourceMgr
{
public:
    // The singleton holder: zero when the library is loaded; its destructor
    // deletes a manager that still exists when the library is unloaded.
    class AutoPtr
    {
    public:
        ResourceMgr* m_p;
        ~AutoPtr();
        operator ResourceMgr*() const { return m_p; }
    };
    static AutoPtr p;

    static char* m_ResourcePath;
    static int m_StringNum;
    static char* const* m_pFontFileNameArray;

#ifndef VQ_FLASHPANE
    static int Init(char* resourcePath, int stringNum, const char* const* imageNames,
                    int imageCount, char* const* fontNames);
#endif
    // The manager, created on the first call; null (with the reason printed)
    // when it cannot be created.
    static ResourceMgr* GetInstance();

    ResourceMgr();
    ~ResourceMgr();

    bool SetLanguage(int language);
    bool LoadStringTable(const char* path);
#ifndef VQ_FLASHPANE
    osd_language GetLanguage(int);
#endif
    // Defined with the text renderer (resource_font.cpp); weak, so a build
    // without the renderer links, and its managers never hold a renderer.
    bool GetFontRenderer(FontRenderer** out, osd_language language) __attribute__((weak));

#ifndef VQ_FLASHPANE
    int GetString(int id, char** out);
    int GetString(char* name, char** out);
    int GetStringEx(char* text, char* out, unsigned size);
    int GetFontFilePath(char* out);
    int LoadImage(int index, DGIMAGEHDR** out);
    int GetImageFilePath(char* out, int index);
    void UnloadImage(int index);
    int SetImageCache(DGIMAGEHDR* header, void* cache, int, int);

    uint32_t GetFocusBgColor(int i);
    uint32_t GetUnfocusBgColor(int i);
    uint32_t GetInactiveBgColor(int i);
    uint32_t GetFocusTextColor(int i);
    uint32_t GetUnfocusTextColor(int i);
    uint32_t GetInactiveTextColor(int i);
    uint32_t GetStaticColor(int i);
    uint32_t GetStatusColor(int i);
    uint32_t GetWarningColor(int i);
    uint32_t GetReserveColor(int i);
#endif

private:
#ifndef VQ_FLASHPANE
    static const int kRendererSlots = 18;
#else
    static const int kRendererSlots = 16;
#endif

#ifndef VQ_FLASHPANE
    void _probe_string_id_list();
    void _free_string_id_list();
    int _get_string_id_index(char* name);
    static int _string_id_compare(const void* a, const void* b);
    const ThemeColorEntry* ThemeEntry(int i) const;
#endif
    void UnloadStrings();

    // With the renderer (resource_font.cpp); only reached for a filled slot.
    void SetRenderersLanguage(int language) __attribute__((weak));
    void DeleteRenderers() __attribute__((weak));

    DGIMAGEHDR** m_ppImageHdr;
    int* m_pImageRefCount;
    FontRenderer* m_pFontRenderer[kRendererSlots];
    char** m_ppStringTable;
    char* m_pStringContent;
    osd_language m_Language;
    pthread_mutex_t m_ImageMutex;
    bool m_bThemeColorLoaded;
    int m_ThemeColorNum;
    ThemeColorEntry** m_ppThemeColor;
    StringIdEntry* m_pStringIdList;

    // The table sizes this manager was made with: Init may change the
    // configuration later, but never the size of arrays that exist.
    int m_StringCount;
    int m_ImageCount;
    bool m_bConstructed;
};

extern const char** pStringFileNameArray;
#ifdef VQ_FLASHPANE
extern const char* string_filename[16];
#else
unsigned int ConvertStringToColor(char* text);

extern const char* const* pImageFileNameArray;
extern int ImageFileNameArraySize;
extern const char* string_filename[6];
extern char* font_filename[17];
extern char* array_font_filename[1];
extern const char* image_filename[131];
extern int IMAGE_NUM;
extern const char* icon_subdir[8];
extern bool s_bLastImageWasPng;
#endif
