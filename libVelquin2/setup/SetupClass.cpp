// The settings interface: the global object pointer, the screen-dimension
// table and the UUID text generator. Everything else is in the implementations.
#include "SetupClass.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/random.h>

SetupClass* SetupClass::m_ptr = nullptr;

namespace
{
// Indexed by video_system: the first eight systems are standard definition.
const _rectangle_dimension kDimensions[14] = {
    {0, 0, 720, 480}, {0, 0, 720, 480}, {0, 0, 720, 480}, {0, 0, 720, 480}, {0, 0, 720, 480},
    {0, 0, 720, 480}, {0, 0, 720, 480}, {0, 0, 720, 480}, {0, 0, 0, 0},     {0, 0, 0, 0},
    {0, 0, 0, 0},     {0, 0, 0, 0},     {0, 0, 0, 0},     {0, 0, 0, 0},
};
} // namespace

SetupClass::~SetupClass() {}

_rectangle_dimension SetupClass::GetDimension(video_system system)
{
    // Callers pass what GetTvSystem() returns; a value outside the table gets
    // an empty rectangle rather than a read past its end.
    unsigned index = static_cast<unsigned>(system);
    if (index >= sizeof(kDimensions) / sizeof(kDimensions[0]))
        return _rectangle_dimension{0, 0, 0, 0};
    return kDimensions[index];
}

char* SetupClass::UUIDGenerate()
{
    char* text = static_cast<char*>(calloc(37, 1));
    if (text == nullptr)
        return nullptr;
    // The kernel's randomness: two devices must not make the same id, which
    // an unseeded rand() would.
    unsigned char noise[36];
    size_t got = 0;
    while (got < sizeof noise) {
        ssize_t n = getrandom(noise + got, sizeof noise - got, 0);
        if (n <= 0) {
            free(text);
            return nullptr;
        }
        got += static_cast<size_t>(n);
    }
    for (int i = 0; i < 36; ++i) {
        char digit[2];
        snprintf(digit, sizeof(digit), "%x", noise[i] % 16);
        text[i] = digit[0];
    }
    text[8] = text[13] = text[18] = text[23] = '-';
    return text;
}
