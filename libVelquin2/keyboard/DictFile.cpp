// Dictionary file lines and entry character lists, shared by both loaders.
#include "DictFile.h"

#include <cstdlib>
#include <cstring>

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
    int n = static_cast<int>(strlen(chars) / 3);
    *count = static_cast<int*>(calloc(1, sizeof(int)));
    *characters = static_cast<char**>(calloc(n ? n : 1, sizeof(char*)));
    if (!*count || !*characters)
        return false;
    for (int i = 0; i < n; ++i) {
        char* c = static_cast<char*>(malloc(4));
        if (!c)
            return false;
        memcpy(c, chars + 3 * i, 3);
        c[3] = '\0';
        (*characters)[i] = c;
        **count = i + 1;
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
