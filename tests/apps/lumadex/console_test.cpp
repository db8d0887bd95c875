// The console's boot, command loop, commands and picture editing, driven through fakes.
#include <gtest/gtest.h>

#include "apps/lumadex/line_input.h"
#include "apps/lumadex/swr_picture.h"
#include "tests/apps/lumadex/console_fakes.h"

namespace lumadex::testing {
namespace {

using Events = std::vector<std::string>;

// Turns each '|' into a TAB, so expected board commands can be written readably. For example, "led
// SetLEDColor|0|32767" becomes the three TAB-separated fields the console sends.
std::string tabs(std::string s) {
    for (auto& c : s)
        if (c == '|') c = '\t';
    return s;
}

// Expected events written with '|' for TAB.
Events expect(std::initializer_list<const char*> lines) {
    Events out;
    for (const char* l : lines) out.push_back(tabs(l));
    return out;
}

// The whole boot is one fixed sequence, and each board command is followed by its "wait 100". Both
// window positions fit x = desktop width − 520: 1600 − 520 gives 1080 here, and the narrow test's
// 400 − 520 gives −120. The LED board sits 280 dots lower. The colours use the packing the
// Commands table shows, r + 256·g + 65536·b, so 32767 is 255 + 256·127 and 255 is pure red. The
// box at (9, 24), 109 wide and 17 tall, erases the two boot lines again.
TEST(ConsoleBoot, SendsTheStartUpInOrderWithItsPauses) {
    FakeConsole f;
    f.console.boot(1600);
    EXPECT_EQ(f.log.take(), expect({
                                "lcd init",
                                "led init",
                                "wait 100",
                                "lcd start 1080 0",
                                "led start 1080 280",
                                "wait 100",
                                "led SetLEDColor|0|32767",
                                "wait 100",
                                "led SetLEDState|0|1",
                                "wait 100",
                                "led SetLEDColor|2|255",
                                "wait 100",
                                "led SetLEDState|2|1",
                                "wait 100",
                                "lcd EnablePelmoraLight",
                                "wait 100",
                                "lcd WriteMatrixText|10|25|system is starting|1",
                                "wait 100",
                                "lcd WriteMatrixText|13|33| please wait ... |1",
                                "wait 100",
                                "lcd WriteMatrixText|1|1|CMD> |1",
                                "wait 100",
                                "lcd DrawMatrixBox|9|24|109|17 |0",
                                "wait 100",
                            }));
    // After the boot the cursor is left behind the prompt, at column 4 of row 0.
    EXPECT_EQ(f.cursor.column, 4);
    EXPECT_EQ(f.cursor.row, 0);
}

// A board drops what it is sent before its window is up: the boot waits for both windows
// after the start pause, and goes on after its limit should a window never come.
TEST(ConsoleBoot, SendsNothingBeforeBothBoardWindowsAreUp) {
    // asks_until_up is how many times a board is asked before its window counts as up, and −1
    // means never. polls is the number of poll waits expected between the start pause and the
    // first command.
    struct Case {
        int lcd_asks, led_asks;
        int polls;  // waits of kDisplayPoll_ms before the first command
    };
    // The expectations fit one poll fewer than the larger ask count: {1, 4} gives 3 and {3, 1}
    // gives 2. No polls are expected when both boards are up at once. A board that never comes up
    // costs the whole limit divided by the poll time.
    const Case cases[] = {
        {0, 0, 0},
        {1, 4, 3},
        {3, 1, 2},
        {-1, 0, kDisplayWaitLimit_ms / kDisplayPoll_ms},
    };
    for (const Case& c : cases) {
        FakeConsole f;
        f.lcd.asks_until_up = c.lcd_asks;
        f.led.asks_until_up = c.led_asks;
        f.console.boot(1600);
        const Events events = f.log.take();
        // Indices 4 and 5 are the LED board's start and the start pause, so any poll waits begin
        // at index 6.
        ASSERT_EQ(events[4], "led start 1080 280");
        ASSERT_EQ(events[5], "wait 100");
        size_t i = 6;
        int polls = 0;
        // Counts only the unbroken run of poll waits. A different wait ends the count, and the
        // command after it must then be the first one.
        for (; i < events.size() && events[i] == "wait " + std::to_string(kDisplayPoll_ms); ++i)
            ++polls;
        EXPECT_EQ(polls, c.polls) << c.lcd_asks << " " << c.led_asks;
        ASSERT_LT(i, events.size());
        // The first command is LED 0's colour whether or not polls ran, so nothing reaches a board
        // before both windows are up.
        EXPECT_EQ(events[i], tabs("led SetLEDColor|0|32767")) << "the first command";
    }
}

// The same width − 520 rule as the full boot: a 400-dot desktop puts both windows 120 dots left of
// the screen edge.
TEST(ConsoleBoot, NarrowDesktopGivesNegativeWindowPositions) {
    FakeConsole f;
    f.console.boot(400);
    const Events events = f.log.take();
    EXPECT_EQ(events[3], "lcd start -120 0");
    EXPECT_EQ(events[4], "led start -120 280");
}

// Typing: what one line costs on the board, pass by pass.
TEST(ReadCommandLine, EchoesEachKeyBehindThePromptAndReturnsOnEnter) {
    // Column 4 is where the boot leaves the cursor, so echoes start at x = 6·4 = 24.
    FakeConsole f;
    f.cursor.column = 4;
    f.keyboard.add({});  // a pass with nothing held
    f.keyboard.type_line("on");
    const std::string line = read_command_line(f.console.output(), f.keyboard, f.blinker);
    EXPECT_EQ(line, "on");
    // Each pass starts the blinker and turns LED 2 green; the empty pass costs only "wait 10".
    // Each key stops the blinker and turns the LED red before the echo. An echo erases a box 6·n +
    // 1 dots wide from x 24, then rewrites the whole line at x 25: "o" gives 7 and "on" gives 13.
    // Enter echoes nothing and ends with the blinker stopped.
    EXPECT_EQ(f.log.take(), expect({
                                "blink start",
                                "led SetLEDColor|2|65280",
                                "wait 100",
                                "led SetLEDState|2|1",
                                "wait 100",
                                "wait 10",  // the empty pass
                                "blink stop",
                                "led SetLEDColor|2|255",
                                "wait 100",
                                "led SetLEDState|2|1",
                                "wait 100",
                                "lcd DrawMatrixBox|24|0|7|9 |0",
                                "wait 100",
                                "lcd WriteMatrixText|25|1|o|1",
                                "wait 100",
                                "blink start",
                                "led SetLEDColor|2|65280",
                                "wait 100",
                                "led SetLEDState|2|1",
                                "wait 100",
                                "blink stop",
                                "led SetLEDColor|2|255",
                                "wait 100",
                                "led SetLEDState|2|1",
                                "wait 100",
                                "lcd DrawMatrixBox|24|0|13|9 |0",
                                "wait 100",
                                "lcd WriteMatrixText|25|1|on|1",
                                "wait 100",
                                "blink start",
                                "led SetLEDColor|2|65280",
                                "wait 100",
                                "led SetLEDState|2|1",
                                "wait 100",
                                "blink stop",
                                "led SetLEDColor|2|255",
                                "wait 100",
                                "led SetLEDState|2|1",
                                "wait 100",
                            }));
    // Two characters typed after column 4 leave the cursor at column 6.
    EXPECT_EQ(f.cursor.column, 6);
}

// Row 2 puts the echo boxes at y = 8·2 = 16 and the text at y 17.
TEST(ReadCommandLine, BackspaceEchoClearsTheRemovedCharacterAndTheCursorCell) {
    FakeConsole f;
    f.cursor.column = 4;
    f.cursor.row = 2;
    f.keyboard.add({letter_key('a')});
    f.keyboard.add({letter_key('b')});
    f.keyboard.add({Key::Backspace});
    f.keyboard.add({Key::Enter});
    EXPECT_EQ(read_command_line(f.console.output(), f.keyboard, f.blinker), "a");
    const Events cmds = f.commands();
    // Keeps only the LCD commands, so the LED and blinker traffic around each echo does not matter
    // here.
    const Events lcd = [&] {
        Events out;
        for (auto& c : cmds)
            if (c.rfind("lcd", 0) == 0) out.push_back(c);
        return out;
    }();
    EXPECT_EQ(lcd, expect({
                       "lcd DrawMatrixBox|24|16|7|9 |0",
                       "lcd WriteMatrixText|25|17|a|1",
                       "lcd DrawMatrixBox|24|16|13|9 |0",
                       "lcd WriteMatrixText|25|17|ab|1",
                       "lcd DrawMatrixBox|24|16|19|9 |0",  // 6 * (1 + 2) + 1
                       "lcd WriteMatrixText|25|17|a|1",
                   }));
    // "ab" minus the backspace is one character, so the cursor ends at column 4 + 1.
    EXPECT_EQ(f.cursor.column, 5);
}

// Escape discards the typed "x", so the line read is empty even though "x" was echoed.
TEST(ReadCommandLine, EscapeReturnsAnEmptyLineWithoutEchoingFurther) {
    FakeConsole f;
    f.cursor.column = 4;
    f.keyboard.add({letter_key('x')});
    f.keyboard.add({Key::Escape});
    EXPECT_EQ(read_command_line(f.console.output(), f.keyboard, f.blinker), "");
    const Events events = f.log.take();
    // Ends with the blinker stopped and the keyboard LED red.
    EXPECT_EQ(Events(events.end() - 5, events.end()),
              expect({"blink stop", "led SetLEDColor|2|255", "wait 100", "led SetLEDState|2|1",
                      "wait 100"}));
}

// Twenty passes holding 'k' add one 'k' each until the line holds 16 characters; the other four
// passes add nothing. The cursor then sits at column 4 + 16 = 20. done() shows the Enter pass was
// still read.
TEST(ReadCommandLine, HoldingAKeyRepeatsItOncePerPassUpToTheLimit) {
    FakeConsole f;
    f.cursor.column = 4;
    f.keyboard.add({letter_key('k')}, 20);
    f.keyboard.add({Key::Enter});
    EXPECT_EQ(read_command_line(f.console.output(), f.keyboard, f.blinker), std::string(16, 'k'));
    EXPECT_EQ(f.cursor.column, 20);
    EXPECT_TRUE(f.keyboard.done());
}

// Every LCD command must fall between a "blink stop" and the next "blink start".
TEST(ReadCommandLine, BlinkerIsStoppedAroundEveryEcho) {
    FakeConsole f;
    f.cursor.column = 4;
    f.keyboard.type_line("set 1");
    read_command_line(f.console.output(), f.keyboard, f.blinker);
    // Between a "blink stop" and the next "blink start" only the main task sends; no board
    // command is sent while the blinker runs.
    bool blinking = false;
    for (const auto& e : f.log.take()) {
        if (e == "blink start") blinking = true;
        if (e == "blink stop") blinking = false;
        if (e.rfind("lcd ", 0) == 0) {
            EXPECT_FALSE(blinking) << e;
        }
    }
}

// The command loop with its prompt.
TEST(CommandLoop, PromptFollowsEveryCommandButExit) {
    // Prompts land one row lower each time, at y = 8·row + 1: row 1 gives 9 and row 2 gives 17.
    // "exit" prints no prompt and ends run().
    FakeConsole f;
    f.cursor.column = 4;
    f.keyboard.type_line("on");
    f.keyboard.add({Key::Enter});  // held: an empty command and a new prompt
    f.keyboard.type_line("exit");
    f.console.run();
    const Events cmds = f.commands();
    // Picks out only the prompts, the farewell and the light switching, in the order they were
    // sent.
    const Events lcd_text = [&] {
        Events out;
        for (auto& c : cmds)
            if (c.find("CMD>") != std::string::npos || c.find("good by") != std::string::npos ||
                c.find("Light") != std::string::npos)
                out.push_back(c);
        return out;
    }();
    EXPECT_EQ(lcd_text, expect({
                            "lcd EnablePelmoraLight",
                            "lcd WriteMatrixText|1|9|CMD>|1",
                            "lcd WriteMatrixText|1|17|CMD>|1",
                            "lcd WriteMatrixText|1|1|good by !!!|1",
                            "lcd DisablePelmoraLight",
                        }));
    EXPECT_TRUE(f.keyboard.done());
}

// An Escape-ended line runs as an empty command, yet still moves the next prompt down to row 1, at
// y 9.
TEST(CommandLoop, EscapeGivesAnEmptyCommandAndThePromptOneRowLower) {
    FakeConsole f;
    f.cursor.column = 4;
    f.keyboard.add({Key::Escape});
    f.keyboard.type_line("exit");
    f.console.run();
    bool prompt_in_row_1 = false;
    for (auto& c : f.commands())
        if (c == tabs("lcd WriteMatrixText|1|9|CMD>|1")) prompt_in_row_1 = true;
    EXPECT_TRUE(prompt_in_row_1);
}

// One command at a time, by what it sends.
struct CommandCase {
    const char* line;
    std::vector<const char*> sent;  // module commands, '|' for TAB
};

// Lets gtest show a failing case by its command line rather than by raw bytes.
void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << '"' << c.line << '"';
}

class Commands : public ::testing::TestWithParam<CommandCase> {};

// execute returns true for every command in the table, since none of them is "exit".
TEST_P(Commands, SendWhatTheyMean) {
    FakeConsole f;
    f.cursor.column = 4;
    EXPECT_TRUE(f.console.execute(GetParam().line));
    Events want;
    for (const char* s : GetParam().sent) want.push_back(tabs(s));
    EXPECT_EQ(f.commands(), want);
}

// The colour is r + 256·g + 65536·b: "255 0 0" gives 255 and "0 0 255" gives 16711680. Values pass
// through unchanged, so 256 stays 256. An all-zero colour only switches the LED off. Missing
// fields count as 0: "set" switches LED 0 off, and the empty field in "set 1  255" makes red 0 and
// green 255, giving 65280. Words are matched exactly, so "On" and " on" are unknown words; extra
// fields after "on" are ignored. Messages land in row 1, at y 9.
INSTANTIATE_TEST_SUITE_P(
    Table, Commands,
    ::testing::Values(
        CommandCase{"on", {"lcd EnablePelmoraLight"}},
        CommandCase{"on with more fields", {"lcd EnablePelmoraLight"}},
        CommandCase{"off", {"lcd DisablePelmoraLight"}},
        CommandCase{"set 2 255 0 0", {"led SetLEDColor|2|255", "led SetLEDState|2|1"}},
        CommandCase{"set 3 0 0 255", {"led SetLEDColor|3|16711680", "led SetLEDState|3|1"}},
        CommandCase{"set 1 256 0 0", {"led SetLEDColor|1|256", "led SetLEDState|1|1"}},
        CommandCase{"set 1 0 0 0", {"led SetLEDState|1|0"}},
        CommandCase{"set", {"led SetLEDState|0|0"}}, CommandCase{"set 5", {"led SetLEDState|5|0"}},
        CommandCase{"set 9 1", {"led SetLEDColor|9|1", "led SetLEDState|9|1"}},
        CommandCase{"set 1  255", {"led SetLEDColor|1|65280", "led SetLEDState|1|1"}},
        CommandCase{"", {}}, CommandCase{"xyz", {"lcd WriteMatrixText|1|9|Ung\xFCltiger Befehl|1"}},
        CommandCase{"On", {"lcd WriteMatrixText|1|9|Ung\xFCltiger Befehl|1"}},
        CommandCase{" on", {"lcd WriteMatrixText|1|9|Ung\xFCltiger Befehl|1"}}));

// Row 6 is the last text row used. Each new line past it scrolls the board up 8 dots, the message
// is written at y = 8·6 + 1 = 49, and the cursor row stays 6.
TEST(Commands, NewLinesBelowTheLastRowScrollTheBoard) {
    FakeConsole f;
    f.cursor.row = 6;
    f.console.execute("bad");
    EXPECT_EQ(f.commands(), expect({
                                "lcd ScrollPelmoraUp|8",  // the empty row
                                "lcd WriteMatrixText|1|49|Ung\xFCltiger Befehl|1",
                                "lcd ScrollPelmoraUp|8",
                            }));
    EXPECT_EQ(f.cursor.row, 6);
}

// The dialog comes before any board text, and its text carries the VGA note. The board lines go to
// y 9, 25, 33, 41 and 49, rows 1 and 3 to 6; one scroll then leaves the cursor in row 6.
TEST(Commands, HelpShowsItsBoxThenTheTextAndScrollsThePromptToTheLastRow) {
    FakeConsole f;
    f.cursor.row = 0;
    f.console.execute("help");
    const Events events = f.log.take();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "box Lumadex.exe - Information");
    EXPECT_NE(f.dialogs.last_text.find("\r\n\r\nDie VGA-Emulation ist in dieser Version des "
                                       "Emulators nicht verf\xFCgbar."),
              std::string::npos);
    Events text;
    int scrolls = 0;
    for (auto& e : events) {
        if (e.rfind("lcd WriteMatrixText", 0) == 0) text.push_back(e);
        if (e == tabs("lcd ScrollPelmoraUp|8")) ++scrolls;
    }
    EXPECT_EQ(text, expect({
                        "lcd WriteMatrixText|1|9|Wilkommen zur Hilfe|1",
                        "lcd WriteMatrixText|1|25|Bitte schliessen|1",
                        "lcd WriteMatrixText|1|33|sie einen VGA-|1",
                        "lcd WriteMatrixText|1|41|Monitor an um die|1",
                        "lcd WriteMatrixText|1|49|Hilfe anzuzeigen|1",
                    }));
    EXPECT_EQ(scrolls, 1);
    EXPECT_EQ(f.cursor.row, 6);
}

