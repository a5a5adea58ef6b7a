// Command library of the 2D graphics engine: its 32-byte commands.
#include "SeLibVantorin.h"

#include <cstdio>
#include <cstdlib>

#include "FpAssert.h"
#include "SeDrv_mmap.h"

namespace
{

const char kSource[] = "SeLibVantorin";
const int kCommandWords = 8;
const int kCommandBytes = kCommandWords * 4;

struct Command {
    uint32_t w[kCommandWords];
    Command()
    {
        for (uint32_t& word : w)
            word = SE_NOP;
    }
};

void submit(uint32_t queue, const Command& c, int count)
{
    se_write(queue, c.w, kCommandBytes, count);
}

// The margin of blits synchronised with the video output: "vo_sync" as a
// hexadecimal number, read once.
uint32_t voSyncMargin()
{
    static const uint32_t margin = [] {
        const char* text = std::getenv("vo_sync");
        return text ? static_cast<uint32_t>(std::strtoul(text, nullptr, 16)) : SE_DEFAULT_VO_MARGIN;
    }();
    return margin;
}

uint32_t registerWord(int index)
{
    return pSeRegisters ? pSeRegisters[index] : 0;
}

} // namespace

void SE_WriteRegister(uint32_t queue, int flag, uint32_t reg, uint32_t value)
{
    Command c;
    const uint32_t offset = flag ? (reg & 0xFF) : (reg & 0xFFF);
    c.w[0] = SE_OPCODE_WRITE_REGISTER | offset << 4 | (flag ? 1u : 0u) << 16;
    c.w[1] = value;
    submit(queue, c, 7);
}

void SE_SetAddressAndPitch(uint32_t queue, int slot, uint32_t address, uint32_t pitch, int flag)
{
    const uint32_t s = static_cast<uint32_t>(slot) & 1;
    SE_WriteRegister(queue, 0, SE_REGISTER_BASE_ADDRESS + 4 * s, address);
    SE_WriteRegister(queue, 0, SE_REGISTER_PITCH + 4 * s,
                     ((static_cast<uint32_t>(flag) << 16) & 0x1FFFF) | (pitch & 0xFFFF));
}

HRESULT SE_ConfigColorFormat(uint32_t queue, int format, int alphaLocation, int secondAlpha, int,
                             int, const int* options)
{
    if (!CheckSupportedColorFormat(format))
        return HR_FAIL;
    uint32_t value = (static_cast<uint32_t>(format) & 0xF) + 16;
    if (alphaLocation != 2)
        value += (static_cast<uint32_t>(alphaLocation) & 1) << 5 | 1u << 6;
    if (secondAlpha != 2)
        value += (static_cast<uint32_t>(secondAlpha) & 1) << 13 | 1u << 14;
    if (options)
        for (int k = 0; k < 4; ++k)
            value += (static_cast<uint32_t>(options[k]) & 1) << (15 + 2 * k) | 1u << (16 + 2 * k);
    SE_WriteRegister(queue, 0, SE_REGISTER_COLOR_FORMAT, value);
    return HR_OK;
}

void SE_SetConstColor(uint32_t queue, uint32_t colour)
{
    SE_WriteRegister(queue, 0, SE_REGISTER_CONST_COLOR, colour);
}

void SE_SetConstAlpha(uint32_t queue, uint32_t alpha)
{
    SE_WriteRegister(queue, 0, SE_REGISTER_CONST_ALPHA, alpha);
}

void SE_SetOutputAlpha(uint32_t queue, uint32_t alpha)
{
    SE_WriteRegister(queue, 0, SE_REGISTER_OUTPUT_ALPHA, alpha);
}

bool SE_FillDfbFeatures(uint32_t queue, uint32_t* command, const SE_DFB_FEATURES* f)
{
    if (!f)
        return false;
    if (f->kind != 0) {
        command[3] = (static_cast<uint32_t>(f->kind) & 3) << 30 | (f->kindFlag & 1u) << 29;
        if (f->kind == 1 || f->kind == 2) {
            CheckSourceColorComponentCoeff(f->coefficients);
            for (uint32_t i = 0; i < 4; ++i)
                SE_WriteRegister(queue, 0, SE_REGISTER_COEFFICIENT + 16 * i + 4 * (queue & 1),
                                 static_cast<uint32_t>(f->coefficients[i]));
        }
    } else if (f->bDfbEnable == 1) {
        CheckSelectAlphaDfbFeature(f->bDfbEnable, static_cast<int>(command[0] >> 29 & 7));
        CheckSelectAlphaDfbFeature(f->bDfbEnable, static_cast<int>(command[2] >> 27 & 7));
        CheckDfbColorKey(f->bDfbEnable, static_cast<int>(command[2] >> 25 & 3));
        if (f->modeH != 4)
            command[1] = (command[1] & ~(3u << 26)) | (static_cast<uint32_t>(f->modeH) & 3) << 26;
        uint32_t w3 = 1u << 28;
        uint32_t bit = 1u << 27; // first flag in bit 27, down to bit 20
        for (uint8_t flag : f->flags) {
            if (flag)
                w3 |= bit;
            bit >>= 1;
        }
        w3 |= (static_cast<uint32_t>(f->modeF) & 0xF) << 16 |
              (static_cast<uint32_t>(f->modeG) & 0xF) << 12;
        command[3] = w3;
        if (f->flags[1] || f->flags[5] || f->flags[6])
            SE_SetConstAlpha(queue, static_cast<uint32_t>(f->alpha));
        if (f->flags[4])
            SE_SetConstColor(queue, static_cast<uint32_t>(f->colour));
    } else {
        return false;
    }
    command[0] = (command[0] & ~0xFu) | SE_OPCODE_BITBLT_EXT;
    command[1] = (command[1] & ~(1u << 29)) | (static_cast<uint32_t>(f->sync) & 1) << 29;
    return true;
}

