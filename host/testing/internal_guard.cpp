// A program including a host library's internal header: must not compile.
#include "host/dos/internal/dos_internal.h"

int main() { return dos_fail(0) ? 0 : 1; }
