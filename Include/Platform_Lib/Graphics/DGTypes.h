// Types shared by both drawing layers (DirectFB in libVelquin2, the graphics
// engine in flashpane), the text renderer and the host program.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Platform_Lib/HResult.h"

// Opaque surface handle: the IDirectFBSurface itself in libVelquin2.
typedef void* SURFACEHANDLE;

// Rectangle in pixels; right edge x + w - 1, bottom edge y + h - 1.
typedef struct _rect_t {
    int x;
    int y;
    int w;
    int h;
} rect_t;

typedef enum _PIXELFORMAT {
    PIXELFORMAT_RGB332 = 0,
    PIXELFORMAT_RGB565 = 1,
    PIXELFORMAT_ARGB8888 = 2,
    PIXELFORMAT_RGBA8888 = 3,
    PIXELFORMAT_ARGB1555 = 7,
    PIXELFORMAT_ARGB4444 = 8,
    PIXELFORMAT_RGBA5551 = 11,
    PIXELFORMAT_RGBA4444 = 12,
    // Not a surface format: the text renderer's "colours already in the
    // surface's format". Listed so that every format number up to 31 is a
    // value of the type.
    PIXELFORMAT_AS_SURFACE = 16,
} _PIXELFORMAT;

// Colour-key modes of blits, stretches and image drawing.
typedef enum _COLORKEYMODE {
    COLORKEY_SRC = 0,
    COLORKEY_DST = 1,
    COLORKEY_NONE = 2,
    COLORKEY_SRC_DST = 3,
} _COLORKEYMODE;

// Alpha modes: the DirectFB layer only tells 0 and 2 from the rest.
typedef enum _ALPHAMODE {
    ALPHAMODE_0 = 0,
    ALPHAMODE_1 = 1,
    ALPHAMODE_2 = 2,
    ALPHAMODE_3 = 3,
} _ALPHAMODE;

typedef enum _START_CONER {
    START_CONER_TOP_LEFT = 0,
    START_CONER_TOP_RIGHT = 1,
    START_CONER_BOTTOM_LEFT = 2,
    START_CONER_BOTTOM_RIGHT = 3,
} _START_CONER;

typedef enum _STRETCH_COEFF_MODE {
    STRETCH_COEFF_DEFAULT = 0,
} _STRETCH_COEFF_MODE;

// 160-byte surface descriptor (on the 32-bit targets). Words the DirectFB
// layer leaves alone belong to flashpane's drawing layer.
typedef struct _SURFACEDESC {
    uint32_t size;               // 1: 160
    uint32_t reserved1;          // 2
    int height;                  // 3
    int width;                   // 4
    int pitch;                   // 5
    uint32_t flags;              // 6: 0x0038220C from the creators
    uint32_t reserved2[3];       // 7-9
    uint32_t phys_address;       // 10: flashpane only
    void* address;               // 11
    void* address2;              // 12
    _PIXELFORMAT format;         // 13
    int layout;                  // 14
    rect_t area;                 // 15-18: flashpane only
    rect_t clip;                 // 19-22
    uint32_t reserved3[2];       // 23-24
    int offset_x;                // 25
    int offset_y;                // 26
    uint32_t reserved4;          // 27
    int clip_valid;              // 28
    uint32_t reserved5;          // 29
    int offset_valid;            // 30
    uint32_t quarter_address[4]; // 31-34: flashpane only
    uint32_t reserved6[4];       // 35-38
    uint8_t byte_order;          // 39
    uint8_t pad[3];
    uint32_t reserved7; // 40
} SURFACEDESC;

#define SURFACEDESC_SIZE 160
#define SURFACEDESC_FLAGS 0x0038220C

#if defined(__cplusplus) && (defined(__arm__) || defined(__mips__) || UINTPTR_MAX == 0xFFFFFFFFu)
static_assert(sizeof(SURFACEDESC) == 160, "SURFACEDESC is 160 bytes");
static_assert(offsetof(SURFACEDESC, height) == 8, "height");
static_assert(offsetof(SURFACEDESC, width) == 12, "width");
static_assert(offsetof(SURFACEDESC, pitch) == 16, "pitch");
static_assert(offsetof(SURFACEDESC, flags) == 20, "flags");
static_assert(offsetof(SURFACEDESC, phys_address) == 36, "phys_address");
static_assert(offsetof(SURFACEDESC, address) == 40, "address");
static_assert(offsetof(SURFACEDESC, address2) == 44, "address2");
static_assert(offsetof(SURFACEDESC, format) == 48, "format");
static_assert(offsetof(SURFACEDESC, layout) == 52, "layout");
static_assert(offsetof(SURFACEDESC, area) == 56, "area");
static_assert(offsetof(SURFACEDESC, clip) == 72, "clip");
static_assert(offsetof(SURFACEDESC, offset_x) == 96, "offset_x");
static_assert(offsetof(SURFACEDESC, offset_y) == 100, "offset_y");
static_assert(offsetof(SURFACEDESC, clip_valid) == 108, "clip_valid");
static_assert(offsetof(SURFACEDESC, offset_valid) == 116, "offset_valid");
static_assert(offsetof(SURFACEDESC, quarter_address) == 120, "quarter_address");
static_assert(offsetof(SURFACEDESC, byte_order) == 152, "byte_order");
#endif

typedef enum _ENUM_IMG_TYPE {
    IMG_TYPE_BITMAP = 0,
    IMG_TYPE_PNG = 1,
} _ENUM_IMG_TYPE;

// 80-byte image header (on the 32-bit targets), malloc'ed by the readers and
// released with DG_FreeBmpHeader.
typedef struct _DGIMAGEHDR {
    int width;             // 1
    int height;            // 2
    int bpp;               // 3
    int bytes_per_pixel;   // 4
    int pitch;             // 5
    int reserved1;         // 6
    int data_offset;       // 7
    int section_offset[3]; // 8-10
    char* filename;        // 11
    int ori_width;         // 12
    int ori_height;        // 13
    int reserved2[5];      // 14-18
    int sub_type;          // 19: 0 bitmap, 1 Mvt header, 2 tagged bitmap
    int ENUM_IMG_TYPE;     // 20: IMG_TYPE_BITMAP or IMG_TYPE_PNG
} DGIMAGEHDR;

#if defined(__cplusplus) && (defined(__arm__) || defined(__mips__) || UINTPTR_MAX == 0xFFFFFFFFu)
static_assert(sizeof(DGIMAGEHDR) == 80, "DGIMAGEHDR is 80 bytes");
static_assert(offsetof(DGIMAGEHDR, data_offset) == 24, "data_offset");
static_assert(offsetof(DGIMAGEHDR, section_offset) == 28, "section_offset");
static_assert(offsetof(DGIMAGEHDR, filename) == 40, "filename");
static_assert(offsetof(DGIMAGEHDR, ori_width) == 44, "ori_width");
static_assert(offsetof(DGIMAGEHDR, ori_height) == 48, "ori_height");
static_assert(offsetof(DGIMAGEHDR, sub_type) == 72, "sub_type");
static_assert(offsetof(DGIMAGEHDR, ENUM_IMG_TYPE) == 76, "ENUM_IMG_TYPE");
#endif
