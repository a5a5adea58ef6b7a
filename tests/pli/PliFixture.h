// A platform driver model attached at "/dev/auth", and helpers to read what
// the platform layer printed and sent.
#pragma once

#include "PLI.h"
#include "PliDeviceModels.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace pli_test
{

inline std::vector<uint8_t> Words(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> bytes(words.size() * 4);
    size_t i = 0;
    for (uint32_t w : words) {
        std::memcpy(&bytes[i], &w, 4); // the driver's own (little-endian) order
        i += 4;
    }
    return bytes;
}

inline unsigned char* At(uint32_t address)
{
    return reinterpret_cast<unsigned char*>(static_cast<uintptr_t>(address));
}

// Everything printed on standard output between Start and Take.
class Output
{
public:
    void Start()
    {
        fflush(stdout);
        testing::internal::CaptureStdout();
    }
    std::string Take()
    {
        fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }
};

class PliTest : public ::testing::Test
{
protected:
    std::unique_ptr<sim::AuthDriverModel> driver;
    Output out;

    void SetUp() override { Attach(std::make_unique<sim::AuthDriverModel>()); }

    void TearDown() override
    {
        if (log_struct.address)
            pli_freeLog();
        pli_freeAllMemory();
        pli_close();
        sim::Detach("/dev/auth");
    }

    void Attach(std::unique_ptr<sim::AuthDriverModel> model)
    {
        if (driver) {
            pli_close();
            sim::Detach("/dev/auth");
        }
        driver = std::move(model);
        sim::Attach("/dev/auth", driver.get());
    }

    // pli_init that must succeed, its messages swallowed.
    void Init()
    {
        out.Start();
        int rc = pli_init();
        const std::string printed = out.Take();
        ASSERT_EQ(rc, 0) << printed;
        driver->ClearRequests();
    }
};

} // namespace pli_test
