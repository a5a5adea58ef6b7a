// The resource manager: configuration, construction, string tables and the
// string-name index, placeholder expansion, the image table with reference
// counts, path helpers, theme colours and ConvertStringToColor. flashpane's
// reduced build (VQ_FLASHPANE) keeps construction and the string tables.
#include "resource.h"

#include <ctype.h>
#include <errno.h>
#include <new>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <mutex>
#include <string>
#include <vector>

#include "FileStamp.h"
#include "RegularFile.h"
#include "SetupClass.h"
#ifndef VQ_FLASHPANE
#include "Platform_Lib/Graphics/DrawBitmap2.h"
#else
// flashpane has no settings store of its own: the settings pointer is bound
// weakly, and without one the language is 0.
extern SetupClass* g_fpSettings asm("_ZN10SetupClass5m_ptrE") __attribute__((weak));
#endif

namespace
{

#ifndef VQ_FLASHPANE
const char kSource[] = "resource";

// Ends the program as a failed assert() does; a missing configuration is a
// programming error of the caller.
[[noreturn]] void ResourceAssertFail(const char* expression, unsigned line)
{
    fflush(stdout);
    fprintf(stderr, "%s: %s:%u: %s: Assertion `%s' failed.\n", program_invocation_short_name,
            kSource, line, "ResourceMgr::ResourceMgr()", expression);
    abort();
}
#endif

// "%s/%s" of the resource directory and name in a heap buffer of exactly the
// needed size; null without memory.
char* JoinPath(const char* directory, const char* name)
{
    const size_t size = strlen(directory) + 1 + strlen(name) + 1;
    char* path = static_cast<char*>(malloc(size));
    if (path != nullptr)
        snprintf(path, size, "%s/%s", directory, name);
    return path;
}

// The largest string table read. Real tables are a few hundred KB; a larger
// file is damaged or not a table, and is refused before any memory is made
// for it (README, limits).
const long long kMaxStringTableBytes = 8ll << 20;

// String tables that failed to load, as they stood then: not read again
// until they change (a host asks for the manager at every draw, and a failed
// construction leaves none to ask). Kept for the process, as every
// construction is new, and for a few paths at most.
struct FailedTable {
    std::string path;
    FileStamp stamp;
};
const size_t kFailedTablesKept = 16;
std::mutex g_failedLock;
std::vector<FailedTable> g_failedTables;

// Whether the table at path, as stat found it, failed to load as it stands.
bool FailedAsItStands(const char* path, const struct stat& st)
{
    FileStamp now;
    if (!StampFromStat(st, &now))
        return false;
    std::lock_guard<std::mutex> hold(g_failedLock);
    for (const FailedTable& f : g_failedTables) {
        if (f.path == path)
            return f.stamp == now;
    }
    return false;
}

// Remembers (stamped) or forgets (null) that the table at path failed.
void RememberTable(const char* path, const FileStamp* failed)
{
    std::lock_guard<std::mutex> hold(g_failedLock);
    for (auto it = g_failedTables.begin(); it != g_failedTables.end(); ++it) {
        if (it->path == path) {
            g_failedTables.erase(it);
            break;
        }
    }
    if (failed == nullptr)
        return;
    if (g_failedTables.size() >= kFailedTablesKept)
        g_failedTables.erase(g_failedTables.begin());
    g_failedTables.push_back({path, *failed});
}

// The line of a table refused for its size, given as text: a 32-bit
// process cannot tell the size of a file of 2 GiB or more.
void SayTooLarge(const char* path, const char* size)
{
    printf("ResourceMgr: %s has %s bytes, more than a string table may have (%lld): not read\n",
           path, size, kMaxStringTableBytes);
}

} // namespace

char* ResourceMgr::m_ResourcePath = nullptr;
int ResourceMgr::m_StringNum = 0;
char* const* ResourceMgr::m_pFontFileNameArray = nullptr;

// Zero-initialised at load: no constructor runs, so a manager created by
// another library's static initialiser is never cleared afterwards.
ResourceMgr::AutoPtr ResourceMgr::p;

ResourceMgr::AutoPtr::~AutoPtr()
{
    delete m_p;
    m_p = nullptr;
}

const char** pStringFileNameArray = string_filename;

// Whether a renderer slot is filled: only GetFontRenderer fills them, so the
// renderer's helpers are there whenever this is true.
static bool AnyRenderer(FontRenderer* const* slots, int count)
{
    for (int i = 0; i < count; ++i) {
        if (slots[i] != nullptr)
            return true;
    }
    return false;
}

