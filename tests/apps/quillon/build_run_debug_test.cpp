// The IDE's logic with a scripted window: source files, the four build commands and their
// request lines, what runs after "SUCCESS", the debugger run with its options file and the
// preferences file, the toggles and the settings. Compilers, programs and debuggers are real
// child processes (shell programs, and the stand-in compiler).
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <chrono>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "apps/quillon/drive_paths.h"
#include "apps/quillon/ide.h"
#include "apps/quillon/line_endings.h"
#include "apps/quillon/menu_table.h"
#include "tests/apps/quillon/link_fixture.h"
#include "tests/apps/quillon/test_environment.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using quillon::BoxKind;
using quillon::Ide;
using quillon::Item;
using quillon::Pref;
using quillon_test::ScratchFolder;
using test_support::read_file;

namespace {

// Splits on '\n' with getline. A last line without a break still counts, a closing '\n' adds no
// empty line, a CR stays inside its line, and empty text gives no lines at all.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// One call the IDE made on the window. The fields are reused for message boxes, and the defaulted
// == lets a test compare a whole record at once.
struct Requester {
    std::string kind, title, preset, pattern;
    bool operator==(const Requester&) const = default;
};

// The window side of the IDE's logic as plain fields. Every IdePorts call is recorded for the test
// to read, and each file requester takes its answer from a queue the test fills before the
// command.
class ScriptedIdePorts : public quillon::IdePorts {
  public:
    // Returns whatever the test last put in `text`, and set_editor_text writes there too, so a
    // test both feeds the editor and reads what Open loaded.
    std::string editor_text() override { return text; }
    void set_editor_text(const std::string& t) override { text = t; }
    void set_title(const std::string& t) override { title = t; }
    void set_compiler_status(const std::string& t) override { status = t; }
    // The kind is stored as its number in `pattern`, so a box record compares with == like any
    // requester.
    void show_box(const std::string& caption, const std::string& t, BoxKind kind) override {
        boxes.push_back({"box", caption, t, std::to_string(static_cast<int>(kind))});
    }
    std::string open_requester(const std::string& t, const std::string& preset,
                               const std::string& pattern) override {
        return ask({"open", t, preset, pattern});
    }
    std::string save_requester(const std::string& t, const std::string& preset,
                               const std::string& pattern) override {
        return ask({"save", t, preset, pattern});
    }
    // Both maps are read with operator[], which inserts false for an item never shown, so an
    // untouched item reads as off.
    void show_check_mark(Item item, bool on) override { checks[item] = on; }
    void show_pressed(Item button, bool on) override { pressed[button] = on; }
    int64_t window_state() override { return state; }
    // Keeps the current state, which window_state hands back, and every change in order, so a test
    // can check a minimise followed by a restore.
    void set_window_state(int64_t s) override {
        state = s;
        state_changes.push_back(s);
    }
    void open_settings() override { ++settings_opened; }

    // Records the requester before answering, so a cancelled one is still seen. An empty queue
    // gives the empty string, which the IDE treats as a cancel: nothing opens, is saved or is
    // chosen.
    std::string ask(const Requester& r) {
        requesters.push_back(r);
        if (answers.empty()) return {};
        std::string a = answers.front();
        answers.pop_front();
        return a;
    }

