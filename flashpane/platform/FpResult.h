// Result words of the engine and drawing functions of the update screen.
#pragma once

#include <cstdint>

#ifndef HR_OK
typedef int32_t HRESULT;
#define HR_OK ((HRESULT)0x10000000)
#define HR_FALSE ((HRESULT)0x10000001)
#define HR_FAIL ((HRESULT)0x20010001)
#endif
