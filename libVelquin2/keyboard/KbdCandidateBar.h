// The candidate bar the pinyin and Zhuyin layouts share: filling and paging
// it, choosing from it, and the edit box edits that go with a choice.
#ifndef KBD_CANDIDATE_BAR_H
#define KBD_CANDIDATE_BAR_H

#include "KeyboardSubAbstractMenu.h"

// Deletes count characters of the edit box in direction.
void VkbdDeleteEditChars(KeyboardSubAbstractMenu* menu, int count,
                         _EDITBOX_DEL_DIRECTION direction);
// Puts text in the place of the count characters before the edit box's
// cursor (the pending input). False when the box cannot take it there (its
// maximum): its text then stays as it was.
bool VkbdReplaceBeforeCursor(KeyboardSubAbstractMenu* menu, int count, const char* text);
// Re-reads the suggestions when the suggestion bar is on.
void VkbdRefreshSuggestions(KeyboardSubAbstractMenu* menu);
// Writes label on the bar's label and refer[1..5] on the quick buttons, and
// draws them.
void VkbdShowCandidateBar(KeyboardSubAbstractMenu* menu, char* label, char refer[6][32]);
// The page after (down) or before cur, wrapping round between 0 and last.
int VkbdTurnPage(int cur, int last, bool down);
// On the last page a focus on the last quick button moves to the last
// candidate the page has (count: the entry's candidates).
void VkbdFocusLastCandidate(KeyboardSubAbstractMenu* menu, int focus, int page, int last,
                            int count);
// The bar to show: history (0) when shown without suggestions, suggestions
// (2) when on, else the candidates (3).
void VkbdReferBarIndex(KeyboardSubAbstractMenu* menu, unsigned char& index);
// Whether the page is the first (last false) or the last one.
int VkbdAtPageEnd(bool last, int page, int limit);
// Quick button k (1-5) on the history bar: its remembered word is typed.
void VkbdTypeQuickWord(KeyboardSubAbstractMenu* menu, int k);
// A function key but delete ends the pending input first.
int VkbdSelectFuncBtn(KeyboardSubAbstractMenu* menu, int deleteKey);

#endif
