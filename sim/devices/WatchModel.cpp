// Model of the watchpoint driver "/dev/watch" (type 'j'): set {address,
// type} and clear.
#include "PliDeviceModels.h"

#include <cerrno>
#include <cstring>

namespace sim
{

int WatchModel::Open(int, int)
{
    if (failOpen) {
        errno = ENOENT;
        return -1;
    }
    return 0;
}

int WatchModel::Ioctl(int, unsigned long command, void* arg)
{
    std::lock_guard<std::mutex> g(m_lock);
    switch (command) {
    case 0x40086A02: {
        Record(command, arg, 8);
        uint32_t watch[2];
        std::memcpy(watch, arg, sizeof watch);
        m_armed = true;
        m_address = watch[0];
        m_type = watch[1];
        return 0;
    }
    case 0x00006A03:
        Record(command, arg, 0);
        m_armed = false;
        return 0;
    default:
        Record(command, arg, 0);
        errno = ENOTTY;
        return -1;
    }
}

bool WatchModel::Armed(uint32_t* address, uint32_t* type) const
{
    std::lock_guard<std::mutex> g(m_lock);
    if (address)
        *address = m_address;
    if (type)
        *type = m_type;
    return m_armed;
}

} // namespace sim
