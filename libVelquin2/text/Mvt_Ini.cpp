// Mvt_Ini: the INI reader and writer over its in-memory list of sections and
// key/value pairs.
#include "Mvt_Ini.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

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
    FILE* f = path ? std::fopen(path, "r") : nullptr;
    if (!f)
        return -1;
    delete m_pSectionHead;
    m_pSectionHead = nullptr;
    m_pSectionCursor = nullptr;

    char line[kLineBuffer];
    LLSection* current = nullptr; // opened by the last section line
    LLKeyValue* tail = nullptr;   // its last pair, so appending does not walk the list
    while (std::fgets(line, kLineBuffer, f)) {
        char* name;
        if (getSection_needfree(line, &name) == 0) {
            current = appendSection(name);
            std::free(name);
            tail = nullptr;
            if (!current)
                break; // out of memory: what was read stays, the load fails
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
                break;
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
    bool outOfMemory = !std::feof(f) && !std::ferror(f); // left the loop early
    std::fclose(f);
    return outOfMemory ? -1 : 0;
}

int Mvt_Ini::saveFile(char* path)
{
    FILE* f = path ? std::fopen(path, "w") : nullptr;
    if (!f)
        return -1;
    for (LLSection* s = m_pSectionHead; s; s = s->m_pNext) {
        std::fputc('[', f);
        if (s->m_pName)
            std::fputs(s->m_pName, f);
        std::fputs("]\n", f);
        for (LLKeyValue* kv = s->m_pHead; kv; kv = kv->m_pNext) {
            if (!kv->m_pKey || !kv->m_pValue)
                continue;
            std::fputs(kv->m_pKey, f);
            std::fputc('=', f);
            std::fputs(kv->m_pValue, f);
            std::fputc('\n', f);
        }
    }
    // A write that did not reach the file is not reported as success.
    bool failed = std::ferror(f) != 0;
    if (std::fclose(f) != 0)
        failed = true;
    return failed ? -1 : 0;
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
