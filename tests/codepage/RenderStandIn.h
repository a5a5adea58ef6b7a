// Stand-in of the resource manager, which character decoding binds weakly:
// records each renderer request and answers what the test set.
#pragma once

#include "render.h"
#include "resource.h"

namespace codepage_test
{

struct StandIn {
    int rendererRequests = 0;                // GetFontRenderer calls
    FontRenderer* managerRenderer = nullptr; // what GetFontRenderer hands out
    bool managerAnswer = true;               // GetFontRenderer's result
};

// The one stand-in of the process; Reset clears it and ResourceMgr::p.
StandIn& Recorded();
void Reset();

// A font of the system's Debian font packages for real renderers.
char* FontPath();

} // namespace codepage_test
