// The resource manager on arbitrary string tables and "id_list.txt" files:
// construction, every string, name lookups and placeholder expansion.
// Input: one byte of string count, then the id list and the table split at
// the first zero byte; the table's text also serves as placeholder text.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "SetupClassFake.h"
#include "resource.h"

namespace
{

void WriteBytes(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr)
        return;
    fwrite(data, 1, size, f);
    fclose(f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::string dir = "/tmp/velquin-fuzz-resource-" + std::to_string(getpid());
    static std::vector<char> path;
    static SetupClassFake settings;
    static const char* images[] = {"none.png"};
    if (size < 1)
        return 0;
    mkdir(dir.c_str(), 0700);
    path.assign(dir.begin(), dir.end());
    path.push_back('\0');
    settings.Install();

    const int count = 1 + data[0] % 64;
    const uint8_t* rest = data + 1;
    const size_t restSize = size - 1;
    const uint8_t* zero = static_cast<const uint8_t*>(memchr(rest, 0, restSize));
    const size_t idSize = zero != nullptr ? static_cast<size_t>(zero - rest) : 0;
    const uint8_t* table = zero != nullptr ? zero + 1 : rest;
    const size_t tableSize = restSize - (zero != nullptr ? idSize + 1 : 0);
    WriteBytes(dir + "/id_list.txt", rest, idSize);
    WriteBytes(dir + "/ENGLISH.str", table, tableSize);

    ResourceMgr::Init(path.data(), count, images, 1, nullptr);
    ResourceMgr* manager = ResourceMgr::GetInstance();
    if (manager != nullptr) {
        for (int id = -1; id <= count; ++id) {
            char* s = nullptr;
            if (manager->GetString(id, &s) == 1 && s == nullptr)
                __builtin_trap();
            if (s != nullptr)
                (void)strlen(s);
        }
        // Every line of the id list and the table as a name, and the table
        // as a text with placeholders, into buffers of several sizes.
        std::string text(reinterpret_cast<const char*>(table), tableSize);
        text = text.c_str();
        std::vector<char> t(text.begin(), text.end());
        t.push_back('\0');
        for (unsigned outSize : {1u, 7u, 64u, 4096u}) {
            std::vector<char> out(outSize + 1, '#');
            manager->GetStringEx(t.data(), out.data(), outSize);
            // Never past size; terminated within it unless there was no text.
            if (out[outSize] != '#' || (t[0] != '\0' && memchr(out.data(), 0, outSize) == nullptr))
                __builtin_trap();
        }
        std::string names(reinterpret_cast<const char*>(rest), idSize);
        size_t at = 0;
        while (at <= names.size()) {
            size_t end = names.find('\n', at);
            if (end == std::string::npos)
                end = names.size();
            std::string name = names.substr(at, end - at);
            std::vector<char> n(name.begin(), name.end());
            n.push_back('\0');
            char* s = nullptr;
            manager->GetString(n.data(), &s);
            at = end + 1;
        }
        delete manager;
        ResourceMgr::p.m_p = nullptr;
    }
    return 0;
}
