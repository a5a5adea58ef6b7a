// Base of the suites that draw with the library's resources: DirectFB on its
// dummy system, the settings stand-in, and the resource manager over the
// build's Resource folder. Header only; link as DfbFixture.h says.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "DfbFixture.h"
#include "SetupClassFake.h"
#include "render.h"
#include "resource.h"

namespace testing_support
{

// What f prints on stdout (the library's traces), kept out of the test log.
inline std::string Captured(const std::function<void()>& f)
{
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

// Derived SetUps call ResourceTest::SetUp() first and return on
// HasFatalFailure(); derived TearDowns end with ResourceTest::TearDown().
class ResourceTest : public dfbtest::DfbTest
{
protected:
    void SetUp() override
    {
        DfbTest::SetUp();
        settings_.Install();
        InitResources(array_font_filename);
    }
    void TearDown() override
    {
        DropResources();
        DfbTest::TearDown();
    }

    // Makes the resource manager with these font files (the product's list
    // by default); a fatal failure when it cannot be made.
    static void InitResources(char* const* fonts)
    {
        static char path[] = VELQUIN_BINARY_DIR "/Resource";
        ResourceMgr::Init(path, 2091, image_filename, IMAGE_NUM, fonts);
        ResourceMgr* rm = nullptr;
        Captured([&] { rm = ResourceMgr::GetInstance(); });
        ASSERT_NE(nullptr, rm);
    }
    static void DropResources()
    {
        delete ResourceMgr::p.m_p;
        ResourceMgr::p.m_p = nullptr;
    }
    // Opens the OSD language's font renderer into font_.
    bool OpenFont()
    {
        return ResourceMgr::GetInstance()->GetFontRenderer(&font_, osd_language(-1));
    }

    SetupClassFake settings_;
    FontRenderer* font_ = nullptr;
};

} // namespace testing_support
