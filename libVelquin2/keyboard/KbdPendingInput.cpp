// Where the Chinese layouts' pending input ends: the cursor's place checked
// against the one noted when the input was last shown.
#include "KbdPendingInput.h"

#include "KeyboardSubAbstractMenu.h"

void KbdPendingInput::NotePendingEnd(KeyboardSubAbstractMenu& menu)
{
    m_PendingEnd = menu.m_pEditBox ? menu.m_pEditBox->GetCursorIndex() : 0;
}

void KbdPendingInput::EndPendingIfMoved(KeyboardSubAbstractMenu& menu)
{
    if (PendingCount() == 0 || !menu.m_pEditBox ||
        menu.m_pEditBox->GetCursorIndex() == m_PendingEnd)
        return;
    ForgetPending();
    // The bar loses the candidates only while it shows them.
    if (menu.m_ReferBarIndex == KeyboardSubAbstractMenu::REFER_BAR_HANZI)
        menu.ShowHanZiText(true);
}
