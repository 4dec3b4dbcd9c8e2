// The installer's numbered texts: a number a catalogue lacks reads as an
// empty text, never as null, so a lines array is never cut short.
#pragma once
#include <string>

const char* main_text(int number);
const char* bootstrap_text(int number);
// A button of the catalogues' "[ #OK ]" form, with the letter in palette 9.
constexpr int BUTTON_TEXT_PALETTE = 8, BUTTON_LETTER_PALETTE = 9;
