// The edit box's blinking underline cursor: drawn under the character at
// the cursor (or the letters being composed) in one colour, inside the text
// window, erased by filling the window's underline row or by drawing the
// cursor image over it.
#ifndef KBD_EDIT_CURSOR_H
#define KBD_EDIT_CURSOR_H

#include "KbdEditText.h"

struct _DGIMAGEHDR;
class ResourceMgr;

class KbdEditCursor
{
public:
    KbdEditCursor(int cursorColour, int eraseColour, int underlineY);
    ~KbdEditCursor();

    // One blink step on surface: draws or erases, then flips the phase. The
    // erase covers the whole text window's underline row, so it takes away
    // whatever the draw put there, wherever the cursor stood.
    void ToggleCursor(void* surface, KbdEditText& text);
    // Resource image drawn to erase the underline; 0: none.
    void SetCursorImage(int id);

    int m_nUnderlineSpan; // characters before the cursor the underline covers
    bool m_bCursorPhase;  // true: the next toggle draws
    int m_nCursorColour;
    int m_nEraseColour;
    int m_nCursorImage;
    int m_nUnderlineY;
    int m_nUnderlineHeight;
    _DGIMAGEHDR* m_pImageHeader;
    ResourceMgr* m_pResMgr;

private:
    KbdEditCursor(const KbdEditCursor&) = delete;
    KbdEditCursor& operator=(const KbdEditCursor&) = delete;
};

#endif