// The picture is 96 × 28 bytes, with byte 96·y + x for dot (x, y), drawn at offset (16, 20). So
// (3, 1) lands at (19, 21) and (95, 27) at (111, 47). Zero bytes send nothing. LED 1 is green
// while drawing and off after.
TEST(Commands, DrawShowsThePictureDotByDotBelowTheFileLed) {
    FakeConsole f;
    std::vector<std::uint8_t> pic(SwrPicture::kBytes, 0);
    pic[0] = 1;               // (0, 0)
    pic[96 * 27 + 95] = 255;  // (95, 27): any non-zero byte is lit
    pic[96 + 3] = 7;          // (3, 1)
    f.files.files["pic"] = pic;
    f.console.execute("draw pic");
    EXPECT_EQ(f.files.reads, std::vector<std::string>{"pic"});
    const Events events = f.log.take();
    Events sent;
    for (size_t i = 0; i < events.size(); ++i) {
        if (events[i].rfind("lcd SetMatrixPixel", 0) == 0) {
            // every pixel command waits 10 ms
            ASSERT_LT(i + 1, events.size());
            EXPECT_EQ(events[i + 1], "wait 10");
        }
        if (events[i].rfind("wait", 0) != 0) sent.push_back(events[i]);
    }
    EXPECT_EQ(sent, expect({
                        "led SetLEDColor|1|65280",
                        "led SetLEDState|1|1",
                        "lcd ClearMatrixBoard",
                        "lcd SetMatrixPixel|16|20|1",
                        "lcd SetMatrixPixel|19|21|1",
                        "lcd SetMatrixPixel|111|47|1",
                        "led SetLEDState|1|0",
                    }));
    // Row 5 is where the cursor is expected once the drawing is done.
    EXPECT_EQ(f.cursor.row, 5);
}

