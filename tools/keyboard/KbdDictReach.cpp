// The entries of the keyboard's dictionaries a viewer can bring up, found
// with the layouts' own tables and code: the pinyin layouts' lookup of a
// key's letters; every key label of the Zhuyin layout pressed in
// every state its pending input can reach by symbols taken in as pressed.
#include "KbdDictReach.h"

#include <cstring>
#include <deque>
#include <set>

#include "PinyinDict.h"
#include "ZuinDict.h"

bool UnreachablePinyinKeys(const char* path, std::vector<std::string>* keys)
{
    PinyinDictionary dict;
    if (dict.LoadPYDict(path) != 0)
        return false;
    for (int e = 0; e < dict.m_EntryCount; ++e) {
        // Its letters typed on the letter keys (the layout has one for every
        // letter, and takes up to 7, as many as a key holds) and looked up.
        const char* key = dict.m_ppPinyinDict[e]->pinyin;
        if (!dict.InputPinYinAvailable(key, path) || dict.m_CurEntry != e)
            keys->push_back(key);
    }
    return true;
}

bool UnreachableZhuyinKeys(const char* path, std::vector<std::string>* keys)
{
    ZuinDictionary dict;
    if (dict.LoadPYDictFile(path) != 0)
        return false;
    std::vector<bool> reached(static_cast<size_t>(dict.m_EntryCount), false);
    // Every pending input the keys lead to, from none; each key pressed in each.
    std::set<std::string> seen = {""};
    std::deque<std::string> waiting = {""};
    while (!waiting.empty()) {
        const std::string pending = waiting.front();
        waiting.pop_front();
        for (const char* label : s_ZuinButtonLabel) {
            char text0[ZuinDictionary::kTextLen] = {};
            std::strcpy(text0, pending.c_str());
            int length = static_cast<int>(pending.size());
            char shown[ZuinDictionary::kTextLen];
            const bool found = dict.SelectSymbol(text0, &length, label, shown);
            const std::string next(text0, static_cast<size_t>(length));
            // Only a symbol the input takes as it was pressed: one that
            // stands in for the symbol before it is no spelling a viewer
            // types (ㄆ一ㄚ comes in only as ㄆ一ㄝ with ㄚ over its ㄝ).
            if (next != pending + label)
                continue;
            if (found && dict.m_CurEntry >= 0)
                reached[static_cast<size_t>(dict.m_CurEntry)] = true;
            if (seen.insert(next).second)
                waiting.push_back(next);
        }
    }
    for (int e = 0; e < dict.m_EntryCount; ++e)
        if (!reached[static_cast<size_t>(e)])
            keys->push_back(dict.m_ppZuinKeys[e]);
    return true;
}
