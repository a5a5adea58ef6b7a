// ExtraEditBox: the keyboard's edit box over the toolkit's DGEditBox, its
// text model (KbdEditText) and blinking cursor (KbdEditCursor); and
// ExtraEditBoxFactory.
#include "ExtraEditBox.h"

#include "KeyboardGlobals.h"
#include "render.h"

namespace
{
const char kCharsetUtf8 = 3;
const long kTextStyleRightToLeft = 0x4000;
} // namespace

STRING_INFOR ExtraEditBox::listheader;
ExtraEditBoxFactory ExtraEditBoxFactory::theFactory;

// ---- the text model's hooks ----

ExtraEditBox::Text::Text(ExtraEditBox* box, int lineX, int lineWidth)
    : KbdEditText(&ExtraEditBox::listheader, lineX, lineWidth), m_pBox(box)
{
}

int ExtraEditBox::Text::GetStrWidth(char* text)
{
    return m_pBox->GetStrWidth(text);
}

void ExtraEditBox::Text::DisplayChanged(const char* display)
{
    m_pBox->DGEditBox::SetText(const_cast<char*>(display));
}

// ---- construction ----

// The text area is the DGEditBox text rectangle, (0, 0, w, h) at first; the
// underline is its bottom pixel row.
ExtraEditBox::ExtraEditBox(int x, int y, int w, int h, int cursorColour, int eraseColour)
    : DGEditBox(x, y, w, h, cursorColour, eraseColour), m_nCharSet(kCharsetUtf8),
      m_nLineY(y + m_textRect.y), m_edit(this, x + m_textRect.x, m_textRect.w),
      m_cursor(cursorColour, eraseColour, y + m_textRect.y + m_textRect.h - 1)
{
}

ExtraEditBox::~ExtraEditBox() {}

void ExtraEditBox::SetTextDimension(int x, int y, int w, int h)
{
    DGEditBox::SetTextDimension(x, y, w, h);
    m_edit.SetLine(m_x + x, w);
    m_nLineY = m_y + y;
    m_cursor.m_nUnderlineY = m_y + y + h - 1;
    m_cursor.m_nUnderlineHeight = 1;
}

HRESULT ExtraEditBox::DrawImpl(void* surface)
{
    // DGEditBox's drawing, with the text always in UTF-8.
    signed char charset = m_charset;
    m_charset = kCharsetUtf8;
    DGEditBox::DrawImpl(surface);
    m_charset = charset;
    return HR_OK;
}

int ExtraEditBox::GetStrWidth(char* text)
{
    if (text == nullptr || m_pFont == nullptr)
        return 0;
    return m_pFont->TextWidth(text, m_nCharSet, m_textHeight > 0 ? m_textHeight : -1, 0,
                              kTextStyleRightToLeft, nullptr);
}

// ---- text ----

void ExtraEditBox::setInputStrLength(unsigned max)
{
    m_edit.setInputStrLength(max);
}

void ExtraEditBox::SetText(char* text)
{
    m_edit.SetText(text);
}

char* ExtraEditBox::GetText()
{
    return m_edit.GetText();
}

void ExtraEditBox::InsertOneWord(char* word)
{
    m_edit.InsertOneWord(word);
}

void ExtraEditBox::ClearOneWord(_EDITBOX_DEL_DIRECTION direction)
{
    m_edit.ClearOneWord(direction);
}

void ExtraEditBox::Clear()
{
    m_edit.Clear();
}

void ExtraEditBox::setShowkeyIn(bool show)
{
    m_edit.setShowkeyIn(show);
}

int ExtraEditBox::get_utf8_counter(char* lead)
{
    return KbdEditText::get_utf8_counter(lead);
}

// ---- cursor ----

void ExtraEditBox::CursorHome()
{
    m_edit.CursorHome();
}

void ExtraEditBox::CursorLeft()
{
    m_edit.CursorLeft();
}

void ExtraEditBox::CursorRight(bool b)
{
    m_edit.CursorRight(b);
}

void ExtraEditBox::CursorEnd()
{
    m_edit.CursorEnd();
}

void ExtraEditBox::CursorPosChange(_EDITBOX_CURSORPOS_CHANGE change)
{
    m_edit.CursorPosChange(change);
}

void ExtraEditBox::SetCursorIndex(int index)
{
    m_edit.SetCursorIndex(index);
}

int ExtraEditBox::GetCursorIndex()
{
    return m_edit.GetCursorIndex();
}

bool ExtraEditBox::FocusOnFirstPlaceFlag()
{
    return m_edit.FocusOnFirstPlaceFlag();
}

bool ExtraEditBox::FocusOnLastPlaceFlag()
{
    return m_edit.FocusOnLastPlaceFlag();
}

void ExtraEditBox::ToggleCursor()
{
    m_cursor.ToggleCursor(m_pSurface, m_edit);
}

void ExtraEditBox::SetCursorImage(int id)
{
    m_cursor.SetCursorImage(id);
}

void ExtraEditBox::ReflashCursorPos()
{
    m_edit.ReflashCursorPos();
}

int ExtraEditBox::GetCursorStartPos()
{
    return m_edit.GetCursorStartPos();
}

void ExtraEditBox::ExamStringLength(int previousCursor)
{
    m_edit.ExamStringLength(previousCursor);
}

// ---- the character list ----

void ExtraEditBox::list_add(STRING_INFOR* node)
{
    m_edit.list_add(node);
}

STRING_INFOR* ExtraEditBox::list_del(_EDITBOX_DEL_DIRECTION direction)
{
    return m_edit.list_del(direction);
}

int ExtraEditBox::list_number()
{
    return m_edit.list_number();
}

int ExtraEditBox::list_UTF8number()
{
    return m_edit.list_UTF8number();
}

STRING_INFOR* ExtraEditBox::list_Index(int index)
{
    return m_edit.list_Index(index);
}

STRING_INFOR* ExtraEditBox::list_current()
{
    return m_edit.list_current();
}

void ExtraEditBox::list_free()
{
    m_edit.list_free();
}

// ---- factory ----

DGFocusControl* ExtraEditBoxFactory::Create(void*, int menuX, int menuY, void* param)
{
    if (param == nullptr)
        return nullptr;
    const DG_PARAM_WORD* w = static_cast<const DG_PARAM_WORD*>(param);
    ExtraEditBox* box = new ExtraEditBox(menuX + int(w[0]), menuY + int(w[1]), int(w[2]), int(w[3]),
                                         int(w[4]), int(w[5]));
    box->SetCharSet(kCharsetUtf8);
    box->SetFont(g_pFont);
    return box;
}
