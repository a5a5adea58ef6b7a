// The keyboard's text field (control 66 of every layout): the toolkit's edit
// box with UTF-8 text of a settable maximum, a cursor between any two
// characters, a window that scrolls sideways, a blinking underline cursor
// and a masked mode; and the factory the layout tables name.
#pragma once

#include "KbdEditCursor.h"
#include "KbdEditText.h"
#include "Platform_Lib/Graphics/EditBox.h"

// Virtual table: DGEditBox's, with DrawImpl, the destructors and
// SetTextDimension overridden.
class ExtraEditBox : public DGEditBox
{
public:
    ExtraEditBox(int x, int y, int w, int h, int cursorColour, int eraseColour);
    ~ExtraEditBox() override;

    // The background and the visible text as DGEditBox draws them, in
    // UTF-8; the cursor is drawn by ToggleCursor only.
    HRESULT DrawImpl(void* surface) override;
    // The text rectangle, and with it the text line and the underline row.
    void SetTextDimension(int x, int y, int w, int h) override;

    // Text (the whole text, not only its visible part).
    void setInputStrLength(unsigned max);
    void SetText(char* text);
    char* GetText();
    void InsertOneWord(char* word);
    void ClearOneWord(_EDITBOX_DEL_DIRECTION direction);
    void Clear();

    // Cursor.
    void CursorHome();
    void CursorLeft();
    void CursorRight(bool);
    void CursorEnd();
    void CursorPosChange(_EDITBOX_CURSORPOS_CHANGE change);
    void SetCursorIndex(int index);
    int GetCursorIndex();
    bool FocusOnFirstPlaceFlag();
    bool FocusOnLastPlaceFlag();
    // One blink step on the surface of the last draw.
    void ToggleCursor();
    void SetCursorImage(int id);
    void ReflashCursorPos();
    int GetCursorStartPos();
    void ExamStringLength(int previousCursor);

    // false: masked mode (asterisks).
    void setShowkeyIn(bool show);
    // Width of text in the box's font at its text height; 0 for null or
    // without a font.
    int GetStrWidth(char* text);
    int get_utf8_counter(char* lead);

    // The character list (its head is listheader).
    void list_add(STRING_INFOR* node);
    STRING_INFOR* list_del(_EDITBOX_DEL_DIRECTION direction);
    int list_number();
    int list_UTF8number();
    STRING_INFOR* list_Index(int index);
    STRING_INFOR* list_current();
    void list_free();

    // The one head of the character list for the whole library: one edit
    // box at a time holds characters, and they outlive the box until the
    // next one clears its text.
    static STRING_INFOR listheader;

    // Text model over listheader, measured with the box's font; its visible
    // part becomes the DGEditBox text.
    class Text : public KbdEditText
    {
    public:
        Text(ExtraEditBox* box, int lineX, int lineWidth);
        int GetStrWidth(char* text) override;
        using KbdEditText::SetLine;

    protected:
        void DisplayChanged(const char* display) override;

    private:
        ExtraEditBox* m_pBox;
    };

    char m_nCharSet; // charset of width measurements (3: UTF-8)
    int m_nLineY;    // top of the text area
    Text m_edit;
    // Underline span (characters being composed), phase, colours, image.
    KbdEditCursor m_cursor;

private:
    ExtraEditBox(const ExtraEditBox&) = delete;
    ExtraEditBox& operator=(const ExtraEditBox&) = delete;
};

// param: six words {x, y, w, h, cursor colour, erase colour}, x and y
// relative to the menu. The box measures and draws UTF-8 with g_pFont.
class ExtraEditBoxFactory : public DGAbstractFocusControlFactory
{
public:
    DGFocusControl* Create(void* surface, int menuX, int menuY, void* param) override;
    static ExtraEditBoxFactory theFactory;
};
