// Compiled for the 32-bit targets (ARM EABI, MIPS32 little-endian) by
// check_slots32.py: the block layouts' static_asserts must hold there, and each
// probe must load its operation from the virtual table at 4 x slot bytes.
#include "SetupClassVkbd.h"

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
int probe_slot_872(SetupClassBinary* p)
{
    return p->GetDefaultAspectRatio(_SourceOption(0));
}
// The keyboard's store: its five operations after SetupClassBinary's.
int probe_slot_873(SetupClassVkbd* p)
{
    return p->xLoadCustomItem(5);
}
int probe_slot_874(SetupClassVkbd* p)
{
    return p->GetAV1ColorSys();
}
int probe_slot_875(SetupClassVkbd* p)
{
    return p->GetAV2ColorSys();
}
int probe_slot_876(SetupClassVkbd* p)
{
    return p->SetAV1ColorSys(1);
}
int probe_slot_877(SetupClassVkbd* p)
{
    return p->SetAV2ColorSys(1);
}
}
