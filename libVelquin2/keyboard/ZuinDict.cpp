// The Zhuyin layout's dictionary, symbol classes, combination rules and the
// spelling of symbol sequences in pinyin with a tone digit.
#include "ZuinDict.h"

#include "DictFile.h"
#include "RegularFile.h"
#include "PinyinDict.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

const char* const s_ZuinButtonLabel[66] = {
    "ㄅ",   "ㄆ",   "ㄇ", "ㄈ", "ㄉ", "ㄊ", "ㄋ",   "ㄌ",   "ㄍ",  "ㄎ",  "Input history",
    "ㄏ",   "ㄐ",   "ㄑ", "ㄒ", "ㄓ", "ㄔ", "ㄕ",   "ㄖ",   "ㄗ",  "ㄘ",  " Clear",
    "ㄙ",   "一",   "ㄨ", "ㄩ", "ㄚ", "ㄛ", "ㄜ",   "ㄝ",   "ㄞ",  "ㄟ",  " Space",
    "ㄠ",   "ㄡ",   "ㄢ", "ㄣ", "ㄤ", "ㄥ", "ㄦ",   "ˇ",    "ˋ",   "ˊ",   "˙",
    " ",    "-",    ".",  "@",  "_",  "\\", "www.", ".com", ".tw", ".cn", ".org",
    ".edu", ".net", " ",  " ",  " ",  "  ", " ",    " ",    " ",   " ",   " "};

const char* const s_ZuinSymbol[66] = {
    "ㄅ",   "ㄆ",   "ㄇ", "ㄈ", "ㄉ", "ㄊ", "ㄋ",   "ㄌ",   "ㄍ",  "ㄎ",  "Input history",
    "ㄏ",   "ㄐ",   "ㄑ", "ㄒ", "ㄓ", "ㄔ", "ㄕ",   "ㄖ",   "ㄗ",  "ㄘ",  " Clear",
    "ㄙ",   "一",   "ㄨ", "ㄩ", "ㄚ", "ㄛ", "ㄜ",   "ㄝ",   "ㄞ",  "ㄟ",  "Space",
    "ㄠ",   "ㄡ",   "ㄢ", "ㄣ", "ㄤ", "ㄥ", "ㄦ",   "ˇ",    "ˋ",   "ˊ",   "˙",
    " ",    "-",    ".",  "@",  "_",  "\\", "www.", ".com", ".tw", ".cn", ".org",
    ".edu", ".net", " ",  " ",  " ",  " ",  " ",    " ",    " ",   " ",   " "};

const char* const s_ZuinKeyMap[42][2] = {
    {"1", "ㄅ"}, {"2", "ㄉ"}, {"3", "ˇ"},  {"4", "ˋ"},  {"5", "ㄓ"}, {"6", "ˊ"},  {"7", "˙"},
    {"8", "ㄚ"}, {"9", "ㄞ"}, {"0", "ㄢ"}, {"-", "ㄦ"}, {"q", "ㄆ"}, {"w", "ㄊ"}, {"e", "ㄍ"},
    {"r", "ㄩ"}, {"t", "ㄔ"}, {"y", "ㄗ"}, {"u", "一"}, {"i", "ㄜ"}, {"o", "ㄟ"}, {"p", "ㄣ"},
    {"a", "ㄇ"}, {"s", "ㄋ"}, {"d", "ㄎ"}, {"f", "ㄑ"}, {"g", "ㄕ"}, {"h", "ㄛ"}, {"j", "ㄨ"},
    {"k", "ㄘ"}, {"l", "ㄠ"}, {";", "ㄤ"}, {"z", "ㄈ"}, {"x", "ㄌ"}, {"c", "ㄏ"}, {"v", "ㄒ"},
    {"b", "ㄖ"}, {"n", "ㄙ"}, {"m", "ㄐ"}, {",", "ㄝ"}, {".", "ㄡ"}, {"/", "ㄥ"}, {" ", "Space"}};

// Class (0 initial, 1 medial, 2 final, 3 tone, 4 none) and pinyin part by index.
static int SymbolClass(int i)
{
    if ((i >= 0 && i <= 9) || (i >= 11 && i <= 20) || i == 22)
        return 0;
    if (i >= 23 && i <= 25)
        return 1;
    if ((i >= 26 && i <= 31) || (i >= 33 && i <= 39))
        return 2;
    if (i >= 40 && i <= 42)
        return 3;
    return 4;
}

