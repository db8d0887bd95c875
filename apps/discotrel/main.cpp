// Discotrel: plays audio CDs and shows track and time on the LCD matrix board.
// Disc images (.cue/.bin, .toc) named on the command line or in DISCOTREL_IMAGES
// (colon-separated) join the system's CD drives; DISCOTREL_PCM names the ALSA device.
#include <atomic>
#include <cstdlib>
#include <thread>

#include "apps/discotrel/bound_module.h"
#include "apps/discotrel/player_session.h"
#include "apps/discotrel/ui/discotrel_ports.h"
#include "apps/discotrel/ui/player_window.h"
#include "platform/cd_audio/system_cd_audio.h"
#include "platform/fltk/window_icon.h"
#include "platform/os/program_options.h"
#include "platform/os/shutdown_signals.h"
#include "shared/cd_audio/cd_audio.h"

namespace {

// How long an ending signal waits for the player's orderly end.
constexpr auto kOrderlyEndLimit = std::chrono::seconds(5);

constexpr platform::ProgramAbout kAbout{
    "discotrel",
    "Aufruf:\n"
    "  discotrel [test] [ABBILD.cue|ABBILD.toc ...]\n"
    "  discotrel --help     zeigt diese Hilfe\n"
    "  discotrel --version  zeigt die Version\n"
    "\n"
    "Spielt Audio-CDs und zeigt Titel und Zeit auf der LCD-Tafel. Das Modul Pelmora.dll wird\n"
    "im Ordner des Programms gesucht, danach im Modulordner der Familie (lib/vantrel).\n"
    "CD-Abbilder (.cue/.bin, .toc) auf der Befehlszeile kommen als eigene Laufwerke hinzu.\n"
    "Mit \"test\" zeigt das Modul beim Laden sein Testfenster.\n"
    "\n"
    "Umgebung:\n"
    "  DISCOTREL_IMAGES  weitere CD-Abbilder, durch Doppelpunkte getrennt\n"
    "  DISCOTREL_PCM     ALSA-Ger\xE4t f\xFCr die Wiedergabe (sonst \"default\")\n"
    "\n"
    "Exit-Status: 0, auch wenn das Modul oder die CD-Steuerung fehlt (dann mit einer\n"
    "Meldung \"Fehler\").\n"};

}  // namespace

int main(int argc, char** argv) {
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
    const char* pcm = std::getenv("DISCOTREL_PCM");
    auto cd = platform::cd::open_system_cd_audio(
        cd_audio::disc_image_arguments(arguments, std::getenv("DISCOTREL_IMAGES")),
        pcm && *pcm ? pcm : "default");

    platform::use_program_icon("discotrel");
    discotrel::DiscotrelPorts ports;
    discotrel::PlayerSession session(
        *cd, ports, [] { return discotrel::load_board_module("Pelmora.dll"); },
        [](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); });
    const int status = session.run();
    if (const int s = ending_signal.load()) platform::end_by_signal(s);
    return status;
}
