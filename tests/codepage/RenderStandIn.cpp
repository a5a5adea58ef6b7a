// Test double of the renderer and resource manager for the character
// decoding's ligature questions.
#include "RenderStandIn.h"

ResourceMgr::AutoPtr ResourceMgr::p = {nullptr};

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
