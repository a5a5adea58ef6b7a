// KbdLatinKeys: the accented-letter flow and the label lookups of the lower-
// and upper-case Latin layouts.
#include "KbdLatinKeys.h"

#include <stdio.h>
#include <string.h>

#include "ExtraEditBox.h"
#include "KeyboardLabels.h"
#include "KeyboardSubAbstractMenu.h"

namespace
{

// The keys with accented variants; key n (1-9) opens variant n.
const int kAccentKeys[9] = {11, 15, 19, 25, 26, 30, 33, 37, 38};

char kBlank[] = " ";

} // namespace

KbdLatinKeys::KbdLatinKeys(const char* const* table, int variants)
    : m_pLabels(table), m_BarLabel{}, m_BarEntry{}, m_nVariants(variants > 0 ? variants : 1),
      m_nAccentCursor(-1)
{
}

const char* KbdLatinKeys::Label(int variant, int key) const
{
    if (key < 0 || key >= KBD_LABEL_KEYS)
        return kBlank;
    if (variant < 0 || variant >= m_nVariants)
        variant = 0;
    const char* label = m_pLabels[variant * KBD_LABEL_KEYS + key];
    return label != nullptr ? label : kBlank;
}

void KbdLatinKeys::Clearboard(KeyboardSubAbstractMenu& menu)
{
    memset(menu.m_EuropeLangText, 0, sizeof menu.m_EuropeLangText);
    snprintf(m_BarLabel, sizeof m_BarLabel, " ");
    for (char* entry : m_BarEntry)
        snprintf(entry, ENTRY_LEN, " ");
}

void KbdLatinKeys::ReflashEuropeLangData(KeyboardSubAbstractMenu& menu, int variant)
{
    for (int i = 0; i < ENTRY_COUNT; ++i) {
        const char* letter = Label(variant, KeyboardSubAbstractMenu::CTRL_QUICK_FIRST + i);
        snprintf(menu.m_EuropeLangText[i], sizeof menu.m_EuropeLangText[i], "%s", letter);
        if (strcmp(letter, " ") == 0 || letter[0] == '\0')
            snprintf(m_BarEntry[i], ENTRY_LEN, " ");
        else
            snprintf(m_BarEntry[i], ENTRY_LEN, "%d.%s", i + 1, letter);
    }
    snprintf(m_BarLabel, sizeof m_BarLabel, "1/1");
}

int KbdLatinKeys::ReflashTextUI(KeyboardSubAbstractMenu& menu, bool redraw)
{
    typedef KeyboardSubAbstractMenu Menu;
    if (DGFocusControl* label = menu.GetContainedControlAt(Menu::CTRL_BAR_LABEL))
        label->SetFocus(FOCUS_STATUS_NORMAL);
    menu.m_bHistoryShown = false;
    menu.SetButtonText(Menu::CTRL_BAR_LABEL, m_BarLabel, 23, Menu::BAR_STYLE_CENTRED);
    if (redraw)
        menu.DrawControl(Menu::CTRL_BAR_LABEL);
    for (int i = 0; i < ENTRY_COUNT; ++i) {
        menu.SetButtonText(Menu::CTRL_QUICK_FIRST + i, m_BarEntry[i], 23, Menu::BAR_STYLE_CENTRED);
        if (redraw)
            menu.DrawControl(Menu::CTRL_QUICK_FIRST + i);
    }
    return 0;
}

int KbdLatinKeys::ReflashSwitch(KeyboardSubAbstractMenu& menu, int n, void* surface, bool focus)
{
    if (n < 1 || n > 9)
        return 0;
    const int key = kAccentKeys[n - 1];
    DGFocusControl* control = menu.GetContainedControlAt(key);
    if (control == nullptr)
        return 0;
    if (focus)
        control->SetFocus(menu.GetFocus() ? FOCUS_STATUS_FOCUSED
                                          : FOCUS_STATUS_FOCUSED_IN_INACTIVE_MENU);
    else if (control->m_status != FOCUS_STATUS_DISABLED)
        control->SetFocus(FOCUS_STATUS_NORMAL);
    menu.DrawControl(key, surface);
    return 0;
}