static const char* SymbolPinyin(int i)
{
    static const char* const parts[66] = {
        "b",  "p",  "m",  "f",  "d",   "t",   "n",  "l",  "g",  "k",  nullptr,
        "h",  "j",  "q",  "x",  "zh",  "ch",  "sh", "r",  "z",  "c",  nullptr,
        "s",  "i",  "u",  "v",  "a",   "o",   "e",  "e:", "ai", "ei", nullptr,
        "ao", "ou", "an", "en", "ang", "eng", "er", "4",  "3",  "2"};
    return i >= 0 && i < 66 ? parts[i] : nullptr;
}

static const char kInitials[] = "abcdefghjklmnopqrstwxyz";

ZuinDictionary::ZuinDictionary()
    : m_ppZuinEntries(nullptr), m_ppZuinKeys(nullptr), m_EntryCount(0), m_CurEntry(-1)
{
    memset(m_LetterIndex, 0, sizeof m_LetterIndex);
}

ZuinDictionary::~ZuinDictionary()
{
    AllFree();
}

static void FreeEntry(ZuinDictEntry* e)
{
    if (!e)
        return;
    VkbdFreeDictCharacters(e->count, e->characters);
    free(e);
}

void ZuinDictionary::AllFree()
{
    if (m_ppZuinEntries) {
        for (int i = 0; i < m_EntryCount; ++i)
            FreeEntry(m_ppZuinEntries[i]);
        free(m_ppZuinEntries);
    }
    if (m_ppZuinKeys) {
        for (int i = 0; i < kMaxEntries; ++i)
            free(m_ppZuinKeys[i]);
        free(m_ppZuinKeys);
    }
    m_ppZuinEntries = nullptr;
    m_ppZuinKeys = nullptr;
    m_EntryCount = 0;
    m_CurEntry = -1;
    memset(m_LetterIndex, 0, sizeof m_LetterIndex);
}

int ZuinDictionary::LoadPYDict(int which)
{
    return LoadPYDictFile(which == 6 ? "./UTF8-pinyinwithtone.map"
                                     : "./UTF8-pinyinwithtoneSCH.map");
}

int ZuinDictionary::LoadPYDictFile(const char* path)
{
    AllFree();
    FILE* f = OpenRegularStream(path, "LoadPYDictFile", "no candidates from it");
    if (!f)
        return -1;
    m_ppZuinEntries = static_cast<ZuinDictEntry**>(calloc(kMaxEntries, sizeof(ZuinDictEntry*)));
    m_ppZuinKeys = static_cast<char**>(calloc(kMaxEntries, sizeof(char*)));
    char* line = static_cast<char*>(malloc(kLineBuffer));
    if (!m_ppZuinEntries || !m_ppZuinKeys || !line) {
        free(line);
        fclose(f);
        return -2;
    }
    int c0 = fgetc(f), c1 = fgetc(f);
    if (c0 == 0xEF && c1 == 0xBB)
        fgetc(f);
    else
        rewind(f);

    int result = 0;
    int blocks = 0;
    while (VkbdReadDictLine(f, line, kLineBuffer)) {
        size_t n = strlen(line);
        if (n <= 1)
            continue;
        const char* tab = strchr(line, '\t');
        size_t keyLen = tab ? static_cast<size_t>(tab - line) : n;
        if (keyLen >= kKeyBuffer) {
            printf("ERROR: parsing pinyin DICT error...");
            continue;
        }
        if (keyLen == 0)
            continue;
        // The table holds 2000 entries; the rest of the file is not read.
        if (m_EntryCount == kMaxEntries)
            break;
        bool newBlock = m_EntryCount == 0 || line[0] != m_ppZuinKeys[m_EntryCount - 1][0];
        if (newBlock && blocks == kBlocks)
            break;
        const char* chars = tab ? tab + 1 : line + n;
        char* key = static_cast<char*>(calloc(kKeyBuffer, 1));
        ZuinDictEntry* e = static_cast<ZuinDictEntry*>(calloc(1, sizeof *e));
        if (!key || !e || !VkbdMakeDictCharacters(chars, &e->count, &e->characters)) {
            free(key);
            FreeEntry(e);
            result = -2;
            break;
        }
        memcpy(key, line, keyLen);
        if (newBlock)
            m_LetterIndex[blocks++] = m_EntryCount;
        m_ppZuinKeys[m_EntryCount] = key;
        m_ppZuinEntries[m_EntryCount++] = e;
    }
    for (int k = blocks; k <= kBlocks; ++k)
        m_LetterIndex[k] = m_EntryCount;
    free(line);
    fclose(f);
    return result;
}