// Only the 100 bytes that exist send dots; the rest of the picture stays dark.
TEST(Commands, DrawOfAShortFileCountsTheMissingBytesDark) {
    FakeConsole f;
    f.files.files["short"] = std::vector<std::uint8_t>(100, 1);
    f.console.execute("draw short");
    int pixels = 0;
    for (auto& c : f.commands())
        if (c.rfind("lcd SetMatrixPixel", 0) == 0) ++pixels;
    EXPECT_EQ(pixels, 100);
}

// "draw" with no name fails like a missing file. The board is not cleared, the two message lines
// go to rows 1 and 2, and LED 1 still ends off.
TEST(Commands, DrawOfAFileThatCannotBeOpenedSaysSoAndLeavesTheBoard) {
    for (const char* line : {"draw missing", "draw"}) {
        FakeConsole f;
        f.cursor.row = 0;
        f.console.execute(line);
        EXPECT_EQ(f.commands(), expect({
                                    "led SetLEDColor|1|65280",
                                    "led SetLEDState|1|1",
                                    "lcd WriteMatrixText|1|9|Konnte Bild|1",
                                    "lcd WriteMatrixText|1|17|nicht \xF6"
                                    "ffnen|1",
                                    "led SetLEDState|1|0",
                                }))
            << line;
    }
}

