// Result words of the engine and drawing functions of the update screen,
// shared with the drawing layers and the OS abstraction (same definition).
#pragma once

#ifndef HR_OK
typedef int HRESULT;
#define HR_OK ((HRESULT)0x10000000)
#define HR_FALSE ((HRESULT)0x10000001)
#define HR_FAIL ((HRESULT)0x20010001)
#endif
