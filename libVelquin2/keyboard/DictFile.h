// What the pinyin and Zhuyin dictionary loaders share: reading a line of a
// dictionary file and an entry's list of three-byte characters.
#pragma once

#include <cstdio>

// Reads one line into buf (at most size - 1 bytes) and strips its end
// (newline, carriage return, blanks); the rest of a longer line is dropped so
// it never reads as a line of its own. False at the end of the file.
bool VkbdReadDictLine(FILE* f, char* buf, int size);

// The characters of an entry: *count texts of 4 bytes (one 3-byte character
// and a zero), the well-formed three-byte UTF-8 characters of chars in order
// (other characters and stray bytes are skipped). False when memory ran out;
// what was made is left in *count and *characters for VkbdFreeDictCharacters.
bool VkbdMakeDictCharacters(const char* chars, int** count, char*** characters);

// Frees what VkbdMakeDictCharacters made (either may be null).
void VkbdFreeDictCharacters(int* count, char** characters);
