// XDR variant: memory streams and the primitive routines.
#include "rpc_xdr.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

// Bytes from the position up to the next multiple of align (a power of two).
// Alignment is taken on the address: every stream starts 4-aligned.
inline uint32_t skipTo(const XDR* xdrs, uintptr_t align)
{
    return static_cast<uint32_t>(
        (align - (reinterpret_cast<uintptr_t>(xdrs->x_private) & (align - 1))) & (align - 1));
}

inline void putBig32(char* p, uint32_t v)
{
    unsigned char b[4] = {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                          static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
    std::memcpy(p, b, 4);
}

inline uint32_t getBig32(const char* p)
{
    unsigned char b[4];
    std::memcpy(b, p, 4);
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}

bool_t xdrmem_getlong(XDR* xdrs, int32_t* lp)
{
    uint32_t skip = skipTo(xdrs, 4);
    uint32_t need = skip + 4;
    if (xdrs->x_handy < need)
        return 0;
    xdrs->x_handy -= need;
    *lp = static_cast<int32_t>(getBig32(xdrs->x_private + skip));
    xdrs->x_private += need;
    return 1;
}

bool_t xdrmem_putlong(XDR* xdrs, const int32_t* lp)
{
    uint32_t skip = skipTo(xdrs, 4);
    uint32_t need = skip + 4;
    if (xdrs->x_handy < need)
        return 0;
    xdrs->x_handy -= need;
    putBig32(xdrs->x_private + skip, static_cast<uint32_t>(*lp)); // skipped bytes stay untouched
    xdrs->x_private += need;
    return 1;
}

bool_t xdrmem_getbytes(XDR* xdrs, char* addr, uint32_t len)
{
    if (xdrs->x_handy < len)
        return 0;
    xdrs->x_handy -= len;
    if (len)
        std::memcpy(addr, xdrs->x_private, len);
    xdrs->x_private += len;
    return 1;
}

bool_t xdrmem_putbytes(XDR* xdrs, const char* addr, uint32_t len)
{
    if (xdrs->x_handy < len)
        return 0;
    xdrs->x_handy -= len;
    if (len)
        std::memcpy(xdrs->x_private, addr, len);
    xdrs->x_private += len;
    return 1;
}

uint32_t xdrmem_getpos(const XDR* xdrs)
{
    return static_cast<uint32_t>(xdrs->x_private - xdrs->x_base);
}

// Positions are compared as offsets from the base, so a far target can
// neither wrap around nor land outside the buffer.
bool_t xdrmem_setpos(XDR* xdrs, uint32_t pos)
{
    uint64_t end = uint64_t(xdrs->x_private - xdrs->x_base) + xdrs->x_handy;
    if (end < pos)
        return 0;
    xdrs->x_private = xdrs->x_base + pos;
    xdrs->x_handy = static_cast<uint32_t>(end - pos);
    return 1;
}

int32_t* xdrmem_inline(XDR* xdrs, uint32_t len)
{
    std::printf("in xdrmem_inline: %d %d\n", static_cast<int>(xdrs->x_handy),
                static_cast<int>(len));
    if (xdrs->x_handy < len)
        return nullptr;
    int32_t* buf = reinterpret_cast<int32_t*>(xdrs->x_private);
    xdrs->x_handy -= len;
    xdrs->x_private += len;
    return buf;
}

void xdrmem_destroy(XDR*) {}

// Whether a decode may allocate room for count items read from the stream:
// a count the rest of the stream cannot hold is refused before allocating.
inline bool fitsStream(const XDR* xdrs, uint32_t count)
{
    return count <= xdrs->x_handy;
}

} // namespace

const xdr_ops xdrmem_ops = {
    xdrmem_getlong, xdrmem_putlong, xdrmem_getbytes, xdrmem_putbytes, xdrmem_getpos,
    xdrmem_setpos,  xdrmem_inline,  xdrmem_destroy,  xdrmem_getlong,  xdrmem_putlong,
};

void xdrmem_create(XDR* xdrs, char* addr, uint32_t size, xdr_op op)
{
    xdrs->x_op = op;
    xdrs->x_ops = &xdrmem_ops;
    xdrs->x_private = xdrs->x_base = addr;
    xdrs->x_handy = size;
}

bool_t xdr_void(XDR*, void*)
{
    return 1;
}

bool_t xdr_long(XDR* xdrs, int32_t* lp)
{
    switch (xdrs->x_op) {
    case XDR_ENCODE:
        return xdrs->x_ops->x_putlong(xdrs, lp);
    case XDR_DECODE:
        return xdrs->x_ops->x_getlong(xdrs, lp);
    case XDR_FREE:
        return 1;
    }
    return 0;
}

bool_t xdr_int(XDR* xdrs, int32_t* ip)
{
    return xdr_long(xdrs, ip);
}

