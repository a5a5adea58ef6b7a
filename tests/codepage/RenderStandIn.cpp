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

} // namespace codepage_test

int FontRenderer::getLigatureWidth(unsigned long* codes, int n)
{
    codepage_test::Recorded().questions.push_back(
        {this, std::vector<unsigned long>(codes, codes + n)});
    return codepage_test::Recorded().ligatureAnswer;
}

bool ResourceMgr::GetFontRenderer(FontRenderer** out, osd_language)
{
    ++codepage_test::Recorded().rendererRequests;
    *out = codepage_test::Recorded().managerRenderer;
    return codepage_test::Recorded().managerAnswer;
}
