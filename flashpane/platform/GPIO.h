// Output pins of the chip's ISO GPIO block, through the register window.
#pragma once

// ISO GPIO registers (physical): output enable of pins 0-31 and 32-48, and
// their data registers 8 bytes further.
const unsigned int ISO_GPIO_OUTPUT_ENABLE0 = 0xB8061100;
const unsigned int ISO_GPIO_OUTPUT_ENABLE1 = 0xB8061104;
const unsigned int ISO_GPIO_DATA0 = 0xB8061108;
const unsigned int ISO_GPIO_DATA1 = 0xB806110C;
const int ISO_GPIO_MAX_PIN = 48;

// Makes the pin an output at level value (non-zero: 1). 0, or -1 when there
// is no register window (the platform layer was not initialised).
int setISOGPIO(int pin, int value);
