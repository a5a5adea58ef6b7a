// The quick-word store over Mvt_Ini: seven sections "0" (newest) to "6",
// each with the word as hexadecimal ("CONTENT") and when it was stored
// ("TIME").
#include "KbdQuickWord.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "KeyboardUtil.h"
#include "Mvt_Ini.h"
#include "RegularFile.h"

namespace
{

char kFilePath[] = "/usr/local/etc/tavrune/quickwordmemoryfile.ini";
char kContent[] = "CONTENT";
char kTime[] = "TIME";
char kBlank[] = " ";

int HexDigit(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

void SectionName(char (&name)[4], int i)
{
    std::snprintf(name, sizeof name, "%d", i);
}

// Bytes of text kept: at most MAX_WORD_BYTES, ending at a character boundary,
// so that the hex line stays within what the INI reader reads back.
size_t KeptLength(const char* text)
{
    size_t n = std::strlen(text);
    if (n <= KbdQuickWordMemoryFile::MAX_WORD_BYTES)
        return n;
    n = KbdQuickWordMemoryFile::MAX_WORD_BYTES;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

char g_emptyWord[1] = {0};

// The file opened for the saves of one change, without waiting on what is
// not a regular file: kFileNotRegular (said, with what follows) when such a
// thing stands there; kFileNotOpened when it cannot be made (a failed save
// is not reported: the history is a convenience).
int OpenForSaving(const char* outcome)
{
    return OpenRegularFile(kFilePath, O_WRONLY | O_CREAT, "KbdQuickWord", outcome);
}

} // namespace

int KbdQuickWord::transferUTF8ToAscII_needfree(char** out, char* text)
{
    if (!out || !text)
        return -1;
    size_t n = std::strlen(text);
    char* s = static_cast<char*>(std::malloc(2 * n + 1));
    if (!s)
        return -1;
    static const char digits[] = "0123456789ABCDEF";
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        s[2 * i] = digits[c >> 4];
        s[2 * i + 1] = digits[c & 15];
    }
    s[2 * n] = '\0';
    *out = s;
    return 0;
}

int KbdQuickWord::transferAscIIToUTF8_needfree(char** out, char* hex)
{
    if (!out || !hex)
        return -1;
    size_t n = std::strlen(hex);
    char* s = static_cast<char*>(std::malloc(n + 1));
    if (!s)
        return -1;
    size_t o = 0;
    for (size_t i = 0; i < n; i += 2) {
        int hi = HexDigit(static_cast<unsigned char>(hex[i]));
        int lo = i + 1 < n ? HexDigit(static_cast<unsigned char>(hex[i + 1])) : -1;
        if (hi < 0 || lo < 0) {
            std::free(s);
            *out = nullptr;
            return -1;
        }
        s[o++] = static_cast<char>(hi << 4 | lo);
    }
    s[o] = '\0';
    *out = s;
    return 0;
}

KbdQuickWordMemoryFile::KbdQuickWordMemoryFile() : m_pIni(new Mvt_Ini()), m_nWordLength(0)
{
    for (int i = 0; i < WORD_COUNT; ++i)
        m_pWords[i] = nullptr;
    // A FIFO or a device in the file's place is never waited on: the slots
    // start empty, as for a missing file.
    const int fd =
        OpenRegularFile(kFilePath, O_RDONLY, "KbdQuickWord", "the quick words start empty");
    if (fd >= 0) {
        m_pIni->loadOpenFile(fd);
        close(fd);
    }
}

KbdQuickWordMemoryFile::~KbdQuickWordMemoryFile()
{
    delete m_pIni;
    for (int i = 0; i < WORD_COUNT; ++i)
        std::free(m_pWords[i]);
}

int KbdQuickWordMemoryFile::getQuickWordNum()
{
    return WORD_COUNT;
}

void KbdQuickWordMemoryFile::setWordStringLength(unsigned length)
{
    m_nWordLength = length;
    // One byte at least: every buffer holds its terminator.
    size_t bytes = length ? length : 1;
    for (int i = 0; i < WORD_COUNT; ++i) {
        std::free(m_pWords[i]);
        m_pWords[i] = static_cast<char*>(std::calloc(bytes, 1));
    }
}

char* KbdQuickWordMemoryFile::getQuickWordString(int i)
{
    if (i < 0 || i >= WORD_COUNT)
        return nullptr;
    char* word = m_pWords[i];
    if (!word) {
        g_emptyWord[0] = '\0';
        return g_emptyWord;
    }
    word[0] = '\0';
    char name[4];
    SectionName(name, i);
    char* decoded = nullptr;
    if (transferAscIIToUTF8_needfree(&decoded, m_pIni->getStrValue(name, kContent)) == 0) {
        // A word that is not well-formed UTF-8 (a damaged file) is skipped:
        // it would reach the bar and the confirmed text as it stands.
        size_t n = VkbdIsWellFormedUtf8(decoded) ? std::strlen(decoded) : 0;
        size_t room = m_nWordLength ? m_nWordLength - 1 : 0;
        if (n > room) {
            // Whole characters only: the word goes into the edit box and onto
            // the bar.
            n = room;
            while (n > 0 && (static_cast<unsigned char>(decoded[n]) & 0xC0) == 0x80)
                --n;
        }
        std::memcpy(word, decoded, n);
        word[n] = '\0';
        std::free(decoded);
    }
    return word;
}

void KbdQuickWordMemoryFile::Save(int fd)
{
    // The whole file again, in place of what it held.
    if (lseek(fd, 0, SEEK_SET) == 0 && ftruncate(fd, 0) == 0)
        m_pIni->saveOpenFile(fd);
}

int KbdQuickWordMemoryFile::setQuickWordString(char* text)
{
    char* hex = nullptr;
    if (!text) {
        std::printf("Error to transfer text from UTF8 to ASCLL");
        return -1;
    }
    size_t kept = KeptLength(text);
    char* cut = static_cast<char*>(std::malloc(kept + 1));
    if (!cut)
        return -1;
    std::memcpy(cut, text, kept);
    cut[kept] = '\0';
    int rc = transferUTF8ToAscII_needfree(&hex, cut);
    std::free(cut);
    if (rc != 0) {
        std::printf("Error to transfer text from UTF8 to ASCLL");
        return -1;
    }
    const int fd = OpenForSaving("the word is not stored");
    if (fd == kFileNotRegular) {
        std::free(hex);
        return -1;
    }

    int slot = WORD_COUNT - 1;
    for (int i = 0; i < WORD_COUNT; ++i) {
        char name[4];
        SectionName(name, i);
        const char* content = m_pIni->getStrValue(name, kContent);
        if (content && std::strcmp(content, hex) == 0) {
            slot = i;
            break;
        }
        unsigned long long t;
        if (m_pIni->getU64IntValue(name, kTime, &t) != 0) {
            slot = WORD_COUNT - 1;
            break;
        }
    }

    for (int k = slot; k > 0; --k) {
        char from[4], to[4];
        SectionName(from, k - 1);
        SectionName(to, k);
        const char* content = m_pIni->getStrValue(from, kContent);
        const char* when = m_pIni->getStrValue(from, kTime);
        if (!content || !when)
            continue; // nothing stored there yet
        // Copies: the values belong to the nodes being rewritten.
        char* c = strdup(content);
        char* w = strdup(when);
        if (c && w) {
            m_pIni->setStrValue(to, kContent, c);
            m_pIni->setStrValue(to, kTime, w);
        }
        std::free(c);
        std::free(w);
        Save(fd);
    }

    char top[4];
    SectionName(top, 0);
    m_pIni->setU64IntValue(top, kTime, static_cast<unsigned long long>(std::time(nullptr)));
    m_pIni->setStrValue(top, kContent, hex);
    std::free(hex);
    Save(fd);
    if (fd >= 0)
        close(fd);
    return 0;
}

int KbdQuickWordMemoryFile::clearQuickWordString()
{
    const int fd = OpenForSaving("the quick words are not cleared");
    if (fd == kFileNotRegular)
        return -1;
    for (int i = 0; i < WORD_COUNT; ++i) {
        char name[4];
        SectionName(name, i);
        m_pIni->setU64IntValue(name, kTime, static_cast<unsigned long long>(std::time(nullptr)));
        m_pIni->setStrValue(name, kContent, kBlank);
        Save(fd);
    }
    if (fd >= 0)
        close(fd);
    return 0;
}

KbdQuickWord* KbdQuickWordSingleton::p = nullptr;
KbdQuickWordSingleton::AutoPtr KbdQuickWordSingleton::m_autoPtr;

KbdQuickWordSingleton::AutoPtr::~AutoPtr()
{
    delete KbdQuickWordSingleton::p;
    KbdQuickWordSingleton::p = nullptr;
}

KbdQuickWord* KbdQuickWordSingleton::GetInstance(ENUM_QUICK_WORD kind)
{
    if (kind != QUICK_WORD_MEMORY_FILE)
        return nullptr;
    if (!p)
        p = new KbdQuickWordMemoryFile();
    return p;
}
