// The text renderer's character-set helpers. Text is read as unsigned bytes
// and UTF-16 unit by unit, byte by byte, so texts may start at odd addresses.
#include <stdlib.h>
#include <string.h>

#include "codepage.h"
#include "render.h"
#include "resource.h"

// ResourceMgr::p, referenced weakly: a program that links the renderer
// without the resource manager has no manager, and its address is null.
extern ResourceMgr::AutoPtr g_resourceMgrHolder asm("_ZN11ResourceMgr1pE") __attribute__((weak));

namespace
{

typedef unsigned int (*Converter)(char* p, int* length);

struct ConverterRow {
    Converter convert;
    unsigned char charset;
};

// The renderer's converter table, by charset code.
const ConverterRow kConverters[] = {
    {gbk2unicode, CHARSET_GBK},       {big52unicode, CHARSET_BIG5},
#ifndef VQ_FLASHPANE
    {arabic2unicode, CHARSET_ARABIC}, {sjis2unicode, CHARSET_SJIS},
#endif
    {korean2unicode, CHARSET_EUCKR},
#ifndef VQ_FLASHPANE
    {thai2unicode, CHARSET_THAI},
#endif
};

// Longest run of characters the glyph engine may join into one unit.
const int kLigatureMax = 8;

inline unsigned char Byte(const char* p, int i)
{
    return static_cast<unsigned char>(p[i]);
}

inline bool IsContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

inline bool IsUtf16(unsigned char charset)
{
    return charset == CHARSET_UTF16LE || charset == CHARSET_UTF16BE;
}

// One UTF-8 character; malformed input decodes byte by byte.
unsigned long DecodeUtf8(const char* p, int* length)
{
    const unsigned char b0 = Byte(p, 0);
    if (b0 < 0x80) {
        *length = 1;
        return b0;
    }
    // Each continuation is tested before the next byte is read, so a
    // terminator ends the sequence and nothing past it is touched.
    if ((b0 & 0xE0) == 0xC0 && IsContinuation(Byte(p, 1))) {
        *length = 2;
        return ((b0 & 0x1Fu) << 6) + (Byte(p, 1) & 0x3Fu);
    }
    if ((b0 & 0xF0) == 0xE0 && IsContinuation(Byte(p, 1)) && IsContinuation(Byte(p, 2))) {
        *length = 3;
        return ((b0 & 0x0Fu) << 12) + ((Byte(p, 1) & 0x3Fu) << 6) + (Byte(p, 2) & 0x3Fu);
    }
    if ((b0 & 0xF8) == 0xF0 && IsContinuation(Byte(p, 1)) && IsContinuation(Byte(p, 2)) &&
        IsContinuation(Byte(p, 3))) {
        *length = 4;
        return ((b0 & 0x07ul) << 18) + ((Byte(p, 1) & 0x3Ful) << 12) +
               ((Byte(p, 2) & 0x3Ful) << 6) + (Byte(p, 3) & 0x3Ful);
    }
    *length = 1;
    return b0;
}

// One character of any charset, without ligature grouping.
unsigned long DecodeOne(char* p, unsigned char charset, int* length)
{
    switch (charset) {
    case CHARSET_UTF16BE:
        *length = 2;
        return Byte(p, 0) * 256ul + Byte(p, 1);
    case CHARSET_UTF16LE:
        *length = 2;
        return Byte(p, 0) + Byte(p, 1) * 256ul;
    case CHARSET_UTF8:
        return DecodeUtf8(p, length);
    default:
        break;
    }
    for (const ConverterRow& row : kConverters) {
        if (row.charset == charset)
            return row.convert(p, length);
    }
    *length = 1;
    return Byte(p, 0);
}

// The renderer that answers ligature questions: the one handed in, else the
// resource manager's when a manager exists. Never creates the manager.
FontRenderer* LigatureRenderer(FontRenderer* renderer)
{
    if (renderer != nullptr)
        return renderer;
    if (&g_resourceMgrHolder == nullptr)
        return nullptr;
    ResourceMgr* manager = g_resourceMgrHolder;
    if (manager == nullptr)
        return nullptr;
    FontRenderer* found = nullptr;
    if (!manager->GetFontRenderer(&found, static_cast<osd_language>(-1)))
        return nullptr;
    return found;
}

// Byte length of text in charset, 0 for a null text.
int TextLength(const char* text, unsigned char charset)
{
    return text == nullptr ? 0 : FontRenderer::mystrlen(text, static_cast<char>(charset));
}

// Byte offset after the first n characters of text (stopping at its end);
// *count receives the number of characters passed.
int SkipCharacters(char* text, char charset, unsigned long n, unsigned long* count)
{
    const int end = TextLength(text, static_cast<unsigned char>(charset));
    int at = 0;
    unsigned long passed = 0;
    while (at < end && passed < n) {
        int length = 1;
        DecodeOne(text + at, static_cast<unsigned char>(charset), &length);
        at += length;
        ++passed;
    }
    *count = passed;
    return at;
}

bool InRange(unsigned long code, unsigned long first, unsigned long last)
{
    return code >= first && code <= last;
}

// Number of UTF-8 bytes a code needs, 0 for a code above 0xFFFF.
unsigned Utf8Size(unsigned long code)
{
    if (code < 0x80)
        return 1;
    if (code < 0x800)
        return 2;
    if (code <= 0xFFFF)
        return 3;
    return 0;
}

// The UTF-8 form of the characters of src[0, end), decoded by decode, into
// out; a character that does not fit in size bytes, or a code above 0xFFFF,
// ends the text. Returns the bytes written.
template <class Decode>
unsigned ToUtf8(char* src, int end, unsigned char* out, unsigned size, Decode decode)
{
    unsigned pos = 0;
    for (int at = 0; at < end;) {
        int length = 1;
        const unsigned long code = decode(src + at, &length);
        const unsigned need = Utf8Size(code);
        if (need == 0 || pos + need > size)
            break;
        switch (need) {
        case 1:
            out[pos] = static_cast<unsigned char>(code);
            break;
        case 2:
            out[pos] = static_cast<unsigned char>(0xC0 | (code >> 6));
            out[pos + 1] = static_cast<unsigned char>(0x80 | (code & 0x3F));
            break;
        default:
            out[pos] = static_cast<unsigned char>(0xE0 | (code >> 12));
            out[pos + 1] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
            out[pos + 2] = static_cast<unsigned char>(0x80 | (code & 0x3F));
            break;
        }
        pos += need;
        at += length;
    }
    return pos;
}

inline const unsigned char* Bytes(const char* p)
{
    return reinterpret_cast<const unsigned char*>(p);
}

} // namespace

