// Fixture of the graphics-engine tests: an engine model at "/dev/se0".
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "SeDrv_mmap.h"
#include "SeEngineModel.h"
#include "SimDevice.h"

// The engine's shared words, written out here rather than taken from the
// driver's names, so that a wrong name in the driver shows. Counter block:
// u32 words by byte offset; registers: word indices.
namespace se_words
{
const int kWritePtr = 12 / 4, kRingSize = 16 / 4, kCompletedLo = 24 / 4, kIssuedLo = 32 / 4,
          kIssuedHi = 36 / 4, kBusy = 40 / 4;
const int kRegReadPtr = 8, kRegWritePtr = 12, kRegControl = 600, kRegCountLo = 620;
} // namespace se_words

class SeEngine : public ::testing::Test
{
protected:
    sim::SeEngineModel engine;

    void SetUp() override { sim::Attach("/dev/se0", &engine); }
    void TearDown() override
    {
        while (pSeDeviceInfo)
            se_close();
        sim::Detach("/dev/se0");
    }

    void Open() { ASSERT_EQ(se_open(), HR_OK); }

    uint64_t Issued()
    {
        return static_cast<uint64_t>(engine.counters()[se_words::kIssuedHi]) << 32 |
               engine.counters()[se_words::kIssuedLo];
    }

    // Words consumed by the engine since the given index.
    std::vector<uint32_t> WordsSince(size_t from)
    {
        std::vector<uint32_t> all = engine.ConsumedWords();
        return std::vector<uint32_t>(all.begin() + static_cast<long>(std::min(from, all.size())),
                                     all.end());
    }
};
