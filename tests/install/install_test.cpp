// The family as a user gets it: installed with `cmake --install` into a staging folder
// (DESTDIR, prefix /usr, as the Debian package does), then used from there. The installed
// board console and CD player run under Xvfb and must find their board modules.
#include <X11/Xatom.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "modules/api/vantrel_module.h"
#include "platform/picture_codecs/png_file.h"
#include "tests/platform/cd_audio/disc_image.h"
#include "tools/lumadex_demo/console_driver.h"
#include "tools/x_session/x_session.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Every program here must install a binary and a section 1 man page, answer --help and --version,
// and be executable by others.
const std::vector<std::string> kPrograms = {"lumadex", "discotrel", "pixlane",
                                            "quillon", "helmsdeck", "vantrel-send"};
// The programs with a desktop entry and an icon.
const std::vector<std::string> kDesktopPrograms = {"lumadex", "discotrel", "pixlane", "quillon"};
// Matched as part of a window title, not as the whole title.
const char kLcdTitle[] = "LCD-Matrix-Board Add-On";

// Wraps a string in single quotes for the shell; an inner quote closes, escapes and reopens the
// quoting, so it's becomes 'it'\''s'.
std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct ShellRun {
    int status = -1;
    std::string out, err;
};

// Runs a shell command line with its output in files; the status is the exit code.
ShellRun run_shell(const std::string& command, const fs::path& scratch) {
    // Both files sit in scratch and are overwritten by each run; stdin is /dev/null so a command
    // waiting for input sees its end at once.
    const fs::path out = scratch / "stdout.txt", err = scratch / "stderr.txt";
    const int raw =
        std::system((command + " >" + quoted(out) + " 2>" + quoted(err) + " </dev/null").c_str());
    // A command ended by a signal reports -1 rather than an exit code.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
}

// mkdtemp fills in the XXXXXX of the pattern in place; on failure the empty path lets the caller
// assert.
fs::path make_temp_folder(const char* name) {
    std::string pattern = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    return mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
}

// A program started in a folder of its own, ended (SIGTERM) when the test is done with it.
class RunningProgram {
  public:
    // In the child: move into folder, take stdin from /dev/null, keep the test's stdout and
    // stderr, and exec the program with its path as argv[0]. If chdir or execv fails the child
    // exits 127, which the parent sees as an early end with that code. A failed fork leaves pid_
    // at -1, so started() is false.
    RunningProgram(const fs::path& program, const std::vector<std::string>& args,
                   const fs::path& folder) {
        pid_ = fork();
        if (pid_ == 0) {
            if (chdir(folder.c_str()) != 0) _exit(127);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, STDIN_FILENO);
            std::vector<std::string> all = {program.string()};
            all.insert(all.end(), args.begin(), args.end());
            std::vector<char*> argv;
            // The pointers aim into all, which outlives the execv call.
            for (std::string& a : all) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
    }
    // Ends a program that has not been reaped yet: SIGTERM, up to 5 s to end, then SIGKILL and a
    // blocking waitpid so the child is always reaped.
    ~RunningProgram() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGTERM);
            if (!wait_for_end(5s)) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
            }
        }
    }
    // A copy would signal and reap the same process a second time.
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool started() const { return pid_ > 0; }
    // True once the program has ended within the time; its exit code is then exit_status().
    bool wait_for_end(std::chrono::milliseconds timeout) {
        // Polls waitpid without blocking every 20 ms until the timeout; ended_ latches once the
        // child is reaped, because a reaped pid cannot be waited for again, and status_ then holds
        // the exit code or -1 for a signal.
        return x_session::wait_until(
            [&] {
                if (ended_) return true;
                int raw = 0;
                if (waitpid(pid_, &raw, WNOHANG) != pid_) return false;
                ended_ = true;
                status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
                return true;
            },
            timeout, 20ms);
    }
    int exit_status() const { return status_; }

  private:
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = -1;
};

