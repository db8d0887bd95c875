#include "platform/os/program_entry.h"

// The arguments are bytes as the shell passed them.
int main(int argc, char** argv) {
    return program_main(argc, argv);
}
