// Memory from a media processor when the platform driver has none: RPC
// program 98, procedure 1, the size in and the address out, both as xdr_int.
#include <cstdlib>

#include "PLI_kcpu.h"
#include "rpc_stub.h"
#include "rpc_transport.h"
#include "rpc_xdr.h"

namespace
{
const uint32_t kRemoteAllocFlags = RPC_BLOCKING | RPC_ALT_CHANNEL | RPC_GROUP_C; // 0x13
const uint32_t kRemoteAllocProgram = 98;
const uint32_t kRemoteAllocProcedure = 1;
} // namespace

// The steps of a generated stub: a 4-byte result block for a blocking
// client, the size coded by xdr_int, the reply decoded in place.
int* remote_alloc_0(int* size, RPC_CLIENT* client)
{
    return rpcStub<xdr_int, xdr_int>(kRemoteAllocProcedure, size, client);
}

extern "C" uint32_t pli_allocRemoteMemory(uint32_t size)
{
    if (openRPC() != 0)
        return 0; // once per process; later calls return at once
    RPC_CLIENT client = initRPCClient(kRemoteAllocFlags, kRemoteAllocProgram, 0);
    int request = static_cast<int>(size);
    int* result = remote_alloc_0(&request, &client);
    if (!result || result == RPC_CALL_FAILED)
        return 0;
    const uint32_t address = static_cast<uint32_t>(*result);
    std::free(result);
    return address;
}