bool_t xdr_enum(XDR* xdrs, enum_t* ep)
{
    return xdr_long(xdrs, ep);
}

bool_t xdr_u_long(XDR* xdrs, uint32_t* ulp)
{
    int32_t word;
    switch (xdrs->x_op) {
    case XDR_ENCODE:
        word = static_cast<int32_t>(*ulp);
        return xdrs->x_ops->x_putlong(xdrs, &word);
    case XDR_DECODE:
        if (!xdrs->x_ops->x_getlong(xdrs, &word))
            return 0;
        *ulp = static_cast<uint32_t>(word);
        return 1;
    case XDR_FREE:
        return 1;
    }
    return 0;
}

bool_t xdr_u_int(XDR* xdrs, uint32_t* up)
{
    return xdr_u_long(xdrs, up);
}

bool_t xdr_u_hyper(XDR* xdrs, uint64_t* ullp)
{
    int32_t high, low;
    switch (xdrs->x_op) {
    case XDR_ENCODE:
        high = static_cast<int32_t>(static_cast<uint32_t>(*ullp >> 32));
        low = static_cast<int32_t>(static_cast<uint32_t>(*ullp));
        return xdrs->x_ops->x_putlong(xdrs, &high) && xdrs->x_ops->x_putlong(xdrs, &low);
    case XDR_DECODE:
        if (!xdrs->x_ops->x_getlong(xdrs, &high) || !xdrs->x_ops->x_getlong(xdrs, &low))
            return 0;
        *ullp = (uint64_t(static_cast<uint32_t>(high)) << 32) | static_cast<uint32_t>(low);
        return 1;
    case XDR_FREE:
        return 1;
    }
    return 0;
}

bool_t xdr_hyper(XDR* xdrs, int64_t* llp)
{
    uint64_t v = xdrs->x_op == XDR_ENCODE ? static_cast<uint64_t>(*llp) : 0;
    if (xdrs->x_op == XDR_DECODE) {
        if (!xdr_u_hyper(xdrs, &v))
            return 0;
        *llp = static_cast<int64_t>(v);
        return 1;
    }
    return xdr_u_hyper(xdrs, &v);
}

bool_t xdr_longlong_t(XDR* xdrs, int64_t* llp)
{
    return xdr_hyper(xdrs, llp);
}

bool_t xdr_u_longlong_t(XDR* xdrs, uint64_t* ullp)
{
    return xdr_u_hyper(xdrs, ullp);
}

// 16-bit values work on the memory stream's fields directly.
bool_t xdr_u_short(XDR* xdrs, uint16_t* usp)
{
    if (xdrs->x_op == XDR_FREE)
        return 1;
    if (xdrs->x_op != XDR_ENCODE && xdrs->x_op != XDR_DECODE)
        return 0;
    uint32_t skip = skipTo(xdrs, 2);
    uint32_t need = skip + 2;
    if (xdrs->x_handy < need)
        return 0;
    xdrs->x_handy -= need;
    unsigned char b[2];
    char* at = xdrs->x_private + skip;
    if (xdrs->x_op == XDR_ENCODE) {
        b[0] = static_cast<unsigned char>(*usp >> 8);
        b[1] = static_cast<unsigned char>(*usp);
        std::memcpy(at, b, 2);
    } else {
        std::memcpy(b, at, 2);
        *usp = static_cast<uint16_t>((b[0] << 8) | b[1]);
    }
    xdrs->x_private += need;
    return 1;
}

bool_t xdr_short(XDR* xdrs, int16_t* sp)
{
    uint16_t v = xdrs->x_op == XDR_ENCODE ? static_cast<uint16_t>(*sp) : 0;
    if (!xdr_u_short(xdrs, &v))
        return 0;
    if (xdrs->x_op == XDR_DECODE)
        *sp = static_cast<int16_t>(v);
    return 1;
}

bool_t xdr_char(XDR* xdrs, char* cp)
{
    switch (xdrs->x_op) {
    case XDR_ENCODE:
        return xdrs->x_ops->x_putbytes(xdrs, cp, 1);
    case XDR_DECODE:
        return xdrs->x_ops->x_getbytes(xdrs, cp, 1);
    case XDR_FREE:
        return 1;
    }
    return 0;
}

bool_t xdr_u_char(XDR* xdrs, uint8_t* ucp)
{
    return xdr_char(xdrs, reinterpret_cast<char*>(ucp));
}

bool_t xdr_bool(XDR* xdrs, bool_t* bp)
{
    char c;
    switch (xdrs->x_op) {
    case XDR_ENCODE:
        c = *bp ? 1 : 0;
        return xdr_char(xdrs, &c);
    case XDR_DECODE:
        if (!xdr_char(xdrs, &c))
            return 0;
        *bp = c != 0;
        return 1;
    case XDR_FREE:
        return 1;
    }
    return 0;
}

