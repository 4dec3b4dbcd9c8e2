// Toggle groups and list windows.
#pragma once
#include "textui/textui_list_window.h"
#include "textui/textui_toggle_group.h"