HRESULT SE_BitBltEx(uint32_t queue, void*, const SE_RECT* src, int, const SE_RECT* dst,
                    int selection1, int, int selection2, int, int outputAlpha,
                    uint32_t outputAlphaValue, int optionFlag, int optionType, int, int option1,
                    int option2, const SE_DFB_FEATURES* features, uint32_t voSync)
{
    if (!src || !dst)
        return HR_FAIL;
    Command c;
    c.w[1] = 0;
    c.w[2] = 0;
    if (voSync != 0) {
        uint32_t margin = voSyncMargin();
        if ((voSync >> 24) == 2)
            margin |= 0x40000000;
        if (optionType == 2 || optionType == 3)
            margin += src->height;
        std::printf("%s: syncVoMargin=%08x\n", "SE_BitBltEx", margin);
        SE_WriteRegister(queue, 0, SE_REGISTER_VO_SYNC + 4 * (queue & 1), margin);
        std::printf("%s: vo location is %08x, %08x\n", "SE_BitBltEx",
                    registerWord(SE_REG_VO_LOCATION), registerWord(SE_REG_VO_LOCATION + 1));
        c.w[1] |= 1u << 29;
    }

    const bool constant =
        selection1 == SE_SELECT_CONST_COLOR || selection2 == SE_SELECT_CONST_COLOR;
    c.w[0] = SE_OPCODE_BITBLT | (src->width & 0xFFFu) << 4 | (src->height & 0xFFFu) << 16 |
             (optionFlag & 1u) << 28;
    c.w[1] |= (src->x & 0xFFFu) | (src->y & 0xFFFu) << 12 | (outputAlpha == 1 ? 1u : 0u) << 28 |
              (src->slot & 3u) << 30;
    c.w[2] |= (dst->x & 0xFFFu) | (dst->y & 0xFFFu) << 12;
    CheckSelectOutputAlpha(outputAlpha,
                           static_cast<int>(registerWord(SE_REG_COLOR_FORMAT + (queue & 1)) & 0xF));

    if (constant) {
        c.w[2] |= 1u << 24;
        c.w[1] |= (static_cast<uint32_t>(option2) & 3) << 26;
    } else {
        c.w[0] |= (static_cast<uint32_t>(selection2) & 7) << 29;
        c.w[2] |= (static_cast<uint32_t>(option1) & 3) << 25 |
                  (static_cast<uint32_t>(selection1) & 7) << 27;
    }
    if (outputAlpha == 1)
        SE_SetOutputAlpha(queue, outputAlphaValue);
    if (optionFlag == 1) {
        c.w[1] |= (static_cast<uint32_t>(optionType) & 3) << 24;
        c.w[2] |= (dst->slot & 3u) << 30;
    }
    const bool extended = SE_FillDfbFeatures(queue, c.w, features);
    if (!extended)
        c.w[3] = SE_NOP;
    submit(queue, c, extended ? 5 : 6);
    return HR_OK;
}

HRESULT SE_Flush(uint32_t queue)
{
    return se_flush(static_cast<int>(queue));
}

namespace
{

bool queueDone(void* queue)
{
    return se_checkfinish(0, *static_cast<uint32_t*>(queue) << 28) != 0;
}

} // namespace

HRESULT SE_WaitComplete(uint32_t queue)
{
    return se_waitFor("SE_WaitComplete", queueDone, &queue, 0) ? HR_OK : HR_FAIL;
}

bool CheckSupportedColorFormat(int colorFormat)
{
    switch (colorFormat) {
    case 1:
    case 2:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 15:
        return true;
    default:
        // Reported and refused: the caller's fill fails instead of the program.
        std::printf("CheckSupportedColorFormat(): ?????????????? (colorFormat=%d)\n", colorFormat);
        return false;
    }
}

bool CheckSelectAlphaDfbFeature(int bDfbEnable, int alphaMode)
{
    if ((alphaMode == 6 || alphaMode == 7) && bDfbEnable != 1) {
        std::printf("CheckSelectAlphaDfbFeature(): ?????????????? (bDfbEnable=%d,alphaMode=%d)\n",
                    bDfbEnable, alphaMode);
        fp_assert_fail("0", kSource, 95, "bool CheckSelectAlphaDfbFeature(int, int)");
    }
    return true;
}

bool CheckSelectOutputAlpha(int outputAlpha, int colorFormat)
{
    if (outputAlpha == 1 && colorFormat != 5 && colorFormat != 6 && colorFormat != 7) {
        std::printf("CheckSelectOutputAlpha(): ?????????????? (outputAlpha=%d,colorFormat=%d)\n",
                    outputAlpha, colorFormat);
        return false;
    }
    return true;
}

bool CheckDfbColorKey(int bDfbEnable, int colorKey)
{
    if (colorKey == 3 && bDfbEnable != 1) {
        std::printf("CheckDfbColorKey(): ?????????????? (bDfbEnable=%d,colorKey=%d)\n", bDfbEnable,
                    colorKey);
        fp_assert_fail("0", kSource, 144, "bool CheckDfbColorKey(int, int)");
    }
    return true;
}

bool CheckBlitColorFormat(int)
{
    return true;
}

bool CheckSourceColorComponentCoeff(const int* coefficients)
{
    int sum = 0;
    for (int i = 0; i < 4; ++i)
        sum += coefficients ? coefficients[i] : 0;
    (void)sum;
    return true;
}