int FontRenderer::mystrlen(const char* text, char charset)
{
    if (text == nullptr)
        return 0;
    if (!IsUtf16(static_cast<unsigned char>(charset)))
        return static_cast<int>(strlen(text));
    int at = 0;
    while (Byte(text, at) != 0 || Byte(text, at + 1) != 0)
        at += 2;
    return at;
}

unsigned long FontRenderer::get_char_code(char* p, char charset, int* length,
                                          FontRenderer* renderer, bool ligature)
{
    const unsigned char cs = static_cast<unsigned char>(charset);
    unsigned long code = DecodeOne(p, cs, length);
    if (cs != CHARSET_UTF8 || !ligature)
        return code;

    unsigned long codes[kLigatureMax] = {code};
    int lengths[kLigatureMax] = {*length};
    int n = 1;
    int at = *length;
    while (n < kLigatureMax && codes[n - 1] != 0) {
        int next = 1;
        unsigned long c = DecodeUtf8(p + at, &next);
        if (c == 0)
            break;
        codes[n] = c;
        lengths[n] = next;
        at += next;
        ++n;
    }
    FontRenderer* engineOwner = LigatureRenderer(renderer);
    int k = engineOwner != nullptr ? engineOwner->getLigatureWidth(codes, n) : 1;
    // An answer outside 1..n cannot name decoded characters.
    if (k < 1)
        k = 1;
    if (k > n)
        k = n;
    int total = 0;
    for (int i = 0; i < k; ++i)
        total += lengths[i];
    *length = total;
    return code;
}

