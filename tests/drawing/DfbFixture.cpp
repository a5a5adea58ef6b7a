// Test fixture that plays the TV application over DirectFB's dummy system.
#include "DfbFixture.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "ImageFiles.h"
#include "Platform_Lib/Graphics/DirectGraphicsOnBoard3.h"

namespace dfbtest
{

IDirectFB* Dfb()
{
    static IDirectFB* instance = [] {
        setenv("DFBARGS", "system=dummy,quiet,mode=1280x720", 1);
        int argc = 1;
        char arg0[] = "velquin-test";
        char* argvBuf[] = {arg0, nullptr};
        char** argv = argvBuf;
        IDirectFB* d = nullptr;
        if (DirectFBInit(&argc, &argv) != DFB_OK || DirectFBCreate(&d) != DFB_OK) {
            fprintf(stderr, "DirectFB dummy system not available\n");
            abort();
        }
        return d;
    }();
    return instance;
}

bool Pixels::Solid(int x, int y, int w, int h, uint32_t value) const
{
    return Count(x, y, w, h, value) == w * h;
}

int Pixels::Count(int x, int y, int w, int h, uint32_t value) const
{
    int n = 0;
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            n += at(i, j) == value ? 1 : 0;
    return n;
}

namespace
{
int BytesPerPixel(DFBSurfacePixelFormat f)
{
    return DFB_BYTES_PER_PIXEL(f);
}
} // namespace

Pixels ReadPixels(IDirectFBSurface* s)
{
    Pixels p;
    s->GetSize(s, &p.width, &p.height);
    DFBSurfacePixelFormat f;
    s->GetPixelFormat(s, &f);
    p.words.assign((size_t)p.width * p.height, 0);
    void* data;
    int pitch;
    if (s->Lock(s, DSLF_READ, &data, &pitch) != DFB_OK) {
        ADD_FAILURE() << "cannot lock surface for reading";
        return p;
    }
    int bpp = BytesPerPixel(f);
    for (int y = 0; y < p.height; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(data) + (size_t)y * pitch;
        for (int x = 0; x < p.width; ++x) {
            uint32_t v = 0;
            memcpy(&v, row + (size_t)x * bpp, bpp);
            p.words[(size_t)y * p.width + x] = v;
        }
    }
    s->Unlock(s);
    return p;
}

void FillPixels(IDirectFBSurface* s, int x, int y, int w, int h, uint32_t value)
{
    DFBSurfacePixelFormat f;
    s->GetPixelFormat(s, &f);
    void* data;
    int pitch;
    ASSERT_EQ(DFB_OK, s->Lock(s, DSLF_WRITE, &data, &pitch));
    int bpp = BytesPerPixel(f);
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            memcpy(static_cast<uint8_t*>(data) + (size_t)j * pitch + (size_t)i * bpp, &value, bpp);
    s->Unlock(s);
}

void FillPixels(IDirectFBSurface* s, uint32_t value)
{
    int w, h;
    s->GetSize(s, &w, &h);
    FillPixels(s, 0, 0, w, h, value);
}

bool DumpPng(IDirectFBSurface* s, const std::string& path)
{
    Pixels p = ReadPixels(s);
    DFBSurfacePixelFormat f;
    s->GetPixelFormat(s, &f);
    imagefiles::Png png = imagefiles::RgbaPng(p.width, p.height, [&](int x, int y) {
        uint32_t v = p.at(x, y);
        if (f == DSPF_RGB16) // 5-6-5, opaque
            return ((v >> 8) & 0xF8) << 24 | ((v >> 3) & 0xFC) << 16 | ((v << 3) & 0xF8) << 8 |
                   0xFFu;
        return (v << 8) | (v >> 24); // ARGB -> RGBA
    });
    return imagefiles::WritePng(path, png);
}

void DfbTest::SetUp()
{
    dfb = Dfb();
    Scale::SetCoeff(1, 1, 1, 1);
}

void DfbTest::TearDown()
{
    if (HasFailure() && !m_tracked.empty()) {
        std::string dir = std::string(VELQUIN_BINARY_DIR) + "/test-output";
        mkdir(dir.c_str(), 0777);
        const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
        for (auto& tracked : m_tracked) {
            std::string path =
                dir + "/" + t->test_suite_name() + "." + t->name() + "-" + tracked.second + ".png";
            for (char& c : path)
                if (c == '/' && &c > &path[dir.size()])
                    c = '_';
            if (DumpPng(tracked.first, path))
                printf("surface dumped to %s\n", path.c_str());
        }
    }
    for (IDirectFBSurface* s : m_made)
        s->Release(s);
    m_made.clear();
    m_tracked.clear();
    Scale::SetCoeff(1, 1, 1, 1);
}

IDirectFBSurface* NewSurface(int w, int h, DFBSurfacePixelFormat format)
{
    DFBSurfaceDescription d;
    memset(&d, 0, sizeof d);
    d.flags = (DFBSurfaceDescriptionFlags)(DSDESC_WIDTH | DSDESC_HEIGHT | DSDESC_PIXELFORMAT);
    d.width = w;
    d.height = h;
    d.pixelformat = format;
    IDirectFBSurface* s = nullptr;
    IDirectFB* dfb = Dfb();
    return dfb->CreateSurface(dfb, &d, &s) == DFB_OK ? s : nullptr;
}

IDirectFBSurface* DfbTest::MakeSurface(int w, int h, DFBSurfacePixelFormat format, const char* name)
{
    IDirectFBSurface* s = NewSurface(w, h, format);
    if (s == nullptr) {
        ADD_FAILURE() << "CreateSurface " << w << "x" << h;
        return nullptr;
    }
    m_made.push_back(s);
    if (name)
        Track(s, name);
    return s;
}

void DfbTest::Track(IDirectFBSurface* s, const std::string& name)
{
    m_tracked.emplace_back(s, name);
}

} // namespace dfbtest

// The process's IDirectFB lives until exit, as in the TV application;
// DirectFB's own allocations behind it are not leaks of the code under test.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdirectfb-1.7.so\nleak:libdirect-1.7.so\nleak:libfusion-1.7.so\n";
}
