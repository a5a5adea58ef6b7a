// Stand-in for the TV application's services that libVelquin2 binds: the
// timer service (timers fire only when the test says so), the block-address
// receivers, model information and the scaler/HDMI answers. Every call is
// recorded.
#pragma once

#include <stdint.h>

#include <mutex>
#include <string>
#include <vector>

#include "HostServices.h"

namespace sim
{

struct HostCall {
    std::string function;
    std::vector<uint64_t> args; // pointers and numbers, in call order
};

struct HostTimer {
    TimerHandler* handler;
    unsigned id;
    unsigned ms;
};

class HostServices
{
public:
    static HostServices& Instance();

    // Forget every call, timer and receiver address; answers back to defaults.
    void Reset();

    std::vector<HostCall> Calls() const;
    std::vector<HostCall> CallsTo(const std::string& function) const;
    std::vector<HostTimer> Timers() const;
    bool TimerArmed(TimerHandler* handler, unsigned id) const;

    // Delivers one tick of an armed timer: a 136-byte command record with the
    // id as little-endian u32 at byte 21, handed to handler->HandleTimer.
    // Returns false (and calls nothing) when the timer is not armed.
    bool FireTimer(TimerHandler* handler, unsigned id, int* result = nullptr);
    // One tick of every armed timer, in arming order; returns how many fired.
    int FireAllTimers();

    unsigned char* UserDataAddr() const;
    unsigned char* HotelDataAddr() const;

    // Answers of the host (defaults after Reset).
    std::string modelName = "SIMTV";
    bool scalerInfoPresent = true;
    unsigned inputInfo = 0x15;
    unsigned inputInfoByDisp = 2;
    unsigned char hdmiVideoTiming = 1;

    // Called by the stand-in functions.
    void Record(const char* function, std::vector<uint64_t> args);
    unsigned Arm(TimerHandler* handler, unsigned id, unsigned ms);
    void Disarm(TimerHandler* handler, unsigned id);
    void SetUserDataAddr(unsigned char* p);
    void SetHotelDataAddr(unsigned char* p);

private:
    mutable std::mutex m_mutex;
    std::vector<HostCall> m_calls;
    std::vector<HostTimer> m_timers;
    unsigned m_nextId = 0x1000;
    unsigned char* m_userData = nullptr;
    unsigned char* m_hotelData = nullptr;
};

} // namespace sim
