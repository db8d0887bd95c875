// vantrel-send started as a user starts it: wrong options and option values, and the warning
// about a script line whose command the loaded board does not have.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "tests/support/scratch_folder.h"
#include "tests/support/started_child.h"

namespace {

using test_support::read_file;
using test_support::ScratchFolder;
using test_support::write_file;
using namespace std::chrono_literals;

// The status is -1 when the child cannot be started or does not end within 60 seconds.
struct SendRun {
    int status;
    std::string out, err;
};

class VantrelSendTest : public ::testing::Test {
  protected:
    // vantrel-send with the options (shell words) and the script on standard input.
    SendRun send(const std::string& options, const std::string& script,
                 const std::string& env = "") {
        // The script is a file in the scratch folder. The shell's relative redirections find it
        // because the child runs in that folder.
        write_file(folder_.path() / "script", script);
        // env goes in front as shell words, so "VANTREL_RECORD=rec" sets that variable for the
        // vantrel-send command alone.
        const auto child = test_support::start_child(
            {"/bin/sh", "-c",
             env + " '" VANTREL_SEND_PATH "' " + options + " < script > out 2> err"},
            folder_.path());
        if (!child) return {-1, "", ""};
        const int status = child->wait_for_exit(60s).value_or(-1);
        return {status, read_file(folder_.path() / "out"), read_file(folder_.path() / "err")};
    }

    ScratchFolder folder_{"vantrel-send"};
};

// Each wrong option must give exit status 2, exactly one line on standard error and nothing on
// standard output.
TEST_F(VantrelSendTest, AWrongOptionOrValueIsNamedInOneLine) {
    const struct {
        const char* options;
        int status;
        const char* message;
    } cases[] = {
        {"--foo", 2, "vantrel-send: unknown option --foo (see vantrel-send --help)\n"},
        {"-x", 2, "vantrel-send: unknown option -x (see vantrel-send --help)\n"},
        {"--hold abc", 2, "vantrel-send: --hold wants a number, not \"abc\"\n"},
        {"--hold 1.5s", 2, "vantrel-send: --hold wants a number, not \"1.5s\"\n"},
        {"--hold -1", 2, "vantrel-send: --hold wants a number, not \"-1\"\n"},
        {"--hold ''", 2, "vantrel-send: --hold wants a number, not \"\"\n"},
        {"--at x 5", 2, "vantrel-send: --at wants a number, not \"x\"\n"},
        {"--at 5 12y", 2, "vantrel-send: --at wants a number, not \"12y\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const SendRun r = send(std::string(c.options) + " '" PELMORA_PATH "'", "");
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(r.out, "") << "nothing started";
    }
    // An option placed after the module path with nothing following it needs its own message.
    const SendRun missing = send("'" PELMORA_PATH "' --hold", "");
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "vantrel-send: --hold needs a value (see vantrel-send --help)\n");
}

TEST_F(VantrelSendTest, NumericValuesThatAreNumbersAreTaken) {
    // A leading minus is taken here as part of --at's number, unlike "--hold -1" above. The move
    // report is expected as a tab-separated line.
    const SendRun r = send("--at -20 30 --hold 0.05 '" PELMORA_PATH "'", "!move\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("\n-20\t30\n"), std::string::npos) << r.out;
}

TEST_F(VantrelSendTest, ACommandTheBoardDoesNotHaveIsSentWithAWarningThatNamesItsLine) {
    const struct {
        const char* module;
        const char* script;
        const char* warnings;
    } cases[] = {
        {PELMORA_PATH, "ClearMatrixBoard\n\nSetLEDState\t1\t1\nclearmatrixboard\n",
         "vantrel-send: line 3: \"SetLEDState\" is no command of the LCD matrix board; sent all "
         "the same\n"
         "vantrel-send: line 4: \"clearmatrixboard\" is no command of the LCD matrix board; sent "
         "all the same\n"},
        {QUISTEL_PATH, "SetLEDColor\t1\t255\nSetLEDState\t1\t1\nDrawMatrixBox\t1\t1\t5\t5\t1\n",
         "vantrel-send: line 3: \"DrawMatrixBox\" is no command of the LED board; sent all the "
         "same\n"},
        {PELMORA_PATH, "WriteMatrixText\t1\t1\tSetLEDState\t1\n!status\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const SendRun r = send("'" + std::string(c.module) + "'", c.script, "VANTREL_RECORD=rec");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, c.warnings);
        // Warnings go to standard error only.
        EXPECT_EQ(r.out.find("sent all the same"), std::string::npos);
        // Every line reached the module all the same: its recording holds each command.
        const std::string recording = read_file(folder_.path() / "rec");
        const std::string script = c.script;
        // Every script here ends with a line feed, so end is always found.
        for (size_t at = 0; at < script.size();) {
            const size_t end = script.find('\n', at);
            std::string line = script.substr(at, end - at);
            at = end + 1;
            // Blank lines and '!' lines are not looked for in the recording.
            if (line.empty() || line[0] == '!') continue;
            // Script tabs and the recording's two-character "\t" both become '#', so the
            // comparison does not depend on how the recording writes a tab. For example,
            // "SetLEDState\t1\t1" becomes "SetLEDState#1#1".
            std::replace(line.begin(), line.end(), '\t', '#');
            std::string recorded = recording;
            size_t tab = 0;
            while ((tab = recorded.find("\\t", tab)) != std::string::npos)
                recorded.replace(tab, 2, "#");
            EXPECT_NE(recorded.find(" " + line + "\n"), std::string::npos) << line << recording;
        }
        // Removing the file lets the next case's recording start fresh.
        std::filesystem::remove(folder_.path() / "rec");
    }
}

}  // namespace
