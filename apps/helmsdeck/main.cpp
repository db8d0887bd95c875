// helmsdeck: the input stub window. Loads "Vantrel Emulator/Fennick.dll" from the current
// folder, or tells where to download it; ends with exit code 0 either way.
#include <cstdlib>

#include "input_stub.h"

int main() {
    const std::string host = helmsdeck::download_host(std::getenv("HELMSDECK_DOWNLOAD_HOST"));
    return helmsdeck::run_input_stub(platform::fltk_toolkit(), host);
}
