// The one form of every client stub.
//
// A stub encodes its argument into one RPC message and, for a blocking
// client, waits for the reply and decodes it in place in a fresh result
// block. It returns that block (the caller frees it), null for a client that
// does not block, or RPC_CALL_FAILED when the message was not written whole
// or the reply does not decode.
#pragma once

#include <cstdint>

#include "rpc_transport.h"
#include "rpc_xdr.h"

#define RPC_CALL_FAILED (reinterpret_cast<void*>(intptr_t(-1)))

// The steps of a stub for procedure, with the argument's routine and size in
// memory and the result's routine and size in memory.
void* rpcStubCall(uint32_t procedure, xdrproc_t xdrArg, void* argp, uint32_t argSize,
                  xdrproc_t xdrRes, uint32_t resultSize, RPC_CLIENT* client);

namespace rpc_detail
{
template <typename T> struct value_size {
    static constexpr uint32_t value = sizeof(T);
};
template <> struct value_size<void> { // an xdr_void argument counts one byte
    static constexpr uint32_t value = 1;
};
template <auto Routine>
using value_of = typename xdr_detail::routine_traits<decltype(Routine)>::value_type;
} // namespace rpc_detail

// rpcStub<xdr_disp_win_create_t, xdr_RPC_RESULT>(3184, argp, client): types
// and sizes follow from the two routines.
template <auto ArgRoutine, auto ResRoutine>
rpc_detail::value_of<ResRoutine>*
rpcStub(uint32_t procedure, rpc_detail::value_of<ArgRoutine>* argp, RPC_CLIENT* client)
{
    using Arg = rpc_detail::value_of<ArgRoutine>;
    using Res = rpc_detail::value_of<ResRoutine>;
    return static_cast<Res*>(rpcStubCall(procedure, xdrproc<ArgRoutine>, static_cast<void*>(argp),
                                         rpc_detail::value_size<Arg>::value, xdrproc<ResRoutine>,
                                         static_cast<uint32_t>(sizeof(Res)), client));
}
