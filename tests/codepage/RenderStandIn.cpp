// Stand-in resource manager of the character-decoding tests.
#include "RenderStandIn.h"

ResourceMgr::AutoPtr ResourceMgr::p = {nullptr};

// The manager's own construction is not part of these tests: a stand-in
// manager only answers GetFontRenderer.
ResourceMgr::ResourceMgr() {}
ResourceMgr::~ResourceMgr() {}
ResourceMgr::AutoPtr::~AutoPtr() {}

namespace codepage_test
{

StandIn& Recorded()
{
    static StandIn standIn;
    return standIn;
}

void Reset()
{
    Recorded() = StandIn();
    ResourceMgr::p.m_p = nullptr;
}

char* FontPath()
{
    static char path[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    return path;
}

} // namespace codepage_test

bool ResourceMgr::GetFontRenderer(FontRenderer** out, osd_language)
{
    ++codepage_test::Recorded().rendererRequests;
    *out = codepage_test::Recorded().managerRenderer;
    return codepage_test::Recorded().managerAnswer;
}
