// Output pins of the chip's ISO GPIO block, through the register window.
#include "GPIO.h"

#include "FpAssert.h"
#include "PLI_kcpu.h"

int setISOGPIO(int pin, int value)
{
    FP_ASSERT(pin >= 0 && pin <= ISO_GPIO_MAX_PIN, "GPIO", 490, "int setISOGPIO(int, int)");
    const bool high = pin >= 32;
    const unsigned int enable = high ? ISO_GPIO_OUTPUT_ENABLE1 : ISO_GPIO_OUTPUT_ENABLE0;
    const unsigned int data = high ? ISO_GPIO_DATA1 : ISO_GPIO_DATA0;
    const uint32_t bit = 1u << (high ? pin - 32 : pin);

    volatile uint32_t* en = static_cast<volatile uint32_t*>(pli_getIOAddress(enable));
    volatile uint32_t* dat = static_cast<volatile uint32_t*>(pli_getIOAddress(data));
    if (!en || !dat)
        return -1;
    *en = *en | bit;
    *dat = value ? (*dat | bit) : (*dat & ~bit);
    return 0;
}
