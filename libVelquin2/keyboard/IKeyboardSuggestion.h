// The host's suggestion provider as the keyboard calls it: these four
// operations lead its virtual table, in this order.
#ifndef IKEYBOARD_SUGGESTION_H
#define IKEYBOARD_SUGGESTION_H

class IKeyboardSuggestion
{
public:
    // Number of suggestions for the edit-box text, 0 for none.
    virtual int GetSuggestNum(const char* text) = 0;
    // Suggestion i (0..4); the keyboard copies it at once.
    virtual const char* GetSuggestString(const char* text, int i) = 0;
    // The text that replaces the whole edit-box text when suggestion i is
    // chosen.
    virtual const char* GetSuggestResult(const char* text, int i) = 0;
    // Once, when a layout with suggestions on is destroyed.
    virtual void CloseSuggest() = 0;

protected:
    // The host owns and deletes its provider.
    ~IKeyboardSuggestion() {}
};

#endif
