// The keyboard edit box's text model fed insert/delete/move sequences over
// arbitrary UTF-8: its text stays valid UTF-8 within its maximum length and
// matches its character list; the window is a piece of it that fits.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "KbdEditText.h"

namespace
{

class Text : public KbdEditText
{
public:
    Text(unsigned max, int line) : KbdEditText(&m_head, 0, line)
    {
        m_head = STRING_INFOR();
        setInputStrLength(max);
    }
    ~Text() override { list_free(); }
    int GetStrWidth(char* text) override
    {
        int w = 0;
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); p && *p; ++p)
            w += (*p & 0xC0) == 0x80 ? 0 : (*p < 0x80 ? 7 : 19);
        return w;
    }
    void DisplayChanged(const char*) override {}
    STRING_INFOR m_head;
    std::string List()
    {
        std::string s;
        for (STRING_INFOR* p = m_head.next; p; p = p->next)
            s += p->word;
        return s;
    }
};

bool ValidUtf8(const std::string& s)
{
    for (size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        size_t n = c < 0x80             ? 1
                   : (c & 0xE0) == 0xC0 ? 2
                   : (c & 0xF0) == 0xE0 ? 3
                   : (c & 0xF8) == 0xF0 ? 4
                                        : 0;
        if (n == 0 || i + n > s.size())
            return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

// One valid character made from the next input bytes.
std::string NextChar(const uint8_t*& p, const uint8_t* end)
{
    uint32_t v = 0;
    for (int k = 0; k < 3 && p < end; ++k)
        v = v << 8 | *p++;
    switch (v % 4) {
    case 0:
        return std::string(1, char(0x20 + (v >> 2) % 0x5F));
    case 1: {
        uint32_t cp = 0x80 + (v >> 2) % 0x780;
        return {char(0xC0 | cp >> 6), char(0x80 | (cp & 0x3F))};
    }
    case 2: {
        uint32_t cp = 0x800 + (v >> 2) % 0xD000;
        return {char(0xE0 | cp >> 12), char(0x80 | ((cp >> 6) & 0x3F)), char(0x80 | (cp & 0x3F))};
    }
    default: {
        uint32_t cp = 0x10000 + (v >> 2) % 0x10000;
        return {char(0xF0 | cp >> 18), char(0x80 | ((cp >> 12) & 0x3F)),
                char(0x80 | ((cp >> 6) & 0x3F)), char(0x80 | (cp & 0x3F))};
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    unsigned max = 1 + data[0] % 64;
    int line = 20 + data[1];
    Text t(max, line);
    const uint8_t* p = data + 2;
    const uint8_t* end = data + size;
    while (p < end) {
        uint8_t op = *p++;
        switch (op % 10) {
        case 0:
        case 1: {
            std::string w;
            for (int n = op / 10 % 4 + 1; n > 0 && p < end; --n)
                w += NextChar(p, end);
            t.InsertOneWord(const_cast<char*>(w.c_str()));
            break;
        }
        case 2:
            t.ClearOneWord(EDITBOX_DEL_AFTER_CURSOR);
            break;
        case 3:
            t.ClearOneWord(EDITBOX_DEL_BEFORE_CURSOR);
            break;
        case 4:
            t.CursorLeft();
            break;
        case 5:
            t.CursorRight(true);
            break;
        case 6:
            t.CursorHome();
            break;
        case 7:
            t.CursorEnd();
            break;
        case 8:
            t.SetCursorIndex(op / 10 - 5);
            break;
        default:
            t.setShowkeyIn(op & 0x80);
            t.ExamStringLength(t.GetCursorIndex());
            break;
        }
        std::string text = t.GetText();
        if (!ValidUtf8(text) || text.size() >= max || text != t.List())
            std::abort();
        int count = t.list_number();
        if (t.GetCursorIndex() < 0 || t.GetCursorIndex() > count)
            std::abort();
        std::string shown = t.Display();
        if (shown.size() >= max || !ValidUtf8(shown))
            std::abort();
        if (t.ShowKeys() && text.find(shown) == std::string::npos)
            std::abort();
        if (t.CursorX() > line - 15)
            std::abort();
    }
    return 0;
}
