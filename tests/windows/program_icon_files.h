// The programs' icon files, built into the test that compares them with what the programs
// show: "<program>.ico" for the console, the player and the input stub.
#pragma once

#include <span>

#include "shared/embedded/embedded_file.h"

namespace windows_test {

std::span<const embedded::File> program_icon_files();

}  // namespace windows_test
