// The README's examples, run as they stand: each example is kept here exactly as the README
// shows it (a test fails when the README no longer does), and run by the shell in a scratch
// folder whose build/ is this build. The installed module's folder /usr/lib/vantrel/ is the
// only thing replaced, by the build's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/scratch_folder.h"
#include "tests/support/started_child.h"
#include "tools/lumadex_demo/console_driver.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::read_file;
using test_support::run_to_end;

const fs::path kBuildBin = fs::path(BUILD_DIR) / "bin";
constexpr auto kShellLimit = 120s;

// The README's indented code block holding these lines (given without the indent), one after
// another.
::testing::AssertionResult shown_in_readme(const std::string& example) {
    static const std::string readme = read_file(fs::path(SOURCE_DIR) / "README.md");
    std::istringstream lines(example);
    std::string block, line;
    while (std::getline(lines, line)) block += (line.empty() ? "" : "    ") + line + "\n";
    if (readme.find(block) != std::string::npos) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the README no longer shows:\n" << block;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class ReadmeExamples : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directory(dir_ / "build");
        fs::create_directory_symlink(kBuildBin, dir_ / "build" / "bin");
    }
    // Runs the example in the scratch folder with the built programs first on the PATH, as
    // for a user who installed them.
    test_support::FinishedRun shell(const std::string& example, const std::string& env = "") {
        const std::string script = "cd '" + dir_.string() + "' && export PATH='" +
                                   kBuildBin.string() + "':\"$PATH\" " + env + " && " +
                                   replaced(example, "/usr/lib/vantrel/", kBuildBin.string() + "/");
        return run_to_end({"/bin/sh", "-c", script}, kShellLimit);
    }

    test_support::ScratchFolder folder_{"readme"};
    const fs::path& dir_ = folder_.path();
};

TEST_F(ReadmeExamples, VantrelSendByHandAnswersTheBoardsStatus) {
    const std::string example =
        R"(printf 'EnablePelmoraLight\n!status\n' | build/bin/vantrel-send build/bin/Pelmora.dll)";
    ASSERT_TRUE(shown_in_readme(example));
    const auto run = shell(example);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("LCD-Matrix-Board-Modull is runing ..."), std::string::npos)
        << run.output;
}

// Record a board program once, keep its picture, and check later versions against it: the
// check passes for the same program and fails for one that draws something else.
TEST_F(ReadmeExamples, RecordOnceThenCheckEveryVersion) {
    const std::string keep =
        R"(# once: record a run of your program (any host: your own, discotrel, lumadex) ...
VANTREL_RECORD=session.rec ./my-board-program
# ... and keep the board it draws (look at board.png, then commit both files)
xvfb-run -a vantrel-send --fast --png board.png /usr/lib/vantrel/Pelmora.dll < session.rec
)";
    const std::string check =
        R"(# in CI, for every version: run it recorded and compare its board with the picture
rm -f run.rec
xvfb-run -a sh -c 'VANTREL_RECORD=run.rec ./my-board-program &&
    vantrel-send --fast --expect board.png /usr/lib/vantrel/Pelmora.dll < run.rec'
)";
    ASSERT_TRUE(shown_in_readme(keep + "\n" + check));

    // A board program of the user's own: any host of the module does; here vantrel-send.
    auto board_program = [&](const std::string& text) {
        folder_.program("my-board-program",
                        "printf 'EnablePelmoraLight\\nWriteMatrixText\\t10\\t25\\t" + text +
                            "\\t1\\n' | vantrel-send --fast '" +
                            (kBuildBin / "Pelmora.dll").string() + "' >/dev/null\n");
    };
    board_program("version one");
    auto run = shell(keep);
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_TRUE(fs::exists(dir_ / "board.png"));

    run = shell(check);
    EXPECT_EQ(run.status, 0) << run.output;

    board_program("version two");
    run = shell(check);
    EXPECT_NE(run.status, 0) << "a board that changed passed the check:\n" << run.output;
    EXPECT_TRUE(fs::exists(dir_ / "board.diff.png"));
}

