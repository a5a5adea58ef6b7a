// The edit box's blinking underline cursor over the drawing layer.
#include "KbdEditCursor.h"

#include <algorithm>

#include "Platform_Lib/Graphics/DGTypes.h"
#include "Platform_Lib/Graphics/DirectGraphicsOnBoard3.h"
#include "Platform_Lib/Graphics/DrawBitmap2.h"
#include "resource.h"

namespace
{
const unsigned kCursorImageKey = 0x38220C;
} // namespace

KbdEditCursor::KbdEditCursor(int cursorColour, int eraseColour, int underlineY)
    : m_nUnderlineSpan(0), m_bCursorPhase(true), m_nCursorColour(cursorColour),
      m_nEraseColour(eraseColour), m_nCursorImage(-1), m_nUnderlineY(underlineY),
      m_nUnderlineHeight(1), m_pImageHeader(nullptr), m_pResMgr(nullptr)
{
}

KbdEditCursor::~KbdEditCursor()
{
    if (m_pResMgr && m_pImageHeader && m_nCursorImage > 0)
        m_pResMgr->UnloadImage(m_nCursorImage);
}

void KbdEditCursor::SetCursorImage(int id)
{
    if (m_pResMgr && m_pImageHeader && m_nCursorImage > 0 && m_nCursorImage != id)
        m_pResMgr->UnloadImage(m_nCursorImage);
    m_pImageHeader = nullptr;
    m_nCursorImage = id;
    if (id == 0)
        return;
    m_pResMgr = ResourceMgr::GetInstance();
    if (m_pResMgr)
        m_pResMgr->LoadImage(id, &m_pImageHeader); // a null header: nothing to draw
}

void KbdEditCursor::ToggleCursor(void* surface, KbdEditText& text)
{
    text.ReflashCursorPos();
    if (m_bCursorPhase) {
        int x = text.CursorX();
        int w = text.CursorCellWidth();
        // The letters being composed are underlined from where the first of
        // them is drawn up to the cursor: a tone mark is far narrower than a
        // letter, and the text's characters differ in width.
        const int k = m_nUnderlineSpan;
        const int spanX = k > 0 ? text.DrawnX(text.GetCursorIndex() - k) : x;
        if (spanX < x) {
            w = x - spanX;
            x = spanX;
        }
        // Inside the text window, which is what the off phase erases: the
        // character at the cursor may be hidden past the window's end, and
        // a line narrower than the caret puts the cursor before its start.
        const int left = std::max(x, text.LineX());
        const int right = std::min(x + w, text.LineX() + text.LineWidth());
        DG_DrawRectangle(surface, left, m_nUnderlineY, right - left, m_nUnderlineHeight,
                         m_nCursorColour, nullptr);
    } else if (m_pImageHeader) {
        // The image stretched over the line as the line is scaled, so the
        // erase covers the underline under the host's coordinate scale too.
        DG_DrawBitmapEx(surface, unsigned(text.LineX()), unsigned(m_nUnderlineY),
                        unsigned(text.LineWidth()), unsigned(m_nUnderlineHeight), m_pImageHeader,
                        COLORKEY_SRC, kCursorImageKey);
    } else {
        DG_DrawRectangle(surface, text.LineX(), m_nUnderlineY, text.LineWidth(), m_nUnderlineHeight,
                         m_nEraseColour, nullptr);
    }
    m_bCursorPhase = !m_bCursorPhase;
}
