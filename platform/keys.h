#pragma once
// Key events of single input bytes, as a PC keyboard would deliver them.
#include <cstdint>

#include "platform/console.h"

// A printable byte: its character with its key's scan code; Enter 13/0x1C; Tab 9/0x0F;
// Backspace (DEL or BS) 8/0x0E; Esc 27/0x01; other control bytes their value with scan 0.
KeyEvent KeyFromByte(uint8_t byte);