#ifdef VQ_FLASHPANE

ResourceMgr* ResourceMgr::GetInstance()
{
    if (p.m_p != nullptr)
        return p.m_p;
    // Nothing in flashpane configures a resource directory: no manager then,
    // rather than stopping the update screen.
    if (m_ResourcePath == nullptr) {
        printf("ResourceMgr: no resource directory (m_ResourcePath != 0 fails)\n");
        return nullptr;
    }
    ResourceMgr* manager = new (std::nothrow) ResourceMgr();
    if (manager == nullptr || !manager->m_bConstructed) {
        delete manager;
        return nullptr;
    }
    p.m_p = manager;
    return manager;
}

ResourceMgr::ResourceMgr()
    : m_ppImageHdr(nullptr), m_pImageRefCount(nullptr), m_pFontRenderer(), m_ppStringTable(nullptr),
      m_pStringContent(nullptr), m_Language(osd_language(0)), m_bThemeColorLoaded(false),
      m_ThemeColorNum(0), m_ppThemeColor(nullptr), m_pStringIdList(nullptr), m_StringCount(0),
      m_ImageCount(0), m_bConstructed(false)
{
    pthread_mutex_init(&m_ImageMutex, nullptr);
    if (m_ResourcePath == nullptr)
        return;
    const int language = &g_fpSettings != nullptr && g_fpSettings != nullptr
                             ? static_cast<int>(g_fpSettings->GetOsdLanguage())
                             : 0;
    if (!SetLanguage(language)) {
        printf("string table not found!!\n");
        return;
    }
    m_bConstructed = true;
}

#else

const char* const* pImageFileNameArray = nullptr;
int ImageFileNameArraySize = 0;
bool s_bLastImageWasPng = true;

int ResourceMgr::Init(char* resourcePath, int stringNum, const char* const* imageNames,
                      int imageCount, char* const* fontNames)
{
    m_ResourcePath = resourcePath;
    m_StringNum = stringNum;
    pImageFileNameArray = imageNames;
    ImageFileNameArraySize = imageCount;
    m_pFontFileNameArray = fontNames != nullptr ? fontNames : font_filename;
    return 0;
}

ResourceMgr* ResourceMgr::GetInstance()
{
    if (p.m_p != nullptr)
        return p.m_p;
    // A null directory (the keyboard's host may hand one) makes no manager:
    // its callers go on without, rather than the program ending.
    if (m_ResourcePath == nullptr) {
        printf("ResourceMgr: no resource directory (m_ResourcePath != 0 fails)\n");
        return nullptr;
    }
    ResourceMgr* manager = new (std::nothrow) ResourceMgr();
    if (manager == nullptr) {
        printf("ResourceMgr: no memory for the resource manager\n");
        return nullptr;
    }
    if (!manager->m_bConstructed) {
        // The constructor has said why; the next call tries again.
        delete manager;
        return nullptr;
    }
    p.m_p = manager;
    return manager;
}

ResourceMgr::ResourceMgr()
    : m_ppImageHdr(nullptr), m_pImageRefCount(nullptr), m_pFontRenderer(), m_ppStringTable(nullptr),
      m_pStringContent(nullptr), m_Language(osd_language(0)), m_bThemeColorLoaded(false),
      m_ThemeColorNum(0), m_ppThemeColor(nullptr), m_pStringIdList(nullptr), m_StringCount(0),
      m_ImageCount(0), m_bConstructed(false)
{
    pthread_mutex_init(&m_ImageMutex, nullptr);

    // clang-format off
    if (m_ResourcePath == 0)
        ResourceAssertFail("m_ResourcePath != 0", 176);
    if (m_StringNum == 0)
        ResourceAssertFail("m_StringNum != 0", 177);
    if (pImageFileNameArray == 0)
        ResourceAssertFail("pImageFileNameArray != 0", 178);
    if (ImageFileNameArraySize == 0)
        ResourceAssertFail("ImageFileNameArraySize != 0", 179);
    // clang-format on
    if (m_StringNum < 0 || ImageFileNameArraySize < 0) {
        printf("ResourceMgr: bad table sizes (strings %d, images %d)\n", m_StringNum,
               ImageFileNameArraySize);
        return;
    }
    m_StringCount = m_StringNum;
    m_ImageCount = ImageFileNameArraySize;

    _probe_string_id_list();

    m_ppImageHdr = static_cast<DGIMAGEHDR**>(calloc(m_ImageCount, sizeof(DGIMAGEHDR*)));
    m_pImageRefCount = static_cast<int*>(calloc(m_ImageCount, sizeof(int)));
    m_ppStringTable = static_cast<char**>(calloc(m_StringCount, sizeof(char*)));
    if (m_ppImageHdr == nullptr || m_pImageRefCount == nullptr || m_ppStringTable == nullptr) {
        printf("ResourceMgr: no memory for the tables\n");
        return;
    }

    int language = 0;
    if (SetupClass::m_ptr != nullptr) {
        language = SetupClass::m_ptr->GetOsdLanguage();
        if (static_cast<unsigned>(language) >= kRendererSlots) {
            language = 0;
            SetupClass::m_ptr->SetOsdLanguage(osd_language(0));
        }
    } else {
        printf("ResourceMgr: no settings, language 0\n");
    }

    if (!SetLanguage(language)) {
        printf("string table not found!!\n");
        return;
    }
    m_bConstructed = true;
}