    std::string text, title, status;
    std::vector<Requester> boxes;  // kind "box": title = caption, preset = text, pattern = kind
    std::vector<Requester> requesters;
    // Consumed front first, one answer per requester. Answers left over from one command are used
    // by the next.
    std::deque<std::string> answers;
    std::map<Item, bool> checks, pressed;
    // Starts at 0, so a test that never sets a state hands the IDE 0 to remember.
    int64_t state = 0;
    std::vector<int64_t> state_changes;
    int settings_opened = 0;
};

// A compiler that logs every request line and answers SUCCESS to each COMPILE line and to
// the line "AGAIN" (a SUCCESS without a new build).
const char* kLoggingCompiler =
    "say PureBasic\\t4.00\\tLogged Compiler\\nREADY\\n\n"
    "serve {drive}/requests.log\n";

// How long a program that was started by mistake may take to write its log line.
constexpr auto kWrongRunWatch = 300ms;

// A program that notes where it ran.
const char* kProgram = "append {drive}/program-runs.log {cwd}\\n\n";

// A debugger that keeps what it was given and whether the preferences file was free.
const char* kDebugger =
    "remove {drive}/debugger-args.log\n"
    "append {drive}/debugger-args.log {args}\n"
    "append {drive}/debugger-args.log {cwd}\\n\n"
    "copy {drive}/PB_DebuggerOutput.txt {drive}/options-seen.txt\n"
    "copy {drive}/PureBasic.ini {drive}/prefs-seen.ini\n"
    "remove {drive}/lock-seen.txt\n"
    "held {drive}/PureBasic.ini {drive}/lock-seen.txt\n"
    "append {drive}/PureBasic.ini Favourite = kept\\r\\n\n"
    "append {drive}/debugger-runs.log run\\n\n";

// Where the IDE tests keep their files. The IDE takes every "C:\\" path it is given for a
// file on its drive, which the tests move to a folder of their own; on Windows their files
// must therefore lie off drive C: to be found where they are: in the folder the test runs in,
// the build's programs folder (under Wine on drive Z:).
std::filesystem::path scratch_base() {
#ifdef _WIN32
    // Files here are found where they lie, since the IDE only redirects paths on drive C:.
    return std::filesystem::current_path();
#else
    // Off Windows there is no drive letter, so the system's temporary folder serves.
    return std::filesystem::temp_directory_path();
#endif
}

// Each test gets a scratch folder holding a "drive" folder that QUILLON_DRIVE_C points to, a
// logging compiler, a debugger and two copies of the logging program. A test calls start() before
// any command, and the helpers below poll the logs the scripted programs write.
class IdeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        drive_ = folder_.path() / "drive";
        fs::create_directories(drive_);
        // Set before preferences_path() is called below. The tests then find the preferences at
        // drive_/PureBasic.ini.
        quillon_test::set_environment("QUILLON_DRIVE_C", drive_.string().c_str());
        // The paths are kept, so start() can put them into the settings in place of what the
        // preferences hold.
        compiler_ = program("pbcompiler.exe", kLoggingCompiler);
        debugger_ = program("dbg/PBDebugger.exe", kDebugger);
        // The program is placed both in the drive root, where unnamed sources are built, and in
        // src, where saved sources are built. Its log line is the folder it ran in.
        program("drive/PB_CompilerOutput.exe", kProgram);
        program("src/PB_CompilerOutput.exe", kProgram);
        // Ends with the separator, so a file name can be appended directly.
        src_ = (folder_.path() / "src").string() + quillon::kSeparator;
        // Held in an optional, so TearDown can close it before it clears the drive variable.
        prefs_.emplace(quillon::preferences_path());
    }
    // The drive goes with the folder, after the IDE and its preferences are done with it:
    // other tests built into the same program (on Windows) find the system's own drive.
    void TearDown() override {
        // The IDE goes first, because it was built on *prefs_ and may still use it. The
        // preferences go next, and the variable is cleared last.
        ide_.reset();
        prefs_.reset();
        quillon_test::set_environment("QUILLON_DRIVE_C", nullptr);
    }

    // Opens the preferences and starts the IDE's logic on them.
    Ide& start(const std::function<void(quillon::IdeSettings&)>& change = {}) {
        EXPECT_TRUE(prefs_->open());
        // The scripted compiler and debugger replace the stored paths, and `change` runs last. A
        // test can therefore replace even those, as the dying compiler and the debugger named
        // spoiler do.
        quillon::IdeSettings settings = quillon::read_settings(prefs_->document());
        settings.compiler_path = compiler_;
        settings.debugger_path = debugger_;
        if (change) change(settings);
        ide_ = std::make_unique<Ide>(ports_, *prefs_, settings, 3s);
        // Toggles are shown before the compiler starts. The first test checks the check marks and
        // pressed buttons right after start().
        ide_->show_toggles();
        // Reads the compiler's banner into the title. With kLoggingCompiler the title becomes its
        // third tab field, "Logged Compiler".
        ide_->start_compiler();
        return *ide_;
    }

    std::string drive(const std::string& name) const { return (drive_ / name).string(); }
    // Writes `script` as an executable under the scratch folder and returns its path.
    std::string program(const fs::path& name, const std::string& script) const {
        return quillon_test::scripted(folder_, name, script);
    }

    // Waits for the logged request lines to reach `count`.
    std::vector<std::string> requests(size_t count) {
        // Polls for up to five seconds and returns the last read even when it is short, so a
        // failing EXPECT_EQ prints the lines that did arrive.
        const auto end = std::chrono::steady_clock::now() + 5s;
        std::vector<std::string> lines;
        while (std::chrono::steady_clock::now() < end) {
            lines = lines_of(read_file(drive_ / "requests.log"));
            if (lines.size() >= count) break;
            std::this_thread::sleep_for(5ms);
        }
        return lines;
    }
    // The compiler appends to this log. Removing it makes the next requests(n) count only lines
    // sent after this point.
    void clear_requests() { fs::remove(drive_ / "requests.log"); }

    // Polls as the main loop does until the success status shows, then once more.
    void poll_success() {
        // Cleared first, so a SUCCESS left by an earlier build cannot end the loop before this
        // build answers.
        ports_.status.clear();
        const auto end = std::chrono::steady_clock::now() + 5s;
        // The IDE only learns the compiler's answer when poll() is called, so nothing runs after
        // SUCCESS until this loop drives it.
        while (ports_.status != quillon::kSuccessStatus && std::chrono::steady_clock::now() < end) {
            ide_->poll();
            std::this_thread::sleep_for(2ms);
        }
        // An ASSERT in a void helper ends only the helper. The calling test goes on after a
        // failure here.
        ASSERT_EQ(ports_.status, quillon::kSuccessStatus);
    }

    // Lines of a log a detached program writes, once it holds `count` of them.
    std::vector<std::string> wait_log(const std::string& name, size_t count) {
        // Like requests(), but for any log a detached program writes. Polling stops as soon as
        // `count` lines are there.
        const auto end = std::chrono::steady_clock::now() + 5s;
        std::vector<std::string> lines;
        while (std::chrono::steady_clock::now() < end) {
            lines = lines_of(read_file(drive_ / name));
            if (lines.size() >= count) break;
            std::this_thread::sleep_for(5ms);
        }
        return lines;
    }
    // The log of a program that must not run (again): nothing announces that it was not
    // started, so the log is watched for as long as a wrongly started program needs to leave
    // its mark, and the watch ends at the first line beyond the `expected` ones.
    std::vector<std::string> watched_log(const std::string& name, size_t expected) {
        // A first read happens at once. With `expected` 0, the loop stops at the first line that
        // shows up, or after kWrongRunWatch with whatever the file holds.
        const auto end = std::chrono::steady_clock::now() + kWrongRunWatch;
        std::vector<std::string> lines = lines_of(read_file(drive_ / name));
        while (lines.size() <= expected && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(5ms);
            lines = lines_of(read_file(drive_ / name));
        }
        return lines;
    }
    // Polls until the condition holds; false when it still does not after the limit.
    static bool wait_for(const std::function<bool()>& condition) {
        // The condition is checked before any sleep, so one that already holds returns true at
        // once. A condition may do work itself, as a poll() does in the dying-compiler test.
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }

    // Declared first, so it is built before every other member and destroyed after all of them.
    ScratchFolder folder_{"ide", scratch_base()};
    fs::path drive_;
    std::string compiler_, debugger_, src_;
    // Declared before ide_, so it outlives the IDE built on it.
    ScriptedIdePorts ports_;
    std::optional<quillon::PreferencesFile> prefs_;
    std::unique_ptr<Ide> ide_;
};

// The option fields, in this order, that a COMPILE line carries when all four compiler options are
// on, as they are by default in these tests.
const std::string kAllOptions = "INLINEASM\tTHREAD\tONERROR\tXPSKIN";

}  // namespace

// RunDebugger is set to 3 to show that any non-zero value counts as on. Of the debugger windows,
// only the profiler is asked to open.
TEST_F(IdeTest, StartShowsTogglesAndTheCompilersTitle) {
    start([](quillon::IdeSettings& s) {
        s.number(Pref::RunDebugger) = 3;
        s.number(Pref::AutoOpenProfiler) = 1;
    });
    EXPECT_EQ(ports_.title, "Logged Compiler");
    EXPECT_TRUE(ports_.checks[Item::RunDebugger]);
    EXPECT_TRUE(ports_.pressed[Item::RunDebugger]) << "any non-zero value is on";
    // Every debugger window item is checked, so exactly one mark, the profiler's, may be on.
    for (int i = 0; i < quillon::kDebuggerWindowCount; ++i) {
        const Item item = quillon::debugger_window_item(i);
        EXPECT_EQ(ports_.checks[item], item == Item::ProfilerWindow) << i;
    }
    // A compiler that started and answered shows no box.
    EXPECT_TRUE(ports_.boxes.empty());
}

