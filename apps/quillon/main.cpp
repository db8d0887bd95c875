// quillon: the IDE for the outside PureBasic compiler.
#include "apps/quillon/ui/ide_program.h"
#include "platform/os/program_options.h"
#include "platform/window/window_icon.h"

namespace {

constexpr platform::ProgramAbout kAbout{
    "quillon",
    "Aufruf:\n"
    "  quillon            \xF6"
    "ffnet die IDE\n"
    "  quillon --help     zeigt diese Hilfe\n"
    "  quillon --version  zeigt die Version\n"
    "\n"
    "Die IDE bearbeitet PureBasic-Quelltexte und h\xE4lt den Compiler pbcompiler.exe im\n"
    "Bereitschaftsmodus. Ihr Laufwerk \"C:\\\" ist der Ordner $QUILLON_DRIVE_C, sonst\n"
    "~/.local/share/quillon: dort liegen die Einstellungsdatei PureBasic.ini, die Kopie des\n"
    "Quelltexts f\xFCr den Compiler und die Optionsdatei des Debuggers.\n"
    "\n"
    "Exit-Status: 0.\n"};

}  // namespace

int main(int argc, char** argv) {
    if (platform::answer_information_request(argc, argv, kAbout)) return 0;
    platform::use_program_icon("quillon");
    return quillon::IdeProgram().run();
}