bool ZuinDictionary::getcharacter(const char* text, int* pos, char out[4])
{
    const unsigned char* t = reinterpret_cast<const unsigned char*>(text);
    int at = *pos;
    if (!t[at])
        return false;
    size_t left = strlen(text + at);
    int len = 1;
    if ((t[at] == 0xE3 || t[at] == 0xE4) && left >= 3)
        len = 3;
    else if (t[at] == 0xCB && left >= 2)
        len = 2;
    memcpy(out, text + at, len);
    out[len] = '\0';
    *pos = at + len;
    return true;
}

int ZuinDictionary::mapkey(const char* symbol)
{
    if (!symbol || !symbol[0])
        return -1;
    for (int i = 0; i < 66; ++i)
        if (strcmp(symbol, s_ZuinSymbol[i]) == 0)
            return i;
    return -1;
}

const char* ZuinDictionary::keyboard_mapping(char key)
{
    if (!key)
        return nullptr;
    for (const auto& pair : s_ZuinKeyMap)
        if (pair[0][0] == key)
            return pair[1];
    return nullptr;
}

bool ZuinDictionary::AppendChar(char* T, const char* text0, const char* S)
{
    bool blank = strcmp(text0, " ") == 0;
    size_t have = blank ? 0 : strlen(text0), n = strlen(S);
    if (have + n >= 31)
        return false;
    memcpy(T, text0, have);
    memcpy(T + have, S, n + 1);
    return true;
}

int ZuinDictionary::KeyMappingBtnID(char* key)
{
    if (!key)
        return -1;
    if (key[0] == ' ') {
        strcpy(key, "_");
        return 32;
    }
    const char* symbol = keyboard_mapping(key[0]);
    if (!symbol)
        return -1;
    for (int i = 0; i < 66; ++i)
        if (strcmp(s_ZuinButtonLabel[i], symbol) == 0) {
            strcpy(key, s_ZuinButtonLabel[i]);
            return i;
        }
    return -1;
}

int ZuinDictionary::getcharactertype(const char* symbol)
{
    int i = mapkey(symbol);
    return i < 0 ? 4 : SymbolClass(i);
}

static bool IsToneDigit(char c)
{
    return c >= '0' && c <= '4';
}

// Edits on a zero-terminated buffer of at least 48 bytes.
static void InsertAt(char* buf, size_t at, const char* s)
{
    size_t n = strlen(s), len = strlen(buf);
    if (len + n >= 47)
        return;
    memmove(buf + at + n, buf + at, len - at + 1);
    memcpy(buf + at, s, n);
}
static void EraseAt(char* buf, size_t at, size_t n)
{
    memmove(buf + at, buf + at + n, strlen(buf + at + n) + 1);
}
static void ReplaceAt(char* buf, size_t at, size_t n, const char* s)
{
    EraseAt(buf, at, n);
    InsertAt(buf, at, s);
}

