// The keyboard's settings store: a SetupClassBinary that keeps its own tuner
// records and answers the colour-system and custom-item questions of a newer
// interface with fixed values.
#pragma once

#include "SetupClassBinary.h"

class SetupClassVkbd : public SetupClassBinary
{
public:
    // Built like the keyboard builds it: no auto-save timer (the default
    // constructor of SetupClassBinary), so it writes only on explicit saves.
    ~SetupClassVkbd() override;

    int SetTvSetting(int, _tv_setting*) override;

    // Appended after SetupClassBinary's operations, in this order.
    virtual int xLoadCustomItem(int);
    virtual int GetAV1ColorSys();
    virtual int GetAV2ColorSys();
    virtual int SetAV1ColorSys(int);
    virtual int SetAV2ColorSys(int);
};

// The object is exactly a SetupClassBinary: the keyboard allocates it at that
// size.
static_assert(sizeof(SetupClassVkbd) == sizeof(SetupClassBinary), "SetupClassVkbd has no data");
