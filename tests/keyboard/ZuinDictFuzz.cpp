// Fuzz target: arbitrary contents as the toned dictionary, loaded, then the
// first bytes of the input taken as a symbol sequence and tried against it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "ZuinDict.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static char path[64];
    if (!path[0])
        snprintf(path, sizeof path, "/tmp/zuin-fuzz-%d.map", static_cast<int>(getpid()));
    FILE* f = fopen(path, "wb");
    if (!f)
        abort();
    if (size && fwrite(data, 1, size, f) != size)
        abort();
    fclose(f);

    ZuinDictionary d;
    int r = d.LoadPYDictFile(path);
    if (r != 0 && r != -2)
        abort();
    if (d.m_EntryCount > ZuinDictionary::kMaxEntries || d.m_LetterIndex[23] != d.m_EntryCount)
        abort();
    for (int i = 0; i < d.m_EntryCount; ++i)
        if (strlen(d.m_ppZuinKeys[i]) > 9)
            abort();

    // The input's first 30 bytes as pending symbols, with each symbol key.
    char T[31];
    size_t n = size < 30 ? size : 30;
    memcpy(T, data, n);
    T[n] = '\0';
    char py[32], out[32];
    if (ZuinDictionary::map2py(py, T) >= 32)
        abort();
    for (int i = 0; i < 66; ++i) {
        const char* S = s_ZuinSymbol[i];
        char joined[64];
        snprintf(joined, sizeof joined, "%s%s", T, S);
        if (strlen(joined) < 31 && ZuinDictionary::Validtype(joined, S))
            d.IsValid(joined, S);
        d.predict_try(T, S, out);
    }
    if (d.check(T)) {
        char refer[6][32], page[8];
        for (int p = 0; p <= d.GetIndexLimit(); ++p)
            d.AppendReference(p, T, refer, page);
    }
    return 0;
}
