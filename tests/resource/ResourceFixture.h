// Shared set-up of the resource manager suites: a resource directory in the
// test's private /tmp, the settings stand-in installed, and the manager
// deleted after each test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SetupClassFake.h"
#include "TestFiles.h"
#include "resource.h"

namespace resource_test
{

// n lines "s0".."s<n-1>", each ending in a line feed.
inline std::string Lines(int n, const std::string& stem = "s")
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text += stem + std::to_string(i) + "\n";
    return text;
}

class ResourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir_ = testing_support::MakeTempDir("resource");
        pathBuffer_.assign(dir_.begin(), dir_.end());
        pathBuffer_.push_back('\0');
        settings_.Install();
        s_bLastImageWasPng = true;
        pStringFileNameArray = string_filename;
    }
    void TearDown() override
    {
        delete ResourceMgr::p.m_p;
        ResourceMgr::p.m_p = nullptr;
        pStringFileNameArray = string_filename;
    }

    // Init with this test's directory, n strings and the given image names.
    void Configure(int stringNum, const std::vector<const char*>& images = {"a.png"})
    {
        images_ = images;
        ResourceMgr::Init(pathBuffer_.data(), stringNum, images_.data(),
                          static_cast<int>(images_.size()), nullptr);
    }
    void Write(const std::string& name, const std::string& bytes)
    {
        testing_support::WriteFile(dir_ + "/" + name, bytes);
    }
    // GetInstance with stdout captured into *printed.
    ResourceMgr* Create(std::string* printed = nullptr)
    {
        ::testing::internal::CaptureStdout();
        ResourceMgr* manager = ResourceMgr::GetInstance();
        fflush(stdout);
        const std::string out = ::testing::internal::GetCapturedStdout();
        if (printed != nullptr)
            *printed = out;
        return manager;
    }

    std::string dir_;
    std::vector<char> pathBuffer_;
    std::vector<const char*> images_;
    SetupClassFake settings_;
};

} // namespace resource_test
