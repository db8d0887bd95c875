// The two board module libraries, built into the console byte for byte.
#pragma once

#include <cstddef>

namespace lumadex {

struct EmbeddedModule {
    const unsigned char* data;
    std::size_t size;
};

EmbeddedModule embedded_lcd_module();  // Pelmora.dll
EmbeddedModule embedded_led_module();  // Quistel.dll

}  // namespace lumadex
