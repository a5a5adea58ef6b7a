// The keyboard edit box's text model: insertion and deletion at the cursor,
// cursor moves and the sideways-scrolling visible window.
#include "KbdEditText.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "KeyboardUtil.h"

namespace
{

// Usable width of the text area: the cursor needs its 15 pixels at the end.
const int kCursorRoom = 15;

char kAsterisk[] = "*";

// The node at an index, for one lookup (list_Index) or for the indexes a loop
// visits one after another: each call moves on from the node of the last one
// instead of walking from the head again.
class NodeAt
{
public:
    explicit NodeAt(STRING_INFOR* head) : m_head(head), m_node(head), m_index(0) {}
    // The head for 0 or less, the node at index, the last node for an index
    // beyond the count.
    STRING_INFOR* operator()(int index)
    {
        if (index <= 0) {
            m_node = m_head;
            m_index = 0;
            return m_head;
        }
        while (m_index > index) {
            m_node = m_node->prev;
            --m_index;
        }
        while (m_index < index && m_node->next) {
            m_node = m_node->next;
            ++m_index;
        }
        return m_node;
    }
    // The width of the character at index (0-based), 0 for none.
    int WidthOf(int index)
    {
        STRING_INFOR* p = index >= 0 ? (*this)(index + 1) : nullptr;
        return p && p != m_head ? p->width : 0;
    }

private:
    STRING_INFOR* m_head;
    STRING_INFOR* m_node; // the node at m_index
    int m_index;
};

} // namespace

KbdEditText::KbdEditText(STRING_INFOR* head, int lineX, int lineWidth)
    : m_pHead(head), m_nCursorIndex(0), m_nLineX(lineX), m_nLineWidth(lineWidth), m_nCursorX(lineX),
      m_bShowKeys(true), m_pText(nullptr), m_pDisplay(nullptr), m_nFirstVisible(0), m_nMaximum(256)
{
}

KbdEditText::~KbdEditText()
{
    std::free(m_pText);
    std::free(m_pDisplay);
}

void KbdEditText::SetLine(int lineX, int lineWidth)
{
    m_nLineX = lineX;
    m_nLineWidth = lineWidth;
    m_nCursorX = lineX;
}

int KbdEditText::get_utf8_counter(char* lead)
{
    // A byte that starts no sequence (or no text) counts as one character.
    int n = lead ? VkbdUtf8Length(static_cast<unsigned char>(*lead)) : 1;
    return n ? n : 1;
}

// ---- the character list ----

int KbdEditText::list_number()
{
    int n = 0;
    for (STRING_INFOR* p = m_pHead->next; p; p = p->next)
        ++n;
    return n;
}

STRING_INFOR* KbdEditText::list_Index(int index)
{
    return NodeAt(m_pHead)(index);
}

STRING_INFOR* KbdEditText::list_current()
{
    return list_Index(m_nCursorIndex);
}

int KbdEditText::list_UTF8number()
{
    return BytesBefore(m_nCursorIndex);
}

int KbdEditText::BytesBefore(int index)
{
    int bytes = 0;
    STRING_INFOR* p = m_pHead->next;
    for (int i = 0; i < index && p; ++i, p = p->next)
        bytes += static_cast<int>(std::strlen(p->word));
    return bytes;
}

void KbdEditText::list_add(STRING_INFOR* node)
{
    // After the character before the cursor.
    STRING_INFOR* before = list_current();
    node->prev = before;
    node->next = before->next;
    if (before->next)
        before->next->prev = node;
    before->next = node;
}

STRING_INFOR* KbdEditText::list_del(_EDITBOX_DEL_DIRECTION direction)
{
    STRING_INFOR* node;
    if (direction == EDITBOX_DEL_BEFORE_CURSOR && m_nCursorIndex > 0)
        node = list_Index(m_nCursorIndex);
    else
        node = list_Index(m_nCursorIndex)->next;
    if (!node || node == m_pHead)
        node = m_pHead->next; // cursor at 0: the first character either way
    if (!node)
        return nullptr;
    node->prev->next = node->next;
    if (node->next)
        node->next->prev = node->prev;
    node->next = node->prev = nullptr;
    return node;
}

void KbdEditText::list_free()
{
    STRING_INFOR* p = m_pHead->next;
    while (p) {
        STRING_INFOR* next = p->next;
        std::free(p);
        p = next;
    }
    m_pHead->next = nullptr;
}

