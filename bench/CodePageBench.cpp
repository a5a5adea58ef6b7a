// Code-page text to UTF-8: FontRenderer::charset_convert against glibc's
// iconv on the same 4 MiB of GBK and of Big5 text, interleaved within each
// repetition; the counter "ratio" is charset_convert's time over iconv's
// (goal: at most 1).
#include <iconv.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "Interleaved.h"
#include "codepage.h"
#include "render.h"

namespace
{

const size_t kTextBytes = 4u << 20;

// The bytes of key's character in iconv's reading, or empty when it has none.
std::string IconvUtf8(iconv_t cd, const char* in, size_t length)
{
    char out[16];
    char* ip = const_cast<char*>(in);
    char* op = out;
    size_t il = length, ol = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &il, &op, &ol) == (size_t)-1 || il != 0)
        return std::string();
    return std::string(out, op - out);
}

// 4 MiB of text: four in five characters double-byte, drawn from the
// table's characters that the converter and iconv read alike, the rest ASCII
// letters, digits and spaces. Deterministic.
std::string MakeText(const codepage::DoubleByteTable& table, const char* charset,
                     unsigned char charsetCode)
{
    iconv_t cd = iconv_open("UTF-8", charset);
    std::vector<uint16_t> keys;
    for (int k = 1; k < table.leadCount; ++k) {
        for (int e = table.rowStarts[k]; e < table.rowStarts[k + 1]; ++e) {
            char pair[3] = {(char)table.leads[k], (char)table.trails[e], 0};
            char mine[8];
            unsigned n = FontRenderer::charset_convert((char)charsetCode, CHARSET_UTF8, pair, mine,
                                                       sizeof mine);
            std::string theirs = IconvUtf8(cd, pair, 2);
            if (table.values[e] != 0 && n > 1 && theirs == std::string(mine, n - 1))
                keys.push_back((uint16_t)(table.leads[k] << 8 | table.trails[e]));
        }
    }
    iconv_close(cd);
    const char ascii[] = "abcdefghijklmnopqrstuvwxyz0123456789  ";
    std::string text;
    text.reserve(kTextBytes + 2);
    uint32_t seed = 12345;
    while (text.size() < kTextBytes) {
        seed = seed * 1103515245u + 12345u;
        if ((seed >> 16) % 5 == 0) {
            text.push_back(ascii[(seed >> 8) % (sizeof ascii - 1)]);
        } else {
            uint16_t key = keys[(seed >> 8) % keys.size()];
            text.push_back((char)(key >> 8));
            text.push_back((char)(key & 0xFF));
        }
    }
    return text;
}

void Convert(benchmark::State& state, const codepage::DoubleByteTable& table, const char* charset,
             unsigned char charsetCode)
{
    static std::string text;
    text = MakeText(table, charset, charsetCode);
    std::vector<char> mine(text.size() * 2), theirs(text.size() * 2);
    iconv_t cd = iconv_open("UTF-8", charset);
    unsigned mineBytes = 0;
    size_t theirBytes = 0;
    auto ours = [&] {
        mineBytes = FontRenderer::charset_convert((char)charsetCode, CHARSET_UTF8, &text[0],
                                                  mine.data(), (unsigned)mine.size());
        benchmark::DoNotOptimize(mine.data());
    };
    auto peer = [&] {
        char* ip = &text[0];
        char* op = theirs.data();
        size_t il = text.size(), ol = theirs.size();
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        iconv(cd, &ip, &il, &op, &ol);
        theirBytes = theirs.size() - ol;
        benchmark::DoNotOptimize(theirs.data());
    };
    ours();
    peer();
    // Both sides read the text alike (charset_convert adds a terminator).
    if (mineBytes != theirBytes + 1 || memcmp(mine.data(), theirs.data(), theirBytes) != 0)
        state.SkipWithError("charset_convert and iconv disagree on the text");
    bench::Interleaved(state, "charset_convert", ours, "iconv", peer);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (int64_t)text.size());
    iconv_close(cd);
}

void BM_GbkToUtf8(benchmark::State& state)
{
    Convert(state, codepage::gbk, "CP936", CHARSET_GBK);
}

void BM_Big5ToUtf8(benchmark::State& state)
{
    Convert(state, codepage::big5, "CP950", CHARSET_BIG5);
}

} // namespace

BENCHMARK(BM_GbkToUtf8)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Big5ToUtf8)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
