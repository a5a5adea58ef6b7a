// Character sets of the text renderer and its character-set helpers: decoding
// one character, conversion to UTF-8, the UTF-8 test, counting, the subtitle
// encoding's charset and the script classes of codes.
#pragma once

#include <otf.h>

#include "SetupTypes.h" // text_encoding, osd_language

// Charset codes (the char charset argument of every text call). Any other
// code decodes like CHARSET_SINGLE_BYTE.
enum {
    CHARSET_SINGLE_BYTE = 0x00,
    CHARSET_UTF16LE = 0x01,
    CHARSET_UTF16BE = 0x02,
    CHARSET_UTF8 = 0x03,
    CHARSET_ARABIC = 0x14,
    CHARSET_THAI = 0x18,
    CHARSET_BIG5 = 0x20,
    CHARSET_GBK = 0x21,
    CHARSET_SJIS = 0x22,
    CHARSET_EUCKR = 0x23,
    CHARSET_NOT_UTF8 = 0xFF, // result of get_charset_from_string only
};

// Script class of a code.
enum ENUM_UNICODE_LANG {
    UNICODE_LANG_NONE = 0,
    UNICODE_LANG_ARABIC = 1,
    UNICODE_LANG_HEBREW = 2,
    UNICODE_LANG_DEVANAGARI = 3,
    UNICODE_LANG_BENGALI = 4,
    UNICODE_LANG_GURMUKHI = 5,
    UNICODE_LANG_GUJARATI = 6,
    UNICODE_LANG_ORIYA = 7,
    UNICODE_LANG_TAMIL = 8,
    UNICODE_LANG_TELUGU = 9,
    UNICODE_LANG_KANNADA = 10,
    UNICODE_LANG_MALAYALAM = 11,
    UNICODE_LANG_SINHALA = 12,
    UNICODE_LANG_LIMBU = 13,
    UNICODE_LANG_SYLOTI_NAGRI = 14,
    UNICODE_LANG_THAI = 15,
    UNICODE_LANG_CJK = 16,
};

class FontRenderer;

// Charset of text drawn in the settings store's subtitle encoding.
char TextEncodingToCharset(text_encoding encoding);

// The character-set helpers are members of FontRenderer; its class body
// places this list among its public members.
#define FONTRENDERER_CHARSET_HELPERS                                                               \
    static int mystrlen(const char* text, char charset);                                           \
    static unsigned long get_char_code(char* p, char charset, int* length, FontRenderer* renderer, \
                                       bool ligature);                                             \
    static unsigned charset_convert(char from, char to, char* src, char* dst, unsigned size);      \
    static char get_charset_from_string(unsigned char* text, int length, char charset);            \
    int convertToUnicodeString(char* text, char charset, unsigned short** out);                    \
    int getStringWordCount(char* text, char charset);                                              \
    int getStringIdxByWordCount(char* text, char charset, int n);                                  \
    int getCharIndexByGlyphIndex(char* text, char charset, unsigned n);                            \
    static bool IS_CJK(unsigned long code);                                                        \
    static bool IS_ARABIC(unsigned long code);                                                     \
    static bool IS_HEBREW(unsigned long code);                                                     \
    static bool IS_THAI(unsigned long code);                                                       \
    static bool IS_ARABIC_STRING(OTF_GlyphString gs);                                              \
    static bool IS_HEBREW_STRING(OTF_GlyphString gs);                                              \
    static bool IS_THAI_STRING(OTF_GlyphString gs);                                                \
    static ENUM_UNICODE_LANG getUnicodeLang(unsigned long code);                                   \
    static ENUM_UNICODE_LANG getUnicodeLang_STRING(unsigned long* codes, int n);                   \
    static ENUM_UNICODE_LANG getUnicodeLang_STRING(OTF_GlyphString gs);
