// Every generated record and stub, for table-driven tests and the fuzzer
// (the table itself is generated: RpcCatalog.cpp).
#pragma once

#include <cstdint>

#include "rpc_records.h"
#include "rpc_transport.h"

// One value of a record: its offset and width; on the wire it lies at the
// same offset, big-endian.
struct RpcValue {
    uint32_t offset;
    uint32_t width;
};

struct RpcRecordEntry {
    const char* name;
    uint32_t size;      // in memory
    uint32_t xdrLength; // encoded
    xdrproc_t routine;
    const RpcValue* values;
    int valueCount;
};

struct RpcStubEntry {
    uint32_t procedure;
    void* (*call)(void* argp, RPC_CLIENT* client);
};

extern const RpcRecordEntry rpcRecordCatalog[];
extern const int rpcRecordCatalogSize;
extern const RpcStubEntry rpcStubCatalog[];
extern const int rpcStubCatalogSize;
