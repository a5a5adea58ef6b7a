// Text rules shared by the toolkit's text controls: the bounded copy into a
// control's 512-byte buffer, the edit box's append and delete limits, and
// the UTF-8 character steps the marquee and the edit box take.
#pragma once

#include <stddef.h>

enum {
    DGTEXT_BUFFER_SIZE = 512,  // a control's own text: 511 bytes and a NUL
    DGEDIT_APPEND_LIMIT = 256, // AppendChar stops at this length
};

// Copies src as a "%s" format into size bytes would: at most size - 1 bytes
// and a NUL; a null src is an empty text. Returns the length kept.
size_t DGTextCopy(char* dst, size_t size, const char* src);

// Appends the byte c when the text is at most DGEDIT_APPEND_LIMIT - 1 bytes
// long; returns whether it did.
bool DGTextAppendByte(char* text, char c);

// Removes the last character: its lead byte and continuation bytes as a whole
// (a stray continuation byte or a cut sequence goes one byte at a time).
// Returns the number of bytes removed.
size_t DGTextDeleteLastChar(char* text);

// Byte length of the UTF-8 character text starts with: 1 to 4, 1 for a byte
// that starts no well-formed sequence, 0 at the end of the text.
int DGUtf8CharLength(const char* text);
