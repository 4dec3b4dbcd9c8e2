// RBENCTP's correction curves: entry i is 255 times a cubic of i / 255,
// truncated toward zero.
#pragma once
#include <cstdint>

extern const uint8_t RBENCTP_CURVE_YELLOW[256];   // 0.3 x^3 - 0.1 x^2 + 0.8 x
extern const uint8_t RBENCTP_CURVE_MAGENTA[256];  // 1.7 x^3 - 1.4 x^2 + 0.7 x
extern const uint8_t RBENCTP_CURVE_CYAN[256];     // 0.9 x^3 - 0.9 x^2 + x
