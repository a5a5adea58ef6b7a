// Fuzz target: arbitrary contents as a pinyin dictionary, loaded and looked
// up. Every entry must lie in the block of its initial and hold whole texts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "PinyinDict.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static char path[64];
    if (!path[0])
        snprintf(path, sizeof path, "/tmp/pinyin-fuzz-%d.map", static_cast<int>(getpid()));
    FILE* f = fopen(path, "wb");
    if (!f)
        abort();
    if (size && fwrite(data, 1, size, f) != size)
        abort();
    fclose(f);

    PinyinDictionary d;
    int r = d.LoadPYDict(path);
    if (r != 0 && r != -2)
        abort();
    if (d.m_EntryCount > d.m_DictCapacity || d.m_LetterIndex[23] != d.m_EntryCount)
        abort();
    for (int k = 0; k < 23; ++k)
        if (d.m_LetterIndex[k] > d.m_LetterIndex[k + 1] && d.m_LetterIndex[k + 1] != 0)
            abort();
    for (int i = 0; i < d.m_EntryCount; ++i) {
        const PinyinDictEntry* e = d.m_ppPinyinDict[i];
        if (strlen(e->pinyin) < 1 || strlen(e->pinyin) > 7)
            abort();
        for (int c = 0; c < *e->count; ++c)
            if (strlen(e->characters[c]) > 3)
                abort();
    }
    static const char* const tries[] = {"a", "zha", "zhong", "Ba", "m", "o", "xiang", "zzzzzzz"};
    char refer[6][32];
    for (const char* t : tries) {
        if (d.InputPinYinAvailable(t, path)) {
            for (int page = 0; page <= d.GetIndexLimit() + 1; ++page) {
                VkbdReferClear(refer);
                d.AppendReference(page, refer);
                for (char digit = '0'; digit <= '6'; ++digit)
                    if (d.IsSelectNumValid(digit, page) &&
                        (page > d.GetIndexLimit() || refer[digit - '0'][0] == ' '))
                        abort();
            }
        }
    }
    return 0;
}
