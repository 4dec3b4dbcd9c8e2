// The simple views: panel, frame, static and hot-key text, toggle, scroll
// thumb and push button.
#pragma once
#include "textui_frame.h"
#include "textui_hotkey_text.h"
#include "textui_panel.h"
#include "textui_push_button.h"
#include "textui_scroll_thumb.h"
#include "textui_static_text.h"
#include "textui_toggle.h"
#include "textui_view.h"
