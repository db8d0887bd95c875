#include "apps/lumadex/console.h"

#include "apps/lumadex/line_input.h"
#include "apps/lumadex/picture_editing.h"
#include "apps/lumadex/swr_picture.h"

namespace lumadex {

namespace texts {
const char kFatalErrorCaption[] = "Lumadex.exe - Fatal Error";
const char kPelmoraLoadError[] =
    "Can not open the Pelmora-Library. please reinstall the software or move the program to a "
    "directory with read and write privilege\r\n\r\n"
    "Konnte die Pelmora-Library nicht \xF6"
    "ffnen. Bitte installieren sie die Software neu oder verschieben sie das Programm in einen "
    "Ordner mit lese und schreib rechten";
const char kQuistelLoadError[] =
    "Can not open the Quistel-Library. please reinstall the software or move the program to a "
    "directory with read and write privilege\r\n\r\n"
    "Konnte die Quistel-Library nicht \xF6"
    "ffnen. Bitte installieren sie die Software neu oder verschieben sie das Programm in einen "
    "Ordner mit lese und schreib rechten";
const char kHelpCaption[] = "Lumadex.exe - Information";
const char kHelpBox[] =
    "The VGA-Emulation is not available in this version of emulator. Please install a new "
    "version of the emulator or wait for a update / addon\r\n\r\n"
    "Die VGA-Emulation ist in dieser Version des Emulators nicht verf\xFC"
    "gbar. Bitte warten sie auf ein Update bzw. Add-On oder installieren sie eine neue Version "
    "des Emulators";
const char kInvalidCommand[] =
    "Ung\xFC"
    "ltiger Befehl";
}  // namespace texts

const Console::CommandEntry Console::kCommands[] = {
    {"help", &Console::help},     {"draw", &Console::draw},     {"edit", &Console::edit},
    {"exit", &Console::good_bye}, {"off", &Console::light_off}, {"on", &Console::light_on},
    {"set", &Console::set_led},
};

void Console::boot(int desktop_width) {
    ports_.lcd.init();
    ports_.led.init();
    ports_.clock.sleep_ms(kCommandPause_ms);

    ports_.lcd.start(desktop_width - 520, 0);
    ports_.led.start(desktop_width - 520, 280);
    ports_.clock.sleep_ms(kCommandPause_ms);
    // The boards drop what is sent before their windows are up. On a busy machine that takes
    // longer than the pause, and the power lamp and the boot lines would be lost for good.
    for (int waited = 0; waited < kDisplayWaitLimit_ms; waited += kDisplayPoll_ms) {
        if (ports_.lcd.display_up() && ports_.led.display_up()) break;
        ports_.clock.sleep_ms(kDisplayPoll_ms);
    }

    out_.send_led_color(kPowerLed, kOrange);
    out_.send_led_state(kPowerLed, 1);
    out_.set_led_rgb(kKeyboardLed, 255, 0, 0);

    out_.lcd_command("EnablePelmoraLight");
    out_.lcd_command("WriteMatrixText\t10\t25\tsystem is starting\t1");
    out_.lcd_command("WriteMatrixText\t13\t33\t please wait ... \t1");
    out_.cursor().column = kPromptColumn;
    out_.lcd_command("WriteMatrixText\t1\t1\tCMD> \t1");
    // Erases both boot lines again; the prompt in row 0 stays.
    out_.lcd_command("DrawMatrixBox\t9\t24\t109\t17 \t0");
}

void Console::run() {
    for (;;) {
        const std::string line = read_command_line(out_, ports_.keyboard, ports_.blinker);
        if (!execute(line)) return;
        prompt();
    }
}

void Console::prompt() {
    out_.new_line();
    out_.write_at_cursor("CMD>");
    out_.cursor().column = kPromptColumn;
}

bool Console::execute(std::string_view line) {
    if (line.empty()) return true;
    const CommandFields fields(line);
    for (const auto& c : kCommands)
        if (c.word == fields.field(1)) return (this->*c.run)(fields);
    unknown_word();
    return true;
}

bool Console::help(const CommandFields&) {
    ports_.dialogs.show_error_box(texts::kHelpCaption, texts::kHelpBox);
    out_.new_line();
    out_.print_line("Wilkommen zur Hilfe");
    out_.new_line();
    for (const char* text :
         {"Bitte schliessen", "sie einen VGA-", "Monitor an um die", "Hilfe anzuzeigen"})
        out_.print_line(text);
    return true;
}

bool Console::draw(const CommandFields& f) {
    out_.new_line();
    out_.set_led_rgb(kFileLed, 0, 255, 0);
    if (auto bytes = ports_.files.read(std::string(f.field(2)), SwrPicture::kBytes)) {
        out_.clear_board();
        draw_picture(out_, SwrPicture::from_file_bytes(*bytes));
        out_.cursor().row = 5;
    } else {
        out_.print_line("Konnte Bild");
        out_.print_line(
            "nicht \xF6"
            "ffnen");
    }
    out_.set_led_rgb(kFileLed, 0, 0, 0);
    return true;
}

bool Console::edit(const CommandFields& f) {
    edit_picture_file(out_, ports_.keyboard, ports_.files, std::string(f.field(2)));
    return true;
}

bool Console::light_off(const CommandFields&) {
    out_.lcd_command("DisablePelmoraLight");
    return true;
}

bool Console::light_on(const CommandFields&) {
    out_.lcd_command("EnablePelmoraLight");
    return true;
}

bool Console::set_led(const CommandFields& f) {
    out_.set_led_rgb(f.number(2), f.number(3), f.number(4), f.number(5));
    return true;
}

void Console::unknown_word() {
    out_.new_line();
    out_.print_line(texts::kInvalidCommand);
}

bool Console::good_bye(const CommandFields&) {
    out_.clear_board();
    out_.print_line("good by !!!");
    ports_.clock.sleep_ms(1000);
    out_.lcd_command("DisablePelmoraLight");
    for (int led = 1; led <= 7; ++led) out_.set_led_rgb(led, 255, 0, 0);
    out_.send_led_state(kPowerLed, 0);
    ports_.clock.sleep_ms(kCommandPause_ms);
    return false;
}

}  // namespace lumadex
