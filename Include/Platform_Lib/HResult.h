// Result words of the platform and drawing functions, the OS abstraction and
// the settings store: one definition for libVelquin2, flashpane and the host.
#pragma once

typedef int HRESULT;
#define HR_OK ((HRESULT)0x10000000)
#define HR_FALSE ((HRESULT)0x10000001)
#define HR_FAIL ((HRESULT)0x20010001)
