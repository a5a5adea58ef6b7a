// The keyboard's edit box fed insert/delete/move sequences over arbitrary
// UTF-8, twice: its text model with fixed widths, and an ExtraEditBox that
// measures with a real font. The text stays valid UTF-8 within its maximum
// length and matches the character list; the window is a piece of it that
// fits, and it is what the box shows.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ExtraEditBox.h"
#include "KbdEditText.h"
#include "render.h"

// The harness's own code, the decoding of operations and the checks after
// every one (which hold on every input that does not end the run), is built
// without coverage feedback: it tells the fuzzer nothing the edit box's own
// coverage does not, and its comparisons ran after every operation.
#if defined(__clang__)
#define HARNESS_CODE __attribute__((no_sanitize("coverage")))
#else
#define HARNESS_CODE
#endif

namespace
{

// The checks read the box's buffers and list in place, without building
// strings of their own.

// The number of characters in a list when they, one after the other, are
// exactly text; -1 when not.
HARNESS_CODE int Spelling(const STRING_INFOR* head, const char* text)
{
    int count = 0;
    for (const STRING_INFOR* p = head->next; p; p = p->next, ++count)
        for (const char* c = p->word; *c != '\0'; ++c, ++text)
            if (*c != *text)
                return -1;
    return *text == '\0' ? count : -1;
}

class Text : public KbdEditText
{
public:
    Text(unsigned max, int line) : KbdEditText(&m_head, 0, line)
    {
        m_head = STRING_INFOR();
        setInputStrLength(max);
    }
    ~Text() override { list_free(); }
    HARNESS_CODE int GetStrWidth(char* text) override
    {
        int w = 0;
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); p && *p; ++p)
            w += (*p & 0xC0) == 0x80 ? 0 : (*p < 0x80 ? 7 : 19);
        return w;
    }
    void DisplayChanged(const char*) override {}
    STRING_INFOR m_head;
};

