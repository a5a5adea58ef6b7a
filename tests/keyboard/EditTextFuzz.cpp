// The keyboard's edit box fed insert/delete/move sequences over arbitrary
// UTF-8, twice: its text model with fixed widths, and an ExtraEditBox that
// measures with a real font. The text stays valid UTF-8 within its maximum
// length and matches the character list; the window is a piece of it that
// fits, and it is what the box shows.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ExtraEditBox.h"
#include "KbdEditText.h"
#include "render.h"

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

// The box's own list and view of its text, for either kind of box.
struct ModelView {
    Text& t;
    KbdEditText& model() { return t; }
    std::string List() { return t.List(); }
    std::string Shown() { return t.Display(); }
    bool ShowsFitting(const std::string&) { return true; }
};

std::string ListOf(STRING_INFOR* head)
{
    std::string s;
    for (STRING_INFOR* p = head->next; p; p = p->next)
        s += p->word;
    return s;
}

FontRenderer* Font()
{
    static char path[] = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
    static FontRenderer* font = new FontRenderer(path);
    return font;
}

// Runs the operations of the input on one box; false when an invariant
// breaks. insert/clear/move go through Ops, checks through View.
template <typename Ops, typename View>
bool Drive(Ops& box, View view, unsigned max, int lineX, int line, const uint8_t* p,
           const uint8_t* end)
{
    while (p < end) {
        uint8_t op = *p++;
        switch (op % 10) {
        case 0:
        case 1: {
            std::string w;
            for (int n = op / 10 % 4 + 1; n > 0 && p < end; --n)
                w += NextChar(p, end);
            box.InsertOneWord(const_cast<char*>(w.c_str()));
            break;
        }
        case 2:
            box.ClearOneWord(EDITBOX_DEL_AFTER_CURSOR);
            break;
        case 3:
            box.ClearOneWord(EDITBOX_DEL_BEFORE_CURSOR);
            break;
        case 4:
            box.CursorLeft();
            break;
        case 5:
            box.CursorRight(true);
            break;
        case 6:
            box.CursorHome();
            break;
        case 7:
            box.CursorEnd();
            break;
        case 8:
            box.SetCursorIndex(op / 10 - 5);
            break;
        default:
            box.setShowkeyIn(op & 0x80);
            box.ExamStringLength(box.GetCursorIndex());
            // The box's own text handed back to it.
            if (op & 0x40)
                box.InsertOneWord(box.GetText());
            else if (op & 0x20)
                box.SetText(box.GetText());
            break;
        }
        std::string text = box.GetText();
        if (!ValidUtf8(text) || text.size() >= max || text != view.List())
            return false;
        int count = box.list_number();
        if (box.GetCursorIndex() < 0 || box.GetCursorIndex() > count)
            return false;
        std::string shown = view.Shown();
        if (shown.size() >= max || !ValidUtf8(shown))
            return false;
        bool plain = view.model().ShowKeys();
        if (plain && text.find(shown) == std::string::npos)
            return false;
        if (plain && !view.ShowsFitting(shown))
            return false;
        if (view.model().CursorX() > lineX + line - 15 || view.model().CursorX() < lineX)
            return false;
    }
    return true;
}

// An ExtraEditBox: what it shows is its window, and the window fits.
struct BoxView {
    ExtraEditBox& box;
    KbdEditText& model() { return box.m_edit; }
    std::string List() { return ListOf(&ExtraEditBox::listheader); }
    std::string Shown()
    {
        std::string window = box.m_edit.Display();
        return window == box.m_text ? window : std::string("\xFF");
    }
    // The window is built from the widths of its characters, one by one.
    bool ShowsFitting(const std::string& shown)
    {
        int width = 0;
        for (size_t i = 0; i < shown.size();) {
            size_t n = size_t(KbdEditText::get_utf8_counter(const_cast<char*>(&shown[i])));
            std::string one = shown.substr(i, n);
            width += box.GetStrWidth(&one[0]);
            i += n;
        }
        return shown.empty() || width < box.m_edit.LineWidth() - 15;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    unsigned max = 1 + data[0] % 64;
    int line = 20 + data[1];
    const uint8_t* begin = data + 2;
    const uint8_t* end = data + size;
    {
        Text t(max, line);
        if (!Drive(t, ModelView{t}, max, 0, line, begin, end))
            std::abort();
    }
    {
        // At the layouts' text height, the text area as wide as the input says.
        ExtraEditBox box(40, 30, line + 40, 57, 0, 0);
        box.SetFont(Font());
        box.SetTextHeight(29);
        box.SetTextDimension(16, 10, line, 36);
        box.setInputStrLength(max);
        bool ok = Drive(box, BoxView{box}, max, 40 + 16, line, begin, end);
        box.list_free();
        if (!ok)
            std::abort();
    }
    return 0;
}