// ---- text ----

void KbdEditText::EmptyBuffers()
{
    if (m_pText)
        m_pText[0] = '\0';
    if (m_pDisplay)
        m_pDisplay[0] = '\0';
    DisplayChanged("");
}

void KbdEditText::setInputStrLength(unsigned max)
{
    m_nMaximum = max;
    size_t bytes = max ? max : 1; // room for the terminator at least
    std::free(m_pText);
    std::free(m_pDisplay);
    m_pText = static_cast<char*>(std::calloc(bytes, 1));
    m_pDisplay = static_cast<char*>(std::calloc(bytes, 1));
    // The characters of the old text would no longer match the empty text.
    list_free();
    m_nCursorIndex = 0;
    m_nFirstVisible = 0;
    DisplayChanged("");
    ReflashCursorPos();
}

char* KbdEditText::GetText()
{
    return m_pText;
}

void KbdEditText::Clear()
{
    list_free();
    m_nCursorIndex = 0;
    m_nFirstVisible = 0;
    EmptyBuffers();
    ReflashCursorPos();
}

bool KbdEditText::InOwnText(const char* text) const
{
    // Within the text buffer (compared as addresses, not as pointers into
    // one array, since text may be any caller's).
    uintptr_t p = reinterpret_cast<uintptr_t>(text);
    uintptr_t begin = reinterpret_cast<uintptr_t>(m_pText);
    return m_pText && text && p >= begin && p < begin + (m_nMaximum ? m_nMaximum : 1);
}

void KbdEditText::SetText(char* text)
{
    // The box's own text (SetText(GetText())) is copied before it is emptied.
    char* own = InOwnText(text) ? strdup(text) : nullptr;
    Clear();
    InsertOneWord(own ? own : text);
    std::free(own);
}

void KbdEditText::InsertOneWord(char* word)
{
    if (!word || !m_pText)
        return;
    if (InOwnText(word)) {
        // The text moves under the word as it is inserted: insert a copy.
        char* copy = strdup(word);
        if (copy)
            InsertOneWord(copy);
        std::free(copy);
        return;
    }
    size_t have = std::strlen(m_pText);
    size_t add = std::strlen(word);
    if (have + add >= m_nMaximum) {
        std::printf("has beening reached the MAX_STRING_LENGTH[%d],can not input anymore \n",
                    m_nMaximum);
        return;
    }
    int previous = m_nCursorIndex;
    size_t at = static_cast<size_t>(list_UTF8number());
    if (at > have)
        at = have;
    std::memmove(m_pText + at + add, m_pText + at, have - at + 1);
    std::memcpy(m_pText + at, word, add);

    for (size_t i = 0; i < add;) {
        size_t n = static_cast<size_t>(get_utf8_counter(word + i));
        if (n > add - i)
            n = add - i; // a sequence cut short by the end of the word
        STRING_INFOR* node = static_cast<STRING_INFOR*>(std::calloc(1, sizeof(STRING_INFOR)));
        if (!node) {
            std::printf("[%s:%d] can't alloc memory\n", "ExtraEditBox.cpp", 0);
            break;
        }
        std::memcpy(node->word, word + i, n);
        node->width = GetStrWidth(node->word);
        list_add(node);
        ++m_nCursorIndex;
        i += n;
    }
    ExamStringLength(previous);
}

void KbdEditText::ClearOneWord(_EDITBOX_DEL_DIRECTION direction)
{
    int count = list_number();
    if (count == 0) {
        std::printf("there is no node in list . so can not clean  ");
        EmptyBuffers();
        ReflashCursorPos();
        return;
    }
    int previous = m_nCursorIndex;
    if (m_nCursorIndex >= count)
        direction = EDITBOX_DEL_BEFORE_CURSOR;
    int at; // index of the character removed
    if (m_nCursorIndex == 0)
        at = 0;
    else if (direction == EDITBOX_DEL_BEFORE_CURSOR)
        at = m_nCursorIndex - 1;
    else
        at = m_nCursorIndex;
    STRING_INFOR* node = list_del(direction);
    if (!node)
        return;
    if (m_nCursorIndex > 0 && direction == EDITBOX_DEL_BEFORE_CURSOR)
        --m_nCursorIndex;
    if (m_pText) {
        size_t have = std::strlen(m_pText);
        size_t from = static_cast<size_t>(BytesBefore(at));
        size_t n = std::strlen(node->word);
        if (from <= have && n <= have - from)
            std::memmove(m_pText + from, m_pText + from + n, have - from - n + 1);
    }
    std::free(node);
    ExamStringLength(previous);
}

