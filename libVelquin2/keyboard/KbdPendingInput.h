// Pending input of the Chinese layouts: the characters an input method keeps
// before the edit box's cursor (pinyin letters, Zhuyin symbols) until a
// chosen candidate takes their place, and where it ends.
#ifndef KBD_PENDING_INPUT_H
#define KBD_PENDING_INPUT_H

class KeyboardSubAbstractMenu;

// A layout with pending input derives from this class. The layout base ends
// the pending input around every command it runs (its MenuProc), so none of
// the layout's operations, however reached, acts on it once the cursor has
// left it.
class KbdPendingInput
{
public:
    // Where the cursor has left the pending input (moved by the host or the
    // viewer), the pending input ends there: its characters stay as typed
    // text, its candidates go. So a choice, a delete or a new character never
    // acts on characters that happen to stand before the cursor's new place.
    void EndPendingIfMoved(KeyboardSubAbstractMenu& menu);

protected:
    KbdPendingInput() : m_PendingEnd(0) {}
    virtual ~KbdPendingInput() {}

    // The pending input stands before the cursor as it is now.
    void NotePendingEnd(KeyboardSubAbstractMenu& menu);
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
