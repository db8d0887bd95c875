// The programs' icon files built into a program (vantrel_embed_files), each named
// "<N>x<N>/<program>.png" as in assets/icons.
#pragma once

#include <span>

#include "shared/embedded/embedded_file.h"

namespace platform {

std::span<const embedded::File> window_icon_files();

}  // namespace platform
