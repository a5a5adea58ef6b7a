// The command record that carries keys, typed characters, escape sequences and
// host timer ticks to menus, controls and timer handlers; the toolkit's
// navigation codes and the results of a menu's command entry points.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

// Command types (byte 0); set by the producers, not read by the toolkit.
enum {
    COMMAND_TYPE_KEY = 21,
    COMMAND_TYPE_CHAR = 22,
    COMMAND_TYPE_ESCAPE = 25,
};

// Navigation codes: the low byte of the command word, or the char argument
// of the menus' char-based entry points.
enum {
    CMD_UP = 19,
    CMD_DOWN = 20,
    CMD_LEFT = 21,
    CMD_RIGHT = 22,
    CMD_SELECT = 23,
    CMD_RETURN = 24,
};

// What every command entry point of a menu returns (any other value is
// passed on unchanged).
enum {
    CM_HANDLED = 0,
    CM_NOT_HANDLED = 1,
    CM_CLOSE = 2,
};

// 136 bytes, little-endian, the same on every target. The payload begins at
// the odd offset 21, so its multi-byte values are read bytewise.
typedef struct _command_buffer {
    uint8_t type;         // 0: COMMAND_TYPE_*
    uint8_t unused1[3];   // 1-3
    int code;             // 4-7: command code; routing uses its low byte, signed
    int reserved;         // 8-11: -1 in every record the library builds
    uint8_t unused2[9];   // 12-20
    uint8_t payload[115]; // 21-135: character, escape sequence or timer id
} COMMAND_BUFFER;

static_assert(sizeof(_command_buffer) == 136, "_command_buffer is 136 bytes");
static_assert(offsetof(_command_buffer, code) == 4, "command word at byte 4");
static_assert(offsetof(_command_buffer, reserved) == 8, "reserved word at byte 8");
static_assert(offsetof(_command_buffer, payload) == 21, "payload at byte 21");

enum { COMMAND_PAYLOAD_OFFSET = 21 };

// The command code as routing sees it: the low byte of the command word as a
// signed 8-bit value (-128..127) on every target. Plain char is unsigned on
// ARM, so nothing here converts through it.
inline int DGCommandCode(int word)
{
    return static_cast<int>(static_cast<int8_t>(static_cast<uint8_t>(word & 0xFF)));
}
inline int DGCommandCode(char code)
{
    return DGCommandCode(static_cast<int>(static_cast<unsigned char>(code)));
}
inline int DGCommandCode(const _command_buffer* cmd)
{
    return DGCommandCode(cmd->code);
}

// Timer id of a host timer tick: unsigned 32-bit little-endian at byte 21.
// Read through the bytes only: the host's record need not be aligned.
inline uint32_t DGCommandTimerId(const _command_buffer* cmd)
{
    uint8_t b[4];
    memcpy(b, reinterpret_cast<const uint8_t*>(cmd) + COMMAND_PAYLOAD_OFFSET, 4);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}
inline void DGSetCommandTimerId(_command_buffer* cmd, uint32_t id)
{
    const uint8_t b[4] = {uint8_t(id), uint8_t(id >> 8), uint8_t(id >> 16), uint8_t(id >> 24)};
    memcpy(reinterpret_cast<uint8_t*>(cmd) + COMMAND_PAYLOAD_OFFSET, b, 4);
}
