// Command library of the 2D graphics engine: builds its 32-byte commands
// and hands them to the engine driver.
//
// Every command is eight little-endian 32-bit words; unused words hold the
// no-operation word 0x0000000F, and the instruction count handed to the
// driver counts the command itself plus each no-operation word.
#pragma once

#include <cstdint>

#include "FpResult.h"

const uint32_t SE_NOP = 0x0000000F;
const uint32_t SE_OPCODE_WRITE_REGISTER = 1;
const uint32_t SE_OPCODE_BITBLT = 5;
const uint32_t SE_OPCODE_BITBLT_EXT = 0xD;
const int SE_SELECT_CONST_COLOR = 8;

// Engine registers (byte offsets of the register space).
enum {
    SE_REGISTER_COLOR_FORMAT = 96,
    SE_REGISTER_CONST_COLOR = 144,
    SE_REGISTER_CONST_ALPHA = 160,
    SE_REGISTER_OUTPUT_ALPHA = 192,
    SE_REGISTER_BASE_ADDRESS = 208, // + 4 x slot
    SE_REGISTER_PITCH = 224,        // + 4 x slot
    SE_REGISTER_COEFFICIENT = 608,  // + 16 i + 4 q
    SE_REGISTER_VO_SYNC = 672,      // + 4 x queue
};

// Default video-output sync margin, when "vo_sync" is not set.
const uint32_t SE_DEFAULT_VO_MARGIN = 0x38000001;

struct SE_RECT {
    uint16_t x;
    uint16_t y;
    uint16_t height;
    uint16_t width;
    uint16_t spare;
    uint8_t slot; // engine surface slot, 0 or 1
};

// The blit extension's feature record.
struct SE_DFB_FEATURES {
    int sync; // bit 0: synchronised with the video output
    int kind;
    uint8_t kindFlag;
    uint8_t bDfbEnable;
    uint8_t flags[8];
    int modeF;
    int modeG;
    int modeH;
    int alpha;
    int colour;
    int coefficients[4];
};

void SE_WriteRegister(uint32_t queue, int flag, uint32_t reg, uint32_t value);
void SE_SetAddressAndPitch(uint32_t queue, int slot, uint32_t address, uint32_t pitch, int flag);
// HR_FAIL, and nothing written, for a format the engine cannot draw.
HRESULT SE_ConfigColorFormat(uint32_t queue, int format, int alphaLocation, int secondAlpha,
                             int unused1, int unused2, const int* options);
void SE_SetConstColor(uint32_t queue, uint32_t colour);
void SE_SetConstAlpha(uint32_t queue, uint32_t alpha);
void SE_SetOutputAlpha(uint32_t queue, uint32_t alpha);
HRESULT SE_BitBltEx(uint32_t queue, void* surface, const SE_RECT* src, int unused1,
                    const SE_RECT* dst, int selection1, int unused2, int selection2, int unused3,
                    int outputAlpha, uint32_t outputAlphaValue, int optionFlag, int optionType,
                    int unused4, int option1, int option2, const SE_DFB_FEATURES* features,
                    uint32_t voSync);
bool SE_FillDfbFeatures(uint32_t queue, uint32_t* command, const SE_DFB_FEATURES* features);
// HR_FAIL when the engine did not take the commands (se_flush).
HRESULT SE_Flush(uint32_t queue);
// HR_FAIL when the engine stalled before the queue was done (se_waitFor).
HRESULT SE_WaitComplete(uint32_t queue);

// Value checks: true when the value is acceptable. Those marked in the
// source end the program instead of returning false.
bool CheckSupportedColorFormat(int colorFormat);
bool CheckSelectAlphaDfbFeature(int bDfbEnable, int alphaMode);
bool CheckSelectOutputAlpha(int outputAlpha, int colorFormat);
bool CheckDfbColorKey(int bDfbEnable, int colorKey);
bool CheckBlitColorFormat(int colorFormat);
bool CheckSourceColorComponentCoeff(const int* coefficients);