// execute returns false only for "exit". After the farewell and a one-second pause the light goes
// off, LEDs 1 to 7 turn red (255) and LED 0 switches off.
TEST(Commands, ExitSaysGoodByAndPutsTheLampsIntoTheirEndState) {
    FakeConsole f;
    f.cursor.row = 3;
    f.cursor.column = 9;
    EXPECT_FALSE(f.console.execute("exit"));
    const Events events = f.log.take();
    Events sent;
    for (auto& e : events)
        if (e != "wait 100") sent.push_back(e);
    EXPECT_EQ(sent, expect({
                        "lcd ClearMatrixBoard",
                        "lcd WriteMatrixText|1|1|good by !!!|1",
                        "wait 1000",
                        "lcd DisablePelmoraLight",
                        "led SetLEDColor|1|255",
                        "led SetLEDState|1|1",
                        "led SetLEDColor|2|255",
                        "led SetLEDState|2|1",
                        "led SetLEDColor|3|255",
                        "led SetLEDState|3|1",
                        "led SetLEDColor|4|255",
                        "led SetLEDState|4|1",
                        "led SetLEDColor|5|255",
                        "led SetLEDState|5|1",
                        "led SetLEDColor|6|255",
                        "led SetLEDState|6|1",
                        "led SetLEDColor|7|255",
                        "led SetLEDState|7|1",
                        "led SetLEDState|0|0",
                    }));
    // Even the last state command is followed by its "wait 100".
    EXPECT_EQ(events.back(), "wait 100");
}