TEST_F(IdeTest, BuildAndRunOfAnUnnamedSourceRunsTheProgramInTheDriveRoot) {
    Ide& ide = start();
    // The text already carries CR LF and must reach the compiler's copy unchanged.
    ports_.text = "Debug 1\r\nDebug 2";
    ide.command(Item::BuildAndRun);
    // An unnamed source is copied into the drive root, built there, and searched for includes
    // there. COMPILE has no DEBUGGER field because the toggle is off by default.
    EXPECT_EQ(requests(4), (std::vector<std::string>{
                               "SOURCE\t" + drive("PB_EditorOutput.pb"),
                               "TARGET\t" + drive("PB_CompilerOutput.exe"),
                               "INCLUDEPATH\t" + drive_.string() + quillon::kSeparator,
                               "COMPILE\tPROGRESS\tWARNINGS\t" + kAllOptions + "\tDYNAMICCPU",
                           }));
    EXPECT_EQ(read_file(drive_ / "PB_EditorOutput.pb"), "Debug 1\r\nDebug 2")
        << "exactly the editor's text";
    // The program is started only after a poll() sees SUCCESS. Without this, the run log would
    // stay empty.
    poll_success();
    EXPECT_EQ(wait_log("program-runs.log", 1), std::vector<std::string>{drive_.string()});
    EXPECT_FALSE(fs::exists(drive_ / "debugger-runs.log"));
}

// The two preference keys come in through the settings, while RunDebugger and the variable list
// window are toggled through commands. The tests below check that both paths end up in the
// preferences the debugger sees.
TEST_F(IdeTest, BuildAndRunWithTheDebuggerOnRunsTheDebuggerWithItsOptionsFile) {
    Ide& ide = start([](quillon::IdeSettings& s) {
        s.number(Pref::AutoOpenWatchlist) = 1;
        s.number(Pref::CallOnEnd) = 1;
    });
    ide.command(Item::RunDebugger);
    ide.command(Item::VariableListWindow);
    // Set before the build, so the IDE has a state to restore once the debugger ends.
    ports_.state = quillon::kStateMaximized;
    ide.command(Item::BuildAndRun);
    // at(3) throws when fewer than four lines came, and gtest reports the throw as a failure.
    EXPECT_EQ(requests(4).at(3),
              "COMPILE\tPROGRESS\tWARNINGS\t" + kAllOptions + "\tDEBUGGER\tDYNAMICCPU");
    poll_success();

    // The scripted debugger copied the options file when it started. Each line ends in CR LF, and
    // an empty command line still has its key.
    EXPECT_EQ(read_file(drive_ / "options-seen.txt"), "EXEFILE " + drive("PB_CompilerOutput.exe") +
                                                          "\r\n" +
                                                          "COMMANDLINE \r\n"
                                                          "PREFERENCES " +
                                                          drive("PureBasic.ini") + "\r\n" +
                                                          "WARNINGS DISPLAY\r\n"
                                                          "SOURCEFILE " +
                                                          drive("PB_EditorOutput.pb") + "\r\n");
    // The expected text shows that the debugger got -o and the options file's path, and that it
    // ran in its own folder, dbg.
    EXPECT_EQ(
        read_file(drive_ / "debugger-args.log"),
        "-o|" + drive("PB_DebuggerOutput.txt") + "|" + (folder_.path() / "dbg").string() + "\n");
    // The script's `held` line wrote "free" because the IDE had closed the preferences file while
    // the debugger ran.
    EXPECT_EQ(read_file(drive_ / "lock-seen.txt"), "free\n")
        << "the preferences are closed meanwhile";
    // The preferences were written before the debugger started. The VariableListWindow toggle
    // shows up there as AutoOpenVariableViewer = 1.
    const std::string prefs_seen = read_file(drive_ / "prefs-seen.ini");
    EXPECT_NE(prefs_seen.find("[Debugger]\r\nAutoOpenDebugOutput = 0\r\nAutoOpenWatchlist = 1\r\n"
                              "AutoOpenVariableViewer = 1\r\n"),
              std::string::npos)
        << prefs_seen;
    EXPECT_NE(prefs_seen.find("CallOnStart = 0\r\nCallOnEnd = 1\r\n"), std::string::npos);
    // The window is minimised for the debugger and then set back to the maximised state recorded
    // before the build.
    EXPECT_EQ(ports_.state_changes,
              (std::vector<int64_t>{quillon::kStateMinimized, quillon::kStateMaximized}));
    EXPECT_TRUE(prefs_->is_open()) << "reopened after the debugger";
    EXPECT_FALSE(fs::exists(drive_ / "program-runs.log"))
        << "the debugger run replaces the program run";

    // Quitting writes over the IDE's keys and keeps what the debugger left.
    ide.record_window(ports_.state, 1, 2, 3, 4);
    ide.quit();
    const std::string final_prefs = read_file(drive_ / "PureBasic.ini");
    EXPECT_NE(final_prefs.find("Favourite = kept"), std::string::npos);
    EXPECT_NE(final_prefs.find("MainM = 16777216"), std::string::npos);
    EXPECT_NE(final_prefs.find("RunDebugger = 1"), std::string::npos);
}

// The request goes out with the toggle off, so COMPILE has no DEBUGGER field. The toggle is then
// turned on before SUCCESS arrives, and the debugger runs instead of the program: the action is
// chosen when SUCCESS is read.
TEST_F(IdeTest, FlippingTheToggleAfterTheRequestChangesOnlyTheAfterSuccessAction) {
    Ide& ide = start();
    ide.command(Item::BuildAndRun);
    EXPECT_EQ(requests(4).at(3), "COMPILE\tPROGRESS\tWARNINGS\t" + kAllOptions + "\tDYNAMICCPU");
    ide.command(Item::RunDebugger);
    poll_success();
    EXPECT_EQ(wait_log("debugger-runs.log", 1).size(), 1u);
    EXPECT_TRUE(watched_log("program-runs.log", 0).empty());
}

