// Fixture of the drawing-layer tests: flashpane's platform driver, graphics
// engine and display DMA models, attached once for the whole test program
// (the drawing layer keeps its pool and surfaces for the life of the process).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "DirectGraphicsOnBoard2.h"
#include "FpAuthDriverModel.h"
#include "GdmaModel.h"
#include "PLI_kcpu.h"
#include "SeDrv_mmap.h"
#include "SeEngineModel.h"
#include "SimDevice.h"

struct FpDrawModels {
    sim::FpAuthDriverModel auth;
    sim::SeEngineModel engine;
    sim::GdmaModel gdma;
};

// Made, attached and opened (pli_init, se_open, DG_Init) on first use.
FpDrawModels& Models();

class FpDraw : public ::testing::Test
{
protected:
    FpDrawModels& m = Models();

    static void Capture() { testing::internal::CaptureStdout(); }
    static std::string Captured()
    {
        std::fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }
    // A linear surface from the pool.
    static SURFACEHANDLE Surface(int width, int height, int format = 3, int layout = 1)
    {
        SURFACEDESC d = {};
        d.size = SURFACEDESC_SIZE;
        d.width = width;
        d.height = height;
        d.flags = SURFACEDESC_FLAGS;
        d.format = static_cast<_PIXELFORMAT>(format);
        d.layout = layout;
        return DG_CreateSurface(&d);
    }
    // Pixel (x, y) of a 32-bit surface, read through its CPU address.
    static uint32_t Pixel32(SURFACEHANDLE h, int x, int y)
    {
        surface_info_t* s = static_cast<surface_info_t*>(h);
        const uint8_t* row = static_cast<const uint8_t*>(s->desc.address) + y * s->desc.pitch;
        uint32_t v;
        std::memcpy(&v, row + 4 * x, 4);
        return v;
    }
};
