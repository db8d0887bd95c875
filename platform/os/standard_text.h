// Text for the standard streams (help, version, a conversion's lines). The family writes
// UTF-8. A Windows console shows bytes in its own code page (850 or 1252, say), where UTF-8's
// "ö" would come out as two wrong letters: there the text reaches the console as its letters.
// Pipes and files get the UTF-8 bytes on every system.
#pragma once

#include <cstdio>
#include <string_view>

namespace platform {

// Writes `utf8` to `stream` (stdout or stderr) and flushes it.
void write_standard_text(std::FILE* stream, std::string_view utf8);

// Standard input and output carry bytes as they are from here on: Windows' C library would
// otherwise turn LF into CR LF on the way out and drop the CR of CR LF on the way in, which a
// program speaking a line protocol over pipes must not have. Nothing to do elsewhere.
void use_binary_standard_streams();

}  // namespace platform
