// The setpriority, getpriority and getrlimit wrappers and the simulated
// nice value and permission they keep per thread.
#include "SimPriority.h"
#include "SimDevice.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

extern "C" {
int __real_setpriority(int which, id_t who, int value);
int __real_getpriority(int which, id_t who);
int __real_getrlimit(int resource, struct rlimit* limit);
int __real_getrlimit64(int resource, struct rlimit64* limit);
int __real_capget(cap_user_header_t header, cap_user_data_t data);
ssize_t __real_read(int fd, void* buf, size_t count);
ssize_t __real_readlink(const char* path, char* buf, size_t size);
}

namespace sim
{
namespace
{
thread_local bool t_running = false;
thread_local int t_nice = 0;
thread_local int t_lowest = 0; // the highest nice value since the start
thread_local rlim_t t_limit = 0;
thread_local bool t_privileged = false;
const char kFirstUserIdMap[] = "         0          0 4294967295\n";
thread_local const char* t_userIdMap = kFirstUserIdMap;
thread_local bool t_nestedNamespace = false;

bool Simulated(int which, id_t who)
{
    return t_running && which == PRIO_PROCESS && who == 0;
}

template <typename Limit> bool NiceLimit(int resource, Limit* limit)
{
    if (!t_running || resource != RLIMIT_NICE || limit == nullptr)
        return false;
    limit->rlim_cur = limit->rlim_max = t_limit;
    return true;
}
} // namespace

// "/proc/self/uid_map" as the kernel shows it: to a thread the stand-in runs
// on, the map it sets (at first the whole map of the first user namespace,
// whose capabilities count for a raise); to other threads, the real file.
class UserIdMap : public Device
{
public:
    int Open(int fd, int) override
    {
        if (t_running && t_userIdMap == nullptr) {
            errno = ENOENT;
            return -1;
        }
        std::string text = t_running ? t_userIdMap : RealMap();
        std::lock_guard<std::mutex> g(m_lock);
        m_open[fd] = text;
        return 0;
    }
    int Close(int fd) override
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_open.erase(fd);
        return 0;
    }
    // Each open reads its text once, whole.
    ssize_t Read(int fd, void* buf, size_t count) override
    {
        std::lock_guard<std::mutex> g(m_lock);
        std::string& text = m_open[fd];
        const size_t n = text.size() < count ? text.size() : count;
        std::memcpy(buf, text.data(), n);
        text.erase(0, n);
        return static_cast<ssize_t>(n);
    }

private:
    static std::string RealMap()
    {
        std::string text;
        int fd = __real_open("/proc/self/uid_map", O_RDONLY | O_CLOEXEC);
        char chunk[256];
        ssize_t n;
        while (fd >= 0 && (n = __real_read(fd, chunk, sizeof chunk)) > 0)
            text.append(chunk, static_cast<size_t>(n));
        if (fd >= 0)
            __real_close(fd);
        return text;
    }
    std::mutex m_lock;
    std::map<int, std::string> m_open;
};

void SimulatePriority(int start, rlim_t niceLimit, bool privileged)
{
    static UserIdMap* const map = [] {
        auto* m = new UserIdMap; // attached for good: a wrapper may reach it at exit
        Attach("/proc/self/uid_map", m);
        return m;
    }();
    (void)map;
    t_userIdMap = kFirstUserIdMap;
    t_nestedNamespace = false;
    t_nice = t_lowest = start;
    SetPriorityPermission(niceLimit, privileged);
    t_running = true;
}

void SetUserIdMap(const char* text)
{
    t_userIdMap = text;
}

void SetNestedUserNamespace(bool nested)
{
    t_nestedNamespace = nested;
}

void SetPriorityPermission(rlim_t niceLimit, bool privileged)
{
    t_limit = niceLimit;
    t_privileged = privileged;
}

int LowestSimulatedPriority()
{
    return t_lowest;
}

void StopSimulatingPriority()
{
    t_running = false;
}

} // namespace sim

extern "C" {

int __wrap_setpriority(int which, id_t who, int value)
{
    if (!sim::Simulated(which, who))
        return __real_setpriority(which, who, value);
    int nice = value < -20 ? -20 : value > 19 ? 19 : value; // clamped, as the kernel does
    if (nice < sim::t_nice && !sim::t_privileged && sim::t_limit != RLIM_INFINITY &&
        static_cast<rlim_t>(20 - nice) > sim::t_limit) {
        errno = EACCES;
        return -1;
    }
    sim::t_nice = nice;
    if (nice > sim::t_lowest)
        sim::t_lowest = nice;
    return 0;
}

int __wrap_getpriority(int which, id_t who)
{
    if (!sim::Simulated(which, who))
        return __real_getpriority(which, who);
    return sim::t_nice;
}

int __wrap_getrlimit(int resource, struct rlimit* limit)
{
    return sim::NiceLimit(resource, limit) ? 0 : __real_getrlimit(resource, limit);
}

int __wrap_getrlimit64(int resource, struct rlimit64* limit)
{
    return sim::NiceLimit(resource, limit) ? 0 : __real_getrlimit64(resource, limit);
}

// The privilege as the capability CAP_SYS_NICE, effective and permitted, the
// other capabilities none.
int __wrap_capget(cap_user_header_t header, cap_user_data_t data)
{
    if (!sim::t_running || header == nullptr || data == nullptr)
        return __real_capget(header, data);
    const int words = header->version == _LINUX_CAPABILITY_VERSION_1 ? 1 : 2;
    for (int i = 0; i < words; i++)
        data[i] = __user_cap_data_struct{};
    if (sim::t_privileged)
        data[0].effective = data[0].permitted = 1u << CAP_SYS_NICE;
    return 0;
}

// The thread's user namespace as the kernel names it: the first one's
// fixed number, or another's.
ssize_t __wrap_readlink(const char* path, char* buf, size_t size)
{
    if (!sim::t_running || path == nullptr || std::strcmp(path, "/proc/self/ns/user") != 0)
        return __real_readlink(path, buf, size);
    const char* name = sim::t_nestedNamespace ? "user:[4026532189]" : "user:[4026531837]";
    const size_t n = std::min(size, std::strlen(name));
    std::memcpy(buf, name, n);
    return static_cast<ssize_t>(n);
}

} // extern "C"
