// Fuzz target: any bytes as status lines (read as the program reads its
// input: at most 255 characters a line), then the status text split into
// its message boxes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "GenericFlashpane_mvc318x.h"

namespace
{

void count(int index, const char* text, void* context)
{
    if (std::strlen(text) > 255 || index > 256)
        std::abort();
    ++*static_cast<int*>(context);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setStatus(kInitialMessage);
    size_t at = 0;
    while (at < size) {
        char line[256];
        size_t n = 0;
        while (at < size && n < 255) {
            const char c = static_cast<char>(data[at++]);
            line[n++] = c;
            if (c == '\n')
                break;
        }
        line[n] = '\0';
        handleStatusLine(line);
        char status[256];
        copyStatus(status);
        if (std::memchr(status, '\0', sizeof status) == nullptr)
            std::abort();
        int pieces = 0;
        forEachMessagePiece(status, count, &pieces);
        if (pieces < 1)
            std::abort();
    }
    return 0;
}
