// Model of "/dev/rpc100" as the library's platform layer uses it: the one
// request that resets the RPC channels.
#include "PliDeviceModels.h"

#include <cerrno>

namespace sim
{

int Rpc100Model::Open(int, int)
{
    if (failOpen) {
        errno = ENOENT;
        return -1;
    }
    return 0;
}

int Rpc100Model::Ioctl(int, unsigned long command, void* arg)
{
    std::lock_guard<std::mutex> g(m_lock);
    Record(command, arg, 0);
    if (command != 0x00006B02) {
        errno = ENOTTY;
        return -1;
    }
    return 0;
}

int Rpc100Model::Resets() const
{
    return static_cast<int>(RequestsOf(0x00006B02).size());
}

} // namespace sim