// Each test installs the build tree into a fresh staging folder with DESTDIR and prefix /usr, so
// the installed files land under stage_/usr; TearDown removes the whole stage, installed files and
// scratch output alike.
class InstalledFamily : public testing::Test {
  protected:
    void SetUp() override {
        stage_ = make_temp_folder("vantrel-stage");
        ASSERT_FALSE(stage_.empty());
        const ShellRun install =
            run_shell("DESTDIR=" + quoted(stage_.string()) + " cmake --install " +
                          quoted(BUILD_DIR) + " --prefix /usr",
                      scratch());
        // The install's own output and errors explain a failure.
        ASSERT_EQ(install.status, 0) << install.out << install.err;
        prefix_ = stage_ / "usr";
    }
    void TearDown() override {
        std::error_code ignored;
        if (!stage_.empty()) fs::remove_all(stage_, ignored);
    }
    // The stage also receives run_shell's stdout.txt and stderr.txt.
    fs::path scratch() const { return stage_; }
    fs::path bin(const std::string& program) const { return prefix_ / INSTALL_BINDIR / program; }

    fs::path stage_, prefix_;
};

// Collects the expected files as paths below the prefix, then checks that each is a regular file,
// that each program is executable by others, and that no staged file name contains Fennick.
TEST_F(InstalledFamily, EverythingLandsInTheStandardFoldersAndNoTestToolDoes) {
    std::vector<fs::path> expected;
    for (const std::string& p : kPrograms) {
        expected.push_back(fs::path(INSTALL_BINDIR) / p);
        expected.push_back(fs::path(INSTALL_MANDIR) / "man1" / (p + ".1"));
    }
    for (const char* module : {"Pelmora.dll", "Quistel.dll"})
        expected.push_back(fs::path(MODULE_DIR) / module);
    expected.push_back(fs::path(MODULE_DIR) / "pixlane-window");
    expected.push_back(fs::path(INSTALL_MANDIR) / "man7" / "vantrel-commands.7");
    expected.push_back(fs::path(INSTALL_INCLUDEDIR) / "vantrel" / "vantrel_module.h");
    expected.push_back(fs::path(INSTALL_LIBDIR) / "pkgconfig" / "vantrel-module.pc");
    for (const std::string& p : kDesktopPrograms) {
        expected.push_back(fs::path(INSTALL_DATADIR) / "applications" / (p + ".desktop"));
        // Each desktop program has a PNG icon in the 16, 32 and 48 pixel theme folders.
        for (const char* size : {"16x16", "32x32", "48x48"})
            expected.push_back(fs::path(INSTALL_DATADIR) / "icons/hicolor" / size / "apps" /
                               (p + ".png"));
    }
    for (const fs::path& file : expected) EXPECT_TRUE(fs::is_regular_file(prefix_ / file)) << file;
    for (const std::string& p : kPrograms) {
        const fs::perms perms = fs::status(bin(p)).permissions();
        EXPECT_NE(perms & fs::perms::others_exec, fs::perms::none) << p;
    }
    // The placeholder input library serves the tests only.
    for (const auto& entry : fs::recursive_directory_iterator(stage_))
        EXPECT_EQ(entry.path().filename().string().find("Fennick"), std::string::npos)
            << entry.path();
}

// A PNG starts with an 8-byte signature, then the IHDR chunk's 4-byte length and 4-byte type, so
// its big-endian width sits at offsets 16 to 19 and its height at 20 to 23; 24 bytes are the least
// that holds both.
TEST_F(InstalledFamily, IconsHaveTheSizeTheirThemeFolderNames) {
    for (const std::string& p : kDesktopPrograms) {
        for (int size : {16, 32, 48}) {
            const std::string folder = std::to_string(size) + "x" + std::to_string(size);
            const std::string png =
                slurp(prefix_ / INSTALL_DATADIR / "icons/hicolor" / folder / "apps" / (p + ".png"));
            SCOPED_TRACE(p + " " + folder);
            ASSERT_GE(png.size(), 24u);
            // Bytes 1 to 3 of the PNG signature spell PNG.
            EXPECT_EQ(png.substr(1, 3), "PNG");
            auto be32 = [&](size_t at) {
                // Each char passes through uint8_t first so a negative char does not set high
                // bits.
                return (unsigned(uint8_t(png[at])) << 24) | (unsigned(uint8_t(png[at + 1])) << 16) |
                       (unsigned(uint8_t(png[at + 2])) << 8) | unsigned(uint8_t(png[at + 3]));
            };
            EXPECT_EQ(be32(16), unsigned(size));  // IHDR width
            EXPECT_EQ(be32(20), unsigned(size));  // IHDR height
        }
    }
}

