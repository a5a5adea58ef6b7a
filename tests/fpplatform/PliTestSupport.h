// Fixture of the platform-layer tests: flashpane's "/dev/auth" model.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "FpAuthDriverModel.h"
#include "PLI_kcpu.h"
#include "SimDevice.h"

class FpPli : public ::testing::Test
{
protected:
    sim::FpAuthDriverModel auth;

    void SetUp() override { sim::Attach("/dev/auth", &auth); }
    void TearDown() override
    {
        pli_close();
        sim::Detach("/dev/auth");
    }
    void Init() { ASSERT_EQ(pli_init(), 0); }

    static void Capture() { testing::internal::CaptureStdout(); }
    static std::string Captured()
    {
        std::fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }
};
