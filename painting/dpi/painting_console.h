// Standard output of the painting programs, as a DOS text stream.
#pragma once

struct DosStream;

DosStream* painting_console();