// ---- cursor ----

void KbdEditText::CursorPosChange(_EDITBOX_CURSORPOS_CHANGE change)
{
    int count = list_number();
    switch (change) {
    case EDITBOX_CURSOR_HOME:
        m_nCursorIndex = 0;
        break;
    case EDITBOX_CURSOR_LEFT:
        if (m_nCursorIndex > count)
            m_nCursorIndex = count;
        if (m_nCursorIndex > 0)
            --m_nCursorIndex;
        break;
    case EDITBOX_CURSOR_RIGHT:
        m_nCursorIndex = m_nCursorIndex + 1 > count ? count : m_nCursorIndex + 1;
        break;
    case EDITBOX_CURSOR_END:
        m_nCursorIndex = count;
        break;
    }
}

void KbdEditText::CursorHome()
{
    int previous = m_nCursorIndex;
    CursorPosChange(EDITBOX_CURSOR_HOME);
    m_nFirstVisible = 0;
    ExamStringLength(previous);
}

void KbdEditText::CursorLeft()
{
    int previous = m_nCursorIndex;
    CursorPosChange(EDITBOX_CURSOR_LEFT);
    ExamStringLength(previous);
}

void KbdEditText::CursorRight(bool)
{
    int previous = m_nCursorIndex;
    CursorPosChange(EDITBOX_CURSOR_RIGHT);
    ExamStringLength(previous);
}

void KbdEditText::CursorEnd()
{
    int previous = m_nCursorIndex;
    CursorPosChange(EDITBOX_CURSOR_END);
    ExamStringLength(previous);
}

void KbdEditText::SetCursorIndex(int index)
{
    int count = list_number();
    int previous = m_nCursorIndex;
    m_nCursorIndex = index < 0 ? 0 : index > count ? count : index;
    // The window follows, as for any cursor move: the caret stands where the
    // next character goes, and that place is shown.
    ExamStringLength(previous);
    ReflashCursorPos();
}

int KbdEditText::GetCursorIndex()
{
    return m_nCursorIndex;
}

bool KbdEditText::FocusOnFirstPlaceFlag()
{
    return m_nCursorIndex == 0;
}

bool KbdEditText::FocusOnLastPlaceFlag()
{
    return m_nCursorIndex == list_number();
}

void KbdEditText::setShowkeyIn(bool show)
{
    m_bShowKeys = show;
}

int KbdEditText::GetCursorStartPos()
{
    return DrawnX(m_nCursorIndex);
}

int KbdEditText::DrawnX(int index)
{
    int count = list_number();
    if (count == 0)
        return m_nLineX;
    if (index >= count)
        return m_nLineX + GetStrWidth(m_pDisplay);
    if (!m_bShowKeys) {
        // The drawn stars and the clear character up to index, measured on
        // a copy: the display stays as it is.
        size_t bytes = DisplayBytesBefore(index);
        if (bytes == 0)
            return m_nLineX;
        std::string drawn(m_pDisplay, bytes);
        return m_nLineX + GetStrWidth(&drawn[0]);
    }
    // The characters from the first visible one up to index, in one walk
    // (index lies before the end here).
    int w = 0;
    NodeAt at(m_pHead);
    for (int i = m_nFirstVisible; i < index; ++i)
        w += at.WidthOf(i);
    return m_nLineX + w;
}

void KbdEditText::ReflashCursorPos()
{
    int x = GetCursorStartPos();
    int limit = m_nLineX + m_nLineWidth - kCursorRoom;
    m_nCursorX = x > limit ? limit : x;
}

int KbdEditText::CursorCellWidth()
{
    int count = list_number();
    if (count == 0 || m_nCursorIndex >= count)
        return kCursorRoom;
    if (!m_bShowKeys)
        return GetStrWidth(kAsterisk);
    return WidthOf(m_nCursorIndex);
}

// ---- visible window ----

