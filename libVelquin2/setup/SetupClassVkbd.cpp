// The keyboard's settings store: the operations it answers differently from
// SetupClassBinary.
#include "SetupClassVkbd.h"

SetupClassVkbd::~SetupClassVkbd() {}

int SetupClassVkbd::SetTvSetting(int, _tv_setting*)
{
    // The store keeps its own tuner records.
    return 0;
}

int SetupClassVkbd::xLoadCustomItem(int)
{
    return 1;
}

int SetupClassVkbd::GetAV1ColorSys()
{
    return 0;
}

int SetupClassVkbd::GetAV2ColorSys()
{
    return 0;
}

int SetupClassVkbd::SetAV1ColorSys(int)
{
    return 0;
}

int SetupClassVkbd::SetAV2ColorSys(int)
{
    return 0;
}