TEST_F(InstalledFamily, EveryProgramAnswersHelpAndVersionOnStandardOutput) {
    for (const std::string& p : kPrograms) {
        for (const char* option : {"--help", "--version"}) {
            SCOPED_TRACE(p + " " + option);
            // Without a display: the answer must not need a window.
            const ShellRun r = run_shell(
                "timeout 20 env -u DISPLAY " + quoted(bin(p).string()) + " " + option, scratch());
            EXPECT_EQ(r.status, 0) << r.err;
            if (std::string(option) == "--version") {
                EXPECT_NE(r.out.find(p), std::string::npos) << r.out;
                EXPECT_NE(r.out.find(FAMILY_VERSION), std::string::npos) << r.out;
            } else {
                EXPECT_NE(r.out.find(p), std::string::npos) << r.out;
                // More than 100 bytes rules out a one-line answer.
                EXPECT_GT(r.out.size(), 100u) << r.out;
            }
        }
    }
}

// Each entry must pass desktop-file-validate without errors or warnings, have an Exec line
// starting with the program's name, and name an icon equal to the program's name alone.
TEST_F(InstalledFamily, DesktopEntriesAreValidAndNameInstalledProgramsAndIcons) {
    for (const std::string& p : kDesktopPrograms) {
        SCOPED_TRACE(p);
        const fs::path entry = prefix_ / INSTALL_DATADIR / "applications" / (p + ".desktop");
        const ShellRun r = run_shell("desktop-file-validate " + quoted(entry.string()), scratch());
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.out.find("error"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("warning"), std::string::npos) << r.out;
        const std::string text = slurp(entry);
        EXPECT_NE(text.find("\nExec=" + p), std::string::npos);
        // The trailing newline makes the Icon value exactly the name, while Exec may carry
        // arguments after it.
        EXPECT_NE(text.find("\nIcon=" + p + "\n"), std::string::npos);
        EXPECT_TRUE(fs::exists(bin(p)));
    }
}

// groff with -ww enables all warnings and -z discards the formatted output, so status 0 with an
// empty standard error means the page formats without a warning.
TEST_F(InstalledFamily, ManPagesFormatCleanlyAndTellFilesEnvironmentExitStatusAndExample) {
    for (const std::string& p : kPrograms) {
        SCOPED_TRACE(p);
        const fs::path page = prefix_ / INSTALL_MANDIR / "man1" / (p + ".1");
        const ShellRun r = run_shell(
            "LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8 " + quoted(page.string()), scratch());
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        const std::string text = slurp(page);
        for (const char* section : {".SH NAME", ".SH SYNOPSIS", ".SH DESCRIPTION", ".SH FILES",
                                    ".SH ENVIRONMENT", ".SH EXIT STATUS", ".SH EXAMPLE"})
            EXPECT_NE(text.find(section), std::string::npos) << section;
        // In the page source this reads \-\-version, the option spelled with groff's \- escape.
        EXPECT_NE(text.find("\\-\\-version"), std::string::npos);
    }
}

// The host expands VANTREL_MODULE_EXPORTS with DECLARE into one function pointer member per
// export, so its program returns 0 when Exports is as large as 22 pointers; it is compiled with
// the cflags pkg-config reads from the staged vantrel-module.pc and then run.
TEST_F(InstalledFamily, AnOutsideHostBuildsAgainstTheModuleHeaderThroughPkgConfig) {
    const fs::path host = stage_ / "host.cpp";
    std::ofstream(host) << "#include <vantrel_module.h>\n"
                           "#define DECLARE(name, params, args) const char* (*name) params;\n"
                           "struct Exports { VANTREL_MODULE_EXPORTS(DECLARE) };\n"
                           "int main() { return sizeof(Exports) == 22 * sizeof(void*) ? 0 : 1; }\n";
    const std::string pc_path = (prefix_ / INSTALL_LIBDIR / "pkgconfig").string();
    const ShellRun r = run_shell(
        "c++ -std=c++20 -o " + quoted((stage_ / "host").string()) + " " + quoted(host.string()) +
            " $(PKG_CONFIG_PATH=" + quoted(pc_path) + " pkg-config --cflags vantrel-module)",
        scratch());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(run_shell(quoted((stage_ / "host").string()), scratch()).status, 0);
    const ShellRun dir = run_shell(
        "PKG_CONFIG_PATH=" + quoted(pc_path) + " pkg-config --variable=moduledir vantrel-module",
        scratch());
    ASSERT_EQ(dir.status, 0);
    // moduledir is taken from the first line of pkg-config's answer and must hold Pelmora.dll.
    EXPECT_TRUE(fs::exists(fs::path(dir.out.substr(0, dir.out.find('\n'))) / "Pelmora.dll"))
        << dir.out;
    // The interface version an outside host reads is the header's.
    const ShellRun abi = run_shell(
        "PKG_CONFIG_PATH=" + quoted(pc_path) + " pkg-config --variable=abiversion vantrel-module",
        scratch());
    ASSERT_EQ(abi.status, 0);
    // pkg-config ends its answer with a newline.
    EXPECT_EQ(abi.out, std::to_string(VANTREL_MODULE_ABI_VERSION) + "\n");
}

