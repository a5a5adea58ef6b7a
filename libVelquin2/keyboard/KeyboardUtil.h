// Free functions of the keyboard: the UTF-8 checks of texts handed in, and
// the System V semaphore that serialises writers of "/tmp/appContext".
#ifndef KEYBOARD_UTIL_H
#define KEYBOARD_UTIL_H

// 1 when text holds only ASCII and three-byte sequences, else 0.
int Is_UTF8(char* text);

// Bytes of the UTF-8 sequence that lead starts (1-6, the old six-byte forms
// included); 0 for a byte that cannot start one.
int VkbdUtf8Length(unsigned char lead);

// Bytes of the well-formed UTF-8 character text starts with (1 to 4: no
// overlong form, no surrogate, nothing above U+10FFFF); 0 when it starts
// none, also at the terminator.
int VkbdWellFormedCharLength(const char* text);
// Whether text is made only of well-formed UTF-8 characters.
bool VkbdIsWellFormedUtf8(const char* text);

// Take (-1) and give back (+1) the owner-file semaphore; semop's result.
int semaphore_p();
int semaphore_v();

#endif
