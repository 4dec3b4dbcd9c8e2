// The DOS side of the host layer: everything a program would get from
// int 21h, the DOS C run time's file calls and the BIOS facts they read.
#pragma once
#include "host/dos/dos_command.h"
#include "host/dos/dos_error.h"
#include "host/dos/dos_file.h"
#include "host/dos/dos_find.h"
#include "host/dos/dos_path.h"
#include "host/dos/dos_printer.h"
#include "host/dos/dos_process.h"
#include "host/dos/dos_stream.h"