// Skips before installing when no X display can be reached; otherwise adds work_, a folder inside
// the stage where the programs run.
class InstalledOnDisplay : public InstalledFamily {
  protected:
    void SetUp() override {
        if (!x_.connected()) GTEST_SKIP() << "needs an X display (ctest runs under Xvfb)";
        InstalledFamily::SetUp();
        work_ = stage_ / "work";
        fs::create_directories(work_);
    }
    x_session::XSession x_;
    fs::path work_;
};

// Starts the installed console in work_, waits for its board windows and for lamp 2 to turn green,
// then requires no Fatal Error window, a lit cell near the top left, exit 0 within 30 s of typing
// exit, and no file left in work_ whose name holds TempLibrary_.
TEST_F(InstalledOnDisplay, InstalledConsoleBootsBothBoardsAndEndsCleanly) {
    RunningProgram console(bin("lumadex"), {}, work_);
    ASSERT_TRUE(console.started());
    lumadex_demo::ConsoleDriver driver(x_);
    ASSERT_TRUE(driver.attach()) << "the board windows did not appear";
    // The keyboard lamp turns green once the boot text is done and the prompt waits.
    ASSERT_TRUE(driver.wait_led(2, lumadex_demo::kLedGreen, 20s));
    EXPECT_EQ(x_.find_window("Fatal Error", x_session::TitleMatch::Contains), 0u);
    const lumadex_demo::BoardView board = driver.board();
    ASSERT_TRUE(board.valid());
    bool prompt_lit = false;  // "CMD>" at the board's top left
    // Scans columns 1 to 23 of rows 1 to 7; once a cell is lit the flag stays true.
    for (int y = 1; y < 8; ++y)
        for (int x = 1; x < 24; ++x) prompt_lit = prompt_lit || board.lit(x, y);
    EXPECT_TRUE(prompt_lit);

    ASSERT_TRUE(driver.type_command("exit", false));
    ASSERT_TRUE(console.wait_for_end(30s));
    EXPECT_EQ(console.exit_status(), 0);
    for (const auto& entry : fs::directory_iterator(work_))
        EXPECT_EQ(entry.path().filename().string().find("TempLibrary_"), std::string::npos)
            << entry.path();
}

// pixlane without parameters becomes its window program, which lies in the family's folder.
TEST_F(InstalledOnDisplay, InstalledPictureEditorOpensItsWindow) {
    RunningProgram editor(bin("pixlane"), {}, work_);
    ASSERT_TRUE(editor.started());
    const Window window = x_.wait_for_window("Pixlane v1.00", 20s);
    ASSERT_NE(window, 0u) << "the editor's window did not open";
    // A close request alone must end the editor with exit code 0 within 10 s.
    x_.close_request(window);
    ASSERT_TRUE(editor.wait_for_end(10s));
    EXPECT_EQ(editor.exit_status(), 0);
}

TEST_F(InstalledOnDisplay, InstalledPlayerFindsPelmoraInTheFamilysModuleFolder) {
    const std::string cue = discotrel_test::write_cue_bin_image(work_ / "disc", {3, 2});
    RunningProgram player(bin("discotrel"), {cue}, work_);
    ASSERT_TRUE(player.started());
    // No timeout is given, so wait_for_window's default applies.
    const Window window = x_.wait_for_window("Discotrel v1.00");
    ASSERT_NE(window, 0u);
    ASSERT_NE(x_.wait_for_window(kLcdTitle, 20s, x_session::TitleMatch::Contains), 0u)
        << "the LCD board did not open";
    // A module that opens its board but answers wrongly is refused only after its start.
    EXPECT_FALSE(x_session::wait_until([&] { return x_.find_window("Fehler") != 0; }, 1500ms));
    x_.close_request(window);
    ASSERT_TRUE(player.wait_for_end(20s));
    EXPECT_EQ(player.exit_status(), 0);
}

