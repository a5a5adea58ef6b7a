// Linked into every test program of the cross builds. Test programs run
// under qemu-user, which cannot start another program of the target by
// itself (the build machine has no binfmt handler for it): GoogleTest's
// threadsafe death tests re-run the test program, and tests may run the
// target's own programs. Here a target program is started through the
// emulator, any other program as it is.
//
// GoogleTest calls execv in a clone()d child: only system calls here, no
// allocation, and no open/read/close symbols (test programs may wrap those).
#include <elf.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

extern char** environ;

namespace
{

const char* const kEmulator[] = {VELQUIN_EMULATOR_ARGS};
constexpr size_t kEmulatorArgs = sizeof kEmulator / sizeof kEmulator[0];
constexpr size_t kMaxArgs = 256;

#if defined(__arm__)
constexpr int kMachine = EM_ARM;
#elif defined(__mips__)
constexpr int kMachine = EM_MIPS;
#else
#error "for the cross builds only"
#endif

bool IsTargetProgram(const char* path)
{
    const long fd = syscall(SYS_openat, AT_FDCWD, path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    Elf32_Ehdr header;
    const long n = syscall(SYS_read, fd, &header, sizeof header);
    syscall(SYS_close, fd);
    return n == static_cast<long>(sizeof header) &&
           std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
           header.e_ident[EI_CLASS] == ELFCLASS32 && header.e_machine == kMachine;
}

int Exec(const char* path, char* const argv[], char* const envp[])
{
    if (IsTargetProgram(path)) {
        const char* args[kMaxArgs];
        size_t count = 0;
        for (const char* a : kEmulator)
            args[count++] = a;
        args[count++] = path;
        for (size_t i = 1; argv[0] && argv[i]; ++i) {
            if (count + 1 >= kMaxArgs) {
                errno = E2BIG;
                return -1;
            }
            args[count++] = argv[i];
        }
        args[count] = nullptr;
        // A target program that dies of a signal makes qemu dump a core
        // into the test's folder; a death test's child is meant to die.
        const struct {
            uint64_t current, maximum;
        } noCore = {0, 0};
        syscall(SYS_prlimit64, 0, RLIMIT_CORE, &noCore, nullptr);
        return static_cast<int>(syscall(SYS_execve, kEmulator[0], args, envp));
    }
    return static_cast<int>(syscall(SYS_execve, path, argv, envp));
}

static_assert(kEmulatorArgs + 2 < kMaxArgs, "room for the program and its arguments");

} // namespace

extern "C" int execv(const char* path, char* const argv[])
{
    return Exec(path, argv, environ);
}
extern "C" int execve(const char* path, char* const argv[], char* const envp[])
{
    return Exec(path, argv, envp);
}
