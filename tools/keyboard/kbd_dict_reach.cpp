// kbd_dict_reach pinyin|zhuyin FILE...
// Lists the entries of the keyboard's dictionaries that the layout reading
// them cannot bring up (pinyin: "./UTF8-pinyin.map" and
// "./UTF8-pinyinSCH.map"; zhuyin: "./UTF8-pinyinwithtone.map"), one
// "FILE: KEY" line each. Exits 0 when every entry can be typed, 1 when one
// cannot, 2 when a file cannot be read or the usage is wrong.
#include <cstdio>
#include <cstring>

#include "KbdDictReach.h"

int main(int argc, char** argv)
{
    const bool pinyin = argc > 2 && std::strcmp(argv[1], "pinyin") == 0;
    const bool zhuyin = argc > 2 && std::strcmp(argv[1], "zhuyin") == 0;
    if (!pinyin && !zhuyin) {
        std::fprintf(stderr, "usage: kbd_dict_reach pinyin|zhuyin FILE...\n");
        return 2;
    }
    int status = 0;
    for (int i = 2; i < argc; ++i) {
        std::vector<std::string> keys;
        const bool read =
            pinyin ? UnreachablePinyinKeys(argv[i], &keys) : UnreachableZhuyinKeys(argv[i], &keys);
        if (!read) {
            std::fprintf(stderr, "kbd_dict_reach: cannot read %s\n", argv[i]);
            return 2;
        }
        for (const std::string& key : keys)
            std::printf("%s: %s\n", argv[i], key.c_str());
        if (!keys.empty())
            status = 1;
    }
    return status;
}