// The filler follows the count, not the position.
bool_t xdr_opaque(XDR* xdrs, char* cp, uint32_t cnt)
{
    static const char zeros[4] = {0, 0, 0, 0};
    if (cnt == 0)
        return 1;
    uint32_t rndup = (4 - cnt % 4) % 4;
    char scratch[4];
    switch (xdrs->x_op) {
    case XDR_ENCODE:
        if (!xdrs->x_ops->x_putbytes(xdrs, cp, cnt))
            return 0;
        return rndup == 0 || xdrs->x_ops->x_putbytes(xdrs, zeros, rndup);
    case XDR_DECODE:
        if (!xdrs->x_ops->x_getbytes(xdrs, cp, cnt))
            return 0;
        return rndup == 0 || xdrs->x_ops->x_getbytes(xdrs, scratch, rndup);
    case XDR_FREE:
        return 1;
    }
    return 0;
}

bool_t xdr_bytes(XDR* xdrs, char** cpp, uint32_t* sizep, uint32_t maxsize)
{
    char* sp = *cpp;
    if (!xdr_u_int(xdrs, sizep))
        return 0;
    uint32_t nodesize = *sizep;
    if (nodesize > maxsize && xdrs->x_op != XDR_FREE)
        return 0;
    switch (xdrs->x_op) {
    case XDR_DECODE:
        if (nodesize == 0)
            return 1;
        if (!fitsStream(xdrs, nodesize))
            return 0;
        if (sp == nullptr) {
            *cpp = sp = static_cast<char*>(std::malloc(nodesize));
            if (sp == nullptr) {
                std::fputs("xdr_bytes: out of memory\n", stderr);
                return 0;
            }
        }
        return xdr_opaque(xdrs, sp, nodesize);
    case XDR_ENCODE:
        return xdr_opaque(xdrs, sp, nodesize);
    case XDR_FREE:
        if (sp != nullptr) {
            std::free(sp);
            *cpp = nullptr;
        }
        return 1;
    }
    return 0;
}

bool_t xdr_netobj(XDR* xdrs, netobj* np)
{
    return xdr_bytes(xdrs, &np->n_bytes, &np->n_len, MAX_NETOBJ_SZ);
}

bool_t xdr_string(XDR* xdrs, char** cpp, uint32_t maxsize)
{
    char* sp = *cpp;
    uint32_t size = 0;
    switch (xdrs->x_op) {
    case XDR_FREE:
        if (sp == nullptr)
            return 1;
        size = static_cast<uint32_t>(std::strlen(sp));
        break;
    case XDR_ENCODE:
        if (sp == nullptr)
            return 0;
        size = static_cast<uint32_t>(std::strlen(sp));
        break;
    case XDR_DECODE:
        break;
    default:
        return 0;
    }
    if (!xdr_u_int(xdrs, &size))
        return 0;
    if (size > maxsize)
        return 0;
    switch (xdrs->x_op) {
    case XDR_DECODE:
        // A length the rest of the stream cannot hold (0xFFFFFFFF included)
        // is refused before anything is allocated.
        if (!fitsStream(xdrs, size))
            return 0;
        if (sp == nullptr) {
            *cpp = sp = static_cast<char*>(std::malloc(size + 1));
            if (sp == nullptr) {
                std::fputs("xdr_string: out of memory\n", stderr);
                return 0;
            }
        }
        sp[size] = 0;
        return xdr_opaque(xdrs, sp, size);
    case XDR_ENCODE:
        return xdr_opaque(xdrs, sp, size);
    case XDR_FREE:
        std::free(sp);
        *cpp = nullptr;
        return 1;
    }
    return 0;
}

bool_t xdr_wrapstring(XDR* xdrs, char** cpp)
{
    return xdr_string(xdrs, cpp, LASTUNSIGNED) ? 1 : 0;
}