// Picture editing.
struct EditRun {
    FakeConsole f;
    Events sent;  // without the waits
    Events all;
    void run(const std::string& line) {
        f.console.execute(line);
        all = f.log.take();
        for (auto& e : all)
            if (e.rfind("wait", 0) != 0) sent.push_back(e);
    }
};

// Each pass first redraws the cursor dot as the inverse of the pixel under it. A move then
// restores the old pixel and shows the cursor at its new place. Right then Down reach picture (1,
// 1), shown at (17, 21). Enter lights that pixel, so the next pass shows the cursor dark there.
// The saved byte is 96·1 + 1 = 97. Saving turns LED 1 red, then off, and puts LED 2 back to red.
TEST(PictureEditing, NewFileFlipsOnePixelAndSavesTheWholePicture) {
    EditRun r;
    r.f.keyboard.add({});
    r.f.keyboard.add({Key::Right});
    r.f.keyboard.add({Key::Down});
    r.f.keyboard.add({Key::Enter});
    r.f.keyboard.add({Key::Escape});
    r.run("edit neu");
    ASSERT_EQ(r.f.files.files.count("neu"), 1u);
    const auto& saved = r.f.files.files["neu"];
    ASSERT_EQ(saved.size(), 2688u);
    for (size_t i = 0; i < saved.size(); ++i) EXPECT_EQ(saved[i], i == 96 + 1 ? 1 : 0) << i;
    EXPECT_EQ(r.sent, expect({
                          "led SetLEDColor|1|65280",    "led SetLEDState|1|1",  // loading
                          "led SetLEDState|1|0",        "lcd ClearMatrixBoard",
                          "led SetLEDColor|2|65280",    "led SetLEDState|2|1",  // editing
                          "lcd SetMatrixPixel|16|20|1",                         // pass 1
                          "lcd SetMatrixPixel|16|20|1",                         // pass 2
                          "lcd SetMatrixPixel|16|20|0",                         //   restore
                          "lcd SetMatrixPixel|17|20|1",                         //   new place
                          "lcd SetMatrixPixel|17|20|1",                         // pass 3
                          "lcd SetMatrixPixel|17|20|0", "lcd SetMatrixPixel|17|21|1",
                          "lcd SetMatrixPixel|17|21|1",                         // pass 4: Enter
                          "lcd SetMatrixPixel|17|21|0",                         // pass 5: inverted
                          "led SetLEDColor|1|255",      "led SetLEDState|1|1",  // saving
                          "led SetLEDState|1|0",        "led SetLEDColor|2|255",
                          "led SetLEDState|2|1",
                      }));
    EXPECT_EQ(r.f.cursor.row, 5);
}

