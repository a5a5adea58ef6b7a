// The TV application's services as the test host provides them.
#include "HostServicesStandIn.h"

#include <string.h>

namespace sim
{

HostServices& HostServices::Instance()
{
    static HostServices* instance = new HostServices; // outlives static destructors
    return *instance;
}

void HostServices::Reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.clear();
    m_timers.clear();
    m_nextId = 0x1000;
    m_userData = m_hotelData = nullptr;
    modelName = "SIMTV";
    scalerInfoPresent = true;
    inputInfo = 0x15;
    inputInfoByDisp = 2;
    hdmiVideoTiming = 1;
}

void HostServices::Record(const char* function, std::vector<uint64_t> args)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back(HostCall{function, std::move(args)});
}

std::vector<HostCall> HostServices::Calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

std::vector<HostCall> HostServices::CallsTo(const std::string& function) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<HostCall> out;
    for (const HostCall& c : m_calls)
        if (c.function == function)
            out.push_back(c);
    return out;
}

std::vector<HostTimer> HostServices::Timers() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_timers;
}

bool HostServices::TimerArmed(TimerHandler* handler, unsigned id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const HostTimer& t : m_timers)
        if (t.handler == handler && t.id == id)
            return true;
    return false;
}

unsigned HostServices::Arm(TimerHandler* handler, unsigned id, unsigned ms)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (id == 0xFFFFFFFFu) // "any id": the host picks a fresh one
        id = m_nextId++;
    for (HostTimer& t : m_timers) {
        if (t.handler == handler && t.id == id) { // re-arming restarts the period
            t.ms = ms;
            return id;
        }
    }
    m_timers.push_back(HostTimer{handler, id, ms});
    return id;
}

void HostServices::Disarm(TimerHandler* handler, unsigned id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (size_t i = 0; i < m_timers.size(); ++i) {
        if (m_timers[i].handler == handler && m_timers[i].id == id) {
            m_timers.erase(m_timers.begin() + i);
            return;
        }
    }
}

bool HostServices::FireTimer(TimerHandler* handler, unsigned id, int* result)
{
    if (!TimerArmed(handler, id))
        return false;
    unsigned char record[136];
    memset(record, 0, sizeof record);
    for (int i = 0; i < 4; ++i)
        record[21 + i] = (unsigned char)(id >> (8 * i));
    // Called without the lock: the handler may arm or kill timers.
    int r = handler->HandleTimer(reinterpret_cast<_command_buffer*>(record));
    if (result)
        *result = r;
    return true;
}

int HostServices::FireAllTimers()
{
    int fired = 0;
    for (const HostTimer& t : Timers())
        fired += FireTimer(t.handler, t.id) ? 1 : 0;
    return fired;
}

void HostServices::SetUserDataAddr(unsigned char* p)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_userData = p;
}

void HostServices::SetHotelDataAddr(unsigned char* p)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hotelData = p;
}

unsigned char* HostServices::UserDataAddr() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_userData;
}

unsigned char* HostServices::HotelDataAddr() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_hotelData;
}

} // namespace sim

namespace
{
uint64_t P(const void* p)
{
    return (uint64_t)(uintptr_t)p;
}
sim::HostServices& Host()
{
    return sim::HostServices::Instance();
}
} // namespace

// ---- The host's functions, as libVelquin2 binds them ----------------------------

CommandManager* CommandManager::GetInstance()
{
    static CommandManager manager;
    Host().Record("CommandManager::GetInstance", {});
    return &manager;
}

unsigned CommandManager::SetTimer(TimerHandler* handler, unsigned id, unsigned ms)
{
    Host().Record("CommandManager::SetTimer", {P(handler), id, ms});
    return Host().Arm(handler, id, ms);
}

void CommandManager::KillTimer(TimerHandler* handler, unsigned id)
{
    Host().Record("CommandManager::KillTimer", {P(handler), id});
    Host().Disarm(handler, id);
}

void KillTimer(TimerHandler* handler, unsigned id)
{
    Host().Record("KillTimer", {P(handler), id});
    Host().Disarm(handler, id);
}

void set_UserDataAddr(unsigned char* addr)
{
    Host().Record("set_UserDataAddr", {P(addr)});
    Host().SetUserDataAddr(addr);
}

void set_HotelDataAddr(unsigned char* addr)
{
    Host().Record("set_HotelDataAddr", {P(addr)});
    Host().SetHotelDataAddr(addr);
}

int GetModelInfobyIndex(int index, _MODEL_SELECTION* out)
{
    Host().Record("GetModelInfobyIndex", {(uint64_t)(int64_t)index, P(out)});
    if (!out)
        return 0;
    out->modelName = Host().modelName.c_str();
    return 1;
}

void* Scaler_DispGetInfoPtr()
{
    Host().Record("Scaler_DispGetInfoPtr", {});
    static int info;
    return Host().scalerInfoPresent ? &info : nullptr;
}

unsigned Scaler_DispGetInputInfo(unsigned char info)
{
    Host().Record("Scaler_DispGetInputInfo", {info});
    return Host().inputInfo;
}

unsigned Scaler_DispGetInputInfoByDisp(unsigned char disp, unsigned char info)
{
    Host().Record("Scaler_DispGetInputInfoByDisp", {disp, info});
    return Host().inputInfoByDisp;
}

unsigned char drvif_HDMI_IsVideoTiming()
{
    Host().Record("drvif_HDMI_IsVideoTiming", {});
    return Host().hdmiVideoTiming;
}
