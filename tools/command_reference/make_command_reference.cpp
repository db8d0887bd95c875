// Writes the command reference, vantrel-commands(7), from the boards' command tables into the
// file named by its one argument. Run by the build.
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "tools/command_reference/command_reference.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("Usage: make_command_reference FILE\n", stderr);
        return 1;
    }
    try {
        std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
        const auto boards = command_reference::family_boards();
        command_reference::write_command_reference(out, boards);
        out.close();
        if (!out) {
            std::fprintf(stderr, "make_command_reference: cannot write %s\n", argv[1]);
            return 1;
        }
    } catch (const std::logic_error& e) {
        std::fprintf(stderr, "make_command_reference: %s\n", e.what());
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