void ZuinDictionary::zuinspec(char* buf)
{
    if (!buf[0])
        return;
    // 1. Initials that stand alone take "i".
    if (strchr("czrs", buf[0])) {
        if (buf[1] == '\0' || IsToneDigit(buf[1]))
            InsertAt(buf, 1, "i");
        else if (buf[1] == 'h' && (buf[2] == '\0' || IsToneDigit(buf[2])))
            InsertAt(buf, 2, "i");
    }
    // 2. ien -> in.
    if (char* p = strstr(buf, "ien"))
        EraseAt(buf, static_cast<size_t>(p - buf) + 1, 1);
    // 3. A leading i or v takes y.
    if (buf[0] == 'i' || buf[0] == 'v') {
        if (buf[1] == '\0' || IsToneDigit(buf[1]) || buf[1] == 'n' || buf[0] == 'v')
            InsertAt(buf, 0, "y");
        else
            buf[0] = 'y';
    }
    // 4. A leading u becomes w (wu alone).
    if (buf[0] == 'u') {
        if (buf[1] == '\0' || IsToneDigit(buf[1]))
            InsertAt(buf, 0, "w");
        else
            buf[0] = 'w';
    }
    // 5. veng -> yong, or io after an initial.
    if (char* p = strstr(buf, "veng")) {
        size_t at = static_cast<size_t>(p - buf);
        if (at == 1 && buf[0] == 'y')
            ReplaceAt(buf, at, 4, "ong");
        else
            ReplaceAt(buf, at, 2, "io");
    }
    // 6. After j, q, x, y the letters u and v change places.
    if (strchr("jqxy", buf[0]) && buf[1]) {
        if (buf[1] == 'v')
            buf[1] = 'u';
        else if (buf[1] == 'u')
            buf[1] = 'v';
    }
    // 7. The shortened finals.
    size_t len = strlen(buf);
    if (len >= 4 && buf[1] == 'i' && strncmp(buf + 2, "ou", 2) == 0)
        EraseAt(buf, 2, 1);
    else if (len >= 4 && buf[1] == 'u' && strncmp(buf + 2, "ei", 2) == 0)
        EraseAt(buf, 2, 1);
    else if (len >= 5 && buf[2] == 'u' && strncmp(buf + 3, "ei", 2) == 0)
        EraseAt(buf, 3, 1);
    else if (len >= 6 && buf[2] == 'u' && strncmp(buf + 3, "eng", 3) == 0)
        ReplaceAt(buf, 2, 4, "ong");
    else if (len >= 5 && buf[2] == 'u' && strncmp(buf + 3, "en", 2) == 0)
        EraseAt(buf, 3, 1);
    else if (len >= 5 && buf[1] == 'u' && strncmp(buf + 2, "eng", 3) == 0)
        ReplaceAt(buf, 1, 4, "ong");
    else if (len >= 4 && buf[1] == 'u' && strncmp(buf + 2, "en", 2) == 0)
        EraseAt(buf, 2, 1);
}

int ZuinDictionary::map2py(char* out, const char* symbols)
{
    char buf[48];
    memset(buf, 0, sizeof buf);
    int pos = 0;
    char sym[4];
    while (getcharacter(symbols, &pos, sym)) {
        int i = mapkey(sym);
        if (i < 0) {
            printf("cannot find character,");
            break;
        }
        const char* part = SymbolPinyin(i);
        if (!part)
            continue;
        size_t have = strlen(buf), n = strlen(part);
        if (have + n > kTextLen - 1)
            break;
        memcpy(buf + have, part, n + 1);
    }
    zuinspec(buf);
    buf[kTextLen - 1] = '\0';
    strcpy(out, buf);
    return static_cast<int>(strlen(out));
}

static bool StartsWithAny(const char* t, const char* const* list)
{
    for (; *list; ++list)
        if (strncmp(t, *list, strlen(*list)) == 0)
            return true;
    return false;
}

bool ZuinDictionary::Validtype(const char* T, const char* S)
{
    size_t len = strlen(T);
    // A text with no class (the neutral-tone mark ˙, a blank) never joins the
    // input, not even after its first symbol.
    if (getcharactertype(S) == 4)
        return false;
    if (len < 6)
        return true;
    char P[4] = {0};
    memcpy(P, T + (len / 3) * 3 - 6, 3);
    if (strcmp(P, "一") == 0 && strcmp(S, "ㄚ") == 0) {
        static const char* const starts[] = {"ㄐ", "ㄑ", "ㄒ", "ㄌ", nullptr};
        return len == 6 || StartsWithAny(T, starts);
    }
    if (strcmp(P, "ㄩ") == 0 && strcmp(S, "ㄚ") == 0)
        return false;
    if (strcmp(P, "ㄨ") == 0 && strcmp(S, "ㄚ") == 0) {
        static const char* const starts[] = {"ㄓ", "ㄕ", "ㄔ", "ㄍ", "ㄎ", "ㄏ", nullptr};
        return len < 9 || StartsWithAny(T, starts);
    }
    return getcharactertype(S) > getcharactertype(P);
}

int ZuinDictionary::BlockOf(const char* pinyin) const
{
    const char* at = pinyin[0] ? strchr(kInitials, pinyin[0]) : nullptr;
    return at ? static_cast<int>(at - kInitials) : -1;
}

