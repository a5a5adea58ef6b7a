// What a viewer can type of the keyboard's dictionaries: the entries each
// input-method layout brings up with its own keys, lookup and symbol rules
// (the pinyin layouts' letter keys and lookup, the Zhuyin layout's symbol
// keys and the rules by which it takes a symbol into the pending input).
#ifndef VELQUIN_TOOLS_KBD_DICT_REACH_H
#define VELQUIN_TOOLS_KBD_DICT_REACH_H

#include <string>
#include <vector>

// Appends to keys those of a pinyin dictionary ("UTF8-pinyin.map",
// "UTF8-pinyinSCH.map") that typing their letters on the pinyin layout's
// keys does not bring up. False when the file cannot be read.
bool UnreachablePinyinKeys(const char* path, std::vector<std::string>* keys);

// Appends to keys those of the Zhuyin dictionary ("UTF8-pinyinwithtone.map")
// that no sequence of the Zhuyin layout's keys brings up, each symbol taken
// into the input as it was pressed (none standing in for the one before).
// False when the file cannot be read.
bool UnreachableZhuyinKeys(const char* path, std::vector<std::string>* keys);

#endif
