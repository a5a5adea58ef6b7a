// Replays kept inputs through a fuzz target's entry point: every regular file
// of the folders (or the files) named on the command line. A path that cannot
// be read fails the run, and so does a run that finds no input to replay: a
// replay that reads nothing proves nothing.
//
// 64-bit directory offsets: under qemu-user on a 64-bit host, a 32-bit
// program's plain readdir of an ext4 folder fails with EOVERFLOW.
#define _FILE_OFFSET_BITS 64
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

static int replay(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    std::vector<uint8_t> bytes;
    uint8_t buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    // libFuzzer never passes a null pointer, not even for an empty input.
    static const uint8_t none = 0;
    LLVMFuzzerTestOneInput(bytes.empty() ? &none : bytes.data(), bytes.size());
    return 0;
}

int main(int argc, char** argv)
{
    int failures = 0, count = 0;
    for (int i = 1; i < argc; ++i) {
        struct stat st;
        if (stat(argv[i], &st) != 0) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            ++failures;
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            failures += replay(argv[i]);
            ++count;
            continue;
        }
        DIR* d = opendir(argv[i]);
        if (!d) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            ++failures;
            continue;
        }
        for (;;) {
            errno = 0;
            dirent* e = readdir(d);
            if (!e) {
                if (errno != 0) {
                    std::fprintf(stderr, "cannot read %s\n", argv[i]);
                    ++failures;
                }
                break;
            }
            std::string p = std::string(argv[i]) + "/" + e->d_name;
            if (stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
                failures += replay(p);
                ++count;
            }
        }
        closedir(d);
    }
    std::printf("replayed %d inputs\n", count);
    if (count == 0) {
        std::string named;
        for (int i = 1; i < argc; ++i)
            named += std::string(" ") + argv[i];
        std::fprintf(stderr, "no input to replay in%s\n",
                     named.empty() ? " (none named)" : named.c_str());
        return 1;
    }
    return failures ? 1 : 0;
}
