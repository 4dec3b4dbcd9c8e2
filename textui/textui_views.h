// The simple views: panel, frame, static and hot-key text, toggle, scroll
// thumb and push button.
#pragma once
#include "textui/textui_frame.h"
#include "textui/textui_hotkey_text.h"
#include "textui/textui_panel.h"
#include "textui/textui_push_button.h"
#include "textui/textui_scroll_thumb.h"
#include "textui/textui_static_text.h"
#include "textui/textui_toggle.h"
#include "textui/textui_view.h"