// Bytes 1 and 3 are the picture's (1, 0) and (3, 0), drawn at x 17 and 19 of row 20. The missing
// 2684 bytes are saved as zeros.
TEST(PictureEditing, ShortFileIsDrawnAndRewrittenAtFullLength) {
    EditRun r;
    r.f.files.files["kurz"] = {0, 1, 0, 1};
    r.f.keyboard.add({Key::Escape});
    r.run("edit kurz");
    const auto& saved = r.f.files.files["kurz"];
    ASSERT_EQ(saved.size(), 2688u);
    EXPECT_EQ(saved[1], 1);
    EXPECT_EQ(saved[3], 1);
    EXPECT_EQ(std::count(saved.begin(), saved.end(), 0), 2686);
    int drawn = 0;
    for (auto& e : r.sent)
        if (e == tabs("lcd SetMatrixPixel|17|20|1") || e == tabs("lcd SetMatrixPixel|19|20|1"))
            ++drawn;
    EXPECT_EQ(drawn, 2);
}

// Left and Up at (0, 0) do nothing. 120 Rights stop at x 95 and 40 Downs at y 27, so Enter flips
// the very last byte, 96·27 + 95 = 2687.
TEST(PictureEditing, CursorStaysInsideThePicture) {
    EditRun r;
    r.f.keyboard.add({Key::Left, Key::Up});  // at (0, 0): nothing moves
    r.f.keyboard.add({Key::Right}, 120);
    r.f.keyboard.add({Key::Down}, 40);
    r.f.keyboard.add({Key::Enter});
    r.f.keyboard.add({Key::Escape});
    r.run("edit rand");
    const auto& saved = r.f.files.files["rand"];
    ASSERT_EQ(saved.size(), 2688u);
    EXPECT_EQ(saved[96 * 27 + 95], 1);  // the bottom-right corner, where the cursor stopped
    EXPECT_EQ(std::count(saved.begin(), saved.end(), 1), 1);
}

