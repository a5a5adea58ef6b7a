// Test double of the renderer and resource manager that the character
// decoding asks for ligature groups: records each question and answers what
// the test set.
#pragma once

#include <vector>

#include "render.h"
#include "resource.h"

namespace codepage_test
{

struct LigatureQuestion {
    const FontRenderer* renderer;
    std::vector<unsigned long> codes;
};

struct StandIn {
    int ligatureAnswer = 1;                  // getLigatureWidth's result
    std::vector<LigatureQuestion> questions; // every getLigatureWidth call
    int rendererRequests = 0;                // GetFontRenderer calls
    FontRenderer* managerRenderer = nullptr; // what GetFontRenderer hands out
    bool managerAnswer = true;               // GetFontRenderer's result
};

// The one stand-in of the process; Reset clears it and ResourceMgr::p.
StandIn& Recorded();
void Reset();

} // namespace codepage_test