// RunDebugger is on, yet the COMPILE line below has no DEBUGGER field. The target's preset is the
// source's name with .exe, in the source's folder, and the include path is that folder.
TEST_F(IdeTest, CreateExecutablePresetTargetAndCancel) {
    Ide& ide = start();
    ide.command(Item::RunDebugger);  // never asked for by Create executable
    fs::create_directories(folder_.path() / "proj");
    const std::string demo = (folder_.path() / "proj" / "demo.pb").string();
    // The temporary stream closes at the end of the statement, so the file is complete before Open
    // reads it.
    std::ofstream(demo) << "Debug 1";
    ports_.answers = {demo};
    ide.command(Item::OpenSource);
    ports_.answers = {"/elsewhere/app.exe"};
    ide.command(Item::CreateExecutable);
    EXPECT_EQ(ports_.requesters.back(), (Requester{"save", "Executable erstellen",
                                                   (folder_.path() / "proj" / "demo.exe").string(),
                                                   "Executable (*.exe)|*.exe|Alle Datein|*.*"}));
    EXPECT_EQ(requests(4),
              (std::vector<std::string>{
                  "SOURCE\t" + drive("PB_EditorOutput.pb"),
                  "TARGET\t/elsewhere/app.exe",
                  "INCLUDEPATH\t" + (folder_.path() / "proj").string() + quillon::kSeparator,
                  "COMPILE\tPROGRESS\tWARNINGS\t" + kAllOptions + "\tDYNAMICCPU",
              }));
    poll_success();
    EXPECT_TRUE(watched_log("program-runs.log", 0).empty()) << "Create executable runs nothing";
    EXPECT_TRUE(watched_log("debugger-runs.log", 0).empty());

    // Starting from a cleared log, a new source with a cancelled requester gets the bare default
    // name as preset. It still sends SOURCE, an empty TARGET and INCLUDEPATH, but no COMPILE line.
    clear_requests();
    ide.command(Item::NewSource);
    ide.command(Item::CreateExecutable);  // cancelled
    EXPECT_EQ(ports_.requesters.back().preset, "PB_CompilerOutput.exe");
    EXPECT_EQ(requests(3),
              (std::vector<std::string>{"SOURCE\t" + drive("PB_EditorOutput.pb"), "TARGET\t",
                                        "INCLUDEPATH\t" + drive_.string() + quillon::kSeparator}));
    // AGAIN makes the logging compiler answer SUCCESS with no build, which shows whether any run
    // was queued.
    ide.link().send_line("AGAIN");
    poll_success();
    EXPECT_TRUE(watched_log("program-runs.log", 0).empty())
        << "a cancelled Create executable sets no flag";
}

// A second SUCCESS repeats the last run. Build with debugger queues a debugger run, and Build
// without debugger puts the program run back in its place.
TEST_F(IdeTest, SecondSuccessRepeatsAndBuildWithoutDebuggerClearsTheDebuggerRun) {
    Ide& ide = start();
    ide.command(Item::BuildWithoutDebugger);
    poll_success();
    EXPECT_EQ(wait_log("program-runs.log", 1).size(), 1u);
    ide.link().send_line("AGAIN");
    poll_success();
    EXPECT_EQ(wait_log("program-runs.log", 2).size(), 2u) << "a second SUCCESS runs it again";

    ide.command(Item::BuildWithDebugger);
    poll_success();
    EXPECT_EQ(wait_log("debugger-runs.log", 1).size(), 1u);
    ide.command(Item::BuildWithoutDebugger);
    poll_success();
    EXPECT_EQ(wait_log("program-runs.log", 3).size(), 3u);
    // Watched past the first line: a second debugger run would show up here within kWrongRunWatch.
    EXPECT_EQ(watched_log("debugger-runs.log", 1).size(), 1u)
        << "Build without debugger cleared the debugger flag";
}

// All four options are off, so COMPILE carries none of them. DEBUGGER is still there because this
// is Build with debugger, even though the toggle is off.
TEST_F(IdeTest, OptionsOffAndIconLine) {
    Ide& ide = start([](quillon::IdeSettings& s) {
        for (Pref p : {Pref::InlineAsm, Pref::Thread, Pref::OnError, Pref::XpSkin}) s.number(p) = 0;
        s.number(Pref::Thread) = 2;  // only exactly 1 adds the field
    });
    // The chosen icon adds an ICON line between INCLUDEPATH and COMPILE.
    ports_.answers = {"/icons/app.ico"};
    ide.command(Item::ChooseIcon);
    EXPECT_EQ(ide.icon_path(), "/icons/app.ico");
    ide.command(Item::BuildWithDebugger);
    EXPECT_EQ(requests(5), (std::vector<std::string>{
                               "SOURCE\t" + drive("PB_EditorOutput.pb"),
                               "TARGET\t" + drive("PB_CompilerOutput.exe"),
                               "INCLUDEPATH\t" + drive_.string() + quillon::kSeparator,
                               "ICON\t/icons/app.ico",
                               "COMPILE\tPROGRESS\tWARNINGS\tDEBUGGER\tDYNAMICCPU",
                           }));
}

// The script prints its banner and READY and then ends. The IDE only finds the dead link on the
// next build. It then shows one box, starts the newly set compiler, sends no request, but still
// sets the run flag.
TEST_F(IdeTest, DeadCompilerCrashBoxRestartNoRequestButFlagSet) {
    const std::string dying = program("dying.exe", "say a\\tb\\tDying\\nREADY\\n\n");
    Ide& ide = start([&](quillon::IdeSettings& s) { s.compiler_path = dying; });
    ASSERT_TRUE(wait_for([&] { return !ide.link().alive(); })) << "the compiler did not end";
    // Only the compiler path is changed. Applying it does not replace the dead link, as the box
    // below shows.
    quillon::SettingsValues values = ide.settings_values();
    values.compiler_path = compiler_;
    ide.apply_settings(values);
    // Cleared, so the title checked below can only come from the restart.
    ports_.title.clear();
    ide.command(Item::BuildAndRun);
    ASSERT_EQ(ports_.boxes.size(), 1u);
    EXPECT_EQ(ports_.boxes[0].title, "Fehler");
    EXPECT_EQ(ports_.boxes[0].preset,
              "Der Compiler scheint abgest\xFCrzt oder unerwartet beendet worden zu sein.\r\nEr "
              "wird neu gestartet");
    EXPECT_EQ(ports_.title, "Logged Compiler") << "the new compiler's banner";
    // The restarted compiler got no request, so AGAIN supplies the SUCCESS that the queued run
    // waits for.
    ide.link().send_line("AGAIN");
    poll_success();
    // The compiler logs each line before it answers: with AGAIN answered, a request sent
    // before it would be in the log.
    EXPECT_EQ(requests(1), std::vector<std::string>{"AGAIN"}) << "the request is not sent";
    EXPECT_EQ(wait_log("program-runs.log", 1).size(), 1u) << "the flag was set";
}

