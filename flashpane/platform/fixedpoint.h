// Signed 16.16 fixed-point numbers with a table-driven sine and cosine.
//
// The text renderer rotates glyphs with fixsin16 and fixcos16; they run once
// per drawn pixel, so neither touches floating point: one table read each.
#pragma once

#include <cstdint>

class fixedpoint
{
public:
    int32_t intValue; // value x 65536

    fixedpoint() {} // value not set
    constexpr fixedpoint(int i) : intValue(static_cast<int32_t>(static_cast<uint32_t>(i) << 16)) {}
    constexpr fixedpoint(float f) : intValue(fromFloat(f)) {}
    constexpr fixedpoint(double d) : intValue(fromFloat(static_cast<float>(d))) {}

    // (int)(f x 65536) in single precision, truncated toward zero.
    static constexpr int fromFloat(float f) { return static_cast<int>(f * 65536.0f); }
    // (a x b as a signed 64-bit product) >> 16, low 32 bits.
    static constexpr int fixmul(int a, int b)
    {
        return static_cast<int>(static_cast<uint32_t>(
            static_cast<uint64_t>(static_cast<int64_t>(a) * static_cast<int64_t>(b) >> 16)));
    }
    static fixedpoint raw(int v)
    {
        fixedpoint r;
        r.intValue = v;
        return r;
    }

    fixedpoint operator+(fixedpoint o) const { return raw(wrapAdd(intValue, o.intValue)); }
    fixedpoint& operator+=(fixedpoint o)
    {
        intValue = wrapAdd(intValue, o.intValue);
        return *this;
    }
    fixedpoint operator+(int i) const { return raw(wrapAdd(intValue, fixedpoint(i).intValue)); }
    fixedpoint operator*(fixedpoint o) const { return raw(fixmul(intValue, o.intValue)); }
    fixedpoint& operator*=(fixedpoint o)
    {
        intValue = fixmul(intValue, o.intValue);
        return *this;
    }
    // Raw word x i, a plain 32-bit product.
    fixedpoint operator*(int i) const { return raw(wrapMul(intValue, i)); }
    fixedpoint& operator*=(int i)
    {
        intValue = wrapMul(intValue, i);
        return *this;
    }

    // Sine and cosine, 16.16, of a 16.16 angle in radians.
    static int fixsin16(int angle);
    static int fixcos16(int angle);

    static const fixedpoint TWO_PI;     // from 6.2831855
    static const fixedpoint INV_TWO_PI; // from 0.15915494

private:
    // Two's-complement wrap-around, as the 32-bit words of the target do.
    static int32_t wrapAdd(int32_t a, int32_t b)
    {
        return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
    }
    static int32_t wrapMul(int32_t a, int32_t b)
    {
        return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
    }
};

fixedpoint operator*(int i, fixedpoint f);
