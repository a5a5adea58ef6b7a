// Mvt_Ini: the INI reader and writer over its in-memory list of sections and
// key/value pairs.
#include "Mvt_Ini.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace
{

// Lines are read 254 bytes at a time at most; a longer line is cut there and
// its remainder parsed as a line of its own. Stored files rely on this.
const int kLineBuffer = 255;

char* copyRange(const char* begin, const char* end)
{
    size_t n = static_cast<size_t>(end - begin);
    char* s = static_cast<char*>(std::malloc(n + 1));
    if (!s)
        return nullptr;
    std::memcpy(s, begin, n);
    s[n] = '\0';
    return s;
}

char* copyText(const char* s)
{
    return s ? copyRange(s, s + std::strlen(s)) : nullptr;
}

// Allocation failures of a node and of its copies are one failure: null (no
// exception leaves the library), nothing half made left behind.
Mvt_Ini::LLKeyValue* makeKeyValue(char* key, char* value)
{
    Mvt_Ini::LLKeyValue* kv = new (std::nothrow) Mvt_Ini::LLKeyValue(key, value);
    if (kv && ((key && !kv->m_pKey) || (value && !kv->m_pValue))) {
        delete kv;
        return nullptr;
    }
    return kv;
}

Mvt_Ini::LLSection* makeSection(char* name)
{
    Mvt_Ini::LLSection* s = new (std::nothrow) Mvt_Ini::LLSection(name);
    if (s && name && !s->m_pName) {
        delete s;
        return nullptr;
    }
    return s;
}

// Deletes the nodes from next on, one by one (a node's destructor would
// delete its successor): iterative, so a long chain cannot exhaust the stack.
template <class Node> void destroyChain(Node* next)
{
    while (next) {
        Node* after = next->m_pNext;
        next->m_pNext = nullptr;
        delete next;
        next = after;
    }
}

bool printable(unsigned char c)
{
    return c >= 0x21 && c <= 0x7E;
}

// Key or value text out of [begin, end): without single quotes, trimmed of
// every byte outside 0x21..0x7E at both ends (possibly empty); with two or
// more, the span from the first quote to the last, quotes included; with
// exactly one, absent. *ok is false only when memory ran out.
char* takeText(const char* begin, const char* end, bool* ok)
{
    *ok = true;
    const char* first =
        static_cast<const char*>(std::memchr(begin, '\'', static_cast<size_t>(end - begin)));
    if (first) {
        const char* last = end - 1;
        while (*last != '\'')
            --last;
        if (last == first)
            return nullptr;
        char* s = copyRange(first, last + 1);
        *ok = s != nullptr;
        return s;
    }
    while (begin < end && !printable(static_cast<unsigned char>(*begin)))
        ++begin;
    while (end > begin && !printable(static_cast<unsigned char>(end[-1])))
        --end;
    char* s = copyRange(begin, end);
    *ok = s != nullptr;
    return s;
}

// Two or more single quotes: the text strictly between the first and the last.
bool quotedSpan(const char* s, const char** begin, const char** end)
{
    if (!s)
        return false;
    const char* first = std::strchr(s, '\'');
    const char* last = std::strrchr(s, '\'');
    if (!first || first == last)
        return false;
    *begin = first + 1;
    *end = last;
    return true;
}

// Lines of a file as fgets with kLineBuffer reads them: up to and with a
// line feed, or kLineBuffer - 1 bytes, or what is left at the end.
class LineReader
{
public:
    explicit LineReader(int fd) : m_fd(fd), m_at(0), m_end(0), m_failed(false) {}
    // The next line into line (kLineBuffer bytes), terminated; false at the
    // end of the file or after a read error.
    bool Next(char* line)
    {
        int n = 0;
        while (n < kLineBuffer - 1) {
            if (m_at == m_end && !Fill())
                break;
            const char c = m_buffer[m_at++];
            line[n++] = c;
            if (c == '\n')
                break;
        }
        line[n] = '\0';
        return n > 0 && !m_failed;
    }
    bool Failed() const { return m_failed; }

private:
    bool Fill()
    {
        ssize_t got;
        do
            got = read(m_fd, m_buffer, sizeof m_buffer);
        while (got < 0 && errno == EINTR);
        m_failed = got < 0;
        m_at = 0;
        m_end = got > 0 ? static_cast<size_t>(got) : 0;
        return got > 0;
    }
    int m_fd;
    char m_buffer[4096];
    size_t m_at, m_end;
    bool m_failed;
};

// Text gathered into a buffer and written through to a descriptor; the
// first failed write fails the whole.
class Writer
{
public:
    explicit Writer(int fd) : m_fd(fd), m_used(0), m_failed(false) {}
    void Put(const char* text)
    {
        for (size_t n = std::strlen(text); n > 0;) {
            if (m_used == sizeof m_buffer)
                Drain();
            const size_t part = std::min(n, sizeof m_buffer - m_used);
            std::memcpy(m_buffer + m_used, text, part);
            m_used += part;
            text += part;
            n -= part;
        }
    }
    // Writes what is gathered; whether every byte reached the file.
    bool Flush()
    {
        Drain();
        return !m_failed;
    }

private:
    void Drain()
    {
        for (size_t done = 0; done < m_used && !m_failed;) {
            const ssize_t n = write(m_fd, m_buffer + done, m_used - done);
            if (n < 0 && errno == EINTR)
                continue;
            m_failed = n <= 0;
            done += n > 0 ? static_cast<size_t>(n) : 0;
        }
        m_used = 0;
    }
    int m_fd;
    char m_buffer[4096];
    size_t m_used;
    bool m_failed;
};

bool sameName(const char* a, const char* b)
{
    return a && b && std::strcmp(a, b) == 0;
}

// atoi semantics with the result clamped to int, as on the 32-bit targets
// where long is int: a number beyond the range never wraps to a small one.
int toInt(const char* s)
{
    long v = std::strtol(s, nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

} // namespace

// ---- Mvt_Ini::LLKeyValue ----

Mvt_Ini::LLKeyValue::LLKeyValue(char* key, char* value)
    : m_pKey(copyText(key)), m_pValue(copyText(value)), m_pNext(nullptr)
{
}

Mvt_Ini::LLKeyValue::~LLKeyValue()
{
    std::free(m_pKey);
    std::free(m_pValue);
    destroyChain(m_pNext);
}

int Mvt_Ini::LLKeyValue::getKeyValue(char** key, char** value)
{
    if (key)
        *key = m_pKey;
    if (value)
        *value = m_pValue;
    return 0;
}

int Mvt_Ini::LLKeyValue::setKeyValue(char* key, char* value)
{
    char* k = copyText(key);
    char* v = copyText(value);
    if ((key && !k) || (value && !v)) {
        std::free(k);
        std::free(v);
        return -1;
    }
    std::free(m_pKey);
    std::free(m_pValue);
    m_pKey = k;
    m_pValue = v;
    return 0;
}

Mvt_Ini::LLKeyValue* Mvt_Ini::LLKeyValue::getNextKeyValue()
{
    return m_pNext;
}

int Mvt_Ini::LLKeyValue::setNextKeyValue(char* key, char* value)
{
    if (m_pNext)
        return -1;
    m_pNext = makeKeyValue(key, value);
    return m_pNext ? 0 : -1;
}

// ---- Mvt_Ini::LLSection ----

Mvt_Ini::LLSection::LLSection(char* name)
    : m_pName(copyText(name)), m_pNext(nullptr), m_pHead(nullptr)
{
}

Mvt_Ini::LLSection::~LLSection()
{
    std::free(m_pName);
    delete m_pHead;
    destroyChain(m_pNext);
}

int Mvt_Ini::LLSection::getSectionName(char** name)
{
    if (name)
        *name = m_pName;
    return 0;
}

int Mvt_Ini::LLSection::setSectionName(char* name)
{
    char* n = copyText(name);
    if (name && !n)
        return -1;
    std::free(m_pName);
    m_pName = n;
    return 0;
}

Mvt_Ini::LLKeyValue* Mvt_Ini::LLSection::getHeadKeyValue()
{
    return m_pHead;
}

int Mvt_Ini::LLSection::setHeadKeyValue(char* key, char* value)
{
    if (m_pHead)
        return m_pHead->setKeyValue(key, value);
    m_pHead = makeKeyValue(key, value);
    return m_pHead ? 0 : -1;
}

Mvt_Ini::LLSection* Mvt_Ini::LLSection::getNextSection()
{
    return m_pNext;
}

int Mvt_Ini::LLSection::setNextSection(char* name)
{
    if (m_pNext)
        return -1;
    m_pNext = makeSection(name);
    return m_pNext ? 0 : -1;
}

// ---- Mvt_Ini ----

Mvt_Ini::Mvt_Ini() : m_pSectionHead(nullptr), m_pSectionCursor(nullptr) {}

Mvt_Ini::~Mvt_Ini()
{
    delete m_pSectionHead;
}

int Mvt_Ini::loadFile(char* path)
{
    // A FIFO or a pipe is read as a file is: callers of execute pass them.
    const int fd = path ? open(path, O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0)
        return -1;
    const int result = loadOpenFile(fd);
    close(fd);
    return result;
}

int Mvt_Ini::loadOpenFile(int fd)
{
    // Read into an object of its own: the contents are replaced only by a
    // file read to its end, never by part of one.
    Mvt_Ini fresh;
    LineReader reader(fd);
    char line[kLineBuffer];
    LLSection* current = nullptr; // opened by the last section line
    LLKeyValue* tail = nullptr;   // its last pair, so appending does not walk the list
    while (reader.Next(line)) {
        char* name;
        if (getSection_needfree(line, &name) == 0) {
            current = fresh.appendSection(name);
            std::free(name);
            tail = nullptr;
            if (!current)
                return -1; // out of memory
            continue;
        }
        char* key;
        char* value;
        if (getKeyValue_needfree(line, &key, &value) != 0)
            continue;
        if (current) {
            LLKeyValue* kv = new (std::nothrow) LLKeyValue(nullptr, nullptr);
            if (!kv) {
                std::free(key);
                std::free(value);
                return -1;
            }
            kv->m_pKey = key; // adopt the parsed copies
            kv->m_pValue = value;
            if (tail)
                tail->m_pNext = kv;
            else
                current->m_pHead = kv;
            tail = kv;
        } else {
            std::free(key);
            std::free(value);
        }
    }
    if (reader.Failed())
        return -1;
    std::swap(m_pSectionHead, fresh.m_pSectionHead);
    m_pSectionCursor = fresh.m_pSectionCursor;
    return 0;
}

int Mvt_Ini::saveFile(char* path)
{
    const int fd = path ? open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666) : -1;
    if (fd < 0)
        return -1;
    int result = saveOpenFile(fd);
    // A write that did not reach the file is not reported as success.
    if (close(fd) != 0)
        result = -1;
    return result;
}

int Mvt_Ini::saveOpenFile(int fd)
{
    Writer out(fd);
    for (LLSection* s = m_pSectionHead; s; s = s->m_pNext) {
        out.Put("[");
        if (s->m_pName)
            out.Put(s->m_pName);
        out.Put("]\n");
        for (LLKeyValue* kv = s->m_pHead; kv; kv = kv->m_pNext) {
            if (!kv->m_pKey || !kv->m_pValue)
                continue;
            out.Put(kv->m_pKey);
            out.Put("=");
            out.Put(kv->m_pValue);
            out.Put("\n");
        }
    }
    return out.Flush() ? 0 : -1;
}

char* Mvt_Ini::getStrValue(char* section, char* key)
{
    LLKeyValue* kv = findKeyValue(section, key);
    return kv ? kv->m_pValue : nullptr;
}

int Mvt_Ini::getIntValue(char* section, char* key, int* out)
{
    LLKeyValue* kv = findKeyValue(section, key);
    if (!kv)
        return -1;
    if (out)
        *out = kv->m_pValue ? toInt(kv->m_pValue) : 0;
    return 0;
}

int Mvt_Ini::getU64IntValue(char* section, char* key, unsigned long long* out)
{
    LLKeyValue* kv = findKeyValue(section, key);
    if (!kv)
        return -1;
    if (out)
        *out = kv->m_pValue
                   ? static_cast<unsigned long long>(std::strtoll(kv->m_pValue, nullptr, 10))
                   : 0;
    return 0;
}

int Mvt_Ini::setStrValue(char* section, char* key, char* value)
{
    LLSection* s = findSection(section);
    if (s) {
        if (LLKeyValue* kv = findKeyValue(s, key))
            return kv->setKeyValue(key, value);
        return appendKeyValue(s, key, value) ? 0 : -1;
    }
    s = appendSection(section);
    if (!s)
        return -1;
    return appendKeyValue(s, key, value) ? 0 : -1;
}

int Mvt_Ini::setIntValue(char* section, char* key, int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return setStrValue(section, key, text);
}

int Mvt_Ini::setU64IntValue(char* section, char* key, unsigned long long value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    return setStrValue(section, key, text);
}

int Mvt_Ini::addStrMark_needfree(char* in, char** out)
{
    if (!in || !out)
        return -1;
    size_t n = std::strlen(in);
    char* s = static_cast<char*>(std::malloc(n + 3));
    if (!s)
        return -1;
    s[0] = '\'';
    std::memcpy(s + 1, in, n);
    s[n + 1] = '\'';
    s[n + 2] = '\0';
    *out = s;
    return 0;
}

int Mvt_Ini::removeStrMark_needfree(char* in, char** out)
{
    const char* begin;
    const char* end;
    if (!out || !quotedSpan(in, &begin, &end))
        return -1;
    char* s = copyRange(begin, end);
    if (!s)
        return -1;
    *out = s;
    return 0;
}

int Mvt_Ini::removeInsideValueStrMark()
{
    for (LLSection* s = m_pSectionHead; s; s = s->m_pNext) {
        for (LLKeyValue* kv = s->m_pHead; kv; kv = kv->m_pNext) {
            const char* begin;
            const char* end;
            if (!quotedSpan(kv->m_pValue, &begin, &end))
                continue;
            if (char* inner = copyRange(begin, end)) {
                std::free(kv->m_pValue);
                kv->m_pValue = inner;
            }
        }
    }
    return 0;
}

Mvt_Ini::LLSection* Mvt_Ini::findSection(char* name)
{
    if (!name)
        return nullptr;
    if (m_pSectionCursor) {
        if (sameName(m_pSectionCursor->m_pName, name))
            return m_pSectionCursor;
        LLSection* next = m_pSectionCursor->m_pNext;
        if (next && sameName(next->m_pName, name)) {
            m_pSectionCursor = next;
            return next;
        }
    }
    for (LLSection* s = m_pSectionHead; s; s = s->m_pNext) {
        if (sameName(s->m_pName, name)) {
            m_pSectionCursor = s;
            return s;
        }
    }
    return nullptr;
}

Mvt_Ini::LLKeyValue* Mvt_Ini::findKeyValue(LLSection* section, char* key)
{
    if (!section || !key)
        return nullptr;
    for (LLKeyValue* kv = section->m_pHead; kv; kv = kv->m_pNext)
        if (sameName(kv->m_pKey, key))
            return kv;
    return nullptr;
}

Mvt_Ini::LLKeyValue* Mvt_Ini::findKeyValue(char* section, char* key)
{
    return findKeyValue(findSection(section), key);
}

Mvt_Ini::LLSection* Mvt_Ini::findLastSection()
{
    if (m_pSectionCursor && !m_pSectionCursor->m_pNext)
        return m_pSectionCursor;
    LLSection* s = m_pSectionHead;
    if (!s)
        return nullptr;
    while (s->m_pNext)
        s = s->m_pNext;
    m_pSectionCursor = s;
    return s;
}

Mvt_Ini::LLKeyValue* Mvt_Ini::findLastKeyValue(LLSection* section)
{
    if (!section)
        return nullptr;
    LLKeyValue* kv = section->m_pHead;
    if (!kv)
        return nullptr;
    while (kv->m_pNext)
        kv = kv->m_pNext;
    return kv;
}

Mvt_Ini::LLSection* Mvt_Ini::appendSection(char* name)
{
    LLSection* s = makeSection(name);
    if (!s)
        return nullptr;
    if (LLSection* last = findLastSection())
        last->m_pNext = s;
    else
        m_pSectionHead = s;
    m_pSectionCursor = s;
    return s;
}

Mvt_Ini::LLKeyValue* Mvt_Ini::appendKeyValue(LLSection* section, char* key, char* value)
{
    if (!section)
        return nullptr;
    LLKeyValue* kv = makeKeyValue(key, value);
    if (!kv)
        return nullptr;
    if (LLKeyValue* last = findLastKeyValue(section))
        last->m_pNext = kv;
    else
        section->m_pHead = kv;
    return kv;
}

int Mvt_Ini::getSection_needfree(char* line, char** name)
{
    if (!line || !name)
        return -1;
    const char* open = std::strchr(line, '[');
    if (!open)
        return -1;
    const char* close = std::strchr(open + 1, ']');
    if (!close)
        return -1;
    char* n = copyRange(open + 1, close);
    if (!n)
        return -1;
    *name = n;
    return 0;
}

int Mvt_Ini::getKeyValue_needfree(char* line, char** key, char** value)
{
    if (!line || !key || !value)
        return -1;
    const char* eq = std::strchr(line, '=');
    if (!eq)
        return -1;
    bool okKey, okValue;
    char* k = takeText(line, eq, &okKey);
    char* v = takeText(eq + 1, eq + 1 + std::strlen(eq + 1), &okValue);
    if (!okKey || !okValue) {
        std::free(k);
        std::free(v);
        return -1;
    }
    *key = k;
    *value = v;
    return 0;
}
