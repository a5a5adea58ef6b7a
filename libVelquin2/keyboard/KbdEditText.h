// The text model of the keyboard's edit box: UTF-8 text of a settable
// maximum length kept as a doubly linked list of characters, a cursor
// between any two characters, and the visible window that scrolls sideways
// so the cursor stays in view (in masked mode drawn as asterisks, but for
// the character before the cursor).
// ExtraEditBox draws it; widths come from the box's font.
#ifndef KBD_EDIT_TEXT_H
#define KBD_EDIT_TEXT_H

#include <cstddef>

// One character of the text.
struct STRING_INFOR {
    STRING_INFOR* next;
    STRING_INFOR* prev;
    char word[8]; // the character's UTF-8 bytes, zero-padded
    int width;    // its width in pixels
};

enum _EDITBOX_DEL_DIRECTION {
    EDITBOX_DEL_AFTER_CURSOR = 0,
    EDITBOX_DEL_BEFORE_CURSOR = 1,
};

enum _EDITBOX_CURSORPOS_CHANGE {
    EDITBOX_CURSOR_HOME = 0,
    EDITBOX_CURSOR_LEFT = 1,
    EDITBOX_CURSOR_RIGHT = 2,
    EDITBOX_CURSOR_END = 3,
};

class KbdEditText
{
public:
    // head: the list head the characters hang from (its next is the first
    // character); lineX, lineWidth: the text area.
    KbdEditText(STRING_INFOR* head, int lineX, int lineWidth);
    virtual ~KbdEditText();

    void setInputStrLength(unsigned max);
    void SetText(char* text);
    char* GetText();
    void InsertOneWord(char* word);
    void ClearOneWord(_EDITBOX_DEL_DIRECTION direction);
    void Clear();

    void CursorHome();
    void CursorLeft();
    void CursorRight(bool);
    void CursorEnd();
    void CursorPosChange(_EDITBOX_CURSORPOS_CHANGE change);
    void SetCursorIndex(int index);
    int GetCursorIndex();
    bool FocusOnFirstPlaceFlag();
    bool FocusOnLastPlaceFlag();
    void ReflashCursorPos();
    int GetCursorStartPos();
    // x at which the character at index is drawn: the line's start for one
    // before the window, the end of the drawn text for index at the count.
    int DrawnX(int index);
    void ExamStringLength(int previousCursor);
    void setShowkeyIn(bool show);

    // Bytes of the UTF-8 character that starts with lead (1 for a byte that
    // starts no sequence).
    static int get_utf8_counter(char* lead);

    void list_add(STRING_INFOR* node);
    STRING_INFOR* list_del(_EDITBOX_DEL_DIRECTION direction);
    int list_number();
    int list_UTF8number();
    STRING_INFOR* list_Index(int index);
    STRING_INFOR* list_current();
    void list_free();

    // Pixel width of text in the box's font (0 for null).
    virtual int GetStrWidth(char* text) = 0;

    const char* Display() const { return m_pDisplay ? m_pDisplay : ""; }
    int CursorX() const { return m_nCursorX; }
    int LineX() const { return m_nLineX; }
    int LineWidth() const { return m_nLineWidth; }
    int FirstVisible() const { return m_nFirstVisible; }
    unsigned Maximum() const { return m_nMaximum; }
    bool ShowKeys() const { return m_bShowKeys; }
    // Width the blinking underline covers at the cursor.
    int CursorCellWidth();

protected:
    // Called whenever the visible part changes.
    virtual void DisplayChanged(const char* display) = 0;
    void SetLine(int lineX, int lineWidth);

    STRING_INFOR* m_pHead;
    int m_nCursorIndex;
    int m_nLineX;
    int m_nLineWidth;
    int m_nCursorX;
    bool m_bShowKeys;
    char* m_pText;
    char* m_pDisplay;
    int m_nFirstVisible;
    unsigned m_nMaximum;

private:
    KbdEditText(const KbdEditText&) = delete;
    KbdEditText& operator=(const KbdEditText&) = delete;

    // text lies in the text buffer.
    bool InOwnText(const char* text) const;
    int WidthOf(int index);
    int BytesBefore(int index);
    void EmptyBuffers();
    // Masked: the character before the cursor put in clear into the stars.
    void Mask();
    // Bytes of the display before the character at index.
    size_t DisplayBytesBefore(int index);
    void Publish();
    // A window built for ExamStringLength (len bytes starting with character
    // first) becomes the display: masked, then published.
    void ShowWindow(const char* built, size_t len, int first);
};

#endif
