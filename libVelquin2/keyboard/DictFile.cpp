// Dictionary file lines and entry character lists, shared by both loaders.
#include "DictFile.h"

#include <cstdlib>
#include <cstring>

#include "KeyboardUtil.h"

bool VkbdReadDictLine(FILE* f, char* buf, int size)
{
    if (!fgets(buf, size, f))
        return false;
    size_t n = strlen(buf);
    if (n > 0 && buf[n - 1] != '\n') {
        int c;
        while ((c = fgetc(f)) != EOF && c != '\n') {
        }
    }
    while (n > 0 && (buf[n - 1] == '\n' || buf[n - 1] == '\r' || buf[n - 1] == ' '))
        buf[--n] = '\0';
    return true;
}

bool VkbdMakeDictCharacters(const char* chars, int** count, char*** characters)
{
    // At most one character per three bytes: room for every one kept. The
    // list and the texts it points at are one block: a dictionary holds tens
    // of thousands of characters, and an allocation each would slow its loading.
    const size_t most = strlen(chars) / 3;
    const size_t slots = most ? most : 1;
    *count = static_cast<int*>(calloc(1, sizeof(int)));
    *characters = static_cast<char**>(calloc(1, slots * (sizeof(char*) + 4)));
    if (!*count || !*characters)
        return false;
    char* text = reinterpret_cast<char*>(*characters + slots);
    for (const char* p = chars; *p;) {
        // Whole, well-formed three-byte characters only; anything else (a
        // character of another width, a damaged sequence) is skipped.
        const int n = VkbdWellFormedCharLength(p);
        if (n != 3) {
            p += n > 0 ? n : 1;
            continue;
        }
        memcpy(text, p, 3);
        text[3] = '\0';
        (*characters)[(**count)++] = text;
        text += 4;
        p += 3;
    }
    return true;
}

void VkbdFreeDictCharacters(int* count, char** characters)
{
    free(characters); // the texts with it
    free(count);
}
