// The pinyin layouts' dictionary: the file's blocks by initial letter, the
// lookup of typed letters and the candidate pages.
#include "PinyinDict.h"

#include "DictFile.h"
#include "RegularFile.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

static const char kInitials[] = "abcdefghjklmnopqrstwxyz";

void VkbdSetValidWord(char* word, const char* text)
{
    if (!word)
        return;
    size_t n = text ? strlen(text) : 0;
    if (n > 5) {
        n = 5;
        // Never keep the first bytes of a character without its last.
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    if (n)
        memcpy(word, text, n);
    word[n] = '\0';
}

bool VkbdCandidateCharacter(const char* candidate, char out[4])
{
    const char* dot = candidate ? strchr(candidate, '.') : nullptr;
    if (!dot || strlen(dot + 1) < 3)
        return false;
    memcpy(out, dot + 1, 3);
    out[3] = '\0';
    return true;
}

int VkbdPinyinKeyMappingBtnID(const char* key, const char* const* labels)
{
    if (!key || !key[0])
        return -1;
    if (strcmp(key, " ") == 0)
        return 32;
    if (key[0] >= '0' && key[0] <= '9' && key[1] == '\0')
        return key[0] >= '1' && key[0] <= '5' ? 61 + (key[0] - '1') : -1;
    for (int i = 0; labels && i < 66; ++i)
        if (labels[i] && strcmp(labels[i], key) == 0)
            return i;
    return -1;
}

void VkbdReferClear(char refer[6][PinyinDictionary::kReferLen])
{
    for (int i = 0; i < 6; ++i)
        strcpy(refer[i], " ");
}

PinyinDictionary::PinyinDictionary()
    : m_ppPinyinDict(nullptr), m_CurEntry(-1), m_EntryCount(0), m_DictCapacity(450)
{
    memset(m_LetterIndex, 0, sizeof m_LetterIndex);
}

PinyinDictionary::~PinyinDictionary()
{
    FreePYDict();
}

static void FreeEntry(PinyinDictEntry* e)
{
    if (!e)
        return;
    VkbdFreeDictCharacters(e->count, e->characters);
    free(e->pinyin);
    free(e);
}

void PinyinDictionary::FreePYDict()
{
    if (m_ppPinyinDict) {
        for (int i = 0; i < m_EntryCount; ++i)
            FreeEntry(m_ppPinyinDict[i]);
        free(m_ppPinyinDict);
    }
    m_ppPinyinDict = nullptr;
    m_EntryCount = 0;
    m_CurEntry = -1;
    m_DictCapacity = 450;
    memset(m_LetterIndex, 0, sizeof m_LetterIndex);
}

bool PinyinDictionary::CheckBuffer()
{
    if (m_EntryCount < m_DictCapacity)
        return true;
    int capacity = m_DictCapacity * 2;
    void* grown = realloc(m_ppPinyinDict, sizeof(PinyinDictEntry*) * static_cast<size_t>(capacity));
    if (!grown) {
        printf("can not realloc memory ");
        return false;
    }
    m_ppPinyinDict = static_cast<PinyinDictEntry**>(grown);
    m_DictCapacity = capacity;
    printf("%s: (%d) AddressBufferSize = %d \n", "CheckBuffer", 127, m_DictCapacity);
    return true;
}

// One entry from a line already stripped of its end; null when the line has
// no usable key. *nomem is set when memory ran out.
static PinyinDictEntry* ParseLine(const char* line, bool* nomem)
{
    const char* p = line;
    while (*p && !isalpha(static_cast<unsigned char>(*p)))
        ++p;
    const char* key = p;
    while (*p && isalpha(static_cast<unsigned char>(*p)))
        ++p;
    size_t keyLen = static_cast<size_t>(p - key);
    if (keyLen == 0)
        return nullptr;
    if (keyLen > PinyinDictionary::kMaxLetters) {
        // Longer than the 8-byte key buffer: skipped, not cut to a wrong key.
        printf("ERROR: parsing pinyin DICT error...");
        return nullptr;
    }
    const char* tab = strchr(p, '\t');
    const char* chars = tab ? tab + 1 : p + strlen(p);

    PinyinDictEntry* e = static_cast<PinyinDictEntry*>(calloc(1, sizeof *e));
    if (!e) {
        *nomem = true;
        return nullptr;
    }
    e->pinyin = static_cast<char*>(calloc(8, 1));
    if (!e->pinyin || !VkbdMakeDictCharacters(chars, &e->count, &e->characters)) {
        FreeEntry(e);
        *nomem = true;
        return nullptr;
    }
    memcpy(e->pinyin, key, keyLen);
    return e;
}

int PinyinDictionary::LoadPYDict(const char* path)
{
    printf("%s: (%d) \n", "LoadPYDict", 64);
    FreePYDict();
    char* line = static_cast<char*>(malloc(kLineBuffer));
    if (!line)
        return -1;
    FILE* f = OpenRegularStream(path, "LoadPYDict", "no candidates from it");
    if (!f) {
        free(line);
        return -1;
    }
    m_ppPinyinDict =
        static_cast<PinyinDictEntry**>(calloc(m_DictCapacity, sizeof(PinyinDictEntry*)));
    if (!m_ppPinyinDict) {
        fclose(f);
        free(line);
        return -2;
    }
    int result = 0;
    int blocks = 0;
    char previous = 0;
    while (VkbdReadDictLine(f, line, kLineBuffer)) {
        if (strlen(line) <= 1)
            continue;
        bool nomem = false;
        PinyinDictEntry* e = ParseLine(line, &nomem);
        if (nomem) {
            result = -2;
            break;
        }
        if (!e)
            continue;
        if (blocks == 0 || e->pinyin[0] != previous) {
            // The index has room for the 23 initials only; later blocks are not read.
            if (blocks == kBlocks) {
                FreeEntry(e);
                break;
            }
            m_LetterIndex[blocks++] = m_EntryCount;
            previous = e->pinyin[0];
        }
        if (!CheckBuffer()) {
            FreeEntry(e);
            result = -2;
            break;
        }
        m_ppPinyinDict[m_EntryCount++] = e;
    }
    // The block after the last ends at the entry count; blocks the file lacks are empty.
    for (int k = blocks; k <= kBlocks; ++k)
        m_LetterIndex[k] = m_EntryCount;
    fclose(f);
    free(line);
    return result;
}

bool PinyinDictionary::isValidCharacter(char c)
{
    return whatShengCharacter(c) >= 0;
}

int PinyinDictionary::whatShengCharacter(char c)
{
    int lower = tolower(static_cast<unsigned char>(c));
    if (lower == 0)
        return -1;
    const char* at = strchr(kInitials, lower);
    return at ? static_cast<int>(at - kInitials) : -1;
}

int PinyinDictionary::whatYunMu(const char* letters, int begin, int end) const
{
    if (!m_ppPinyinDict || begin < 0 || end > m_EntryCount || begin >= end)
        return -1;
    size_t len = strlen(letters);
    if (len == 1) {
        int c = tolower(static_cast<unsigned char>(letters[0]));
        return strchr("aemno", c) ? begin : -1;
    }
    int second = tolower(static_cast<unsigned char>(letters[1]));
    if (!strchr("aeiouvnrgh", second))
        return -1;
    for (int i = begin; i < end; ++i) {
        const char* py = m_ppPinyinDict[i]->pinyin;
        if (strlen(py) == len && strncasecmp(py, letters, len) == 0)
            return i;
    }
    return -1;
}

bool PinyinDictionary::InputPinYinAvailable(const char* letters, const char* path)
{
    m_CurEntry = -1;
    size_t len = strlen(letters);
    if (len == 0 || len > kMaxLetters || !isValidCharacter(letters[0]))
        return false;
    if (!m_ppPinyinDict)
        LoadPYDict(path);
    if (!m_ppPinyinDict)
        return false;
    int block = whatShengCharacter(letters[0]);
    m_CurEntry = whatYunMu(letters, m_LetterIndex[block], m_LetterIndex[block + 1]);
    return m_CurEntry != -1;
}

int PinyinDictionary::CandidateCount() const
{
    if (!m_ppPinyinDict || m_CurEntry < 0 || m_CurEntry >= m_EntryCount)
        return 0;
    return *m_ppPinyinDict[m_CurEntry]->count;
}

void PinyinDictionary::AppendReference(int page, char refer[6][kReferLen]) const
{
    int n = CandidateCount();
    int pages = (n + 4) / 5;
    snprintf(refer[0], kReferLen, "%d/%d", page + 1, pages);
    for (int i = 0; i < 5; ++i) {
        int k = 5 * page + i;
        if (page < 0 || k >= n)
            break;
        snprintf(refer[i + 1], kReferLen, "%d.%s", i + 1,
                 m_ppPinyinDict[m_CurEntry]->characters[k]);
    }
}

int PinyinDictionary::GetIndexLimit() const
{
    if (m_CurEntry < 0)
        return -1;
    int n = CandidateCount();
    return n % 5 == 0 ? n / 5 - 1 : n / 5;
}

bool PinyinDictionary::IsSelectNumValid(char digit, int page) const
{
    if (digit < '1' || digit > '5' || page < 0)
        return false;
    return 5 * page + (digit - '1') < CandidateCount();
}

bool VkbdPinyinTypeLetter(char* input, int* letterCount, int* shownCount, char letter,
                          int* clearFirst)
{
    *clearFirst = 0;
    if (*shownCount > 0 && *letterCount == 0) {
        *clearFirst = *shownCount;
        *shownCount = 0;
    }
    if (*letterCount >= PinyinDictionary::kMaxLetters) {
        printf("the enter has reached MaxLength[7],can not enter a letter anymore");
        return false;
    }
    input[*letterCount] = letter;
    input[*letterCount + 1] = '\0';
    ++*letterCount;
    if (*letterCount > *shownCount)
        *shownCount = *letterCount;
    return true;
}

int VkbdPinyinDeleteLetter(char* input, int* letterCount, int* shownCount)
{
    if (*shownCount > 0 && *letterCount == 0)
        *letterCount = *shownCount;
    if (*letterCount < 2) {
        int deleted = *letterCount == 1 ? 1 : 0;
        input[0] = '\0';
        *letterCount = 0;
        *shownCount = 0;
        return deleted;
    }
    input[*letterCount - 1] = '\0';
    --*letterCount;
    --*shownCount;
    return 1;
}
