// Quick-word file contents through KbdQuickWordMemoryFile: every slot reads
// back within the word length, and a word stored over any file reads back
// first, also after a reload.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "KbdQuickWord.h"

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
    KbdQuickWordMemoryFile reloaded;
    reloaded.setWordStringLength(64);
    if (std::strcmp(reloaded.getQuickWordString(0), "fuzz\xE4\xB8\xAD") != 0)
        std::abort();
    return 0;
}
