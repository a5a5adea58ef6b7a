// Result words of the engine and drawing functions of the update screen.
#pragma once

#include "Platform_Lib/HResult.h"
