// Functions and objects of the host program (the TV application) that
// libVelquin2 binds when it is loaded. They stay undefined in the shared
// library; the host supplies them (sim/host stands in for it in tests).
#pragma once

#include <stdint.h>

struct _command_buffer;

// Receiver of the host's timer ticks: the host calls HandleTimer every
// interval with the timer id as a little-endian u32 at byte 21 of the record.
class TimerHandler
{
public:
    virtual int HandleTimer(_command_buffer* cmd) = 0;
    virtual ~TimerHandler() {}
};

// The host's timer service.
class CommandManager
{
public:
    static CommandManager* GetInstance();
    // Arms a periodic timer; returns the timer id in use.
    unsigned SetTimer(TimerHandler* handler, unsigned id, unsigned ms);
    // No further tick for that id.
    void KillTimer(TimerHandler* handler, unsigned id);
};

void KillTimer(TimerHandler* handler, unsigned id);

// Receive the addresses of the settings store's user and hotel blocks.
void set_UserDataAddr(unsigned char* addr);
void set_HotelDataAddr(unsigned char* addr);

// Model data for the factory defaults: the first word points to the
// zero-terminated model name; the rest is the host's own.
struct _MODEL_SELECTION {
    const char* modelName;
};
int GetModelInfobyIndex(int index, _MODEL_SELECTION* out);

// Video-scaler and HDMI state for the default aspect ratios.
void* Scaler_DispGetInfoPtr();
unsigned char drvif_HDMI_IsVideoTiming();
extern "C" {
unsigned Scaler_DispGetInputInfo(unsigned char info);
unsigned Scaler_DispGetInputInfoByDisp(unsigned char disp, unsigned char info);

// The host's copy engine. One copy of at most 1 MiB; flags is 0. Non-zero on
// success.
uint64_t md_memcpy(void* dst, void* src, int length, int flags);
// Whether the copy tasks named by the four words have completed; the result
// is handed back to the caller unchanged.
uint64_t md_checkfinish(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
}
