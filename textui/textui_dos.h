// The DOS and BIOS services of the library: drives, directories, files,
// the system inventory and child programs, one global object each.
#pragma once
#include "textui_directory_service.h"
#include "textui_drive_service.h"
#include "textui_file_service.h"
#include "textui_system_service.h"
