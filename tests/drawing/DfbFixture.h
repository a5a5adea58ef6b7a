// Test fixture that plays the TV application: real DirectFB on its headless
// "dummy" system, one IDirectFB per process handed to the drawing layer.
// Helpers read surfaces back, dump them as PNG when a test fails, and swap
// one function pointer of one DirectFB interface instance to record calls
// or inject failures.
//
// Link the static library velquin_dfb_fixture together with the areas vq_drawing and
// vq_scale (it sets the drawing layer's `dfb` and resets `Scale`). It also
// holds ImageFiles.h, which writes PNG, bitmap and "MV" fixtures.
#pragma once

#include <directfb.h>
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace dfbtest
{

// The process's IDirectFB (DFBARGS=system=dummy,quiet,mode=1280x720), made
// on first use and kept until the process ends.
IDirectFB* Dfb();

// Pixels of a surface, one 32-bit word per pixel (16- and 8-bit formats
// zero-extended).
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> words;
    uint32_t at(int x, int y) const { return words[(size_t)y * width + x]; }
    // True when every pixel of the rectangle has the value.
    bool Solid(int x, int y, int w, int h, uint32_t value) const;
    // Number of pixels with the value inside the rectangle.
    int Count(int x, int y, int w, int h, uint32_t value) const;
};

// A plain surface of the process's IDirectFB, released by the caller; null
// when DirectFB refuses it.
IDirectFBSurface* NewSurface(int w, int h, DFBSurfacePixelFormat format = DSPF_ARGB);

Pixels ReadPixels(IDirectFBSurface* surface);
// Writes one value into every pixel of the rectangle, through a CPU lock
// (independent of the drawing layer).
void FillPixels(IDirectFBSurface* surface, int x, int y, int w, int h, uint32_t value);
void FillPixels(IDirectFBSurface* surface, uint32_t value);
// RGBA PNG of an ARGB (or RGB16) surface; false when it cannot be written.
bool DumpPng(IDirectFBSurface* surface, const std::string& path);

// Base of the drawing tests: hands the IDirectFB to the library, resets
// the coordinate scale, releases the surfaces it made and dumps the tracked
// ones to <build>/test-output/<suite>.<test>-<name>.png on failure.
class DfbTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A surface made directly with DirectFB (not through the library).
    IDirectFBSurface* MakeSurface(int w, int h, DFBSurfacePixelFormat format = DSPF_ARGB,
                                  const char* name = nullptr);
    // Dump this surface if the test fails.
    void Track(IDirectFBSurface* surface, const std::string& name);

private:
    std::vector<IDirectFBSurface*> m_made;
    std::vector<std::pair<IDirectFBSurface*, std::string>> m_tracked;
};

// Replaces one function pointer of one interface instance for its lifetime:
//   DfbHook<&IDirectFBSurface::Lock> hook(surface, [](auto original, auto... args) {...});
// The callback gets the original function first, then the call's arguments;
// several instances may be hooked on the same member at once, one hook per
// member of one instance at a time.
template <auto Member> class DfbHook;

template <typename Iface, typename R, typename... A, R (*Iface::*Member)(Iface*, A...)>
class DfbHook<Member>
{
public:
    using Fn = R (*)(Iface*, A...);
    using Callback = std::function<R(Fn original, Iface* self, A... args)>;

    DfbHook(Iface* instance, Callback callback) : m_instance(instance)
    {
        if (Table().count(instance)) {
            fprintf(stderr, "DfbHook: this member of this instance is hooked already\n");
            abort();
        }
        Entry& e = Table()[instance];
        e.original = instance->*Member;
        e.callback = std::move(callback);
        instance->*Member = &Trampoline;
    }
    ~DfbHook()
    {
        auto it = Table().find(m_instance);
        m_instance->*Member = it->second.original;
        Table().erase(it);
    }
    DfbHook(const DfbHook&) = delete;
    DfbHook& operator=(const DfbHook&) = delete;

private:
    struct Entry {
        Fn original;
        Callback callback;
    };
    static std::map<Iface*, Entry>& Table()
    {
        static std::map<Iface*, Entry> table;
        return table;
    }
    static R Trampoline(Iface* self, A... args)
    {
        Entry& e = Table().at(self);
        return e.callback(e.original, self, args...);
    }
    Iface* m_instance;
};

// Every surface the process's IDirectFB is asked for while this lives, with
// its size; callbacks may look at each request before and after DirectFB
// answers it.
struct SurfaceRequests {
    SurfaceRequests()
        : hook(dfbtest::Dfb(), [this](auto original, IDirectFB* self,
                                      const DFBSurfaceDescription* desc, IDirectFBSurface** out) {
              sizes.emplace_back(desc->width, desc->height);
              if (beforeCreate)
                  beforeCreate(desc);
              DFBResult r = original(self, desc, out);
              if (r == DFB_OK && onCreate)
                  onCreate(desc, *out);
              return r;
          })
    {
    }
    int TallestHeight() const
    {
        int h = 0;
        for (auto& s : sizes)
            h = std::max(h, s.second);
        return h;
    }
    long long LargestPixels() const
    {
        long long n = 0;
        for (auto& s : sizes)
            n = std::max(n, (long long)s.first * s.second);
        return n;
    }
    long long AllPixels() const
    {
        long long n = 0;
        for (auto& s : sizes)
            n += (long long)s.first * s.second;
        return n;
    }
    std::vector<std::pair<int, int>> sizes;
    std::function<void(const DFBSurfaceDescription*)> beforeCreate;
    std::function<void(const DFBSurfaceDescription*, IDirectFBSurface*)> onCreate;
    DfbHook<&IDirectFB::CreateSurface> hook;
};

} // namespace dfbtest
