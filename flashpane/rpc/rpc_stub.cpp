// The steps every client stub runs.
#include "rpc_stub.h"

#include <cstdlib>

void* rpcStubCall(uint32_t procedure, xdrproc_t xdrArg, void* argp, uint32_t argSize,
                  xdrproc_t xdrRes, uint32_t resultSize, RPC_CLIENT* client)
{
    void* result = nullptr;
    if (client->flags & RPC_BLOCKING) {
        result = std::calloc(1, resultSize);
        if (result == nullptr)
            return RPC_CALL_FAILED;
    }
    RPC_STRUCT header = fillRPCHeader(client, result);
    int written = -1;
    if (submitRPCMessage(&header, procedure, client->flags, xdrArg, argp, argSize, &written) != 0) {
        // Once any of the message went out the peer may still write its
        // reply into the block: keep it then.
        if (written <= 0)
            std::free(result);
        return RPC_CALL_FAILED;
    }
    if (result == nullptr)
        return nullptr;
    waitReply();
    // The reply is in wire form in the block: decode it in place.
    XDR xdrs;
    xdrmem_create(&xdrs, static_cast<char*>(result), resultSize, XDR_DECODE);
    if (!xdrRes(&xdrs, result, LASTUNSIGNED)) {
        // The reply is in: the block is ours again.
        std::free(result);
        return RPC_CALL_FAILED;
    }
    return result;
}
