// Toggle groups and list windows.
#pragma once
#include "textui_list_window.h"
#include "textui_toggle_group.h"
