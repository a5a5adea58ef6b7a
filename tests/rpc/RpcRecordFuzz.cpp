// Decodes every record of the interface, the message header and the counted
// types from arbitrary bytes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "RpcCatalog.h"
#include "rpc_transport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint32_t> words(size / 4 + 1); // 4-aligned copy of the input
    char* input = reinterpret_cast<char*>(words.data());
    std::memcpy(input, data, size);
    alignas(8) char record[1024];
    alignas(8) char inPlace[1024];
    XDR x;
    for (int r = 0; r < rpcRecordCatalogSize; ++r) {
        const RpcRecordEntry& e = rpcRecordCatalog[r];
        std::memset(record, 0, e.size);
        xdrmem_create(&x, input, static_cast<uint32_t>(size), XDR_DECODE);
        e.routine(&x, record, LASTUNSIGNED);
        // As a stub does with a reply: in place, in a block of the record's size.
        std::memset(inPlace, 0, e.size);
        std::memcpy(inPlace, data, size < e.size ? size : e.size);
        xdrmem_create(&x, inPlace, e.size, XDR_DECODE);
        e.routine(&x, inPlace, LASTUNSIGNED);
    }
    RPC_STRUCT header;
    xdrmem_create(&x, input, static_cast<uint32_t>(size), XDR_DECODE);
    xdr_RPC_STRUCT(&x, &header);

    // Counted values, one after the other, each freed again.
    xdrmem_create(&x, input, static_cast<uint32_t>(size), XDR_DECODE);
    char* str = nullptr;
    char* bytes = nullptr;
    uint32_t count = 0;
    char* array = nullptr;
    uint32_t elements = 0;
    netobj obj = {0, nullptr};
    if (xdr_wrapstring(&x, &str) && xdr_bytes(&x, &bytes, &count, 4096) &&
        xdr_array(&x, &array, &elements, 1024, sizeof(disp_rect_t), xdrproc<xdr_disp_rect_t>))
        xdr_netobj(&x, &obj);
    xdr_free(xdrproc<xdr_wrapstring>, &str);
    XDR f{};
    f.x_op = XDR_FREE;
    xdr_bytes(&f, &bytes, &count, 4096);
    xdr_array(&f, &array, &elements, 1024, sizeof(disp_rect_t), xdrproc<xdr_disp_rect_t>);
    xdr_free(xdrproc<xdr_netobj>, &obj);
    return 0;
}
