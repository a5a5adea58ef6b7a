// Quick-word file contents through KbdQuickWordMemoryFile: every slot reads
// back within the word length, and a word stored over any file reads back
// first, also after a reload.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <sys/stat.h>

#include "KbdQuickWord.h"

namespace
{

// A damaged file may name a section twice; the INI reader then answers from
// whichever of them its lookups reach, so read-back is checked only where
// every section name is unique.
bool UniqueSections(const char* path)
{
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    std::set<std::string> seen;
    bool unique = true;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        std::string l(line);
        size_t open = l.find('['), close = l.find(']');
        if (open != std::string::npos && close != std::string::npos && open < close)
            unique = seen.insert(l.substr(open + 1, close - open - 1)).second && unique;
    }
    std::fclose(f);
    return unique;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char path[] = "/usr/local/etc/tavrune/quickwordmemoryfile.ini";
    mkdir("/usr/local/etc/tavrune", 0755);
    FILE* f = std::fopen(path, "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    unsigned length = size ? 1u + data[0] : 1u;
    {
        KbdQuickWordMemoryFile store;
        store.setWordStringLength(length);
        for (int i = 0; i < store.getQuickWordNum(); ++i) {
            char* w = store.getQuickWordString(i);
            if (!w || std::strlen(w) >= length)
                std::abort();
        }
        char word[] = "fuzz\xE4\xB8\xAD";
        if (store.setQuickWordString(word) != 0)
            std::abort();
    }
    if (!UniqueSections(path))
        return 0;
    KbdQuickWordMemoryFile reloaded;
    reloaded.setWordStringLength(64);
    if (std::strcmp(reloaded.getQuickWordString(0), "fuzz\xE4\xB8\xAD") != 0)
        std::abort();
    return 0;
}
