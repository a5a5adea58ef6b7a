// The keyboard's entry functions for the host program: setters, start and
// close, the key steps (DirectFB events or the host's command records), and
// the output of the confirmed text. One thread only, the host's.
#ifndef KEYBOARD_ENTRY_H
#define KEYBOARD_ENTRY_H

#include <directfb.h>

#include "KeyboardGlobals.h"
#include "Platform_Lib/Graphics/CommandBuffer.h"

extern "C" {
// Setters: -1 for a non-null argument, 0 (with a message) for null; the
// value is stored either way.
int inputDirectFBHanlde(IDirectFB* dfbHandle);
int inputSufaceHanlde(IDirectFBSurface* surface);
int inputLayer(IDirectFBDisplayLayer* displayLayer);
int inputWindow(IDirectFBWindow* win);
int inputResourcePath(char* path);
void inputSuggest(IKeyboardSuggestion* suggest);
void inputSaveFlag(bool flag);
void inputKbdstyle(_kbd_style_btn* style);
int inputSufaceDescription();
void readWritelangId(int id, bool write);

// -1 when every step worked, 0 when any failed.
int initKeyboard();
int startKeyboard();
void closeKeyboard(bool full);
void changeWindowOpacity(bool show);

// 1 text confirmed (in keyboardText), 2 closed unconfirmed, 0 otherwise.
int handleDirectFBSymbol();
int handleCommand(_command_buffer cmd);
void DfbSymbol_to_cmd(int code);
void drawCursor();

int outputKeyboardValue(char* out);
int outputCurrentValidWord(char* out);
int* outputCurrentFocusedCtrlIndex();
}

// Exported with its parameter type in its name.
int handleCommand2(_command_buffer cmd);

// Longest text a keyboard takes, terminator included (keyboardText's size).
enum { KBD_MAX_INPUT_LENGTH = KBD_TEXT_BUFFER_SIZE };

#endif
