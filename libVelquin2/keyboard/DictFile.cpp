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
    // At most one character per three bytes: room for every one kept.
    const size_t most = strlen(chars) / 3;
    *count = static_cast<int*>(calloc(1, sizeof(int)));
    *characters = static_cast<char**>(calloc(most ? most : 1, sizeof(char*)));
    if (!*count || !*characters)
        return false;
    for (const char* p = chars; *p;) {
        // Whole, well-formed three-byte characters only; anything else (a
        // character of another width, a damaged sequence) is skipped.
        const int n = VkbdWellFormedCharLength(p);
        if (n != 3) {
            p += n > 0 ? n : 1;
            continue;
        }
        char* c = static_cast<char*>(malloc(4));
        if (!c)
            return false;
        memcpy(c, p, 3);
        c[3] = '\0';
        (*characters)[(**count)++] = c;
        p += 3;
    }
    return true;
}

void VkbdFreeDictCharacters(int* count, char** characters)
{
    if (characters) {
        for (int i = 0; count && i < *count; ++i)
            free(characters[i]);
        free(characters);
    }
    free(count);
}