// The compiler ends in the middle of a build, after its first answer: the IDE notices on its
// next build, says so once and starts the compiler again, which then answers.
TEST_F(IdeTest, CompilerThatDiesDuringABuildIsNoticedAndRestarted) {
    // serve-once answers a single request and then ends, after the IDE has had its first answer.
    const std::string dying =
        program("dies.exe",
                "say PureBasic\\t4.00\\tShort-lived\\nREADY\\n\nserve-once {drive}/requests.log\n");
    Ide& ide = start([&](quillon::IdeSettings& s) { s.compiler_path = dying; });
    ide.command(Item::BuildAndRun);
    EXPECT_EQ(requests(4).size(), 4u) << "the request reached the compiler";
    // The IDE notices the end only while polling, so poll() is part of the condition.
    ASSERT_TRUE(wait_for([&] {
        ide.poll();
        return !ide.link().alive();
    })) << "the end of the compiler was not noticed";
    EXPECT_EQ(ports_.status, "Kompiliere\t") << "its answer before it ended";
    EXPECT_TRUE(ports_.boxes.empty());

    // Title and log are cleared, so the restart's banner and the next build's requests are told
    // apart from earlier ones.
    ports_.title.clear();
    clear_requests();
    ide.command(Item::BuildAndRun);
    ASSERT_EQ(ports_.boxes.size(), 1u);
    EXPECT_EQ(ports_.boxes[0].preset,
              "Der Compiler scheint abgest\xFCrzt oder unerwartet beendet worden zu sein.\r\nEr "
              "wird neu gestartet");
    EXPECT_EQ(ports_.title, "Short-lived") << "started again";
    EXPECT_TRUE(ide.link().alive());
    // A build on the restarted compiler sends all four lines and adds no second box.
    ide.command(Item::BuildAndRun);
    EXPECT_EQ(requests(4).size(), 4u) << "the new compiler takes requests";
    EXPECT_EQ(ports_.boxes.size(), 1u);
}

TEST_F(IdeTest, EditorOutputThatCannotBeCreated) {
    Ide& ide = start();
    // Made after start(), so the IDE meets a folder where it has to create the compiler's copy of
    // the source.
    fs::create_directories(drive_ / "PB_EditorOutput.pb");  // a folder in its place
    ide.command(Item::BuildWithoutDebugger);
    ASSERT_EQ(ports_.boxes.size(), 1u);
    // The box names the file by its C: path, not by the folder the drive is redirected to.
    EXPECT_EQ(ports_.boxes[0].preset,
              "Konnte Datei : \r\n\t\"C:\\PB_EditorOutput.pb\" nicht erstellen");
    // No request went out, but the run flag was set, so AGAIN's SUCCESS runs the program.
    ide.link().send_line("AGAIN");
    poll_success();
    // Logged before it was answered: nothing was sent ahead of AGAIN.
    EXPECT_EQ(requests(1), std::vector<std::string>{"AGAIN"});
    EXPECT_EQ(wait_log("program-runs.log", 1).size(), 1u);
}

TEST_F(IdeTest, PreferencesThatCannotBeReopenedEndTheProgram) {
    // Puts a folder where the preferences file was, so the IDE cannot reopen its preferences after
    // the debugger.
    const std::string spoiler =
        program("dbg/spoiler.exe", "remove {drive}/PureBasic.ini\nmkdir {drive}/PureBasic.ini\n");
    Ide& ide = start([&](quillon::IdeSettings& s) { s.debugger_path = spoiler; });
    ide.command(Item::BuildWithDebugger);
    poll_success();
    // After poll_success the IDE reports that it must end, and one box says why.
    EXPECT_TRUE(ide.must_end_at_once());
    ASSERT_EQ(ports_.boxes.size(), 1u);
    EXPECT_EQ(ports_.boxes[0].preset,
              "Konnte die Einstellungsdatei nicht \xD6"
              "ffnen oder Erstellen");
}

// The debugger's path from the preferences is Windows-1252; the debugger lies in a folder
// whose name has an "ü" and is started there.
TEST_F(IdeTest, DebuggerInAFolderNamedWithALetterOutsideAscii) {
    // The settings hold the folder name with the single byte \xFC, while the file is created under
    // a UTF-8 name. The run log only appears if the IDE converts the path before starting the
    // debugger.
    const std::string cp1252_path =
        folder_.path().string() + quillon_test::native("/M\xFCller/PBDebugger.exe");
    program(fs::path(u8"M\u00fcller") / "PBDebugger.exe", kDebugger);
    Ide& ide = start([&](quillon::IdeSettings& s) { s.debugger_path = cp1252_path; });
    ide.command(Item::BuildWithDebugger);
    poll_success();
    EXPECT_EQ(wait_log("debugger-runs.log", 1), std::vector<std::string>{"run"});
}

// With a debugger that cannot start, the window is set back to normal right away, and there is no
// box and no forced end.
TEST_F(IdeTest, DebuggerThatCannotBeStartedRestoresTheWindowAtOnce) {
    Ide& ide = start([&](quillon::IdeSettings& s) { s.debugger_path = "/no/such/PBDebugger.exe"; });
    ide.command(Item::BuildWithDebugger);
    poll_success();
    EXPECT_EQ(ports_.state_changes,
              (std::vector<int64_t>{quillon::kStateMinimized, quillon::kStateNormal}));
    // A debugger that fails to start shows no box.
    EXPECT_TRUE(ports_.boxes.empty());
    EXPECT_FALSE(ide.must_end_at_once());
}

