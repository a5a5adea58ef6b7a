// Shared pieces of the settings-store suites: the store's files, signed
// blocks made by the test, a view of the store's flags, and a clean set-up
// of the platform's folders, the host stand-in and the platform tools.
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "GnuMd5.h"
#include "HostServicesStandIn.h"
#include "SetupClassBinary.h"
#include "TestFiles.h"

namespace setup_test
{

const char kMain[] = "/usr/local/etc/tavrune/CadmiraSetup.dat";
const char kBak[] = "/usr/local/etc/tavrune/CadmiraSetup.dat.bak";
const char kBak2[] = "/tmp/factory/backup/CadmiraSetup.dat.bak";
const char kFactory[] = "/tmp/factory/CadmiraFactory.dat";
const char kHotel[] = "/tmp/factory/CadmiraHotel.dat";
const char kToolsLog[] = "/tmp/.sim/tools.log";

inline std::string Md5(const std::string& bytes)
{
    md5_ctx ctx;
    unsigned char out[16];
    md5_init_ctx(&ctx);
    md5_process_bytes(bytes.data(), bytes.size(), &ctx);
    md5_finish_ctx(&ctx, out);
    return std::string(reinterpret_cast<char*>(out), 16);
}

// A block of `size` bytes of a pattern chosen by seed, signed over its first
// `signedLength` bytes.
inline std::string SignedBlock(size_t size, size_t signedLength, unsigned seed)
{
    std::string b(size, '\0');
    for (size_t i = 0; i < signedLength; ++i)
        b[i] = static_cast<char>((i * 31 + seed * 7 + (i >> 8)) & 0xFF);
    b.replace(signedLength, 16, Md5(b.substr(0, signedLength)));
    return b;
}

inline std::string UserFile(unsigned seed)
{
    return SignedBlock(20292, 20276, seed);
}

// A valid factory file: the default image with a marker and a signature.
inline std::string FactoryFile(unsigned marker, const char* format = "02",
                               const char* version = "1.12")
{
    std::string b(384, '\0');
    b[28] = static_cast<char>(marker); // Factory_Init
    memcpy(&b[234], format, strlen(format));
    memcpy(&b[242], version, strlen(version));
    b.replace(368, 16, Md5(b.substr(0, 368)));
    return b;
}

inline bool Signed(const std::string& b, size_t signedLength)
{
    return b.size() > signedLength + 15 &&
           b.compare(signedLength, 16, Md5(b.substr(0, signedLength))) == 0;
}

inline int32_t Word(const std::string& b, size_t offset)
{
    int32_t v;
    memcpy(&v, b.data() + offset, 4);
    return v;
}

// The store with its flags and blocks in view.
class Store : public SetupClassBinary
{
public:
    using SetupClassBinary::SetupClassBinary;
    bool Dirty() const { return m_bDirty; }
    bool FactoryDirty() const { return m_bFactoryDirty; }
    std::string User() const { return std::string(reinterpret_cast<char*>(UserBytes()), 20292); }
    std::string Factory() const
    {
        return std::string(reinterpret_cast<char*>(FactoryBytes()), 384);
    }
    std::string Hotel() const { return std::string(reinterpret_cast<char*>(HotelBytes()), 60); }
    unsigned char* UserRaw() { return UserBytes(); }
    unsigned char* FactoryRaw() { return FactoryBytes(); }
    unsigned char* HotelRaw() { return HotelBytes(); }
    AutoSaveTimerHandler* Handler() const { return m_pAutoSaveTimerHandler; }
};

// Clean platform folders, host stand-in and tool log; the platform tools of
// sim/tools first on the PATH.
inline void ResetPlatform()
{
    // These are the platform's own paths: only ever inside the test namespace.
    if (getenv("VELQUIN_ISOLATED") == nullptr) {
        fprintf(stderr, "run the settings-store tests through the isolating launcher\n");
        abort();
    }
    int rc = system("rm -rf /usr/local/etc/tavrune /tmp/factory /tmp/.sim/tools.log");
    (void)rc;
    mkdir("/usr/local/etc/tavrune", 0777);
    mkdir("/tmp/factory", 0777);
    mkdir("/tmp/factory/backup", 0777);
    mkdir("/tmp/.sim", 0777);
    static bool pathSet = false;
    if (!pathSet) {
        std::string path = std::string(VELQUIN_SOURCE_DIR "/sim/tools:") + getenv("PATH");
        setenv("PATH", path.c_str(), 1);
        pathSet = true;
    }
    sim::HostServices::Instance().Reset();
    SetupClassBinary::m_AutoSaveTimerID = 0;
}

inline int FactorySaves()
{
    std::string log = testing_support::ReadFile(kToolsLog);
    int n = 0;
    for (size_t p = 0; (p = log.find("factory save\n", p)) != std::string::npos; ++p)
        ++n;
    return n;
}

inline bool Exists(const char* path)
{
    return access(path, F_OK) == 0;
}

} // namespace setup_test
