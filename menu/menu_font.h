// The stroke font data (graphics screen).
#pragma once
#include <cstdint>

extern const uint16_t MENU_FONT_INDEX[129];
extern const uint8_t MENU_FONT_STROKES[];
