// Fonts and texts shared by the text renderer's suites: fonts of the Debian
// font packages by path, and small failure fixtures written by the tests.
#pragma once

#include <string>
#include <vector>

namespace text_test
{

extern const char kSans[];     // DejaVu Sans: Latin, Hebrew, Arabic
extern const char kSansMono[]; // DejaVu Sans Mono
extern const char kCjk[];      // WenQuanYi Micro Hei

// A writable copy of a path for the char* parameters of the renderer.
class Path
{
public:
    explicit Path(const std::string& path) : m_chars(path.begin(), path.end())
    {
        m_chars.push_back(0);
    }
    operator char*() { return m_chars.data(); }

private:
    std::vector<char> m_chars;
};

// A mutable zero-terminated text (UTF-16 texts get a 16-bit terminator).
class Text
{
public:
    explicit Text(const std::string& bytes) : m_chars(bytes.begin(), bytes.end())
    {
        m_chars.insert(m_chars.end(), 4, 0);
    }
    operator char*() { return m_chars.data(); }

private:
    std::vector<char> m_chars;
};

// UTF-8 of code points.
std::string Utf8(const std::vector<unsigned long>& codes);
// UTF-16LE of code points below 0x10000.
std::string Utf16Le(const std::vector<unsigned long>& codes);

// The first bytes of DejaVu Sans: a font FreeType cannot open.
std::string WriteTruncatedFont();
// A bitmap-only (BDF) font of one 24-pixel strike: "A" and "B" solid
// 12 x 24 blocks with an advance of 12, and the blank.
std::string WriteBitmapOnlyFont();

} // namespace text_test
