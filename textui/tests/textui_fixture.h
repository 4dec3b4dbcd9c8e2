// Common set-up of the library's tests: the library started on a fresh
// headless console, on the fake clock at noon.
#pragma once
#include <gtest/gtest.h>

#include "host/console/console.h"
#include "host/console/internal/console_internal.h"
#include "host/dos/dos_error.h"
#include "textui/textui.h"

class TextuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    textui_exit();
    console_close();
    clock_use_fake(12 * 3600 * 1000);
    console_open(CONSOLE_HEADLESS);
    console_script_clear();
    video_set_mode(VIDEO_MODE_COLOUR);
    keyboard_reset_for_tests();
    bios_set_break_hook(nullptr);
    bios_set_key_hook(nullptr);
    mouse_set_present(true);
    console_script_pointer(0, 0, 0);   // let go of anything an earlier test held
    console_pump(0);
    bios_flush_keys();
    speaker_reset_record();
    dos_clear_error();
    dos_set_critical_hook(nullptr);
    ErrorHandler::clearError();
    current_event = InputEvent{};
    click_count = 0;
    last_mouse_ticks = 0;
    textui_init(CONSOLE_HEADLESS);
  }
  void TearDown() override {
    textui_exit();
    console_script_clear();
    console_close();
    clock_use_real();
  }
};