int KbdEditText::WidthOf(int index)
{
    return NodeAt(m_pHead).WidthOf(index);
}

void KbdEditText::Publish()
{
    DisplayChanged(Display());
    ReflashCursorPos();
}

size_t KbdEditText::DisplayBytesBefore(int index)
{
    // The display's characters from the first visible one up to index.
    size_t len = m_pDisplay ? std::strlen(m_pDisplay) : 0;
    size_t bytes = 0;
    for (int i = m_nFirstVisible; i < index && bytes < len; ++i)
        bytes += static_cast<size_t>(get_utf8_counter(m_pDisplay + bytes));
    return bytes < len ? bytes : len;
}

void KbdEditText::Mask()
{
    // The window holds stars; the character just before the cursor shows
    // whole, in its own place, so the user sees what was typed there.
    size_t len = std::strlen(m_pDisplay);
    int at = m_nCursorIndex - 1 - m_nFirstVisible;
    if (m_nCursorIndex < 1 || at < 0 || static_cast<size_t>(at) >= len)
        return;
    STRING_INFOR* p = list_Index(m_nCursorIndex);
    size_t k = std::strlen(p->word);
    size_t cap = m_nMaximum ? m_nMaximum : 1;
    if (p == m_pHead || len - 1 + k >= cap)
        return;
    std::memmove(m_pDisplay + at + k, m_pDisplay + at + 1, len - at);
    std::memcpy(m_pDisplay + at, p->word, k);
}

namespace
{

// The display being built: bytes and their width, bounded by the buffer.
// Masked, every character is built as a star of the star's width.
struct Window {
    char* buf;
    size_t cap;
    size_t len;
    int width;
    bool masked;
    int star;

    bool Append(const STRING_INFOR* p) { return Put(p, len); }
    bool Prepend(const STRING_INFOR* p) { return Put(p, 0); }
    void Reset()
    {
        len = 0;
        width = 0;
        buf[0] = '\0';
    }
    // The character's bytes (or a star) inserted at byte offset at.
    bool Put(const STRING_INFOR* p, size_t at)
    {
        const char* word = masked ? kAsterisk : p->word;
        size_t k = std::strlen(word);
        if (len + k >= cap)
            return false;
        std::memmove(buf + at + k, buf + at, len - at + 1);
        std::memcpy(buf + at, word, k);
        len += k;
        width += masked ? star : p->width;
        return true;
    }
};

// Works out the visible window of a text for one cursor move into a Window:
// which characters it shows and the first of them. A character fits while
// the window's width plus its own stays below the usable width.
class WindowBuilder
{
public:
    WindowBuilder(STRING_INFOR* head, int count, int cursor, int usable, Window& win)
        : m_at(head), m_count(count), m_cursor(cursor), m_usable(usable), m_win(win)
    {
        m_win.Reset();
    }

    // Masked: a text whose stars all fit, or the cursor at its end, shows
    // the last stars that fit, so the box fills up to the end of the text.
    // False for any other masked text; else *first is the window's start.
    bool MaskedTail(int* first)
    {
        int n = 0;
        while (n < m_count && Fits((n + 1) * m_win.star, 0))
            ++n;
        if (n != m_count && m_cursor != m_count)
            return false;
        for (int k = m_count - n; k < m_count && m_win.Append(Node(k)); ++k) {
        }
        *first = m_count - n;
        return true;
    }

    // The window that holds the cursor, moved from previous, for a window
    // that started at first. False: the window is to stay as it was.
    bool Follow(int first, int previous, int* out)
    {
        if (first > m_cursor)
            first = m_cursor;
        if (first < 0)
            first = 0;
        // From first visible up to the cursor and the previous cursor.
        int i = first;
        while (i < m_count && i < previous && i < m_cursor && Fits(m_win.width, WidthOf(i)) &&
               m_win.Append(Node(i)))
            ++i;
        if (i >= m_count && i < m_cursor) {
            std::printf(" maybe move right from the last place to last place or  sth is wrong ! ");
            return false;
        }
        if (i < m_count && i < previous && i < m_cursor) {
            *out = EndAtCursor();
            return true;
        }
        if (m_cursor >= previous)
            return MovedRight(i, first, out);
        *out = MovedLeft(first, previous);
        return true;
    }

private:
    bool Fits(int shown, int w) const { return shown + w < m_usable; }
    STRING_INFOR* Node(int i) { return m_at(i + 1); }
    int WidthOf(int i) { return m_win.masked ? m_win.star : m_at.WidthOf(i); }
    // Appends the characters from `from` while they fit.
    void AppendWhileFits(int from)
    {
        for (int k = from; k < m_count && Fits(m_win.width, WidthOf(k)) && m_win.Append(Node(k));
             ++k) {
        }
    }
    // Appends the characters from `from` up to `to`, fitting or not.
    void AppendRange(int from, int to)
    {
        for (int k = from; k < to && m_win.Append(Node(k)); ++k) {
        }
    }
    int WidthOfRange(int from, int to)
    {
        int w = 0;
        for (int k = from; k < to; ++k)
            w += WidthOf(k);
        return w;
    }

