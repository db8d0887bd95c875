// Discotrel: plays audio CDs and shows track and time on the LCD matrix board.
// Disc images (.cue/.bin, .toc) named on the command line or in DISCOTREL_IMAGES
// (colon-separated) join the system's CD drives; DISCOTREL_PCM names the ALSA device.
#include <cstdlib>
#include <thread>

#include "bound_module.h"
#include "cd_audio.h"
#include "player_session.h"
#include "window_ui.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const char* pcm = std::getenv("DISCOTREL_PCM");
    auto cd = platform::cd::open_system_cd_audio(
        platform::cd::disc_image_arguments(arguments, std::getenv("DISCOTREL_IMAGES")),
        pcm && *pcm ? pcm : "default");

    discotrel::WindowUi ui;
    discotrel::PlayerSession session(
        *cd, ui, [] { return discotrel::load_board_module("Pelmora.dll"); },
        [](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); });
    return session.run();
}
