// The XDR variant spoken with the media processors.
//
// Same routine names and calling convention as the usual XDR library, but
// values are packed by their natural size instead of 4-byte units: 32-bit
// values at multiples of 4, 16-bit values at even positions, bytes anywhere,
// every multi-byte value big-endian. A record laid out with natural alignment
// is therefore encoded with each value at its memory offset, which lets a
// reply be decoded in place in the buffer it arrived in. The bytes between
// values are skipped, never written. Only memory streams exist.
#pragma once

#include <cstdint>

typedef int32_t bool_t;
typedef int32_t enum_t;

// Direction of a stream.
enum xdr_op : int32_t {
    XDR_ENCODE = 0, // memory -> buffer
    XDR_DECODE = 1, // buffer -> memory
    XDR_FREE = 2    // release what a decode allocated
};

#define LASTUNSIGNED ((uint32_t)0 - 1)

struct XDR;

// An XDR routine as the generic routines call it: stream, value and a third
// word (LASTUNSIGNED). Typed routines become xdrproc_t through xdrproc<>.
typedef bool_t (*xdrproc_t)(XDR*, void*, uint32_t);

// Operations of a stream, in their slot order.
struct xdr_ops {
    bool_t (*x_getlong)(XDR*, int32_t*);
    bool_t (*x_putlong)(XDR*, const int32_t*);
    bool_t (*x_getbytes)(XDR*, char*, uint32_t);
    bool_t (*x_putbytes)(XDR*, const char*, uint32_t);
    uint32_t (*x_getpos)(const XDR*);
    bool_t (*x_setpos)(XDR*, uint32_t);
    int32_t* (*x_inline)(XDR*, uint32_t);
    void (*x_destroy)(XDR*);
    bool_t (*x_getint32)(XDR*, int32_t*);
    bool_t (*x_putint32)(XDR*, const int32_t*);
};

struct XDR {
    xdr_op x_op;          // direction
    const xdr_ops* x_ops; // operations table
    char* x_public;       // spare, unused by memory streams
    char* x_private;      // position: address of the next byte
    char* x_base;         // first byte of the buffer
    uint32_t x_handy;     // bytes left between position and end
};

#if defined(__arm__) || defined(__mips__)
static_assert(sizeof(XDR) == 24, "stream is six words");
static_assert(sizeof(xdr_ops) == 40, "ten operation slots");
#endif

// One arm of a discriminated union; a table ends with a null routine.
struct xdr_discrim {
    int value;
    xdrproc_t proc;
};

struct netobj {
    uint32_t n_len;
    char* n_bytes;
};
#define MAX_NETOBJ_SZ 1024

// Memory streams.
extern const xdr_ops xdrmem_ops;
void xdrmem_create(XDR* xdrs, char* addr, uint32_t size, xdr_op op);

#define XDR_GETPOS(xdrs) ((*(xdrs)->x_ops->x_getpos)(xdrs))
#define XDR_SETPOS(xdrs, pos) ((*(xdrs)->x_ops->x_setpos)(xdrs, pos))
#define XDR_INLINE(xdrs, len) ((*(xdrs)->x_ops->x_inline)(xdrs, len))
#define XDR_DESTROY(xdrs) ((*(xdrs)->x_ops->x_destroy)(xdrs))

// Primitive routines; non-zero on success.
bool_t xdr_void(XDR* xdrs = nullptr, void* unused = nullptr);
bool_t xdr_long(XDR* xdrs, int32_t* lp);
bool_t xdr_int(XDR* xdrs, int32_t* ip);
bool_t xdr_enum(XDR* xdrs, enum_t* ep);
bool_t xdr_u_long(XDR* xdrs, uint32_t* ulp);
bool_t xdr_u_int(XDR* xdrs, uint32_t* up);
bool_t xdr_hyper(XDR* xdrs, int64_t* llp);
bool_t xdr_longlong_t(XDR* xdrs, int64_t* llp);
bool_t xdr_u_hyper(XDR* xdrs, uint64_t* ullp);
bool_t xdr_u_longlong_t(XDR* xdrs, uint64_t* ullp);
bool_t xdr_short(XDR* xdrs, int16_t* sp);
bool_t xdr_u_short(XDR* xdrs, uint16_t* usp);
bool_t xdr_char(XDR* xdrs, char* cp);
bool_t xdr_u_char(XDR* xdrs, uint8_t* ucp);
bool_t xdr_bool(XDR* xdrs, bool_t* bp);
bool_t xdr_opaque(XDR* xdrs, char* cp, uint32_t cnt);
bool_t xdr_bytes(XDR* xdrs, char** cpp, uint32_t* sizep, uint32_t maxsize);
bool_t xdr_netobj(XDR* xdrs, netobj* np);
bool_t xdr_string(XDR* xdrs, char** cpp, uint32_t maxsize);
bool_t xdr_wrapstring(XDR* xdrs, char** cpp);
bool_t xdr_array(XDR* xdrs, char** addrp, uint32_t* sizep, uint32_t maxsize, uint32_t elsize,
                 xdrproc_t elproc);
bool_t xdr_vector(XDR* xdrs, char* basep, uint32_t nelem, uint32_t elemsize, xdrproc_t xdr_elem);
bool_t xdr_union(XDR* xdrs, enum_t* dscmp, char* unp, const xdr_discrim* choices, xdrproc_t dfault);
bool_t xdr_int32_t(XDR* xdrs, int32_t* ip);
bool_t xdr_uint32_t(XDR* xdrs, uint32_t* up);
bool_t xdr_int64_t(XDR* xdrs, int64_t* ip);
bool_t xdr_uint64_t(XDR* xdrs, uint64_t* up);
bool_t xdr_int16_t(XDR* xdrs, int16_t* ip);
bool_t xdr_uint16_t(XDR* xdrs, uint16_t* up);
bool_t xdr_int8_t(XDR* xdrs, int8_t* ip);
bool_t xdr_uint8_t(XDR* xdrs, uint8_t* up);

// Runs routine on object with a stream in XDR_FREE; returns its result.
bool_t xdr_free(xdrproc_t proc, void* objp);

// xdrproc<xdr_int>, xdrproc<xdr_disp_win_create_t>: a typed routine as an
// xdrproc_t, for the generic routines and the transport.
namespace xdr_detail
{
template <typename F> struct routine_traits;
template <typename T> struct routine_traits<bool_t (*)(XDR*, T*)> {
    using value_type = T;
};
} // namespace xdr_detail

template <auto Routine> bool_t xdrproc_thunk(XDR* xdrs, void* objp, uint32_t)
{
    using T = typename xdr_detail::routine_traits<decltype(Routine)>::value_type;
    return Routine(xdrs, static_cast<T*>(objp));
}

template <auto Routine> inline constexpr xdrproc_t xdrproc = &xdrproc_thunk<Routine>;