    // The cursor left the window: it ends at the cursor, with as many
    // characters before it as fit. Returns the window's start.
    int EndAtCursor()
    {
        m_win.Reset();
        int first = m_cursor;
        for (int k = m_cursor - 1;
             k >= 0 && Fits(m_win.width, WidthOf(k)) && m_win.Prepend(Node(k)); --k)
            first = k;
        return first;
    }

    // Moved right or stayed, the window holding the characters up to i: the
    // characters up to the cursor are added while the window holds them;
    // when it cannot, the start moves on until it does and the window ends
    // at the cursor, else the characters after the cursor follow while they
    // fit.
    bool MovedRight(int i, int first, int* out)
    {
        int total = m_win.width + WidthOfRange(i, m_cursor);
        if (Fits(total, 0)) {
            AppendRange(i, m_cursor);
            AppendWhileFits(m_cursor);
            *out = first;
            return true;
        }
        while (!Fits(total, 0)) {
            if (first >= m_count)
                return false;
            total -= WidthOf(first);
            ++first;
        }
        m_win.Reset();
        AppendRange(first, m_cursor);
        *out = first;
        return true;
    }

    // Moved left: when the characters from the cursor to previous do not
    // fit beside the window, it starts at the cursor; else they are added, the
    // characters after them follow while they fit and then those before the
    // start while they fit. Returns the window's start.
    int MovedLeft(int first, int previous)
    {
        const int last = previous < m_count ? previous : m_count;
        if (!Fits(m_win.width + WidthOfRange(m_cursor, last), 0)) {
            AppendWhileFits(m_cursor);
            return first;
        }
        AppendRange(m_cursor, last);
        AppendWhileFits(last);
        while (first > 0 && Fits(m_win.width, WidthOf(first - 1)) && m_win.Prepend(Node(first - 1)))
            --first;
        return first;
    }

    NodeAt m_at;
    const int m_count;
    const int m_cursor;
    const int m_usable;
    Window& m_win;
};

} // namespace

void KbdEditText::ExamStringLength(int previous)
{
    if (!m_pDisplay)
        return;
    // Masked, the window is measured in stars, as it is drawn; it may use
    // one pixel more of the line, as many stars as stay below line width - 14.
    const bool masked = !m_bShowKeys;
    const int star = masked ? GetStrWidth(kAsterisk) : 0;
    const int usable = m_nLineWidth - kCursorRoom + (masked ? 1 : 0);

    // Built in a scratch copy, so a window left as it was stays intact; the
    // copy is on the stack for the usual maximum of 256 bytes.
    size_t cap = m_nMaximum ? m_nMaximum : 1;
    char local[256];
    std::unique_ptr<char, void (*)(void*)> heap(nullptr, std::free);
    char* scratch = local;
    if (cap > sizeof local) {
        heap.reset(static_cast<char*>(std::malloc(cap)));
        scratch = heap.get();
        if (!scratch)
            return;
    }
    Window win = {scratch, cap, 0, 0, masked, star};
    WindowBuilder build(m_pHead, list_number(), m_nCursorIndex, usable, win);
    int first = 0;
    if (!(masked && build.MaskedTail(&first)) && !build.Follow(m_nFirstVisible, previous, &first))
        return;
    ShowWindow(scratch, win.len, first);
}

void KbdEditText::ShowWindow(const char* built, size_t len, int first)
{
    m_nFirstVisible = first;
    std::memcpy(m_pDisplay, built, len + 1);
    if (!m_bShowKeys)
        Mask();
    Publish();
}
