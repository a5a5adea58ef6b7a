// Pending input of the Chinese layouts: the characters an input method keeps
// before the edit box's cursor (pinyin letters, Zhuyin symbols) until a
// chosen candidate takes their place, and where it ends.
#ifndef KBD_PENDING_INPUT_H
#define KBD_PENDING_INPUT_H

// A layout with pending input derives from this class and ends it from its
// KeyboardSubAbstractMenu::AfterCommand, so that none of the layout's
// operations, however reached, acts on it once the cursor has left it.
class KbdPendingInput
{
protected:
    KbdPendingInput() : m_PendingEnd(0) {}
    virtual ~KbdPendingInput() {}

    // The pending input stands before the edit box's cursor index cursor.
    void NotePendingEnd(int cursor) { m_PendingEnd = cursor; }
    // Where the cursor (now at index cursor) has left the pending input, the
    // pending input ends there: its characters stay as typed text, its
    // candidates go. So a choice, a delete or a new character never acts on
    // characters that happen to stand before the cursor's new place. True
    // when it ended.
    bool EndPendingIfMoved(int cursor);
    // Characters of the pending input standing in the edit box before the
    // cursor (0: none).
    virtual int PendingCount() const = 0;
    // Forgets the pending input and its candidates; the edit box keeps its
    // characters.
    virtual void ForgetPending() = 0;

private:
    // Cursor index just after the pending input (while PendingCount()).
    int m_PendingEnd;
};

#endif
