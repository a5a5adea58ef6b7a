// Board parameters read from "/sys/moventa_boards/pcb_enum" into a table.
#include "pcb_enum.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>

pcb_enum_t* g_pcb_enum = nullptr;

namespace
{

const char kFolder[] = "/sys/moventa_boards/pcb_enum";
const size_t kMaxText = 4096;

bool isEntry(const dirent* e)
{
    return std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0;
}

} // namespace

int pcb_enum_parse(pcb_enum_t** out)
{
    DIR* dir = opendir(kFolder);
    if (!dir) {
        std::puts("miss /sys/moventa_boards/pcb_enum");
        return -1;
    }
    size_t count = 0;
    while (const dirent* e = readdir(dir))
        if (isEntry(e))
            ++count;
    closedir(dir);

    pcb_enum_t* table = nullptr;
    if (out) {
        table = static_cast<pcb_enum_t*>(std::calloc(count + 1, sizeof(pcb_enum_t)));
        if (!table) {
            std::puts("out of memory ");
            return -1;
        }
        *out = table;
    }

    dir = opendir(kFolder);
    if (!dir) {
        std::puts("miss /sys/moventa_boards/pcb_enum");
        return -1;
    }
    size_t filled = 0;
    while (const dirent* e = readdir(dir)) {
        if (!isEntry(e))
            continue;
        // Entries that appeared since the count find no room: stop there.
        if (table && filled >= count)
            break;
        const std::string path = std::string(kFolder) + "/" + e->d_name;
        FILE* f = std::fopen(path.c_str(), "rt");
        if (!f)
            continue;
        char text[kMaxText + 1];
        const size_t n = std::fread(text, 1, kMaxText, f);
        text[n] = '\0';
        if (table) {
            table[filled].value = std::strtoull(text, nullptr, 0);
            table[filled].name = strdup(e->d_name);
            ++filled;
            table[filled] = pcb_enum_t{0, nullptr};
        } else {
            std::printf("%s  %s", path.c_str(), text);
        }
        std::fclose(f);
    }
    closedir(dir);
    return 0;
}

int pcb_enum_init()
{
    pcb_enum_free(g_pcb_enum); // a second call replaces the table
    g_pcb_enum = nullptr;
    pcb_enum_parse(&g_pcb_enum);
    return 0;
}

void pcb_enum_free(pcb_enum_t* table)
{
    if (!table)
        return;
    for (pcb_enum_t* e = table; e->name; ++e)
        std::free(e->name);
    std::free(table);
}