bool ZuinDictionary::IsValid(const char* T, const char* S) const
{
    size_t len = strlen(T);
    char P[4] = {0};
    if (len >= 6)
        memcpy(P, T + len - 6, 3);
    if (strcmp(S, "ㄜ") == 0) {
        static const char* const starts[] = {"ㄅ", "ㄐ", "ㄑ", "ㄆ", "ㄒ",
                                             "ㄈ", "一", "ㄩ", "ㄨ", nullptr};
        if (StartsWithAny(T, starts) || strcmp(P, "ㄨ") == 0 || strcmp(P, "一") == 0)
            return false;
    }
    if (strcmp(S, "ㄛ") == 0 && len >= 6) {
        static const char* const lips[] = {"ㄅ", "ㄆ", "ㄇ", "ㄈ", "ㄨ", nullptr};
        if (!StartsWithAny(P, lips) && !(len == 6 && strcmp(P, "一") == 0))
            return false;
    }
    char py[kTextLen];
    map2py(py, T);
    int block = BlockOf(py);
    if (block < 0 || !m_ppZuinKeys)
        return false;
    size_t n = strlen(py);
    for (int i = m_LetterIndex[block]; i < m_LetterIndex[block + 1]; ++i)
        if (strncmp(m_ppZuinKeys[i], py, n) == 0)
            return true;
    return false;
}

bool ZuinDictionary::predict_try(const char* T0, const char* S, char* out) const
{
    size_t len = strlen(T0);
    if (strlen(S) != 3 || getcharactertype(S) == 4 || len < 3)
        return false;
    char last[4] = {0};
    memcpy(last, T0 + len - 3, 3);
    if (static_cast<unsigned char>(last[1]) != 0x84 && strcmp(last, "一") != 0)
        return false;
    if (getcharactertype(last) > getcharactertype(S))
        return false;
    char T[kTextLen];
    if (len >= sizeof T)
        return false;
    memcpy(T, T0, len - 3);
    memcpy(T + len - 3, S, 4);
    if (!IsValid(T, S))
        return false;
    strcpy(out, T);
    return true;
}

bool ZuinDictionary::check(const char* T)
{
    m_CurEntry = -1;
    char py[kTextLen];
    map2py(py, T);
    int block = BlockOf(py);
    if (block < 0 || !m_ppZuinKeys)
        return false;
    for (int i = m_LetterIndex[block]; i < m_LetterIndex[block + 1]; ++i)
        if (strcmp(m_ppZuinKeys[i], py) == 0) {
            m_CurEntry = i;
            return true;
        }
    return false;
}

int ZuinDictionary::CandidateCount() const
{
    if (!m_ppZuinEntries || m_CurEntry < 0 || m_CurEntry >= m_EntryCount)
        return 0;
    return *m_ppZuinEntries[m_CurEntry]->count;
}

void ZuinDictionary::AppendReference(int page, const char* input, char refer[6][kTextLen],
                                     char pageText[8]) const
{
    int n = CandidateCount();
    int pages = (n + 4) / 5;
    snprintf(refer[0], kTextLen, "%s%s%d/%d", input, "->", page + 1, pages);
    char text[24];
    snprintf(text, sizeof text, "%d/%d", page + 1, pages);
    size_t len = strlen(text) < 7 ? strlen(text) : 7;
    memcpy(pageText, text, len);
    pageText[len] = '\0';
    for (int i = 0; i < 5; ++i) {
        int k = 5 * page + i;
        if (page < 0 || k >= n)
            break;
        snprintf(refer[i + 1], kTextLen, " %d.%s", i + 1,
                 m_ppZuinEntries[m_CurEntry]->characters[k]);
    }
}

int ZuinDictionary::GetIndexLimit() const
{
    if (m_CurEntry < 0)
        return -1;
    int n = CandidateCount();
    return n < 6 ? 0 : (n - 1) / 5;
}

bool ZuinDictionary::IsSelectNumValid(char digit, int page) const
{
    if (digit < '1' || digit > '5' || page < 0 || m_CurEntry < 0)
        return false;
    return 5 * page + (digit - '1') < CandidateCount();
}

bool ZuinDictionary::SelectSymbol(char* text0, int* zuinLength, const char* S, char* editText)
{
    editText[0] = '\0';
    if (*zuinLength > 0 && *zuinLength < kTextLen)
        text0[*zuinLength] = '\0';
    else
        strcpy(text0, " ");
    char T[kTextLen];
    bool blank = strcmp(text0, " ") == 0;
    if (AppendChar(T, text0, S)) {
        char predicted[kTextLen];
        if (Validtype(T, S) && IsValid(T, S)) {
            strcpy(text0, T);
            *zuinLength += static_cast<int>(strlen(S));
        } else if (!blank && predict_try(text0, S, predicted)) {
            strcpy(text0, predicted);
        }
    }
    int n = *zuinLength < kTextLen ? *zuinLength : kTextLen - 1;
    memcpy(editText, text0, n);
    editText[n] = '\0';
    m_CurEntry = -1;
    return *zuinLength > 0 && check(text0);
}