HARNESS_CODE bool ValidUtf8(const char* text, size_t size)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    for (size_t i = 0; i < size;) {
        unsigned char c = s[i];
        size_t n = c < 0x80             ? 1
                   : (c & 0xE0) == 0xC0 ? 2
                   : (c & 0xF0) == 0xE0 ? 3
                   : (c & 0xF8) == 0xF0 ? 4
                                        : 0;
        if (n == 0 || i + n > size)
            return false;
        for (size_t k = 1; k < n; ++k)
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

// One valid character made from the next input bytes, written to out (room
// for five bytes); returns its length.
HARNESS_CODE size_t NextChar(const uint8_t*& p, const uint8_t* end, char* out)
{
    uint32_t v = 0;
    for (int k = 0; k < 3 && p < end; ++k)
        v = v << 8 | *p++;
    switch (v % 4) {
    case 0:
        out[0] = char(0x20 + (v >> 2) % 0x5F);
        return 1;
    case 1: {
        uint32_t cp = 0x80 + (v >> 2) % 0x780;
        out[0] = char(0xC0 | cp >> 6);
        out[1] = char(0x80 | (cp & 0x3F));
        return 2;
    }
    case 2: {
        uint32_t cp = 0x800 + (v >> 2) % 0xD000;
        out[0] = char(0xE0 | cp >> 12);
        out[1] = char(0x80 | ((cp >> 6) & 0x3F));
        out[2] = char(0x80 | (cp & 0x3F));
        return 3;
    }
    default: {
        uint32_t cp = 0x10000 + (v >> 2) % 0x10000;
        out[0] = char(0xF0 | cp >> 18);
        out[1] = char(0x80 | ((cp >> 12) & 0x3F));
        out[2] = char(0x80 | ((cp >> 6) & 0x3F));
        out[3] = char(0x80 | (cp & 0x3F));
        return 4;
    }
    }
}

// Masked: the window holds the cursor and shows a star for every character
// but the one before the cursor, which shows itself in its own place.
HARNESS_CODE bool MaskedShowsCursor(KbdEditText& model, const STRING_INFOR* head, const char* shown)
{
    const int first = model.FirstVisible();
    const int cursor = model.GetCursorIndex();
    const STRING_INFOR* p = head->next;
    for (int i = 0; i < first && p; ++i)
        p = p->next;
    int i = first;
    for (size_t at = 0; shown[at] != '\0'; ++i, p = p ? p->next : nullptr) {
        if (!p)
            return false;
        const char* want = i == cursor - 1 ? p->word : "*";
        const size_t n = std::strlen(want);
        if (std::strncmp(shown + at, want, n) != 0)
            return false;
        at += n;
    }
    return first <= cursor && cursor <= i;
}

// The box's own list and view of its text, for either kind of box.
struct ModelView {
    Text& t;
    KbdEditText& model() { return t; }
    const STRING_INFOR* Head() { return &t.m_head; }
    const char* Shown() { return t.Display(); }
    bool ShowsFitting(const char*) { return true; }
};

FontRenderer* Font()
{
    static char path[] = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
    static FontRenderer* font = new FontRenderer(path);
    return font;
}

// Runs the operations of the input on one box; false when an invariant
// breaks. insert/clear/move go through Ops, checks through View.
template <typename Ops, typename View>
HARNESS_CODE bool Drive(Ops& box, View view, unsigned max, int lineX, int line, const uint8_t* p,
                        const uint8_t* end)
{
    while (p < end) {
        uint8_t op = *p++;
        switch (op % 10) {
        case 0:
        case 1: {
            char w[4 * 4 + 1];
            size_t n = 0;
            for (int k = op / 10 % 4 + 1; k > 0 && p < end; --k)
                n += NextChar(p, end, w + n);
            w[n] = '\0';
            box.InsertOneWord(w);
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
        const char* text = box.GetText();
        size_t size = std::strlen(text);
        int count = Spelling(view.Head(), text);
        if (!ValidUtf8(text, size) || size >= max || count < 0)
            return false;
        if (box.GetCursorIndex() < 0 || box.GetCursorIndex() > count)
            return false;
        const char* shown = view.Shown();
        size_t shownSize = std::strlen(shown);
        if (shownSize >= max || !ValidUtf8(shown, shownSize))
            return false;
        bool plain = view.model().ShowKeys();
        if (plain && std::strstr(text, shown) == nullptr)
            return false;
        if (plain && !view.ShowsFitting(shown))
            return false;
        if (!plain && !MaskedShowsCursor(view.model(), view.Head(), shown))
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
    const STRING_INFOR* Head() { return &ExtraEditBox::listheader; }
    const char* Shown()
    {
        const char* window = box.m_edit.Display();
        return std::strcmp(window, box.m_text) == 0 ? window : "\xFF";
    }
    // The window is built from the widths of its characters, one by one.
    // One font at one height for the whole run: a character measured once
    // keeps its width (a table by code point, so that the checks allocate
    // nothing that outlives an input).
    HARNESS_CODE int WidthOf(const char* one, size_t n)
    {
        static int known[0x20000];
        const unsigned char* b = reinterpret_cast<const unsigned char*>(one);
        uint32_t cp = n == 1   ? b[0]
                      : n == 2 ? (b[0] & 0x1Fu) << 6 | (b[1] & 0x3Fu)
                      : n == 3 ? (b[0] & 0x0Fu) << 12 | (b[1] & 0x3Fu) << 6 | (b[2] & 0x3Fu)
                               : (b[0] & 0x07u) << 18 | (b[1] & 0x3Fu) << 12 | (b[2] & 0x3Fu) << 6 |
                                     (b[3] & 0x3Fu);
        if (cp < sizeof known / sizeof known[0] && known[cp] != 0)
            return known[cp] - 1; // 0: not measured yet
        char copy[8] = {};
        std::memcpy(copy, one, n);
        int width = box.GetStrWidth(copy);
        if (cp < sizeof known / sizeof known[0])
            known[cp] = width + 1;
        return width;
    }
    HARNESS_CODE bool ShowsFitting(const char* shown)
    {
        int width = 0;
        for (size_t i = 0; shown[i] != '\0';) {
            size_t n = size_t(KbdEditText::get_utf8_counter(const_cast<char*>(&shown[i])));
            width += WidthOf(&shown[i], n);
            i += n;
        }
        return shown[0] == '\0' || width < box.m_edit.LineWidth() - 15;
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
