// Plays the TV application for the keyboard's in-process tests, fuzzer and
// benchmark: DirectFB on the dummy system at 1280x720, the primary layer
// taken administratively, one window whose surface the keyboard draws on,
// the setters, and an event buffer to post DirectFB key events into (the
// dummy system has no keyboard device).
#pragma once

#include <directfb.h>
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "KeyboardEntry.h"

namespace kbdhost
{

struct Objects {
    IDirectFB* dfb = nullptr;
    IDirectFBDisplayLayer* layer = nullptr;
    IDirectFBWindow* window = nullptr;
    IDirectFBSurface* surface = nullptr;
};

// Made on first use and kept for the process (null members when DirectFB
// cannot be set up). Works from the build tree, where ./Resource and the
// dictionaries are.
const Objects& Host();

// Hands the objects and the build tree's resource directory to the
// keyboard, with the keyboard's hand-over globals back at their initial
// values.
void Configure();

// startKeyboard, then an event buffer of the host's when the keyboard has
// none; startKeyboard's result.
int Start();

// Waits (up to 30 seconds: a loaded machine starves the thread) until DirectFB's event dispatcher
// has worked through everything queued before this call: surfaces released by the keyboard are
// destroyed there, later, not in Release. False on time-out.
bool Settle();

// A key press (or release) posted into the keyboard's event buffer.
bool PostKey(int symbol, bool press = true);

// handleCommand with a key record of this code.
int Key(int code);

// The text of the layout now shown (empty when none).
std::string LayoutText();

// Rows y to y + h - 1 of the keyboard's surface as they stand, one ARGB word
// per pixel; empty when the surface cannot be read.
std::vector<uint32_t> SurfaceRows(int y, int h);

// outputKeyboardValue's text; its result in *result when given.
std::string Output(int* result = nullptr);

// Bytes of the character a lead byte begins, as the edit box splits its
// text: a byte that begins none counts as one.
size_t CharLength(unsigned char lead);

// Whether text is well-formed UTF-8 (no overlong forms, no surrogates).
bool ValidUtf8(const std::string& text);

} // namespace kbdhost
