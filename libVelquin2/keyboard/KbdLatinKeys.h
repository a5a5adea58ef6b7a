// What the lower- and upper-case Latin layouts share: their label table with
// its accent variants, and the quick bar's accented-letter page (label and
// five entries) with the flow that offers the variants of nine letters.
#ifndef KBD_LATIN_KEYS_H
#define KBD_LATIN_KEYS_H

class KeyboardSubAbstractMenu;

class KbdLatinKeys
{
public:
    enum { ENTRY_LEN = 6, ENTRY_COUNT = 5 };

    // table: variants of 66 labels each (variant 0 the plain keys).
    KbdLatinKeys(const char* const* table, int variants);

    // Label of key in the variant (variant 0 when the table has no such one).
    const char* Label(int variant, int key) const;
    // Bar label and entries blank; no accented letters on offer.
    void Clearboard(KeyboardSubAbstractMenu& menu);
    // The accented letters of the variant on offer: accent texts = its labels
    // 61-65, bar label "1/1", entry i "<i+1>.<letter>" (or " ").
    void ReflashEuropeLangData(KeyboardSubAbstractMenu& menu, int variant);
    // Control 60 unfocused with the bar label, quick buttons with the entries.
    int ReflashTextUI(KeyboardSubAbstractMenu& menu, bool redraw);
    // Key with accents number n (1-9) focused (or unfocused) and drawn.
    int ReflashSwitch(KeyboardSubAbstractMenu& menu, int n, void* surface, bool focus);
    // Select on a key: the variant's label (or a blank for the space key).
    int OnSelectDefBtn(KeyboardSubAbstractMenu& menu);
    // Select on a key with accents: its variant on the bar, the plain letter
    // typed; in the number keyboards (no accent bar) the letter only.
    int OnSelectEuropeLangIndex(KeyboardSubAbstractMenu& menu);
    // An accent replaces the letter it was offered for, the one just typed
    // before the cursor: once the cursor has moved off it, the bar offers
    // nothing (blank, as after a delete).
    void WithdrawIfMoved(KeyboardSubAbstractMenu& menu);
    // The key whose variant-0 label is key (after caseFold), its label in the
    // current variant copied back into key when it fits; -1 when none.
    int KeyMapping(KeyboardSubAbstractMenu& menu, char* key, const char* const* plain,
                   int (*caseFold)(int)) const;

    const char* const* m_pLabels;
    char m_BarLabel[ENTRY_LEN];
    char m_BarEntry[ENTRY_COUNT][ENTRY_LEN];
    int m_nVariants;
    // Cursor index just after the letter whose accents are on offer.
    int m_nAccentCursor;
};

#endif
