// The text-window library.
#pragma once
#include "textui_clock.h"
#include "textui_error.h"
#include "textui_events.h"
#include "textui_init.h"
#include "textui_list.h"
#include "textui_screen.h"
