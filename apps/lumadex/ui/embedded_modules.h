// The two board module libraries, built into the console byte for byte (vantrel_embed_files,
// through lumadex_embed_modules in apps/lumadex/CMakeLists.txt): the LCD module (Pelmora.dll)
// and the LED module (Quistel.dll) under the entry names below. An entry is empty when the
// build leaves its module out; the console then cannot load it and says so.
#pragma once

#include <span>
#include <string_view>

#include "shared/embedded/embedded_file.h"

namespace lumadex {

inline constexpr std::string_view kLcdModuleEntry = "lcd";
inline constexpr std::string_view kLedModuleEntry = "led";

std::span<const embedded::File> embedded_modules();

}  // namespace lumadex
