// helmsdeck: the input stub window. Loads "Vantrel Emulator/Fennick.dll" (from the current
// folder on Linux, from the program's own folder on Windows), or tells where to download it;
// ends with exit code 0 either way.
#include <cstdlib>

#include "apps/helmsdeck/input_stub.h"
#include "platform/os/program_entry.h"
#include "platform/os/program_options.h"
#include "platform/os/shared_library.h"
#include "platform/window/window_icon.h"

namespace {

#ifdef _WIN32
// A Windows program finds the files it ships with beside itself, whatever folder it was
// started in, and never through the library search path.
#define HELMSDECK_LIBRARY_PLACE "\"Vantrel Emulator\\Fennick.dll\" im Ordner des Programms"
#else
#define HELMSDECK_LIBRARY_PLACE "\"Vantrel Emulator/Fennick.dll\" im aktuellen Ordner"
#endif

constexpr platform::ProgramAbout kAbout{
    "helmsdeck",
    "Aufruf:\n"
    "  helmsdeck            \xF6"
    "ffnet das Fenster und l\xE4"
    "dt die Fennick-Bibliothek\n"
    "  helmsdeck --help     zeigt diese Hilfe\n"
    "  helmsdeck --version  zeigt die Version\n"
    "\n"
    "Die Bibliothek ist " HELMSDECK_LIBRARY_PLACE
    ". Fehlt sie, nennt\n"
    "ein Meldungsfenster die Download-Seite: $HELMSDECK_DOWNLOAD_HOST (Schema und Rechner),\n"
    "sonst eine eingebaute.\n"
    "\n"
    "Exit-Status: 0, ob die Bibliothek geladen werden konnte oder nicht.\n"};

std::string library_folder() {
#ifdef _WIN32
    return platform::program_folder();
#else
    return {};
#endif
}

}  // namespace

int program_main(int argc, char** argv) {
    if (platform::answer_information_request(argc, argv, kAbout)) return 0;
    platform::use_program_icon("helmsdeck");
    const std::string host = helmsdeck::download_host(std::getenv("HELMSDECK_DOWNLOAD_HOST"));
    return helmsdeck::run_input_stub(platform::platform_toolkit(), host,
                                     helmsdeck::library_path(library_folder()));
}
