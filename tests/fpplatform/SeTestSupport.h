// Fixture of the graphics-engine tests: an engine model at "/dev/se0".
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "SeDrv_mmap.h"
#include "SeEngineModel.h"
#include "SimDevice.h"

class SeEngine : public ::testing::Test {
protected:
    sim::SeEngineModel engine;

    void SetUp() override { sim::Attach("/dev/se0", &engine); }
    void TearDown() override {
        while (pSeDeviceInfo) se_close();
        sim::Detach("/dev/se0");
    }

    void Open() { ASSERT_EQ(se_open(), HR_OK); }

    uint64_t Issued() {
        return static_cast<uint64_t>(engine.counters()[SE_CNT_ISSUED_HI]) << 32 |
               engine.counters()[SE_CNT_ISSUED_LO];
    }

    // Words consumed by the engine since the given index.
    std::vector<uint32_t> WordsSince(size_t from) {
        std::vector<uint32_t> all = engine.ConsumedWords();
        return std::vector<uint32_t>(all.begin() + static_cast<long>(std::min(from, all.size())), all.end());
    }
};
