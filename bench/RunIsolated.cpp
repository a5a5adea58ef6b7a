// Linked into every benchmark program: it starts the program again inside the
// private namespace the tests run in (the build's isolating launcher), as run
// by hand. The product code writes the platform's own paths (/tmp,
// /usr/local/etc) and makes System V IPC objects; on the machine that runs a
// benchmark those are not its to change.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace
{

// Before every other initialiser of the program (101: the first priority a
// program may take), so that none of them runs outside; glibc passes
// initialisers the program's arguments.
__attribute__((constructor(101))) void RunIsolated(int argc, char** argv, char**)
{
    if (getenv("VELQUIN_ISOLATED") != nullptr)
        return;
    static char launcher[] = VELQUIN_LAUNCHER;
    // By its full path: the launcher starts it from a shell in the folder it
    // was started in, where argv[0] may name nothing (a name found on PATH).
    static char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        perror("/proc/self/exe");
        _exit(1);
    }
    self[n] = '\0';
    std::vector<char*> args{launcher, self};
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    execv(launcher, args.data());
    fprintf(stderr, "%s: cannot start inside the tests' namespace (%s): %s\n", self, launcher,
            strerror(errno));
    _exit(1);
}

} // namespace