#endif

ResourceMgr::~ResourceMgr()
{
    if (AnyRenderer(m_pFontRenderer, kRendererSlots))
        DeleteRenderers();
#ifndef VQ_FLASHPANE
    _free_string_id_list();
    if (m_ppImageHdr != nullptr) {
        for (int i = 0; i < m_ImageCount; ++i) {
            if (m_ppImageHdr[i] != nullptr)
                DG_FreeBmpHeader(m_ppImageHdr[i]);
        }
    }
#endif
    free(m_ppImageHdr);
    free(m_pImageRefCount);
    free(m_ppStringTable);
    free(m_pStringContent);
    if (m_ppThemeColor != nullptr) {
        for (int i = 0; i < m_ThemeColorNum; ++i)
            delete m_ppThemeColor[i];
        delete[] m_ppThemeColor;
    }
    pthread_mutex_destroy(&m_ImageMutex);
}

// ---- String tables -----------------------------------------------------------

bool ResourceMgr::SetLanguage(int language)
{
    m_Language = osd_language(language);
    if (AnyRenderer(m_pFontRenderer, kRendererSlots))
        SetRenderersLanguage(language);
    // The default table names languages 0 to 5 (flashpane's 0 to 15); any
    // other language reads the table of language 0 (m_Language keeps the one
    // asked for).
    int file = language;
    if (language < 0 ||
        (pStringFileNameArray == string_filename &&
         language >= static_cast<int>(sizeof string_filename / sizeof string_filename[0])))
        file = 0;
    if (pStringFileNameArray == nullptr || pStringFileNameArray[file] == nullptr ||
        m_ResourcePath == nullptr)
        return false;
    char* path = JoinPath(m_ResourcePath, pStringFileNameArray[file]);
    if (path == nullptr)
        return false;
    const bool loaded = LoadStringTable(path);
    free(path);
    return loaded;
}

void ResourceMgr::UnloadStrings()
{
    free(m_pStringContent);
    m_pStringContent = nullptr;
    if (m_ppStringTable != nullptr)
        memset(m_ppStringTable, 0, m_StringCount * sizeof(char*));
}

