// Menu bar, pull-down menus and their items.
#pragma once
#include "textui/textui_menu_bar.h"
#include "textui/textui_menu_item.h"
#include "textui/textui_popup_window.h"
#include "textui/textui_pull_down.h"
