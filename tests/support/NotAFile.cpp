// A FIFO, a directory, a device or a socket where a file is expected, and a
// bounded call.
#include "NotAFile.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace testing_support
{

const NotAFileCase kNotAFiles[4] = {
    {NotAFile::Fifo, "a FIFO", "a FIFO"},
    {NotAFile::Directory, "a directory", "a directory"},
    {NotAFile::Device, "/dev/zero", "a character device"},
    {NotAFile::Socket, "a socket", "a socket"},
};

bool PutNotAFile(const std::string& path, NotAFile kind)
{
    switch (kind) {
    case NotAFile::Fifo:
        return mkfifo(path.c_str(), 0666) == 0;
    case NotAFile::Directory:
        return mkdir(path.c_str(), 0777) == 0;
    case NotAFile::Device:
        return symlink("/dev/zero", path.c_str()) == 0;
    case NotAFile::Socket: {
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path)
            return false;
        memcpy(address.sun_path, path.c_str(), path.size() + 1);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        const bool bound =
            fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (fd >= 0)
            close(fd);
        return bound;
    }
    }
    return false;
}

void RemoveNotAFile(const std::string& path)
{
    if (rmdir(path.c_str()) != 0)
        unlink(path.c_str());
}

bool IsNotAFile(const std::string& path, NotAFile kind)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return false;
    switch (kind) {
    case NotAFile::Fifo:
        return S_ISFIFO(st.st_mode);
    case NotAFile::Directory:
        return S_ISDIR(st.st_mode);
    case NotAFile::Device:
        return S_ISLNK(st.st_mode) && stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
    case NotAFile::Socket:
        return S_ISSOCK(st.st_mode);
    }
    return false;
}

std::chrono::microseconds TimeBounded(const std::function<void()>& call,
                                      const std::vector<std::string>& fifos,
                                      std::chrono::milliseconds patience)
{
    signal(SIGPIPE, SIG_IGN); // a writer let go writes into a FIFO nobody reads
    using Clock = std::chrono::steady_clock;
    std::atomic<bool> done{false};
    Clock::duration took{};
    std::thread worker([&] {
        const Clock::time_point start = Clock::now();
        call();
        took = Clock::now() - start;
        done = true;
    });
    const Clock::time_point start = Clock::now();
    while (!done) {
        if (Clock::now() - start > 6 * patience) {
            // Busy on something no FIFO lets go (reading a device without
            // end): the suite fails now rather than at its time-out.
            fprintf(stderr, "a bounded call still runs after %lld ms: the suite ends here\n",
                    static_cast<long long>((6 * patience).count()));
            std::_Exit(1);
        }
        if (Clock::now() - start > patience) {
            for (const std::string& f : fifos) {
                const int r = open(f.c_str(), O_RDONLY | O_NONBLOCK);
                const int w = open(f.c_str(), O_WRONLY | O_NONBLOCK);
                if (w >= 0)
                    close(w);
                if (r >= 0)
                    close(r);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    worker.join();
    return std::chrono::duration_cast<std::chrono::microseconds>(took);
}

} // namespace testing_support
