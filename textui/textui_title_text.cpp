// The title text.
#include "textui/textui_title_text.h"

// Hands its text, palette and position on to StaticText unchanged and adds nothing of its own.
TitleText::TitleText(const char* new_text, int palette_number, int new_column, int new_row)
    : StaticText(new_text, palette_number, new_column, new_row) {}
