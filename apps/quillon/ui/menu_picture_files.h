// The IDE's menu and tool bar pictures as PNG files, built into the IDE (vantrel_embed_files)
// from assets/quillon: picture_00.png, picture_01.png, ... in order. Picture n belongs to menu
// item n and tool bar button n.
#pragma once

#include <span>

#include "shared/embedded/embedded_file.h"

namespace quillon {

std::span<const embedded::File> menu_picture_files();

}  // namespace quillon
