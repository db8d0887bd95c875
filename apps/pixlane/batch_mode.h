// Conversion without the window: `pixlane INPUT OUTPUT`, and the help text that explains it.
#pragma once

#include <string>
#include <vector>

namespace pixlane {

struct BatchResult {
    int exit_status = 0;
    std::string out;  // Windows-1252 texts for the terminal
    std::string err;
};

// The help text (Windows-1252) that `pixlane --help` prints.
extern const char kUsage[];

// `args` are the command-line parameters after the program name; there must be some.
BatchResult run_batch(const std::vector<std::string>& args);

}  // namespace pixlane
