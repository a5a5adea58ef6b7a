// The entries of the keyboard's dictionaries a viewer can bring up, found
// with the layouts' own tables and code: the pinyin layouts' lookup of a
// key's letters; every key label of the Zhuyin layout pressed in
// every state its pending input can reach.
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
    std::deque<std::string> todo = {""};
    while (!todo.empty()) {
        const std::string pending = todo.front();
        todo.pop_front();
        for (const char* label : s_ZuinButtonLabel) {
            char text0[ZuinDictionary::kTextLen] = {};
            std::strcpy(text0, pending.c_str());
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
