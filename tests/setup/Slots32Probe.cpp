// Compiled for the 32-bit targets (ARM EABI, MIPS32 little-endian) by
// check_slots32.py: the block layouts' static_asserts must hold there, and each
// probe must load its operation from the virtual table at 4 x slot bytes.
#include "SetupClassBinary.h"

extern "C" {
int probe_slot_17(SetupClass* p)
{
    return p->GetOsdLanguage();
}
int probe_slot_27(SetupClass* p)
{
    return p->GetTextSubtitleEncoding();
}
int probe_slot_37(SetupClass* p)
{
    return p->GetTvSystem();
}
int probe_slot_869(SetupClass* p)
{
    return p->GetWakeOnLAN();
}
}
