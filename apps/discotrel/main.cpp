// Discotrel: plays audio CDs and shows track and time on the LCD matrix board.
// Disc images (.cue/.bin, .toc) named on the command line or in DISCOTREL_IMAGES (parted as
// PATH is: ':' on Linux, ';' on Windows) join the system's CD drives; what is no disc image is
// left out with a line on standard error. DISCOTREL_PCM names the sound output.
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "apps/discotrel/bound_module.h"
#include "apps/discotrel/player_session.h"
#include "apps/discotrel/ui/discotrel_ports.h"
#include "apps/discotrel/ui/player_window.h"
#include "platform/cd_audio/disc_image_check.h"
#include "platform/cd_audio/system_cd_audio.h"
#include "platform/os/process_arguments.h"
#include "platform/os/program_entry.h"
#include "platform/os/program_options.h"
#include "platform/os/shutdown_signals.h"
#include "platform/window/window_icon.h"
#include "shared/cd_audio/cd_audio.h"

namespace {

// How long an ending signal waits for the player's orderly end.
constexpr auto kOrderlyEndLimit = std::chrono::seconds(5);

#ifdef _WIN32
// A Windows program finds its module beside itself; paths hold a drive letter's colon, so a
// list of them is parted by semicolons, as PATH is; the sound goes to the system's output.
#define DISCOTREL_MODULE_PLACE                                                            \
    "Das Modul Pelmora.dll wird im Ordner des Programms gesucht, danach in den Ordnern\n" \
    "des Systems (nie im aktuellen Ordner).\n"
#define DISCOTREL_IMAGE_LIST "  DISCOTREL_IMAGES  weitere CD-Abbilder, durch Semikolons getrennt\n"
#define DISCOTREL_OUTPUT \
    "  DISCOTREL_PCM     \"null\": ohne Tonausgabe nach der Uhr (sonst die des Systems)\n"
#else
#define DISCOTREL_MODULE_PLACE                                                                \
    "Das Modul Pelmora.dll wird im Ordner des Programms gesucht, danach im Modulordner der\n" \
    "Familie (lib/vantrel).\n"
#define DISCOTREL_IMAGE_LIST \
    "  DISCOTREL_IMAGES  weitere CD-Abbilder, durch Doppelpunkte getrennt\n"
#define DISCOTREL_OUTPUT \
    "  DISCOTREL_PCM     ALSA-Ger\xE4t f\xFCr die Wiedergabe (sonst \"default\")\n"
#endif

constexpr platform::ProgramAbout kAbout{
    discotrel::kProgramName,
    "Aufruf:\n"
    "  discotrel [test] [ABBILD.cue|ABBILD.toc ...]\n"
    "  discotrel --help     zeigt diese Hilfe\n"
    "  discotrel --version  zeigt die Version\n"
    "\n"
    "Spielt Audio-CDs und zeigt Titel und Zeit auf der LCD-Tafel.\n" DISCOTREL_MODULE_PLACE
    "CD-Abbilder (.cue/.bin, .toc) auf der Befehlszeile kommen als eigene Laufwerke hinzu;\n"
    "was fehlt oder kein CD-Abbild ist, nennt eine Zeile auf der Fehlerausgabe.\n"
    "Mit \"test\" zeigt das Modul beim Laden sein Testfenster.\n"
    "\n"
    "Umgebung:\n" DISCOTREL_IMAGE_LIST DISCOTREL_OUTPUT
    "\n"
    "Exit-Status: 0, auch wenn das Modul oder die CD-Steuerung fehlt (dann mit einer\n"
    "Meldung \"Fehler\").\n"};

// The named disc images the player takes, each one it leaves out or cannot play reported with
// its reason. A sheet that cannot be played stays: mended, it plays once its tray has closed.
std::vector<std::string> usable_images(const std::vector<std::string>& named,
                                       discotrel::PlayerPorts& ports) {
    using platform::cd::ImageVerdict;
    std::vector<std::string> images;
    for (const std::string& path : named) {
        platform::cd::ImageCheck check = platform::cd::check_disc_image(path);
        // A word like "-v" that names nothing is a mistyped option, not a missing disc.
        std::error_code ec;
        if (check.verdict == ImageVerdict::NoImage && path.starts_with('-') &&
            !std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
            check.reason = "is no option of discotrel (see discotrel --help)";
        if (check.verdict != ImageVerdict::Playable)
            ports.report(discotrel::drive_report(path, check.reason));
        if (check.verdict != ImageVerdict::NoImage) images.push_back(path);
    }
    return images;
}

}  // namespace

int program_main(int argc, char** argv) {
    if (platform::answer_information_request(argc, argv, kAbout)) return 0;
    // First, before any other thread exists: an ending signal (Ctrl+C, kill) closes the player
    // as its close box does, so the drives stop and the board module is released in order
    // (which writes out a recording of its calls); then the signal ends the process.
    // A second signal ends it at once, and so does the first when the player has not ended
    // in order after a while (the module's test console still open, a drive that hangs).
    static std::atomic<int> ending_signal{0};
    platform::watch_shutdown_signals([](int s) {
        if (ending_signal.exchange(s) != 0) platform::end_by_signal(s);
        discotrel::PlayerWindow::close_from_any_thread();
        std::thread([s] {
            std::this_thread::sleep_for(kOrderlyEndLimit);
            platform::end_by_signal(s);
        }).detach();
    });
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    discotrel::DiscotrelPorts ports;
    const std::vector<std::string> images =
        usable_images(cd_audio::disc_image_arguments(
                          arguments, platform::environment_path("DISCOTREL_IMAGES").c_str(),
                          platform::kPathListSeparator),
                      ports);
    const char* pcm = std::getenv("DISCOTREL_PCM");
    auto cd = platform::cd::open_system_cd_audio(images, pcm && *pcm ? pcm : "default");

    platform::use_program_icon("discotrel");
    discotrel::PlayerSession session(
        *cd, ports, [] { return discotrel::load_board_module("Pelmora.dll"); },
        [](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); });
    const int status = session.run();
    if (const int s = ending_signal.load()) platform::end_by_signal(s);
    return status;
}
