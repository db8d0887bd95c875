// The command reference: what the generator writes for a table, the built page as groff
// formats it, and the examples it gives, each carried out by its board.
#include "tools/command_reference/command_reference.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "modules/api/vantrel_module.h"
#include "modules/frame/module_frame.h"
#include "modules/pelmora/lcd_board.h"
#include "modules/quistel/led_board.h"
#include "tests/support/started_child.h"

namespace {

using command_reference::BoardCommands;
using command_reference::family_boards;
using namespace std::chrono_literals;

std::string reference_for(const std::vector<BoardCommands>& boards) {
    std::ostringstream out;
    command_reference::write_command_reference(out, boards);
    return out.str();
}

// The built page as a reader sees it: plain text, no bold, no hyphenation.
std::string formatted_page() {
    const auto run = test_support::run_to_end(
        {"/bin/sh", "-c",
         "LC_ALL=C groff -man -Tascii -P-cbou -rHY=0 -rLL=200n '" COMMAND_REFERENCE_PATH
         "' 2>/dev/null"},
        20s);
    EXPECT_EQ(run.status, 0);
    return run.output;
}

TEST(CommandReference, ARowAddedToATableAppearsWithItsFieldsAndExample) {
    constexpr vantrel::CommandField kFields[] = {
        {"Q", vantrel::FieldKind::Number, "how many sparkles", "sparkles", "0..9"},
        {"WHAT", vantrel::FieldKind::Text, "the sparkle's name", "", ""},
    };
    const vantrel::CommandDoc extra{"SparkleMatrix", kFields, "Makes the board sparkle.",
                                    "SparkleMatrix\t3\tstar"};
    auto boards = family_boards();
    EXPECT_EQ(reference_for(boards).find("SparkleMatrix"), std::string::npos);
    boards[1].commands.push_back(extra);
    const std::string page = reference_for(boards);
    for (const char* text :
         {".SS \\fBSparkleMatrix\\fR \\fIQ\\fR \\fIWHAT\\fR", "Makes the board sparkle.",
          "how many sparkles (number, in sparkles): 0..9.", "the sparkle's name (text).",
          "SparkleMatrix\\et3\\etstar"})
        EXPECT_NE(page.find(text), std::string::npos) << text;
    // In the LED board's section, after its own commands.
    EXPECT_GT(page.find("SparkleMatrix"), page.find("SetLEDState"));
}

TEST(CommandReference, TheBuiltPageFormatsWithoutAWarning) {
    const auto run = test_support::run_to_end(
        {"/bin/sh", "-c",
         "LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8 '" COMMAND_REFERENCE_PATH "' 2>&1; echo $?"},
        20s);
    EXPECT_EQ(run.output, "0\n");
}

TEST(CommandReference, TheBuiltPageListsEveryCommandOfBothBoardsWithItsExample) {
    const std::string page = formatted_page();
    for (const BoardCommands& board : family_boards()) {
        ASSERT_FALSE(board.commands.empty());
        for (const vantrel::CommandDoc& command : board.commands) {
            SCOPED_TRACE(std::string(command.name));
            std::string synopsis(command.name);
            for (const vantrel::CommandField& field : command.fields)
                synopsis += " " + std::string(field.name);
            EXPECT_NE(page.find("   " + synopsis + "\n"), std::string::npos) << synopsis;
            EXPECT_NE(page.find("   " + command_reference::visible_line(command.example) + "\n"),
                      std::string::npos);
        }
    }
}

TEST(CommandReference, TheBuiltPageGivesEveryExportAndEachBoardsTexts) {
    const std::string page = formatted_page();
#define EXPECT_EXPORT(name, params, args) \
    EXPECT_NE(page.find("\n       " #name #args), std::string::npos) << #name;
    VANTREL_MODULE_EXPORTS(EXPECT_EXPORT)
#undef EXPECT_EXPORT
    for (const BoardCommands& board : family_boards())
        for (const char* text : {board.texts->closed, board.texts->stopped, board.texts->removed})
            EXPECT_NE(page.find(std::string(board.module_file) + ": \"" + text + "\""),
                      std::string::npos)
                << text;
    EXPECT_NE(page.find("red + 256 x green + 65536 x blue"), std::string::npos);
}

// A board with its frame and a headless display, up and ready.
template <class Board>
struct StartedBoard {
    Board board;
    vantrel::ModuleFrame frame{board, platform::open_headless_window};

    StartedBoard() {
        frame.init();
        EXPECT_STREQ(frame.start(0, 0), "ready");
        const auto give_up = std::chrono::steady_clock::now() + 5s;
        while (std::string(frame.ready()) != "yes" && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(1ms);
        EXPECT_STREQ(frame.ready(), "yes");
    }
    void send(std::string_view line) { frame.setcommand(std::string(line).c_str()); }
};

// Everything a command can change: the picture's pixels, and what the board keeps beside it.
std::vector<std::uint32_t> lcd_state(pelmora::LcdBoard& b) {
    std::vector<std::uint32_t> state;
    for (int y = 0; y < pelmora::kPictureHeight; ++y)
        for (int x = 0; x < pelmora::kPictureWidth; ++x) state.push_back(b.picture_pixel(x, y));
    for (int n = 0; n < pelmora::kArrayBytes; ++n) state.push_back(b.array_byte(n));
    return state;
}
std::vector<std::uint32_t> led_state(quistel::LedBoard& b) {
    std::vector<std::uint32_t> state;
    for (int y = 0; y < quistel::kPictureHeight; ++y)
        for (int x = 0; x < quistel::kPictureWidth; ++x) state.push_back(b.picture_pixel(x, y));
    for (int led = 0; led < quistel::kLedCount; ++led)
        state.push_back(static_cast<std::uint32_t>(b.colour(led)));
    return state;
}

// Whether the example changes its board when sent in one of the starting states.
template <class Board>
bool changes_board(std::string_view example, const std::vector<std::vector<std::string>>& starts,
                   std::vector<std::uint32_t> (*state)(Board&)) {
    for (const auto& start : starts) {
        StartedBoard<Board> b;
        for (const std::string& line : start) b.send(line);
        const auto before = state(b.board);
        b.send(example);
        if (state(b.board) != before) return true;
    }
    return false;
}

TEST(CommandReference, EveryExampleChangesItsBoard) {
    const auto boards = family_boards();
    // A dot on the board and another in the Array, with the light off and on, so that clearing,
    // scrolling, showing the Array and either light command each have something to change.
    const std::vector<std::vector<std::string>> lcd_starts = {
        {"SetMatrixPixel\t100\t40\t1", "SetArrayPixel\t50\t20\t1"},
        {"EnablePelmoraLight", "SetMatrixPixel\t100\t40\t1", "SetArrayPixel\t50\t20\t1"},
    };
    for (const vantrel::CommandDoc& command : boards[0].commands)
        EXPECT_TRUE(changes_board<pelmora::LcdBoard>(command.example, lcd_starts, lcd_state))
            << command.example;

    // Every LED with a colour of its own, all of them off.
    std::vector<std::string> coloured;
    for (int led = 0; led < quistel::kLedCount; ++led)
        coloured.push_back("SetLEDColor\t" + std::to_string(led) + "\t" +
                           std::to_string(0x00FF00 + led));
    for (const vantrel::CommandDoc& command : boards[1].commands)
        EXPECT_TRUE(changes_board<quistel::LedBoard>(command.example, {coloured}, led_state))
            << command.example;
}

// The check above is no formality: a line the board does not carry out changes nothing.
TEST(CommandReference, ALineNoBoardKnowsChangesNothing) {
    EXPECT_FALSE(changes_board<pelmora::LcdBoard>("SetLEDState\t2\t1", {{}}, lcd_state));
    EXPECT_FALSE(changes_board<quistel::LedBoard>("ClearMatrixBoard", {{}}, led_state));
}

}  // namespace
