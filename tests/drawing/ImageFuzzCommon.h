// Fuzz inputs go through a file: the readers take paths.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <unistd.h>

#include <string>

inline std::string FuzzInputFile(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/velquin-fuzz-" + std::to_string(getpid()) + ".img";
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return "";
    fwrite(data, 1, size, f);
    fclose(f);
    return path;
}
