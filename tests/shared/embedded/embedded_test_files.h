// The files that the embedding test builds into itself: every_byte.bin (the bytes 0 to 255 in
// order), greeting.txt, and an empty entry "absent".
#pragma once

#include <span>

#include "shared/embedded/embedded_file.h"

namespace embedded_test {

std::span<const embedded::File> test_files();

}  // namespace embedded_test