bool_t xdr_array(XDR* xdrs, char** addrp, uint32_t* sizep, uint32_t maxsize, uint32_t elsize,
                 xdrproc_t elproc)
{
    char* target = *addrp;
    if (!xdr_u_int(xdrs, sizep))
        return 0;
    uint32_t c = *sizep;
    if (elsize == 0)
        return 0;
    if ((c > maxsize || LASTUNSIGNED / elsize < c) && xdrs->x_op != XDR_FREE)
        return 0;
    uint32_t nodesize = c * elsize;
    if (target == nullptr) {
        switch (xdrs->x_op) {
        case XDR_DECODE:
            if (c == 0)
                return 1;
            if (!fitsStream(xdrs, c))
                return 0;
            *addrp = target = static_cast<char*>(std::calloc(1, nodesize));
            if (target == nullptr) {
                std::fputs("xdr_array: out of memory\n", stderr);
                return 0;
            }
            break;
        case XDR_FREE:
            return 1;
        case XDR_ENCODE:
            if (c != 0)
                return 0;
            break;
        default:
            return 0;
        }
    } else if (xdrs->x_op == XDR_DECODE && !fitsStream(xdrs, c)) {
        return 0;
    }
    bool_t stat = 1;
    for (uint32_t i = 0; i < c && stat; ++i)
        stat = elproc(xdrs, target + size_t(i) * elsize, LASTUNSIGNED);
    if (xdrs->x_op == XDR_FREE) {
        std::free(*addrp);
        *addrp = nullptr;
    }
    return stat;
}

bool_t xdr_vector(XDR* xdrs, char* basep, uint32_t nelem, uint32_t elemsize, xdrproc_t xdr_elem)
{
    char* elptr = basep;
    for (uint32_t i = 0; i < nelem; ++i) {
        if (!xdr_elem(xdrs, elptr, LASTUNSIGNED))
            return 0;
        elptr += elemsize;
    }
    return 1;
}

bool_t xdr_union(XDR* xdrs, enum_t* dscmp, char* unp, const xdr_discrim* choices, xdrproc_t dfault)
{
    if (!xdr_enum(xdrs, dscmp))
        return 0;
    enum_t dscm = *dscmp;
    for (; choices->proc != nullptr; ++choices)
        if (choices->value == dscm)
            return choices->proc(xdrs, unp, LASTUNSIGNED);
    return dfault == nullptr ? 0 : dfault(xdrs, unp, LASTUNSIGNED);
}

bool_t xdr_int32_t(XDR* xdrs, int32_t* ip)
{
    switch (xdrs->x_op) {
    case XDR_ENCODE:
        return xdrs->x_ops->x_putint32(xdrs, ip);
    case XDR_DECODE:
        return xdrs->x_ops->x_getint32(xdrs, ip);
    case XDR_FREE:
        return 1;
    }
    return 0;
}

bool_t xdr_uint32_t(XDR* xdrs, uint32_t* up)
{
    int32_t word = xdrs->x_op == XDR_ENCODE ? static_cast<int32_t>(*up) : 0;
    if (!xdr_int32_t(xdrs, &word))
        return 0;
    if (xdrs->x_op == XDR_DECODE)
        *up = static_cast<uint32_t>(word);
    return 1;
}

bool_t xdr_uint64_t(XDR* xdrs, uint64_t* up)
{
    uint64_t v = xdrs->x_op == XDR_ENCODE ? *up : 0;
    int32_t high = static_cast<int32_t>(static_cast<uint32_t>(v >> 32));
    int32_t low = static_cast<int32_t>(static_cast<uint32_t>(v));
    if (!xdr_int32_t(xdrs, &high) || !xdr_int32_t(xdrs, &low))
        return 0;
    if (xdrs->x_op == XDR_DECODE)
        *up = (uint64_t(static_cast<uint32_t>(high)) << 32) | static_cast<uint32_t>(low);
    return 1;
}

bool_t xdr_int64_t(XDR* xdrs, int64_t* ip)
{
    uint64_t v = xdrs->x_op == XDR_ENCODE ? static_cast<uint64_t>(*ip) : 0;
    if (!xdr_uint64_t(xdrs, &v))
        return 0;
    if (xdrs->x_op == XDR_DECODE)
        *ip = static_cast<int64_t>(v);
    return 1;
}

// 16- and 8-bit values of the fixed-width family take a whole word.
template <typename T> static bool_t xdrWord(XDR* xdrs, T* vp)
{
    int32_t word =
        xdrs->x_op == XDR_ENCODE ? static_cast<int32_t>(*vp) : 0; // sign- or zero-extended
    if (!xdr_int32_t(xdrs, &word))
        return 0;
    if (xdrs->x_op == XDR_DECODE)
        *vp = static_cast<T>(word); // truncated
    return 1;
}

bool_t xdr_int16_t(XDR* xdrs, int16_t* ip)
{
    return xdrWord(xdrs, ip);
}

bool_t xdr_uint16_t(XDR* xdrs, uint16_t* up)
{
    return xdrWord(xdrs, up);
}

bool_t xdr_int8_t(XDR* xdrs, int8_t* ip)
{
    return xdrWord(xdrs, ip);
}

bool_t xdr_uint8_t(XDR* xdrs, uint8_t* up)
{
    return xdrWord(xdrs, up);
}

bool_t xdr_free(xdrproc_t proc, void* objp)
{
    XDR x{};
    x.x_op = XDR_FREE;
    return proc(&x, objp, LASTUNSIGNED);
}
