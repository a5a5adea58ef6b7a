// The GNU MD5 routines as libiberty provides them (Debian ships libiberty.a
// without its md5.h): the context record with libiberty's layout and the
// three routines the store signs its blocks with.
#pragma once

#include <stddef.h>
#include <stdint.h>

extern "C" {

typedef uint32_t md5_uint32;

struct md5_ctx {
    md5_uint32 A;
    md5_uint32 B;
    md5_uint32 C;
    md5_uint32 D;

    md5_uint32 total[2];
    md5_uint32 buflen;
    alignas(md5_uint32) char buffer[128];
};

void md5_init_ctx(struct md5_ctx* ctx);
void md5_process_bytes(const void* buffer, size_t len, struct md5_ctx* ctx);
void* md5_finish_ctx(struct md5_ctx* ctx, void* resbuf);
}

static_assert(sizeof(md5_ctx) == 156, "md5_ctx layout of libiberty");