// A picture converted as the README says, then drawn by the console with the typed command
// the README gives.
TEST_F(ReadmeExamples, ConsoleDrawsAPictureMadeWithPixlane) {
    x_session::XSession x;
    if (!x.connected()) GTEST_SKIP() << "needs an X display";
    const std::string convert = "pixlane logo.jpg logo.swr && mv logo.swr logo";
    const std::string typed = "draw logo";
    static const std::string readme = read_file(fs::path(SOURCE_DIR) / "README.md");
    ASSERT_NE(readme.find("`" + convert + "`, then `" + typed + "`"), std::string::npos);

    // A photo to start from: the console's sample picture as a JPEG.
    const std::string sample = (fs::path(SOURCE_DIR) / "assets/lumadex/sample.swr").string();
    auto run = shell("pixlane '" + sample + "' logo.jpg");
    ASSERT_EQ(run.status, 0) << run.output;
    run = shell(convert);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string picture = read_file(dir_ / "logo");
    ASSERT_EQ(picture, read_file(sample)) << "the round trip through JPEG changed the picture";

    auto console = test_support::start_child({(kBuildBin / "lumadex").string()}, dir_.string());
    ASSERT_TRUE(console);
    lumadex_demo::ConsoleDriver driver(x);
    ASSERT_TRUE(driver.attach());
    ASSERT_TRUE(driver.wait_led(2, lumadex_demo::kLedGreen, 20s)) << "no prompt";
    ASSERT_TRUE(driver.type_command(typed));
    const lumadex_demo::BoardView v = driver.board();
    // The picture's 96 x 28 dots, centred below the prompt row.
    for (int y = 0; y < 28; ++y)
        for (int x0 = 0; x0 < 96; ++x0)
            ASSERT_EQ(v.lit(16 + x0, 20 + y), picture[96 * y + x0] != 0)
                << "dot " << x0 << "," << y << " of the picture";
    ASSERT_TRUE(driver.type_command("exit", false));
    EXPECT_TRUE(console->wait_for_exit(20s).has_value());
}

// The IDE's preferences written as the README shows, and the IDE then keeps the stand-in
// compiler running.
TEST_F(ReadmeExamples, IdeStartsTheCompilerNamedInThePreferences) {
    x_session::XSession x;
    if (!x.connected()) GTEST_SKIP() << "needs an X display";
    const std::string prefs = R"(mkdir -p ~/.local/share/quillon
printf '[PureBasic]\r\nPBCompiler = %s\r\nPBDebugger = %s\r\n' \
    "$PWD/build/bin/pbcompiler.exe" "$PWD/build/bin/PBDebugger.exe" \
    > ~/.local/share/quillon/PureBasic.ini
build/bin/quillon)";
    ASSERT_TRUE(shown_in_readme(prefs));
    const std::string home = "export HOME='" + dir_.string() + "' && unset QUILLON_DRIVE_C";
    auto ide = test_support::start_child(
        {"/bin/sh", "-c",
         "cd '" + dir_.string() + "' && " + home + " && " +
             replaced(prefs, "build/bin/quillon", "exec build/bin/quillon")});
    ASSERT_TRUE(ide);
    // The compiler is the IDE's child; /proc names it.
    auto compiler_running = [&] {
        for (const auto& e : fs::directory_iterator("/proc")) {
            const std::string stat = read_file(e.path() / "stat");
            const size_t name_end = stat.rfind(')');
            if (name_end == std::string::npos) continue;
            std::istringstream rest(stat.substr(name_end + 2));
            std::string state;
            int parent = 0;
            rest >> state >> parent;
            if (parent == ide->id() && stat.find("(pbcompiler.exe)") != std::string::npos)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(x_session::wait_until(compiler_running, 20s))
        << read_file(dir_ / ".local/share/quillon/PureBasic.ini");
}

}  // namespace