// The same program without the module folder beside it says so: the check above can fail.
TEST_F(InstalledOnDisplay, PlayerWithoutTheModuleFolderReportsFehler) {
    // Only the binary is copied, into a lone bin folder with nothing beside it; the player must
    // open a Fehler window and no LCD board, and the destructor then ends it.
    const fs::path lone = stage_ / "lone/bin";
    fs::create_directories(lone);
    fs::copy_file(bin("discotrel"), lone / "discotrel");
    const std::string cue = discotrel_test::write_cue_bin_image(work_ / "disc", {3});
    RunningProgram player(lone / "discotrel", {cue}, work_);
    ASSERT_TRUE(player.started());
    EXPECT_NE(x_.wait_for_window("Fehler"), 0u);
    EXPECT_EQ(x_.find_window(kLcdTitle, x_session::TitleMatch::Contains), 0u);
}

TEST_F(InstalledOnDisplay, IdeWindowCarriesTheIconOfItsDesktopEntry) {
    // The setting lives in this test process's environment, which execv passes on to the IDE.
    setenv("QUILLON_DRIVE_C", (work_ / "c").c_str(), 1);
    RunningProgram ide(bin("quillon"), {}, work_);
    ASSERT_TRUE(ide.started());
    const Window window = x_.wait_for_window("Quillon v1.00");
    ASSERT_NE(window, 0u);

    // _NET_WM_ICON: width, height and ARGB pixels, one after another for each size. It is
    // read whole here: XSession::property_longs reads only the first 64 values.
    std::vector<unsigned long> icon;
    ASSERT_TRUE(x_session::wait_until(
        [&] {
            Atom type = 0;
            int format = 0;
            unsigned long count = 0, rest = 0;
            unsigned char* data = nullptr;
            // Reads up to 1 << 20 items without deleting the property; for format 32 Xlib returns
            // each item as an unsigned long, so data is read as an array of count longs.
            if (XGetWindowProperty(x_.display(), window, x_.atom("_NET_WM_ICON"), 0, 1 << 20, False,
                                   XA_CARDINAL, &type, &format, &count, &rest, &data) != Success)
                return false;
            const auto* longs = reinterpret_cast<const unsigned long*>(data);
            if (data && format == 32) icon.assign(longs, longs + count);
            if (data) XFree(data);
            // Until a non-empty format 32 icon appears, wait_until retries for up to 10 s.
            return !icon.empty();
        },
        10s));

    std::vector<int> sizes;
    // Each block is width, height and width × height pixels; a 16 × 16 block spans 2 + 256 = 258
    // values, so the next one starts at 258.
    for (size_t at = 0; at + 2 <= icon.size();) {
        const int w = static_cast<int>(icon[at]), h = static_cast<int>(icon[at + 1]);
        ASSERT_EQ(w, h);
        sizes.push_back(w);
        const auto png = platform::read_png_rgba(prefix_ / INSTALL_DATADIR / "icons/hicolor" /
                                                 (std::to_string(w) + "x" + std::to_string(w)) /
                                                 "apps/quillon.png");
        // Each block must match the installed PNG from the theme folder named after its size.
        ASSERT_TRUE(png) << "size " << w;
        ASSERT_EQ(png->width, w);
        ASSERT_EQ(png->height, h);
        const std::vector<uint8_t>& rgba = png->rgba;
        // Stops before indexing past the property when a block claims more pixels than remain.
        ASSERT_LE(at + 2 + size_t(w) * h, icon.size());
        int differing = 0;
        for (int i = 0; i < w * h; ++i) {
            const unsigned long argb = icon[at + 2 + size_t(i)];
            const uint8_t* p = &rgba[size_t(i) * 4];
            const unsigned a = (argb >> 24) & 0xFF;
            // Alpha must match at every pixel, but colour is compared only where alpha is not 0,
            // so fully transparent pixels may differ in colour.
            if (a != p[3])
                ++differing;
            else if (a != 0 && (((argb >> 16) & 0xFF) != p[0] || ((argb >> 8) & 0xFF) != p[1] ||
                                (argb & 0xFF) != p[2]))
                ++differing;
        }
        EXPECT_EQ(differing, 0) << "size " << w;
        at += 2 + size_t(w) * h;
    }
    // The icon must carry exactly the three sizes in the order 16, 32, 48.
    EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48}));
}

}  // namespace
