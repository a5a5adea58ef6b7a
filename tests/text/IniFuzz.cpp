// INI text through Mvt_Ini::loadFile, then every reader, the writer and a
// second round trip: text written once must read back to the same text.
#include "Mvt_Ini.h"
#include "TestFiles.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace
{

std::string Path(const char* stem)
{
    return "/tmp/ini-fuzz-" + std::to_string(getpid()) + "-" + stem;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string in = Path("in"), once = Path("once"), twice = Path("twice");
    testing_support::WriteFile(in, std::string(reinterpret_cast<const char*>(data), size));

    Mvt_Ini ini;
    if (ini.loadFile(const_cast<char*>(in.c_str())) != 0)
        std::abort();
    // Every lookup path over what was read, section by section.
    for (Mvt_Ini::LLSection* s = ini.m_pSectionHead; s; s = s->m_pNext) {
        for (Mvt_Ini::LLKeyValue* kv = s->m_pHead; kv; kv = kv->m_pNext) {
            int i;
            unsigned long long u;
            ini.getIntValue(s->m_pName, kv->m_pKey, &i);
            ini.getU64IntValue(s->m_pName, kv->m_pKey, &u);
            char* inner = nullptr;
            if (ini.removeStrMark_needfree(ini.getStrValue(s->m_pName, kv->m_pKey), &inner) == 0)
                std::free(inner);
        }
    }
    if (ini.saveFile(const_cast<char*>(once.c_str())) != 0)
        std::abort();

    Mvt_Ini again;
    if (again.loadFile(const_cast<char*>(once.c_str())) != 0)
        std::abort();
    if (again.saveFile(const_cast<char*>(twice.c_str())) != 0)
        std::abort();
    if (testing_support::ReadFile(once) != testing_support::ReadFile(twice))
        std::abort();

    again.removeInsideValueStrMark();
    return 0;
}
