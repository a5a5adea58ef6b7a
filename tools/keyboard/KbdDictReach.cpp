// The entries of the keyboard's dictionaries a viewer can bring up, found
// with the layouts' own tables and code: every key label of the layout is
// pressed in every state the pending input can reach.
#include "KbdDictReach.h"

#include <cctype>
#include <cstring>
#include <deque>
#include <set>

#include "KeyboardLabels.h"
#include "PinyinDict.h"
#include "ZuinDict.h"

namespace
{

// The letter typed by a key of the pinyin layouts, whose label is that letter.
bool PinyinLayoutHasKey(char letter)
{
    for (int k = 0; k < KBD_LABEL_KEYS; ++k)
        if (TChinesekbd_string[k][0] == letter && TChinesekbd_string[k][1] == '\0')
            return std::isalpha(static_cast<unsigned char>(letter)) != 0;
    return false;
}

} // namespace

bool UnreachablePinyinKeys(const char* path, std::vector<std::string>* keys)
{
    keys->clear();
    PinyinDictionary dict;
    if (dict.LoadPYDict(path) != 0)
        return false;
    for (int e = 0; e < dict.m_EntryCount; ++e) {
        const char* key = dict.m_ppPinyinDict[e]->pinyin;
        // The letters as the layout takes them in, key by key.
        char input[32] = {};
        int letters = 0, shown = 0, clearFirst = 0;
        bool typed = key[0] != '\0';
        for (const char* p = key; *p && typed; ++p)
            typed = PinyinLayoutHasKey(*p) &&
                    VkbdPinyinTypeLetter(input, &letters, &shown, *p, &clearFirst);
        if (!typed || !dict.InputPinYinAvailable(input, path) || dict.m_CurEntry != e)
            keys->push_back(key);
    }
    return true;
}

bool UnreachableZhuyinKeys(const char* path, std::vector<std::string>* keys)
{
    keys->clear();
    ZuinDictionary dict;
    if (dict.LoadPYDictFile(path) != 0)
        return false;
    std::vector<bool> reached(static_cast<size_t>(dict.m_EntryCount), false);
    // Every pending input the keys lead to, from none; each key pressed in each.
    std::set<std::string> seen = {""};
    std::deque<std::string> todo = {""};
    while (!todo.empty()) {
        const std::string pending = todo.front();
        todo.pop_front();
        for (const char* label : s_ZuinButtonLabel) {
            char text0[ZuinDictionary::kTextLen] = {};
            std::strcpy(text0, pending.empty() ? " " : pending.c_str());
            int length = static_cast<int>(pending.size());
            char shown[ZuinDictionary::kTextLen];
            if (dict.SelectSymbol(text0, &length, label, shown) && dict.m_CurEntry >= 0)
                reached[static_cast<size_t>(dict.m_CurEntry)] = true;
            const std::string next(text0, static_cast<size_t>(length));
            if (seen.insert(next).second)
                todo.push_back(next);
        }
    }
    for (int e = 0; e < dict.m_EntryCount; ++e)
        if (!reached[static_cast<size_t>(e)])
            keys->push_back(dict.m_ppZuinKeys[e]);
    return true;
}
