// Fuzz target: arbitrary contents as the settings file, its two backups, the
// factory file and the hotel file, loaded by a new store through Init. No
// crash, no sanitizer report, and afterwards the user block's signature must
// match its bytes.
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "GnuMd5.h"
#include "HostServicesStandIn.h"
#include "SetupClassBinary.h"

namespace
{
const char* const kPaths[5] = {SETUPCLASS_FILE, SETUPCLASS_FILE_BAK, SETUPCLASS_FILE_BAK_2,
                               SETUPCLASS_FACTORY_FILE, SETUPCLASS_HOTEL_FILE};
const size_t kSigned[5] = {20276, 20276, 20276, 368, 0};

// The MD5 of bytes, in one of six slots (the five files, the loaded user
// block). Most inputs differ from the one before in a few bytes, and what a
// slot digests often stays as it was: its last bytes and their digest are
// kept, and the digest is used again when the bytes match.
const unsigned char* DigestOf(int slot, const void* bytes, size_t length)
{
    static std::string last[6];
    static unsigned char digest[6][16];
    if (last[slot].size() != length || memcmp(last[slot].data(), bytes, length) != 0) {
        md5_ctx ctx;
        md5_init_ctx(&ctx);
        md5_process_bytes(bytes, length, &ctx);
        md5_finish_ctx(&ctx, digest[slot]);
        last[slot].assign(static_cast<const char*>(bytes), length);
    }
    return digest[slot];
}

void Sign(int i, std::string& b, size_t signedLength)
{
    if (signedLength == 0 || b.size() < signedLength + 16)
        return;
    memcpy(&b[signedLength], DigestOf(i, b.data(), signedLength), 16);
}

void Put(const char* path, const std::string& bytes)
{
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        abort();
    if (!bytes.empty() && write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
        abort();
    close(fd);
}

void Prepare()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    if (getenv("VELQUIN_ISOLATED") == nullptr) {
        fprintf(stderr,
                "run through the isolating launcher: the store uses the platform's paths\n");
        abort();
    }
    mkdir("/usr/local/etc/tavrune", 0777);
    mkdir("/tmp/factory", 0777);
    mkdir("/tmp/factory/backup", 0777);
    std::string path = std::string(VELQUIN_SOURCE_DIR "/sim/tools:") + getenv("PATH");
    setenv("PATH", path.c_str(), 1);
}
} // namespace

// Input: one header byte per file (bit 0: the file exists, bit 1: sign it,
// bit 2: full block size), then the file contents one after the other, each
// taken in turn: a full-size file takes its block's size (the user block
// 20,292 bytes of pattern overlaid by the input), otherwise the next
// length byte says how many input bytes follow.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Prepare();
    static const size_t kFull[5] = {20292, 20292, 20292, 384, 60};
    size_t pos = 5;
    for (int i = 0; i < 5; ++i) {
        const char* path = kPaths[i];
        unlink(path);
        uint8_t head = i < static_cast<int>(size) ? data[i] : 0;
        if (!(head & 1))
            continue;
        std::string content;
        if (head & 4) {
            content.assign(kFull[i], '\0');
            size_t n = size > pos ? size - pos : 0;
            if (n > 512)
                n = 512;
            for (size_t k = 0; k < n; ++k)
                content[(k * 40) % kFull[i]] = static_cast<char>(data[pos + k]);
            pos += n;
        } else {
            size_t n = pos < size ? data[pos++] : 0;
            const size_t left = pos < size ? size - pos : 0;
            if (n > left)
                n = left;
            content.assign(reinterpret_cast<const char*>(data + pos), n);
            pos += n;
        }
        if (head & 2)
            Sign(i, content, kSigned[i]);
        Put(path, content);
    }
    unlink(SETUPCLASS_FILE ".tmp");
    unlink(SETUPCLASS_FACTORY_FILE ".bad");

    SetupClassBinary* store = new SetupClassBinary();
    store->Init();
    // The air tuner record sits at 10,040 of the user block.
    unsigned char* user = reinterpret_cast<unsigned char*>(store->GetTvSetting(0)) - 10040;
    if (memcmp(DigestOf(5, user, 20276), user + 20276, 16) != 0) {
        fprintf(stderr, "user block signature does not match its bytes after Init\n");
        abort();
    }
    delete store;
    // The stand-in host keeps a record of every call (the store asks it for
    // the model's name): emptied after each input, it neither grows through
    // the run nor leaves allocations behind for the leak check.
    sim::HostServices::Instance().Reset();
    return 0;
}