unsigned FontRenderer::charset_convert(char from, char to, char* src, char* dst, unsigned size)
{
    if (static_cast<unsigned char>(to) != CHARSET_UTF8 || src == nullptr || dst == nullptr)
        return 0;
    unsigned char cs = static_cast<unsigned char>(from);
    if (IsUtf16(cs)) {
        const unsigned char b0 = Byte(src, 0);
        const unsigned char b1 = b0 != 0 ? Byte(src, 1) : 0;
        if (b0 == 0xFF && b1 == 0xFE) {
            cs = CHARSET_UTF16LE;
            src += 2;
        } else if (b0 == 0xFE && b1 == 0xFF) {
            cs = CHARSET_UTF16BE;
            src += 2;
        }
    }
    unsigned char* out = reinterpret_cast<unsigned char*>(dst);
    const int end = TextLength(src, cs);
    // The two most common code pages get their converter inlined into the loop.
    unsigned pos;
    if (cs == CHARSET_GBK)
        pos = ToUtf8(src, end, out, size,
                     [](char* p, int* n) { return codepage::DecodeGbk(Bytes(p), n); });
    else if (cs == CHARSET_BIG5)
        pos = ToUtf8(src, end, out, size,
                     [](char* p, int* n) { return codepage::DecodeBig5(Bytes(p), n); });
    else
        pos = ToUtf8(src, end, out, size, [cs](char* p, int* n) { return DecodeOne(p, cs, n); });
    if (pos < size) {
        out[pos] = 0;
        return pos + 1;
    }
    return size;
}

char FontRenderer::get_charset_from_string(unsigned char* text, int length, char charset)
{
    if (text == nullptr)
        return charset;
    if (length < 0)
        length = mystrlen(reinterpret_cast<const char*>(text), charset);
    bool sawSequence = false;
    for (int at = 0; at < length;) {
        const unsigned char b = text[at];
        if (b < 0x80) {
            ++at;
            continue;
        }
        int ones = 0;
        while (ones < 8 && (b & (0x80 >> ones)) != 0)
            ++ones;
        if (ones < 2 || ones > 6 || ones > length - at)
            return static_cast<char>(CHARSET_NOT_UTF8);
        for (int i = 1; i < ones; ++i) {
            if (!IsContinuation(text[at + i]))
                return static_cast<char>(CHARSET_NOT_UTF8);
        }
        sawSequence = true;
        at += ones;
    }
    return sawSequence ? static_cast<char>(CHARSET_UTF8) : charset;
}

int FontRenderer::convertToUnicodeString(char* text, char charset, unsigned short** out)
{
    const int end = TextLength(text, static_cast<unsigned char>(charset));
    // A character takes at least one byte: end + 1 units always suffice.
    unsigned short* units =
        static_cast<unsigned short*>(malloc((end + 1) * sizeof(unsigned short)));
    *out = units;
    if (units == nullptr)
        return 0;
    int count = 0;
    for (int at = 0; at < end;) {
        int length = 1;
        units[count++] =
            static_cast<unsigned short>(get_char_code(text + at, charset, &length, this, false));
        at += length;
    }
    units[count] = 0;
    return count;
}

int FontRenderer::getStringWordCount(char* text, char charset)
{
    unsigned long count = 0;
    SkipCharacters(text, charset, static_cast<unsigned long>(-1), &count);
    return static_cast<int>(count);
}

int FontRenderer::getStringIdxByWordCount(char* text, char charset, int n)
{
    if (n < 1)
        return 0;
    unsigned long count = 0;
    const int at = SkipCharacters(text, charset, static_cast<unsigned long>(n), &count);
    return count < static_cast<unsigned long>(n) ? 0 : at;
}

int FontRenderer::getCharIndexByGlyphIndex(char* text, char charset, unsigned n)
{
    unsigned long count = 0;
    return SkipCharacters(text, charset, n, &count);
}

char TextEncodingToCharset(text_encoding encoding)
{
    static const unsigned char kCharsets[11] = {0x21, 0x20, 0x10, 0x12, 0x13, 0x11,
                                                0x15, 0x16, 0x17, 0x22, 0x23};
    // The store keeps whatever value the host set, which need not be one of
    // the enumeration's: read the representation, not the enumerator.
    int value = 0;
    static_assert(sizeof encoding == sizeof value, "text_encoding is an int-sized enumeration");
    memcpy(&value, &encoding, sizeof value);
    if (value >= 1 && value <= 11)
        return static_cast<char>(kCharsets[value - 1]);
    return static_cast<char>(CHARSET_UTF8);
}

bool FontRenderer::IS_CJK(unsigned long code)
{
    return code >= 0x2E80;
}

bool FontRenderer::IS_ARABIC(unsigned long code)
{
    return InRange(code, 0x0600, 0x06FF) || InRange(code, 0xFB50, 0xFDFF) ||
           InRange(code, 0xFE70, 0xFEFF);
}

