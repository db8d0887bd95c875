// helmsdeck: the input stub window. Loads "Vantrel Emulator/Fennick.dll" from the current
// folder, or tells where to download it; ends with exit code 0 either way.
#include <cstdlib>

#include "apps/helmsdeck/input_stub.h"
#include "platform/os/program_options.h"

namespace {

constexpr platform::ProgramAbout kAbout{
    "helmsdeck",
    "Aufruf:\n"
    "  helmsdeck            \xF6"
    "ffnet das Fenster und l\xE4"
    "dt die Fennick-Bibliothek\n"
    "  helmsdeck --help     zeigt diese Hilfe\n"
    "  helmsdeck --version  zeigt die Version\n"
    "\n"
    "Die Bibliothek ist \"Vantrel Emulator/Fennick.dll\" im aktuellen Ordner. Fehlt sie, nennt\n"
    "ein Meldungsfenster die Download-Seite: $HELMSDECK_DOWNLOAD_HOST (Schema und Rechner),\n"
    "sonst eine eingebaute.\n"
    "\n"
    "Exit-Status: 0, ob die Bibliothek geladen werden konnte oder nicht.\n"};

}  // namespace

int main(int argc, char** argv) {
    if (platform::answer_information_request(argc, argv, kAbout)) return 0;
    const std::string host = helmsdeck::download_host(std::getenv("HELMSDECK_DOWNLOAD_HOST"));
    return helmsdeck::run_input_stub(platform::fltk_toolkit(), host);
}