// The compiler built from QUILLON_STAND_IN_DIR reports its own banner, builds the source for real,
// and returns compile errors as boxes.
TEST_F(IdeTest, RealStandInCompilerBuildsAProgramThatRuns) {
    const fs::path stand_in = fs::path(QUILLON_STAND_IN_DIR) / "pbcompiler.exe";
    Ide& ide = start([&](quillon::IdeSettings& s) { s.compiler_path = stand_in.string(); });
    EXPECT_EQ(ports_.title,
              "PureBasic 4.00 (" + std::string(stand_in::kSystemName) + " - Stand-in)");
    // Saving under a name in src makes src the folder the program is built into and run in.
    ports_.answers = {src_ + "hello.pb"};
    ports_.text = "CreateFile(0, \"ran.txt\")\nWriteStringN(0, \"hallo\")\nCloseFile(0)\n";
    ide.command(Item::SaveSourceAs);
    // Removes the logging copy placed there by SetUp, so only a freshly built program can write
    // ran.txt.
    fs::remove(src_ + "PB_CompilerOutput.exe");
    ide.command(Item::BuildAndRun);
    poll_success();
    // The built program runs detached, so its file is awaited for up to five seconds.
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (!fs::exists(src_ + "ran.txt") && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(10ms);
    // WriteStringN ends its line with CR LF, and the relative file name shows the program's
    // working folder.
    EXPECT_EQ(read_file(src_ + "ran.txt"), "hallo\r\n")
        << "the built program ran in the source's folder";

    ports_.text = "CompilerError \"kaputt\"\n";
    ide.command(Item::BuildWithoutDebugger);
    const auto until = std::chrono::steady_clock::now() + 5s;
    // An error, like a success, arrives only through poll(), so polling goes on until a box
    // appears.
    while (ports_.boxes.empty() && std::chrono::steady_clock::now() < until) {
        ide.poll();
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(ports_.boxes.size(), 1u);
    // The box text carries the line number and the compiler's message.
    EXPECT_EQ(ports_.boxes[0].preset, "\r\nZeile 1\r\nkaputt");
}

TEST_F(IdeTest, SourceFiles) {
    Ide& ide = start();
    const std::string test_pb = src_ + "Test.PB";
    // The explicit length 16 writes the zero byte and "nach" as well, and binary mode keeps the LF
    // as it is.
    std::ofstream(test_pb, std::ios::binary) << std::string("Debug 1\nvor\0nach", 16);
    ports_.answers = {test_pb};
    ide.command(Item::OpenSource);
    // The first Open has no source yet, so its preset is empty.
    EXPECT_EQ(ports_.requesters.back(),
              (Requester{"open",
                         "Datei \xF6"
                         "ffnen",
                         "", "PureBasic-Quellcode|*.pb;*.pbi|Alle Datein|*.*"}));
    EXPECT_EQ(ports_.text, "Debug 1\nvor") << "up to the first zero byte";
    EXPECT_EQ(ide.source_path(), test_pb);
    EXPECT_EQ(ide.icon_path(), "") << "no Test.ico there";

    // An icon named like the source, with .ico, is taken up by the next Open. That Open's preset
    // is the current source's path.
    std::ofstream(src_ + "Test.ico") << "icon";
    ports_.answers = {test_pb};
    ide.command(Item::OpenSource);
    EXPECT_EQ(ports_.requesters.back().preset, test_pb);
    EXPECT_EQ(ide.icon_path(), src_ + "Test.ico");

    ports_.text = "neu\n";
    ide.command(Item::SaveSource);
    // Test.PB's first break was LF, so the editor's LF text is saved unchanged.
    EXPECT_EQ(read_file(test_pb), "neu\n") << "saved with the file's LF, no line end added";

    ports_.answers = {src_ + "other"};
    ide.command(Item::SaveSourceAs);
    EXPECT_EQ(ports_.requesters.back(),
              (Requester{"save", "Datei speichern", test_pb,
                         "PureBasic-Quellcode|*.pb;*.pbi|Alle Datein|*.*"}));
    EXPECT_EQ(ide.source_path(), src_ + "other") << "no extension added";
    EXPECT_EQ(read_file(src_ + "other"), "neu\n");
    EXPECT_EQ(ide.icon_path(), src_ + "other")
        << "without a source ending the derived icon is the source itself, and it is readable";

    // The answer queue is empty here, so the requester returns "" and counts as a cancel.
    ide.command(Item::OpenSource);  // cancelled: nothing changes
    EXPECT_EQ(ide.source_path(), src_ + "other");
    EXPECT_EQ(ports_.text, "neu\n");

    ide.command(Item::NewSource);
    EXPECT_EQ(ide.source_path(), "");
    EXPECT_EQ(ports_.text, "");
    // Counted before the Save, so exactly one new requester, the Save As one, must follow.
    const size_t asked = ports_.requesters.size();
    ide.command(Item::SaveSource);  // Save of an unnamed source asks; cancelled, it saves nothing
    EXPECT_EQ(ports_.requesters.size(), asked + 1);
    EXPECT_EQ(ports_.requesters.back().title, "Datei speichern");

    // A name that does not exist is opened like an unreadable one.
    const std::string missing = src_ + "missing.pb";
    ports_.answers = {missing};
    ide.command(Item::OpenSource);
    EXPECT_EQ(ports_.text, "") << "an unreadable file opens empty under its name";
    EXPECT_EQ(ide.source_path(), missing);
}

#ifndef _WIN32
// A pipe under a source's name would wait for a writer for ever; it opens empty too. (Windows
// has no named pipes among the files.)
TEST_F(IdeTest, PipeUnderASourcesNameOpensEmpty) {
    Ide& ide = start();
    const std::string pipe = src_ + "pipe.pb";
    // Owner read and write only. The fifo has no writer, so a blocking open would never return.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Text put in beforehand shows that Open empties the editor rather than leaving the old text.
    ports_.text = "old";
    ports_.answers = {pipe};
    ide.command(Item::OpenSource);
    EXPECT_EQ(ports_.text, "");
    EXPECT_EQ(ide.source_path(), pipe);
}
#endif

// A source keeps its own line ending: the editor gets its lines without CR, Save writes them
// back byte for byte, and a line added in the editor (LF) is saved with the file's ending, in
// the source and in the compiler's copy. A new source, or a new name opened, gets CR LF.
TEST_F(IdeTest, SourceLineEndingsRoundTripByteExact) {
    Ide& ide = start();
    const struct {
        const char* name;
        const char* line_end;
    } cases[] = {{"crlf.pb", "\r\n"}, {"lf.pb", "\n"}, {"cr.pb", "\r"}};
    for (const auto& c : cases) {
        const std::string e = c.line_end;
        const std::string path = src_ + c.name;
        // The doubled break checks that an empty line keeps its ending. For "cr.pb" the bytes are
        // "If a\r  b()\r\rEndIf\r".
        const std::string bytes = "If a" + e + "  b()" + e + e + "EndIf" + e;
        test_support::write_file(path, bytes);
        ports_.answers = {path};
        ide.command(Item::OpenSource);
        EXPECT_EQ(ports_.text, "If a\n  b()\n\nEndIf\n") << c.name;
        ide.command(Item::SaveSource);
        EXPECT_EQ(read_file(path), bytes) << c.name;

        // The new line comes in as LF from the editor, so it shows whether Save converts it to the
        // file's ending.
        ports_.text += "End\n";  // typed at the end, with Enter
        ide.command(Item::SaveSource);
        EXPECT_EQ(read_file(path), bytes + "End" + e) << c.name;
        // The answer queue was used up by Open, so the requester is cancelled, but the copy for
        // the compiler is still written.
        ide.command(
            Item::CreateExecutable);  // the compiler's copy; no target chosen, so nothing is built
        EXPECT_EQ(read_file(drive("PB_EditorOutput.pb")), bytes + "End" + e) << c.name;
    }

    // NewSource forgets the previous file's ending, so the LF text is saved as CR LF.
    ide.command(Item::NewSource);
    ports_.text = "a\nb";
    ports_.answers = {src_ + "new.pb"};
    ide.command(Item::SaveSource);
    EXPECT_EQ(read_file(src_ + "new.pb"), "a\r\nb") << "a new source gets CR LF";

    // Open accepts a name that does not exist yet: it opens empty and Save creates it.
    const std::string fresh = src_ + "fresh.pb";
    // Open takes a name that does not exist yet as the source; the first Save then creates the
    // file with CR LF.
    ports_.answers = {fresh};
    ide.command(Item::OpenSource);
    EXPECT_EQ(ide.source_path(), fresh);
    EXPECT_EQ(ports_.text, "");
    ports_.text = "x\ny\n";
    ide.command(Item::SaveSource);
    EXPECT_EQ(read_file(fresh), "x\r\ny\r\n");
}

// The first break decides the ending: "a\nb\r\n" is Lf, and "\r\r\n\n" is Cr because its first
// break is a lone CR. Every break kind becomes one LF in the editor, so "\r\r\n\n" gives three.
// Text without a break counts as CrLf.
TEST(LineEndings, FirstBreakDecidesAndEditorLinesHaveNoCr) {
    const struct {
        const char* bytes;
        quillon::LineEnding ending;
        const char* lines;
    } cases[] = {
        {"", quillon::LineEnding::CrLf, ""},
        {"no break", quillon::LineEnding::CrLf, "no break"},
        {"a\r\nb", quillon::LineEnding::CrLf, "a\nb"},
        {"a\nb\r\n", quillon::LineEnding::Lf, "a\nb\n"},
        {"a\rb", quillon::LineEnding::Cr, "a\nb"},
        {"a\r", quillon::LineEnding::Cr, "a\n"},
        {"\r\r\n\n", quillon::LineEnding::Cr, "\n\n\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quillon::line_ending_of(c.bytes), c.ending) << c.bytes;
        EXPECT_EQ(quillon::editor_lines(c.bytes), c.lines) << c.bytes;
    }
    // Each LF, including one that ends an empty line, becomes the chosen ending.
    EXPECT_EQ(quillon::file_lines("a\n\nb", quillon::LineEnding::CrLf), "a\r\n\r\nb");
    EXPECT_EQ(quillon::file_lines("a\n\nb", quillon::LineEnding::Cr), "a\r\rb");
    EXPECT_EQ(quillon::file_lines("a\n\nb", quillon::LineEnding::Lf), "a\n\nb");
}

TEST_F(IdeTest, TogglesSettingsAndDisabledItems) {
    Ide& ide = start();
    ide.command(Item::RunDebugger);
    EXPECT_TRUE(ports_.checks[Item::RunDebugger]);
    EXPECT_TRUE(ports_.pressed[Item::RunDebugger]);
    ide.command(Item::RunDebugger);
    EXPECT_FALSE(ports_.checks[Item::RunDebugger]);
    EXPECT_FALSE(ports_.pressed[Item::RunDebugger]);
    // A debugger window item shows its check mark, and the IDE answers the same state through
    // check_mark.
    ide.command(Item::CallHistoryWindow);
    EXPECT_TRUE(ports_.checks[Item::CallHistoryWindow]);
    EXPECT_TRUE(ide.check_mark(Item::CallHistoryWindow));

    // Both items open the one settings dialog.
    ide.command(Item::Settings);
    ide.command(Item::CompilerOptions);
    EXPECT_EQ(ports_.settings_opened, 2);

    // Disabled items do nothing when commanded: no box, no requester and no quit.
    for (Item item :
         {Item::Undo, Item::Redo, Item::Delete, Item::Cut, Item::Copy, Item::Paste,
          Item::InsertBlockComment, Item::RemoveBlockComment, Item::FindReplace, Item::FindNext,
          Item::FindInFile, Item::StopExecutable, Item::ContinueExecutable, Item::EndExecutable,
          Item::StepExecutable, Item::Help, Item::About}) {
        ide.command(item);
    }
    EXPECT_TRUE(ports_.boxes.empty());
    EXPECT_TRUE(ports_.requesters.empty());
    EXPECT_FALSE(ide.quit_requested());
    // Quit only sets the flag. Writing the preferences is quit()'s job, as the geometry test
    // shows.
    ide.command(Item::Quit);
    EXPECT_TRUE(ide.quit_requested());

    quillon::SettingsValues values = ide.settings_values();
    // Index 4 is the call history window toggled above, and all four compiler options start on.
    EXPECT_TRUE(values.debugger_windows[4]);
    EXPECT_EQ(values.compiler_options, (std::array<bool, 4>{true, true, true, true}));
    values.debugger_path = "/d/PBDebugger.exe";
    // The first entry is the debug output window and the last the assembler window, as the marks
    // below show.
    values.debugger_windows = {true, false, false, false, false, false, false, true};
    // The order is INLINEASM, THREAD, ONERROR, XPSKIN, so {false, true, false, true} leaves THREAD
    // and XPSKIN.
    values.compiler_options = {false, true, false, true};
    values.call_on_start = true;
    ide.apply_settings(values);
    EXPECT_TRUE(ports_.checks[Item::DebugOutputWindow]);
    EXPECT_FALSE(ports_.checks[Item::CallHistoryWindow]);
    EXPECT_TRUE(ports_.checks[Item::AssemblerWindow]);
    EXPECT_EQ(quillon::option_fields(ide.settings()),
              (std::vector<std::string>{"THREAD", "XPSKIN"}));
    EXPECT_EQ(ide.settings().debugger_path, "/d/PBDebugger.exe");
    EXPECT_EQ(ide.settings().number(Pref::CallOnStart), 1);
}

// A maximised record changes only MainM and keeps the normal position and size: MainX stays 10 and
// MainW 300. The minimised record also leaves them, and the file afterwards holds 10, 20, 300 and
// 200.
TEST_F(IdeTest, GeometryBookkeeping) {
    Ide& ide = start();
    ide.record_window(quillon::kStateNormal, 10, 20, 300, 200);
    ide.record_window(quillon::kStateMaximized, 0, 0, 1600, 1200);
    EXPECT_EQ(ide.settings().number(Pref::MainM), quillon::kStateMaximized);
    EXPECT_EQ(ide.settings().number(Pref::MainX), 10);
    EXPECT_EQ(ide.settings().number(Pref::MainW), 300);
    ide.record_window(quillon::kStateMinimized, 0, 0, 0, 0);
    ide.quit();
    const std::string prefs = read_file(drive_ / "PureBasic.ini");
    EXPECT_NE(
        prefs.find(
            "MainX = 10\r\nMainY = 20\r\nMainW = 300\r\nMainH = 200\r\nMainM = 536870912\r\n"),
        std::string::npos)
        << prefs;
}

TEST(CaretStatus, LineAndColumnRule) {
    const struct {
        const char* text;
        size_t start, end;
        const char* status;
    } cases[] = {
        {"", 0, 0, "Zeile: 1   Spalte: 1"},
        {"abc\ndef", 0, 0, "Zeile: 1   Spalte: 1"},
        {"abc\ndef", 3, 3, "Zeile: 1   Spalte: 4"},
        {"abc\ndef", 4, 4, "Zeile: 2   Spalte: 1"},
        {"abc\ndef", 6, 6, "Zeile: 2   Spalte: 3"},
        {"abc\ndef\nxy", 1, 9, "Zeile: 1   Spalte: 10"},  // the column runs to the selection's end
        {"\n\n\n", 3, 3, "Zeile: 4   Spalte: 1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quillon::caret_status(c.text, c.start, c.end), c.status)
            << c.text << " " << c.start;
}

// Checks each non-separator entry of the menu table once: its number is unique and in range, and
// its checkable and enabled flags follow the sets below. It also checks the menu titles and the
// tool bar's order.
TEST(MenuTable, ItemsSeparatorsAndToolBar) {
    const std::set<Item> checkable = {
        Item::RunDebugger,        Item::DebugOutputWindow, Item::WatchlistWindow,
        Item::VariableListWindow, Item::ProfilerWindow,    Item::CallHistoryWindow,
        Item::MemoryWindow,       Item::LibraryWindow,     Item::AssemblerWindow};
    // The Edit menu, the running program's items and the Help menu.
    const auto disabled = [](Item item) {
        // Relies on the order of Item's values: two closed ranges and everything from Help
        // onwards.
        return (item >= Item::Undo && item <= Item::FindInFile) ||
               (item >= Item::StopExecutable && item <= Item::StepExecutable) || item >= Item::Help;
    };
    int items = 0, separators = 0;
    // Sized by kPictureCount, so an out-of-range number is stopped by the ASSERTs before it is
    // used as an index.
    std::vector<bool> seen(quillon::kPictureCount, false);
    for (const auto& entry : quillon::kMenuTable) {
        if (entry.item == Item::Separator) {
            ++separators;
            continue;
        }
        ++items;
        // ASSERTs here end the whole test at the first bad number.
        const int number = quillon::item_number(entry.item);
        ASSERT_GE(number, 0);
        ASSERT_LT(number, quillon::kPictureCount);
        EXPECT_FALSE(seen[static_cast<size_t>(number)]) << "item " << number << " twice";
        seen[static_cast<size_t>(number)] = true;
        EXPECT_EQ(checkable.count(entry.item) == 1, entry.checkable) << number;
        EXPECT_EQ(entry.enabled, !disabled(entry.item)) << number;
    }
    EXPECT_EQ(items, quillon::kItemCount);
    // Separators are counted apart from items, so kItemCount covers real items only.
    EXPECT_EQ(separators, 11);
    std::string menus;
    for (const auto& entry : quillon::kMenuTable) {
        // Only the entry that opens a menu carries a title, so joining the non-null ones gives the
        // menu bar from left to right.
        if (entry.menu) menus += std::string(entry.menu) + ",";
    }
    EXPECT_EQ(menus, "&Datei,&Bearbeiten,&Compiler,D&ebugger,&Hilfe,");

    std::vector<Item> buttons;
    for (const auto& tool : quillon::kToolBar) {
        buttons.push_back(tool.button);
        // Separators are recorded for the order check but have no enabled flag to compare.
        if (tool.button == Item::Separator) continue;
        EXPECT_EQ(tool.enabled, !disabled(tool.button)) << quillon::item_number(tool.button);
    }
    using I = Item;
    const I gap = I::Separator;
    // The whole tool bar in order, with `gap` for each separator.
    EXPECT_EQ(buttons, (std::vector<Item>{I::NewSource,
                                          I::OpenSource,
                                          I::SaveSource,
                                          gap,
                                          I::ChooseIcon,
                                          gap,
                                          I::Cut,
                                          I::Copy,
                                          I::Paste,
                                          gap,
                                          I::Undo,
                                          I::Redo,
                                          gap,
                                          I::BuildAndRun,
                                          I::CreateExecutable,
                                          I::CompilerOptions,
                                          I::BuildWithDebugger,
                                          I::BuildWithoutDebugger,
                                          gap,
                                          I::RunDebugger,
                                          I::StopExecutable,
                                          I::ContinueExecutable,
                                          I::EndExecutable,
                                          I::StepExecutable}));
}
