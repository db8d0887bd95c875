/*
 * Shows a window with one slider and tries to load the shared library at a given path. When the
 * load fails, it shows an error box telling the user where to download the library or the program
 * archive. Both download addresses are built from one host, with any trailing slashes stripped so
 * the fixed paths can follow. The exit code is 0 either way.
 */
#include "apps/helmsdeck/input_stub.h"

#include <memory>

#include "platform/os/shared_library.h"

namespace helmsdeck {
namespace {

using platform::ControlKind;

constexpr platform::ControlPlace kControls[] = {
    {ControlKind::Slider, 0, 0, 800, 20, "", 0, 360, 0},
};
constexpr platform::ToolWindowLayout kWindow{"Helmsdeck v0.0.1", 0, 640, 800, 40, kControls};

}  // namespace

const platform::ToolWindowLayout& stub_window_spec() {
    return kWindow;
}

std::string library_path(std::string_view folder) {
    return std::string(folder) + kLibraryPath;
}

std::string download_host(const char* setting) {
    // A null or empty setting takes the default. Every trailing '/' is removed, so a host ending
    // in "//" loses both.
    std::string host = setting && *setting ? setting : kDefaultDownloadHost;
    while (!host.empty() && host.back() == '/') host.pop_back();
    return host;
}

std::string library_address(std::string_view host) {
    return std::string(host) + "/german/downloads/Librarys/Vantrel/Emulator/Fennick.dll";
}

std::string archive_address(std::string_view host) {
    return std::string(host) +
           "/german/downloads/Librarys/Vantrel/Emulator/Based/Fennick Helmsdeck.zip";
}

std::string missing_library_text(std::string_view host) {
    // Each literal is split right after a \xF6 escape so that the following "ff" starts a new
    // literal. Inside the same literal those letters would be read as further hex digits of the
    // escape.
    return "Konnte nicht die von dem Programm ben\xF6tigte Fennick-Library \xF6"
           "ffnen bitte "
           "laden sie die datei von '" +
           library_address(host) +
           "' herunter oder suchen sie die Datei 'Fennick.dll' auf ihrem Computer und schieben "
           "sie sie ins Programm-Unterverzeichnis 'Vantrel Emulator' wenn der Ordner nicht "
           "existiert erstellen sie ihn per Hand. Wenn sie dies getahn haben Starten sie Das "
           "Programm neu, wenn der Fehler weiterhin auftritt oder wenn die Library 'Fennick.dll' "
           "schon im Unterordner 'Vantrel Emulator' ist laden sie das Programm erneut von '" +
           archive_address(host) +
           "' herunter und vergewissern sie sich das sie mit einem Computer mit Windows bis "
           "Version 7 arbeiten";
}

int run_input_stub(platform::ToolWindowToolkit& toolkit, std::string_view host,
                   const std::string& library_file) {
    // window is declared before library, so it is destroyed after it: the library is unloaded
    // first, then the window closes.
    const auto window = toolkit.show(kWindow);
    std::unique_ptr<platform::SharedLibrary> library;
    try {
        library = std::make_unique<platform::SharedLibrary>(library_file);
    } catch (const platform::LibraryError&) {
        // The load error is caught here, so a missing library still ends with exit code 0.
        toolkit.message_box("Fehler", missing_library_text(host), platform::BoxIcon::Error);
    }
    return 0;  // the library is unloaded, then the window closes
}

}  // namespace helmsdeck
