// Where a program of the family begins: the system's entry (main, or wmain on Windows) reads
// the command line as the system keeps it and calls program_main with the arguments. On
// Windows they are UTF-8, made from the wide command line, so a path with any letter
// (C:\Users\Jiří\) arrives whole whatever the machine's ANSI code page; the entry also keeps
// the current folder and PATH out of the search for libraries before anything loads.
#pragma once

// Defined by the program; its answer is the exit status.
int program_main(int argc, char** argv);