bool FontRenderer::IS_HEBREW(unsigned long code)
{
    return InRange(code, 0x0591, 0x05F4);
}

bool FontRenderer::IS_THAI(unsigned long code)
{
    return InRange(code, 0x0E00, 0x0E7F);
}

namespace
{

bool AnyGlyph(const OTF_GlyphString& gs, bool (*test)(unsigned long))
{
    for (int i = 0; gs.glyphs != nullptr && i < gs.used; ++i) {
        if (test(static_cast<unsigned long>(gs.glyphs[i].c)))
            return true;
    }
    return false;
}

} // namespace

bool FontRenderer::IS_ARABIC_STRING(OTF_GlyphString gs)
{
    return AnyGlyph(gs, IS_ARABIC);
}

bool FontRenderer::IS_HEBREW_STRING(OTF_GlyphString gs)
{
    return AnyGlyph(gs, IS_HEBREW);
}

bool FontRenderer::IS_THAI_STRING(OTF_GlyphString gs)
{
    return AnyGlyph(gs, IS_THAI);
}

ENUM_UNICODE_LANG FontRenderer::getUnicodeLang(unsigned long code)
{
    struct Range {
        unsigned long first, last;
        ENUM_UNICODE_LANG lang;
    };
    // Tested in this order; the first range holding the code wins.
    static const Range kRanges[] = {
        {0x0E00, 0x0E7F, UNICODE_LANG_THAI},       {0x0600, 0x06FF, UNICODE_LANG_ARABIC},
        {0xFB50, 0xFDFF, UNICODE_LANG_ARABIC},     {0xFE70, 0xFEFF, UNICODE_LANG_ARABIC},
        {0x0591, 0x05F4, UNICODE_LANG_HEBREW},     {0xFB00, 0xFB4F, UNICODE_LANG_HEBREW},
        {0x0900, 0x097F, UNICODE_LANG_DEVANAGARI}, {0xA8E0, 0xA8FF, UNICODE_LANG_DEVANAGARI},
        {0x1CD0, 0x1CFF, UNICODE_LANG_DEVANAGARI}, {0x0980, 0x09FF, UNICODE_LANG_BENGALI},
        {0x0A00, 0x0A7F, UNICODE_LANG_GURMUKHI},   {0x0A80, 0x0AFF, UNICODE_LANG_GUJARATI},
        {0x0B00, 0x0B7F, UNICODE_LANG_ORIYA},      {0x0B80, 0x0BFF, UNICODE_LANG_TAMIL},
        {0x0C00, 0x0C7F, UNICODE_LANG_TELUGU},     {0x0C80, 0x0CFF, UNICODE_LANG_KANNADA},
        {0x0D00, 0x0D7F, UNICODE_LANG_MALAYALAM},  {0x0D80, 0x0DFF, UNICODE_LANG_SINHALA},
        {0x1900, 0x194F, UNICODE_LANG_LIMBU},      {0xA800, 0xA82F, UNICODE_LANG_SYLOTI_NAGRI},
        {0x4E00, 0x9FFF, UNICODE_LANG_CJK},
    };
    // Every range lies above Latin, Greek and Cyrillic, the codes most texts
    // are made of: those are told apart with one comparison.
    if (code < 0x0591)
        return UNICODE_LANG_NONE;
    for (const Range& r : kRanges) {
        if (InRange(code, r.first, r.last))
            return r.lang;
    }
    return UNICODE_LANG_NONE;
}

ENUM_UNICODE_LANG FontRenderer::getUnicodeLang_STRING(unsigned long* codes, int n)
{
    for (int i = 0; codes != nullptr && i < n; ++i) {
        ENUM_UNICODE_LANG lang = getUnicodeLang(codes[i]);
        if (lang != UNICODE_LANG_NONE)
            return lang;
    }
    return UNICODE_LANG_NONE;
}

ENUM_UNICODE_LANG FontRenderer::getUnicodeLang_STRING(OTF_GlyphString gs)
{
    for (int i = 0; gs.glyphs != nullptr && i < gs.used; ++i) {
        ENUM_UNICODE_LANG lang = getUnicodeLang(static_cast<unsigned long>(gs.glyphs[i].c));
        if (lang != UNICODE_LANG_NONE)
            return lang;
    }
    return UNICODE_LANG_NONE;
}