bool ResourceMgr::LoadStringTable(const char* path)
{
    struct stat st;
    const int looked = path != nullptr ? stat(path, &st) : -1;
    if (looked != 0 && path != nullptr && errno == EOVERFLOW) {
        SayTooLarge(path, "2147483648 or more");
        UnloadStrings();
        return false;
    }
    if (looked == 0 && FailedAsItStands(path, st)) {
        printf("ResourceMgr: %s failed to load and has not changed since: not read\n", path);
        UnloadStrings();
        return false;
    }
    // A FIFO or a device in the table's place is never waited on: said, and
    // the strings loaded stay.
    const int fd =
        path != nullptr ? OpenRegularFile(path, O_RDONLY, "ResourceMgr", "no strings from it") : -1;
    if (fd < 0) {
        printf("file open error :: %s!\n", path != nullptr ? path : "(null)");
        return false;
    }
    FileStamp stamp;
    const bool known = fstat(fd, &st) == 0;
    // Not stamped (times within the granule of the clock): tried again.
    const FileStamp* failed = known && StampFromStat(st, &stamp) ? &stamp : nullptr;
    const long long size = known ? static_cast<long long>(st.st_size) : -1;
    UnloadStrings();
#ifdef VQ_FLASHPANE
    // The string table is made on the first load, with the count of that time.
    if (m_ppStringTable == nullptr && m_StringNum > 0) {
        m_ppStringTable = static_cast<char**>(calloc(m_StringNum, sizeof(char*)));
        if (m_ppStringTable != nullptr)
            m_StringCount = m_StringNum;
    }
#endif
    if (size > kMaxStringTableBytes) {
        SayTooLarge(path, std::to_string(size).c_str());
        RememberTable(path, failed);
        close(fd);
        return false;
    }
    if (size <= 0 || m_ppStringTable == nullptr) {
        if (size <= 0)
            RememberTable(path, failed);
        close(fd);
        return false;
    }
#ifdef VQ_FLASHPANE
    char* content = static_cast<char*>(calloc(static_cast<size_t>(size) + 1, 1));
#else
    char* content = static_cast<char*>(malloc(static_cast<size_t>(size) + 1));
#endif
    if (content == nullptr) {
        close(fd);
        return false;
    }
    size_t got = 0;
    while (got < static_cast<size_t>(size)) {
        const ssize_t n = read(fd, content + got, static_cast<size_t>(size) - got);
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    // A file that shrank while being read ends where the read ended.
    content[got] = '\0';
    const char* end = content + got;

    char* at = content;
    m_ppStringTable[0] = content;
    for (int n = 1; n <= m_StringCount; ++n) {
        char* feed = static_cast<char*>(memchr(at, '\n', static_cast<size_t>(end - at)));
        if (feed == nullptr) {
            printf("m_StringNum:%d\n", m_StringCount);
            printf("i:%d \n", n);
#ifdef VQ_FLASHPANE
            printf("strPtr:%d\n", static_cast<int>(reinterpret_cast<uintptr_t>(end)));
            printf("fileSize:%d\n", static_cast<int>(got));
            printf("strPtr-m_pStringContent :%d \n", static_cast<int>(end - content));
#else
            printf("strPtr:%p\n", static_cast<const void*>(end));
            printf("fileSize:%d\n", static_cast<int>(got));
            printf("strPtr-m_pStringContent :%p \n", reinterpret_cast<void*>(end - content));
#endif
            printf("!!!!!!!!!! string table error !!!!!!!!!!\n");
            RememberTable(path, failed);
            free(content);
            memset(m_ppStringTable, 0, m_StringCount * sizeof(char*));
            return false;
        }
        *feed = '\0';
        at = feed + 1;
        if (n < m_StringCount)
            m_ppStringTable[n] = at;
    }
    m_pStringContent = content;
    return true;
}

#ifndef VQ_FLASHPANE

osd_language ResourceMgr::GetLanguage(int)
{
    return m_Language;
}

int ResourceMgr::GetString(int id, char** out)
{
    if (m_pStringContent == nullptr)
        return 0;
    if (id < 0 || id >= m_StringCount || id >= m_StringNum) {
        printf("%s(%d)-%s: NO physic strings ID = (%d),\n", kSource, 349, "GetString", id);
        return 0;
    }
    *out = m_ppStringTable[id];
    return 1;
}

int ResourceMgr::GetString(char* name, char** out)
{
    if (name == nullptr)
        return 0;
    const int id = _get_string_id_index(name);
    if (id < 0) {
        *out = name;
        return 1;
    }
    return GetString(id, out);
}

// As much of text as size - 1 bytes hold, terminated.
static void CopyCut(char* out, const char* text, unsigned size)
{
    size_t n = strlen(text);
    if (n > size - 1)
        n = size - 1;
    memcpy(out, text, n);
    out[n] = '\0';
}

int ResourceMgr::GetStringEx(char* text, char* out, unsigned size)
{
    if (text == nullptr || text[0] == '\0' || out == nullptr || size == 0)
        return 0;
    // One placeholder per turn: the text after a placeholder is expanded into
    // the room left behind what is written, however many placeholders follow.
    // Only the first turn decides the result.
    int result = -1;
    for (;;) {
        char* open = strstr(text, "$[");
        char* close = open != nullptr ? strchr(open + 2, ']') : nullptr;
        if (close == nullptr) {
            CopyCut(out, text, size);
            return result < 0 ? 0 : result;
        }

        char name[256] = {0};
        size_t nameLength = static_cast<size_t>(close - (open + 2));
        memcpy(name, open + 2, nameLength < sizeof name - 1 ? nameLength : sizeof name - 1);
        char* s = nullptr;
        GetString(name, &s);
        if (s == nullptr) {
            CopyCut(out, name, size);
            return result < 0 ? 1 : result;
        }

        size_t prefix = static_cast<size_t>(open - text);
        if (prefix > size - 1)
            prefix = size - 1;
        memcpy(out, text, prefix);
        size_t l = strlen(s);
        if (l > size - prefix - 1)
            l = size - prefix - 1;
        memcpy(out + prefix, s, l);
        out[prefix + l] = '\0';
        if (result < 0)
            result = l != 0 ? 1 : 0;
        // The rest starts right after the "]", however long the name was.
        if (close[1] == '\0')
            return result;
        text = close + 1;
        out += prefix + l;
        size -= static_cast<unsigned>(prefix + l);
    }
}

// ---- String-name index -------------------------------------------------------

int ResourceMgr::_string_id_compare(const void* a, const void* b)
{
    const char* x = static_cast<const StringIdEntry*>(a)->name;
    const char* y = static_cast<const StringIdEntry*>(b)->name;
    // Entries without a name sort after all named ones.
    if (x == nullptr || y == nullptr)
        return (x == nullptr) - (y == nullptr);
    return strcasecmp(x, y);
}

void ResourceMgr::_probe_string_id_list()
{
    char path[4096];
    if (snprintf(path, sizeof path, "%s/id_list.txt", m_ResourcePath) >=
        static_cast<int>(sizeof path))
        return;
    FILE* file = OpenRegularStream(path, "ResourceMgr", "no string names");
    if (file == nullptr)
        return;
    m_pStringIdList = static_cast<StringIdEntry*>(calloc(m_StringCount, sizeof(StringIdEntry)));
    if (m_pStringIdList == nullptr) {
        fclose(file);
        return;
    }
    char line[1024];
    for (int i = 0; i < m_StringCount && fgets(line, sizeof line, file) != nullptr; ++i) {
        const size_t n = strlen(line);
        if (n > 0 && line[n - 1] == '\n')
            line[n - 1] = '\0';
        m_pStringIdList[i].name = strdup(line);
        m_pStringIdList[i].id = i;
    }
    fclose(file);
    qsort(m_pStringIdList, m_StringCount, sizeof(StringIdEntry), _string_id_compare);
}

void ResourceMgr::_free_string_id_list()
{
    if (m_pStringIdList == nullptr)
        return;
    for (int i = 0; i < m_StringCount; ++i)
        free(m_pStringIdList[i].name);
    free(m_pStringIdList);
    m_pStringIdList = nullptr;
}

int ResourceMgr::_get_string_id_index(char* name)
{
    if (m_pStringIdList == nullptr || name == nullptr)
        return -1;
    StringIdEntry key = {name, -1};
    const void* found =
        bsearch(&key, m_pStringIdList, m_StringCount, sizeof(StringIdEntry), _string_id_compare);
    return found != nullptr ? static_cast<const StringIdEntry*>(found)->id : -1;
}

// ---- Paths and images --------------------------------------------------------

int ResourceMgr::GetFontFilePath(char* out)
{
    if (out == nullptr)
        return 0;
    sprintf(out, "%s/%s", m_ResourcePath, "font/AR_EGBJK.ttf");
    return 1;
}

int ResourceMgr::GetImageFilePath(char* out, int index)
{
    if (out == nullptr || index < 0 || index >= ImageFileNameArraySize || index >= m_ImageCount)
        return 0;
    sprintf(out, "%s/%s", m_ResourcePath, pImageFileNameArray[index]);
    return 1;
}

int ResourceMgr::LoadImage(int index, DGIMAGEHDR** out)
{
    pthread_mutex_lock(&m_ImageMutex);
    if (index < 0 || index >= ImageFileNameArraySize || index >= m_ImageCount) {
        pthread_mutex_unlock(&m_ImageMutex);
        return 0;
    }
    if (m_ppImageHdr[index] == nullptr) {
        char* path = JoinPath(m_ResourcePath, pImageFileNameArray[index]);
        DGIMAGEHDR* header = nullptr;
        if (path != nullptr) {
            // Only trying tells the kind of file; the last kind that loaded
            // is tried first.
            if (s_bLastImageWasPng) {
                if (DG_GetPngHeader(path, &header) != HR_OK || header == nullptr) {
                    header = nullptr;
                    printf("Loading Png File [%d] Failed.\n", index);
                    if (DG_GetBmpHeader(path, &header) == HR_OK && header != nullptr)
                        s_bLastImageWasPng = false;
                    else {
                        header = nullptr;
                        printf("Loading Bmp File [%d] Failed.\n", index);
                    }
                }
            } else {
                if (DG_GetBmpHeader(path, &header) != HR_OK || header == nullptr) {
                    header = nullptr;
                    if (DG_GetPngHeader(path, &header) == HR_OK && header != nullptr)
                        s_bLastImageWasPng = true;
                    else {
                        header = nullptr;
                        printf("Loading Png File [%d] Failed.\n", index);
                    }
                }
            }
            free(path);
        }
        m_ppImageHdr[index] = header;
    }
    *out = m_ppImageHdr[index];
    ++m_pImageRefCount[index];
    pthread_mutex_unlock(&m_ImageMutex);
    return 1;
}

void ResourceMgr::UnloadImage(int index)
{
    pthread_mutex_lock(&m_ImageMutex);
    if (index >= 0 && index < m_ImageCount && m_pImageRefCount[index] > 0) {
        if (--m_pImageRefCount[index] == 0) {
            if (m_ppImageHdr[index] != nullptr) {
                DG_ImageCacheRelease(m_ppImageHdr[index]->filename);
                DG_FreeBmpHeader(m_ppImageHdr[index]);
            }
            m_ppImageHdr[index] = nullptr;
        }
    }
    pthread_mutex_unlock(&m_ImageMutex);
}

int ResourceMgr::SetImageCache(DGIMAGEHDR* header, void* cache, int, int)
{
    pthread_mutex_lock(&m_ImageMutex);
    // The cache pointer lives in the header's unused words 14 on (one word on
    // the 32-bit targets, two on 64-bit hosts).
    if (header != nullptr)
        memcpy(header->reserved2, &cache, sizeof cache);
    pthread_mutex_unlock(&m_ImageMutex);
    return 0;
}

// ---- Theme colours -----------------------------------------------------------

const ThemeColorEntry* ResourceMgr::ThemeEntry(int i) const
{
    if (!m_bThemeColorLoaded || m_ppThemeColor == nullptr || i < 0 || i >= m_ThemeColorNum)
        return nullptr;
    return m_ppThemeColor[i];
}

#define VQ_THEME_GETTER(getter, field)                                                             \
    uint32_t ResourceMgr::getter(int i)                                                            \
    {                                                                                              \
        const ThemeColorEntry* entry = ThemeEntry(i);                                              \
        return entry != nullptr ? entry->field : 0;                                                \
    }
VQ_THEME_GETTER(GetFocusBgColor, focusBg)
VQ_THEME_GETTER(GetUnfocusBgColor, unfocusBg)
VQ_THEME_GETTER(GetInactiveBgColor, inactiveBg)
VQ_THEME_GETTER(GetFocusTextColor, focusText)
VQ_THEME_GETTER(GetUnfocusTextColor, unfocusText)
VQ_THEME_GETTER(GetInactiveTextColor, inactiveText)
VQ_THEME_GETTER(GetStaticColor, staticColor)
VQ_THEME_GETTER(GetStatusColor, status)
VQ_THEME_GETTER(GetWarningColor, warning)
VQ_THEME_GETTER(GetReserveColor, reserve)
#undef VQ_THEME_GETTER

// ---- Colour text ---------------------------------------------------------------

unsigned int ConvertStringToColor(char* text)
{
    if (text == nullptr)
        return 0;
    const char separators[3] = {',', ',', '}'};
    unsigned int component[3];
    for (int k = 0; k < 3; ++k) {
        char* at = strchr(text, separators[k]);
        if (at == nullptr)
            return 0;
        unsigned int value = 0;
        if (at - 1 >= text && isdigit(static_cast<unsigned char>(at[-1]))) {
            value += at[-1] - '0';
            at[-1] = ' ';
        }
        if (at - 2 >= text && isdigit(static_cast<unsigned char>(at[-2]))) {
            value += 10 * (at[-2] - '0');
            at[-2] = ' ';
        }
        if (at - 3 >= text && (at[-3] == '1' || at[-3] == '2')) {
            value += 100 * (at[-3] - '0');
            at[-3] = ' ';
        }
        *at = ' ';
        // Up to 299 can be written; a component never spills into the next.
        component[k] = value > 255 ? 255 : value;
    }
    return 0xFF000000u | component[0] << 16 | component[1] << 8 | component[2];
}

#endif
