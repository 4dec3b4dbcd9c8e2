// Menu bar, pull-down menus and their items.
#pragma once
#include "textui_menu_bar.h"
#include "textui_menu_item.h"
#include "textui_popup_window.h"
#include "textui_pull_down.h"
