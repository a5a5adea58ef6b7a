// Text rules of the toolkit's text controls (see WidgetText.h).
#include "WidgetText.h"

#include <string.h>

size_t DGTextCopy(char* dst, size_t size, const char* src)
{
    if (dst == nullptr || size == 0)
        return 0;
    size_t n = src != nullptr ? strnlen(src, size - 1) : 0;
    // src may lie inside dst (a control handed its own text back).
    memmove(dst, src != nullptr ? src : "", n);
    dst[n] = '\0';
    return n;
}

bool DGTextAppendByte(char* text, char c)
{
    size_t n = strnlen(text, DGEDIT_APPEND_LIMIT);
    if (n >= DGEDIT_APPEND_LIMIT || c == '\0')
        return false;
    text[n] = c;
    text[n + 1] = '\0';
    return true;
}

static int LeadLength(unsigned char b)
{
    if (b < 0x80)
        return 1;
    if (b >= 0xC2 && b <= 0xDF)
        return 2;
    if (b >= 0xE0 && b <= 0xEF)
        return 3;
    if (b >= 0xF0 && b <= 0xF4)
        return 4;
    return 0; // continuation byte or never a lead
}

size_t DGTextDeleteLastChar(char* text)
{
    size_t n = strlen(text);
    if (n == 0)
        return 0;
    // Walk back over at most three continuation bytes to the lead byte; the
    // sequence goes whole only when the lead announces exactly that length.
    size_t start = n - 1;
    while (start > 0 && n - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
    size_t cut = 1;
    if (static_cast<int>(n - start) == LeadLength(static_cast<unsigned char>(text[start])))
        cut = n - start;
    text[n - cut] = '\0';
    return cut;
}

int DGUtf8CharLength(const char* text)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    if (p[0] == 0)
        return 0;
    int len = LeadLength(p[0]);
    if (len <= 1)
        return 1;
    for (int i = 1; i < len; ++i)
        if ((p[i] & 0xC0) != 0x80)
            return 1;
    return len;
}
