// The DOS side of the host layer: everything a program would get from
// int 21h, the DOS C run time's file calls and the BIOS facts they read.
#pragma once
#include "dos_command.h"
#include "dos_error.h"
#include "dos_file.h"
#include "dos_find.h"
#include "dos_path.h"
#include "dos_printer.h"
#include "dos_process.h"
#include "dos_stream.h"
