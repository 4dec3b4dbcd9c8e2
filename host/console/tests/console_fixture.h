// Common set-up of the console tests: a fresh screen, keyboard, mouse and
// script, on the fake clock, headless.
#pragma once
#include <gtest/gtest.h>

#include "host/console/console.h"
#include "host/console/internal/console_internal.h"
#include "host/console/term/internal/term_internal.h"

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console_close();
    clock_use_fake(12 * 3600 * 1000);   // noon
    console_open(CONSOLE_HEADLESS);
    console_script_clear();
    video_set_mode(VIDEO_MODE_COLOUR);
    keyboard_reset_for_tests();
    bios_set_break_hook(nullptr);
    bios_set_key_hook(nullptr);
    pointer_set_listener(nullptr);
    mouse_set_present(true);
    console_script_pointer(0, 0, 0);   // let go of anything an earlier test held
    console_pump(0);
    uint16_t buttons = 0;
    mouse_reset(&buttons);
    term_tty_set_mouse(false);   // each test's terminal starts with the mouse its own
    mouse_take_presses();
    speaker_reset_record();
  }
  void TearDown() override {
    console_script_clear();
    console_close();
    clock_use_real();
  }
};
