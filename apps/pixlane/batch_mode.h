// Conversion without the window: `pixlane INPUT OUTPUT`, and `pixlane --help`.
#pragma once

#include <string>
#include <vector>

namespace pixlane {

struct BatchResult {
    int exit_status = 0;
    std::string out;  // Windows-1252 texts for the terminal
    std::string err;
};

// `args` are the command-line parameters after the program name; there must be some.
BatchResult run_batch(const std::vector<std::string>& args);

}  // namespace pixlane
