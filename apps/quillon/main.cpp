// quillon: the IDE for the outside PureBasic compiler.
#include "apps/quillon/ui/ide_program.h"
#include "platform/os/program_entry.h"
#include "platform/os/program_options.h"
#include "platform/window/window_icon.h"

namespace {

// The usage text for --help, naming the drive root and the fixed files below it; its wording
// differs per platform through the preprocessor branch.
constexpr platform::ProgramAbout kAbout {
    "quillon",
        "Aufruf:\n"
        "  quillon            \xF6"
        "ffnet die IDE\n"
        "  quillon --help     zeigt diese Hilfe\n"
        "  quillon --version  zeigt die Version\n"
        "\n"
        "Die IDE bearbeitet PureBasic-Quelltexte und h\xE4lt den Compiler pbcompiler.exe im\n"
#if defined(_WIN32)
        // On Windows the drive is the real one, shared with the compiler and the debugger.
        "Bereitschaftsmodus. Ihr Laufwerk ist \"C:\\\" selbst (oder der Ordner\n"
        "%QUILLON_DRIVE_C%): dort liegen die Einstellungsdatei PureBasic.ini, die Kopie des\n"
#else
        "Bereitschaftsmodus. Ihr Laufwerk \"C:\\\" ist der Ordner $QUILLON_DRIVE_C, sonst\n"
        "~/.local/share/quillon: dort liegen die Einstellungsdatei PureBasic.ini, die Kopie des\n"
#endif
        "Quelltexts f\xFCr den Compiler und die Optionsdatei des Debuggers.\n"
        "\n"
        "Exit-Status: 0.\n"
};

}  // namespace

int program_main(int argc, char** argv) {
    // When the call reports it has answered a help or version request, the program returns 0
    // before setting the icon or opening any window.
    if (platform::answer_information_request(argc, argv, kAbout)) return 0;
    platform::use_program_icon("quillon");
    // The process exit status is whatever the IDE's run loop returns.
    return quillon::IdeProgram().run();
}
