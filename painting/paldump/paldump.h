// PALDUMP: lists the colour tables of paintings.
#pragma once

// The whole program; returns its exit code.
int paldump_main(int argc, char** argv);