// All four keys are held in one pass; Escape comes last, so the flip at (1, 1) is made before the
// picture is saved.
TEST(PictureEditing, KeysOfOnePassActInOrderAndEscapeEndsAfterThem) {
    EditRun r;
    r.f.keyboard.add({Key::Right, Key::Down, Key::Enter, Key::Escape});
    r.run("edit eins");
    const auto& saved = r.f.files.files["eins"];
    EXPECT_EQ(saved[96 + 1], 1);
    EXPECT_TRUE(r.f.keyboard.done());
}

// A byte of 255 counts as lit, so flipping it writes 0.
TEST(PictureEditing, EnterFlipsLitPixelsWhateverTheirByte) {
    EditRun r;
    std::vector<std::uint8_t> pic(SwrPicture::kBytes, 0);
    pic[0] = 255;
    r.f.files.files["bild"] = pic;
    r.f.keyboard.add({Key::Enter});
    r.f.keyboard.add({Key::Escape});
    r.run("edit bild");
    EXPECT_EQ(r.f.files.files["bild"][0], 0);
}

TEST(PictureEditing, FileThatCannotBeWrittenLosesTheEditsQuietly) {
    EditRun r;
    // Writes fail here, and "edit" has no file name, so nothing is stored under any name.
    r.f.files.writable = false;
    r.f.keyboard.add({Key::Escape});
    r.run("edit");
    EXPECT_TRUE(r.f.files.files.empty());
    // The LEDs still go through saving and back.
    EXPECT_EQ(Events(r.sent.end() - 5, r.sent.end()),
              expect({"led SetLEDColor|1|255", "led SetLEDState|1|1", "led SetLEDState|1|0",
                      "led SetLEDColor|2|255", "led SetLEDState|2|1"}));
}

}  // namespace
}  // namespace lumadex::testing
