// The streaming PNG decoder for the host (open_decompress_PNG_File,
// read_PNG_Data, close_PNG_File): the image's size, then its pixels as
// R, G, B, A bytes, delivered into the caller's buffers piece by piece.
// Nothing in the library calls it; it never reads from or adds to the cache.
#include <png.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "DrawBitmap2_pngdecode.h"
#include "Platform_Lib/Graphics/DirectGraphicsOnBoard3.h"
#include "Platform_Lib/Graphics/DrawBitmap2.h"

using namespace dg_png;

namespace
{

bool StreamStart(PngDecode* d)
{
    if (setjmp(png_jmpbuf(d->png)))
        return false;
    PngDecodeStart(d, false);
    if (d->interlaced)
        puts("########### - SW dec PNG  - =======================> Interlaced !! ");
    else
        puts("########### - SW dec PNG  - =======================> NOT Interlaced !! ");
    if (!PngDecodeReady(d))
        return false;
    if (!d->interlaced)
        PngDecodeRow(d); // the first row
    return true;
}

// Copies whole pixels into buffer from the current position; returns the
// bytes written (StreamCopy: -1 when libpng fails).
int CopyPixels(dec_info_sw* s, PngDecode* d, char* buffer, unsigned length, unsigned written)
{
    png_dec_geometry* g = s->geometry;
    while (length - written >= 4 && g->row <= g->height) {
        const unsigned char* row = d->interlaced ? s->rows[g->row - 1] : s->rows[0];
        memcpy(buffer + written, row + (size_t)g->column * 4, 4);
        written += 4;
        if (++g->column == g->width) {
            g->column = 0;
            if (++g->row <= g->height && !d->interlaced)
                png_read_row(d->png, s->rows[0], nullptr);
        }
    }
    return (int)written;
}

int StreamCopy(dec_info_sw* s, PngDecode* d, char* buffer, unsigned length, unsigned written)
{
    if (setjmp(png_jmpbuf(d->png)))
        return -1;
    return CopyPixels(s, d, buffer, length, written);
}

// Reads the rest of the file; an error (rows left unread, a truncated file)
// only ends the reading.
void FinishRead(png_structp png, png_infop info)
{
    if (setjmp(png_jmpbuf(png)) == 0)
        png_read_end(png, info);
}

} // namespace

HRESULT open_decompress_PNG_File(char* path, dec_info_sw* state, int, int, int, int)
{
    if (!path || !state)
        return HR_FAIL;
    DGIMAGEHDR* header = nullptr;
    if (DG_GetPngHeader(path, &header) != HR_OK)
        return HR_FAIL;
    if (!dg_internal::ImageAreaDrawn(header->width, header->height)) {
        DG_FreePngHeader(header);
        return HR_FAIL;
    }
    PngDecode d;
    memset(&d, 0, sizeof d);
    const int fd = dg_internal::OpenImageFile(path);
    d.fp = fd >= 0 ? fdopen(fd, "rb") : nullptr;
    if (fd >= 0 && !d.fp)
        close(fd);
    png_dec_context* ctx = static_cast<png_dec_context*>(calloc(1, sizeof(png_dec_context)));
    png_dec_geometry* g = static_cast<png_dec_geometry*>(calloc(1, sizeof(png_dec_geometry)));
    bool ok = d.fp && ctx && g && PngDecodeCreate(&d) && StreamStart(&d);
    if (!ok) {
        PngDecodeFree(&d);
        free(ctx);
        free(g);
        DG_FreePngHeader(header);
        return HR_FAIL;
    }
    ctx->header = header;
    ctx->png = d.png;
    ctx->info = d.info;
    ctx->interlaced = d.interlaced;
    g->width = g->outWidth = d.width;
    g->height = g->outHeight = d.height;
    g->bytes_per_pixel = 4;
    g->scaleX = g->scaleY = 1.0f;
    g->column = 0;
    g->row = 1;
    memset(state, 0, sizeof *state);
    state->file = d.fp;
    state->ctx = ctx;
    if (d.interlaced) {
        state->rows = d.rows;
    } else {
        state->rows = static_cast<unsigned char**>(malloc(sizeof(unsigned char*)));
        if (!state->rows) {
            state->geometry = g;
            close_PNG_File(state);
            free(d.row);
            return HR_FAIL;
        }
        state->rows[0] = d.row;
    }
    state->geometry = g;
    state->geometrySize = (int)sizeof(png_dec_geometry);
    state->sizeDelivered = 0;
    return HR_OK;
}

int read_PNG_Data(dec_info_sw* state, char* buffer, unsigned length)
{
    if (!state || !state->ctx || !state->geometry || !state->rows || !buffer)
        return -1;
    png_dec_geometry* g = state->geometry;
    if (g->row > g->height)
        return -1;
    unsigned written = 0;
    if (!state->sizeDelivered) {
        if (length < 8)
            return -1;
        int32_t size[2] = {g->width, g->height};
        memcpy(buffer, size, 8);
        written = 8;
        state->sizeDelivered = 1;
    }
    PngDecode d;
    memset(&d, 0, sizeof d);
    d.png = state->ctx->png;
    d.interlaced = state->ctx->interlaced;
    int r = StreamCopy(state, &d, buffer, length, written);
    if (r < 0)
        g->row = g->height + 1; // libpng failed: nothing more to deliver
    return r;
}

HRESULT close_PNG_File(dec_info_sw* state)
{
    if (!state)
        return HR_OK;
    png_dec_context* ctx = state->ctx;
    if (ctx && ctx->png) {
        PngDecode d;
        memset(&d, 0, sizeof d);
        d.png = ctx->png;
        d.info = ctx->info;
        FinishRead(d.png, d.info);
        png_destroy_read_struct(&ctx->png, ctx->info ? &ctx->info : nullptr, nullptr);
    }
    if (state->rows) {
        free(state->rows[0]); // the one block of every row's pixels, or the one row
        free(state->rows);
    }
    free(state->geometry);
    if (ctx)
        DG_FreePngHeader(ctx->header);
    free(ctx);
    if (state->file)
        fclose(state->file);
    memset(state, 0, sizeof *state);
    return HR_OK;
}