int KbdLatinKeys::OnSelectDefBtn(KeyboardSubAbstractMenu& menu)
{
    typedef KeyboardSubAbstractMenu Menu;
    if (menu.m_bEuropeLangShown) {
        Clearboard(menu);
        menu.m_bEuropeLangShown = false;
        menu.AddReferenceIndexChange(menu.m_ReferBarIndex);
        menu.ShowEuropeLangData(true);
    }
    const int focus = menu.GetCurrentFocusedIndex();
    const bool number = KbdStyleIsNumber(Menu::KbdStyle());
    char* text;
    if (focus == Menu::KEY_SPACE) {
        if (number) {
            // The number keyboards' space key deletes.
            menu.m_pEditBox->ClearOneWord(EDITBOX_DEL_AFTER_CURSOR);
            if (menu.m_SuggestIsOn)
                menu.GetSuggestSize();
            menu.DrawEditBox();
            return 0;
        }
        text = kBlank;
    } else if (focus == Menu::KEY_COMMON_COM && number) {
        return menu.DefMenuProcZoom();
    } else {
        text = const_cast<char*>(Label(menu.m_EuropeLangIndex, focus));
    }
    return menu.TypeText(text);
}

int KbdLatinKeys::OnSelectEuropeLangIndex(KeyboardSubAbstractMenu& menu)
{
    // The number keyboards have no accent bar (their bar keeps what it
    // shows): these keys are letter keys like the others there.
    if (KbdStyleIsNumber(KeyboardSubAbstractMenu::KbdStyle()))
        return OnSelectDefBtn(menu);
    menu.m_bEuropeLangShown = true;
    menu.m_bHistoryShown = false;
    menu.AddReferenceIndexChange(menu.m_ReferBarIndex);
    const int before = menu.m_pEditBox ? menu.m_pEditBox->GetCursorIndex() : 0;
    const int focus = menu.GetCurrentFocusedIndex();
    int variant = 0;
    for (int n = 0; n < 9; ++n) {
        if (kAccentKeys[n] == focus)
            variant = n + 1;
    }
    menu.m_EuropeLangIndex = static_cast<unsigned char>(variant);
    ReflashEuropeLangData(menu, variant);
    menu.TypeText(const_cast<char*>(Label(variant, focus)));
    m_nAccentCursor = menu.m_pEditBox->GetCursorIndex();
    // A full box that refused the letter: there is none to replace.
    if (m_nAccentCursor == before)
        Clearboard(menu);
    menu.ReflashTextUIByEuropeLanguageSymbol(true);
    // The bar shows the accents (over the host's suggestions when those are
    // on): OK on a button chooses the accent it shows.
    menu.m_ReferBarIndex = KeyboardSubAbstractMenu::REFER_BAR_EUROPE;
    return 0;
}

void KbdLatinKeys::WithdrawIfMoved(KeyboardSubAbstractMenu& menu)
{
    if (!menu.m_bEuropeLangShown || !menu.m_pEditBox ||
        menu.m_pEditBox->GetCursorIndex() == m_nAccentCursor)
        return;
    Clearboard(menu);
    menu.m_bEuropeLangShown = false;
    // Only a bar that still shows the accents is blanked: one that has gone
    // on to the host's suggestions keeps them, as its index says.
    if (menu.m_ReferBarIndex == KeyboardSubAbstractMenu::REFER_BAR_EUROPE)
        menu.ShowEuropeLangData(true);
}

int KbdLatinKeys::KeyMapping(KeyboardSubAbstractMenu& menu, char* key, const char* const* plain,
                             int (*caseFold)(int)) const
{
    if (key == nullptr)
        return -1;
    // A single letter of the other case is folded in place.
    if (key[0] != '\0' && key[1] == '\0')
        key[0] = static_cast<char>(caseFold(static_cast<unsigned char>(key[0])));
    for (int i = 0; i < KBD_LABEL_KEYS; ++i) {
        if (plain[i] == nullptr || strcmp(plain[i], key) != 0)
            continue;
        const char* label = Label(menu.m_EuropeLangIndex, i);
        // The caller's buffer holds its key: a longer label is not copied.
        if (strlen(label) <= strlen(key))
            strcpy(key, label);
        return i;
    }
    return -1;
}
