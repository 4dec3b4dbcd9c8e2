// The DOS and BIOS services of the library: drives, directories, files,
// the system inventory and child programs, one global object each.
#pragma once
#include "textui/textui_directory_service.h"
#include "textui/textui_drive_service.h"
#include "textui/textui_file_service.h"
#include "textui/textui_system_service.h"
