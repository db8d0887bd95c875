// The preferences file: its read rules, in-place writes, the keys the IDE reads and writes,
// and the held file on disk.
#include "apps/quillon/preferences.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "apps/quillon/compiler_link.h"
#include "apps/quillon/drive_paths.h"
#include "apps/quillon/ide.h"
#include "apps/quillon/ide_settings.h"
#include "apps/quillon/preferences.h"
#include "apps/quillon/preferences_file.h"
#include "tests/apps/quillon/test_environment.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;
using quillon::IdeSettings;
using quillon::Pref;
using quillon::PreferencesDocument;
using quillon::PreferencesFile;
using test_support::read_file;
using test_support::write_file;

namespace {

using quillon_test::native;
using quillon_test::set_environment;

class PreferencesOnDisk : public ::testing::Test {
  protected:
    // One IDE run without a debugger: open, read, write all at quit, close.
    void run_ide(const std::function<void(IdeSettings&)>& change = {}) {
        // One IDE start and quit against path_: the settings are read from the opened document,
        // the optional change is applied, and all keys are written back; the file on disk only
        // changes at close(), as the fresh-start test shows with its empty file. ASSERT_TRUE
        // inside this helper ends only the helper, so a failed open skips the rest of the run but
        // not the calling test.
        PreferencesFile file(path_.string());
        ASSERT_TRUE(file.open());
        IdeSettings settings = quillon::read_settings(file.document());
        if (change) change(settings);
        quillon::write_settings(file.document(), settings);
        file.close();
    }
    // folder_ must stay declared before dir_ and path_: members are initialized in declaration
    // order, and dir_ is a reference bound to folder_.path(), which must already exist.
    test_support::ScratchFolder folder_{"quillon-prefs"};
    const fs::path& dir_ = folder_.path();
    const fs::path path_ = dir_ / "PureBasic.ini";
};

}  // namespace

// Traced rules: leading spaces before a group header are allowed, group and key names match in any
// case, spaces and tabs around the value are trimmed, and a lone CR ends a line just as LF or CR
// LF do, so "mainy" is still found after "MainX ... 42  \r".
TEST(PreferenceReadRules, KeysGroupsAndValues) {
    const auto doc = PreferencesDocument::parse(
        "  [PureBasic]\n"
        "MainX\t =   42  \r"
        "mainy=-7xyz\r\n"
        "  ; MainW = 999\n"
        "MainW = abc\n"
        "PBCompiler =  /opt/pb/pbcompiler \t \n"
        "Empty =\n"
        "NoEquals\n"
        "[Other\n"
        "MainH = 77\n");
    // A copy, because doc is const and select_group changes which group later reads search.
    PreferencesDocument d = doc;
    d.select_group("PUREBASIC");
    EXPECT_EQ(d.read_integer("MAINX", 1), 42);
    EXPECT_EQ(d.read_integer("MainY", 1), -7);
    // The key exists, so the default 1 is not used: "abc" has no leading digits and reads 0, while
    // the ";" line with 999 is skipped as a comment.
    EXPECT_EQ(d.read_integer("MainW", 1), 0)
        << "a value without digits reads 0, the comment is no key";
    EXPECT_EQ(d.read_text("pbcompiler", "x"), "/opt/pb/pbcompiler");
    EXPECT_EQ(d.read_text("Empty", "x"), "");
    // A line without "=" still defines its key, with an empty value.
    EXPECT_EQ(d.read_text("NoEquals", "x"), "");
    EXPECT_EQ(d.read_integer("MainH", 5), 5) << "a key of another group is not found";
    d.select_group("other");
    EXPECT_EQ(d.read_integer("MainH", 5), 77) << "a group name runs to the end without ]";
    d.select_group("Missing");
    EXPECT_EQ(d.read_integer("MainH", 5), 5);
    EXPECT_EQ(d.read_text("MainH", "dflt"), "dflt");
    // Reads and group selection alone never mark the document modified.
    EXPECT_FALSE(d.modified());
}

// preference_integer skips leading spaces, takes one optional sign, then digits up to the first
// other character: "1 2" gives 1, while "- 3" and "x5" give 0 because no digit follows at once.
// Overflow clamps to INT64_MAX or -INT64_MAX, not INT64_MIN.
TEST(PreferenceReadRules, IntegerValues) {
    const struct {
        const char* value;
        int64_t number;
    } cases[] = {
        {"", 0},
        {"12", 12},
        {"  +12", 12},
        {"-0", 0},
        {"16777216", 16777216},
        {"536870912x", 536870912},
        {"1 2", 1},
        {"- 3", 0},
        {"x5", 0},
        {"99999999999999999999999", INT64_MAX},
        {"-99999999999999999999999", -INT64_MAX},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quillon::preference_integer(c.value), c.number) << "value \"" << c.value << "\"";
    }
}

// Group names match in any case, so "PureBasic" finds "[purebasic]" and the header keeps its
// spelling. An existing key is rewritten in place with the writer's spelling (MAINX becomes
// MainX); a new key goes just before the next group header, here after the blank line; a missing
// group is appended at the end of the file. Every line is written with CR LF.
TEST(PreferenceWrites, InPlaceAtGroupEndAndNewGroup) {
    PreferencesDocument d = PreferencesDocument::parse(
        "; head comment\n"
        "[purebasic]\n"
        "MAINX = 5\n"
        "; kept\n"
        "Unknown = yes\n"
        "\n"
        "[Debugger]\n"
        "CallOnEnd = 1\n");
    d.select_group("PureBasic");
    d.write_integer("MainX", 300);
    d.write_integer("MainY", -20);
    d.select_group("Compiler");
    d.write_integer("THREAD", 0);
    d.write_text("Path", "a b");
    EXPECT_TRUE(d.modified());
    EXPECT_EQ(d.serialize(),
              "; head comment\r\n"
              "[purebasic]\r\n"
              "MainX = 300\r\n"
              "; kept\r\n"
              "Unknown = yes\r\n"
              "\r\n"
              "MainY = -20\r\n"
              "[Debugger]\r\n"
              "CallOnEnd = 1\r\n"
              "[Compiler]\r\n"
              "THREAD = 0\r\n"
              "Path = a b\r\n");
}

// With the byte order mark, values are UTF-8 on disk and Windows-1252 inside: C3 96 reads as D6,
// and E4 is written as C3 A4. Serializing puts CR LF right after the mark, which leaves an empty
// first line.
TEST(PreferenceWrites, ByteOrderMarkKeptWithLineBreakAndUtf8) {
    // "Öl" in UTF-8 after the mark; inside the program it is Windows-1252.
    PreferencesDocument d =
        PreferencesDocument::parse("\xEF\xBB\xBF[PureBasic]\r\nPBDebugger = /x/\xC3\x96l\r\n");
    EXPECT_TRUE(d.has_byte_order_mark());
    d.select_group("PureBasic");
    EXPECT_EQ(d.read_text("PBDebugger", ""), "/x/\xD6l");
    d.write_text("PBCompiler", "/y/\xE4");
    const std::string written = d.serialize();
    EXPECT_EQ(
        written,
        "\xEF\xBB\xBF\r\n[PureBasic]\r\nPBDebugger = /x/\xC3\x96l\r\nPBCompiler = /y/\xC3\xA4\r\n");
    // Reading and writing again does not grow the file by another empty line.
    PreferencesDocument again = PreferencesDocument::parse(written);
    again.select_group("PureBasic");
    again.write_text("PBCompiler", "/y/\xE4");
    EXPECT_EQ(again.serialize(), written);
}

// Without a mark, bytes pass through unconverted both ways; only the line endings become CR LF.
TEST(PreferenceWrites, FileWithoutMarkStaysSingleByte) {
    PreferencesDocument d = PreferencesDocument::parse("[PureBasic]\nPBDebugger = \xD6l\n");
    d.select_group("PureBasic");
    EXPECT_EQ(d.read_text("PBDebugger", ""), "\xD6l");
    d.write_text("PBDebugger", "\xE4");
    EXPECT_EQ(d.serialize(), "[PureBasic]\r\nPBDebugger = \xE4\r\n");
}

// The default program paths stay in the Windows form with "C:\"; the drive root set here does not
// appear in them.
TEST(Settings, DefaultsWhenNothingIsThere) {
    set_environment("QUILLON_DRIVE_C", "/drive");
    const IdeSettings s = quillon::read_settings(PreferencesDocument::parse(""));
    EXPECT_EQ(s.number(Pref::MainX), 100);
    EXPECT_EQ(s.number(Pref::MainY), 100);
    EXPECT_EQ(s.number(Pref::MainW), 640);
    EXPECT_EQ(s.number(Pref::MainH), 320);
    EXPECT_EQ(s.number(Pref::MainM), 0);
    EXPECT_EQ(s.compiler_path, "C:\\Programme\\PureBasic\\Compilers\\pbcompiler.exe");
    EXPECT_EQ(s.debugger_path, "C:\\Programme\\PureBasic\\Compilers\\PBDebugger.exe");
    for (Pref p : {Pref::RunDebugger, Pref::AutoOpenDebugOutput, Pref::AutoOpenAsmWindow,
                   Pref::CallOnStart, Pref::CallOnEnd})
        EXPECT_EQ(s.number(p), 0);
    for (Pref p : {Pref::InlineAsm, Pref::Thread, Pref::OnError, Pref::XpSkin})
        EXPECT_EQ(s.number(p), 1) << "compiler options default to 1 without group Compiler";
}

// The file keeps the system's words; only starting a program maps them, to wherever the
// drive root lies at that moment.
TEST(Settings, DefaultProgramPathsMapToTheDriveRootOnlyWhenUsed) {
    // Read once, before any root is set: mapping happens inside compiler_command and native_path
    // on every call, so the second root gives different results from the same settings.
    const IdeSettings s = quillon::read_settings(PreferencesDocument::parse(""));
    for (const char* root : {"/first", "/moved/elsewhere"}) {
        set_environment("QUILLON_DRIVE_C", root);
        // native() turns the expected path into the system's own separators, so this comparison
        // holds on Windows and elsewhere.
        const std::string folder = native(std::string(root) + "/Programme/PureBasic/Compilers/");
        const platform::Command compiler = quillon::compiler_command(s.compiler_path);
        EXPECT_EQ(compiler.program, folder + "pbcompiler.exe");
        EXPECT_EQ(compiler.working_directory, folder);
        EXPECT_EQ(quillon::native_path(s.debugger_path), folder + "PBDebugger.exe");
    }
}

// Keys and groups in other cases are found; a non-numeric MainX reads 0, RunDebugger 5 counts as
// set, and THREAD falls back to 1 even though a Compiler group exists.
TEST(Settings, OtherCaseNonNumericAndCheckMarks) {
    const IdeSettings s = quillon::read_settings(PreferencesDocument::parse(
        "[PUREBASIC]\nmainx = left\nRUNDEBUGGER = 5\n[debugger]\nautoopenhistory = 1\n"
        "[compiler]\ninlineasm = 2\n"));
    EXPECT_EQ(s.number(Pref::MainX), 0);
    EXPECT_TRUE(s.flag(Pref::RunDebugger));
    EXPECT_TRUE(s.flag(Pref::AutoOpenHistory));
    EXPECT_EQ(s.number(Pref::InlineAsm), 2);
    EXPECT_EQ(s.number(Pref::Thread), 1);

    // A default-constructed document starts empty, so write_settings creates every group it writes
    // to.
    PreferencesDocument out;
    quillon::write_settings(out, s);
    out.select_group("PureBasic");
    EXPECT_EQ(out.read_integer("RunDebugger", -1), 1) << "a check mark is written as 1";
    out.select_group("Compiler");
    EXPECT_EQ(out.read_integer("INLINEASM", -1), 2) << "an option value is written as held";
}

// write_debugger_group appends a [Debugger] group with exactly ten keys in a fixed order, values 0
// or 1; the PureBasic group keeps its content, only its line endings become CR LF.
TEST(Settings, DebuggerGroupOnlyTouchesItsTenKeys) {
    IdeSettings s;
    s.number(Pref::AutoOpenWatchlist) = 1;
    s.number(Pref::CallOnEnd) = 1;
    PreferencesDocument d = PreferencesDocument::parse("[PureBasic]\nMainX = 3\n");
    quillon::write_debugger_group(d, s);
    std::string expected = "[PureBasic]\r\nMainX = 3\r\n[Debugger]\r\n";
    for (const char* key :
         {"AutoOpenDebugOutput = 0", "AutoOpenWatchlist = 1", "AutoOpenVariableViewer = 0",
          "AutoOpenProfiler = 0", "AutoOpenHistory = 0", "AutoOpenMemoryViewer = 0",
          "AutoOpenLibraryViewer = 0", "AutoOpenAsmWindow = 0", "CallOnStart = 0", "CallOnEnd = 1"})
        expected += std::string(key) + "\r\n";
    EXPECT_EQ(d.serialize(), expected);
}

// At a fresh start, open() creates an empty file and close() writes 22 keys: 8 in PureBasic, 10 in
// Debugger and 4 in Compiler, each group in a fixed order.
TEST_F(PreferencesOnDisk, FreshStartCreatesEmptyFileAndQuitWritesAll22KeysInOrder) {
    set_environment("QUILLON_DRIVE_C", "/drive");
    {
        // The block ends the file object's life before the file is read back.
        PreferencesFile file(path_.string());
        ASSERT_TRUE(file.open());
        EXPECT_TRUE(fs::exists(path_));
        EXPECT_EQ(fs::file_size(path_), 0u) << "a created file is empty until the first close";
        const IdeSettings settings = quillon::read_settings(file.document());
        quillon::write_settings(file.document(), settings);
        file.close();
    }
    EXPECT_EQ(read_file(path_),
              "[PureBasic]\r\nMainX = 100\r\nMainY = 100\r\nMainW = 640\r\nMainH = 320\r\n"
              "MainM = 0\r\nPBCompiler = C:\\Programme\\PureBasic\\Compilers\\pbcompiler.exe\r\n"
              "PBDebugger = C:\\Programme\\PureBasic\\Compilers\\PBDebugger.exe\r\n"
              "RunDebugger = 0\r\n"
              "[Debugger]\r\nAutoOpenDebugOutput = 0\r\nAutoOpenWatchlist = 0\r\n"
              "AutoOpenVariableViewer = 0\r\nAutoOpenProfiler = 0\r\nAutoOpenHistory = 0\r\n"
              "AutoOpenMemoryViewer = 0\r\nAutoOpenLibraryViewer = 0\r\nAutoOpenAsmWindow = 0\r\n"
              "CallOnStart = 0\r\nCallOnEnd = 0\r\n"
              "[Compiler]\r\nINLINEASM = 1\r\nTHREAD = 1\r\nONERROR = 1\r\nXPSKIN = 1\r\n");
}

// The comment and the unknown "Favourite" key stay where they were; mainx is rewritten as MainX =
// 8, and the missing PureBasic keys are inserted after Favourite, before the Debugger header.
TEST_F(PreferencesOnDisk, CommentsAndUnknownKeysSurviveAQuitInPlace) {
    write_file(path_, "[purebasic]\n; my comment\nmainx = 7\nFavourite = blue\n[Debugger]\n");
    run_ide([](IdeSettings& s) { s.number(Pref::MainX) = 8; });
    const std::string text = read_file(path_);
    EXPECT_EQ(text.substr(0, text.find("[Debugger]")),
              "[purebasic]\r\n; my comment\r\nMainX = 8\r\nFavourite = blue\r\nMainY = 100\r\n"
              "MainW = 640\r\nMainH = 320\r\nMainM = 0\r\nPBCompiler = "
              "C:\\Programme\\PureBasic\\Compilers\\pbcompiler.exe\r\nPBDebugger = "
              "C:\\Programme\\PureBasic\\Compilers\\PBDebugger.exe\r\nRunDebugger = 0\r\n");
}

// An open and close with no writes leaves the bytes as they were, LF endings included; a write
// replaces the whole file, and the folder then holds only PureBasic.ini.
TEST_F(PreferencesOnDisk, NotWrittenWithoutChangesAndReplacedAsAWhole) {
    write_file(path_, "[PureBasic]\nMainX = 7\n");
    {
        PreferencesFile file(path_.string());
        ASSERT_TRUE(file.open());
        file.close();
    }
    EXPECT_EQ(read_file(path_), "[PureBasic]\nMainX = 7\n") << "untouched file stays byte for byte";
    run_ide();
    EXPECT_NE(read_file(path_).find("MainY = 100\r\n"), std::string::npos);
    for (const auto& entry : fs::directory_iterator(dir_))
        EXPECT_EQ(entry.path().filename(), "PureBasic.ini") << "no temporary file left behind";
}

#ifndef _WIN32
// Windows files have no such mode: their rights come from the folder.
TEST_F(PreferencesOnDisk, ReplacementKeepsTheFilesMode) {
    // Mode 0640; the replacing file must come out with the same mode.
    write_file(path_, "[PureBasic]\nMainX = 7\n");
    fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    run_ide();
    EXPECT_EQ(fs::status(path_).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
        << "the replacement keeps the file's mode";
}
#endif

// While first holds the file, a second holder can open and read it, but its close writes nothing;
// first's close does write, and after that a new holder may write again.
TEST_F(PreferencesOnDisk, SecondHolderReadsButCannotWrite) {
    write_file(path_, "[PureBasic]\nMainX = 7\n");
    PreferencesFile first(path_.string());
    ASSERT_TRUE(first.open());
    {
        PreferencesFile second(path_.string());
        ASSERT_TRUE(second.open());
        IdeSettings s = quillon::read_settings(second.document());
        EXPECT_EQ(s.number(Pref::MainX), 7);
        s.number(Pref::MainX) = 99;
        quillon::write_settings(second.document(), s);
        second.close();
    }
    EXPECT_EQ(read_file(path_), "[PureBasic]\nMainX = 7\n")
        << "the lock keeps the second writer out";
    first.document().select_group("PureBasic");
    first.document().write_integer("MainX", 8);
    first.close();
    EXPECT_EQ(read_file(path_), "[PureBasic]\r\nMainX = 8\r\n");
    // Once released, a new holder may write again.
    run_ide([](IdeSettings& s) { s.number(Pref::MainX) = 9; });
    EXPECT_NE(read_file(path_).find("MainX = 9"), std::string::npos);
}

TEST_F(PreferencesOnDisk, ReadOnlyFileIsReadAndSilentlyNotWritten) {
#ifndef _WIN32
    // root passes permission checks, so the read-only file could not stay unwritten.
    if (geteuid() == 0) GTEST_SKIP() << "root ignores file permissions";
#endif
    write_file(path_, "[PureBasic]\nMainW = 500\n");
    // Owner read only: open still succeeds and reads, and the write at close is dropped without an
    // error.
    fs::permissions(path_, fs::perms::owner_read);
    PreferencesFile file(path_.string());
    ASSERT_TRUE(file.open());
    IdeSettings s = quillon::read_settings(file.document());
    EXPECT_EQ(s.number(Pref::MainW), 500);
    quillon::write_settings(file.document(), s);
    file.close();
    EXPECT_EQ(read_file(path_), "[PureBasic]\nMainW = 500\n");
}

TEST_F(PreferencesOnDisk, NeitherOpenedNorCreated) {
    // The parent folder does not exist, so the file can be neither opened nor created, and
    // is_open() stays false.
    PreferencesFile file((dir_ / "missing-folder" / "PureBasic.ini").string());
    EXPECT_FALSE(file.open());
    EXPECT_FALSE(file.is_open());
}

// native_path maps a drive letter in either case to the root, turns backslashes into separators,
// drops a leading ".\" and leaves absolute paths as they are. folder_of keeps the trailing slash
// and gives "" for a bare name.
TEST(DrivePaths, NativeFormsAndEndings) {
    set_environment("QUILLON_DRIVE_C", "/drv/");
    EXPECT_EQ(quillon::drive_root(), native("/drv/"));
    EXPECT_EQ(quillon::native_path("C:\\PB_EditorOutput.pb"), native("/drv/PB_EditorOutput.pb"));
    EXPECT_EQ(quillon::native_path("c:\\a\\b.exe"), native("/drv/a/b.exe"));
    EXPECT_EQ(quillon::native_path(".\\x\\y"), native("x/y"));
    EXPECT_EQ(quillon::native_path("/abs/p"), native("/abs/p"));
    EXPECT_EQ(quillon::folder_of("/a/b/c.pb"), "/a/b/");
    EXPECT_EQ(quillon::folder_of("c.pb"), "");
    const struct {
        const char* path;
        const char* ending;
        const char* result;
    } cases[] = {
        {"/s/demo.pb", ".exe", "/s/demo.exe"},
        {"/s/Test.PB", ".ico", "/s/Test.ico"},
        {"/s/inc.pbi", ".ico", "/s/inc.ico"},
        {"/s/x.PbI", ".exe", "/s/x.exe"},
        {"/s.pb/readme", ".exe", "/s.pb/readme"},
        {"/s/noext", ".ico", "/s/noext"},
        {".pb", ".ico", ".ico"},
        {"a.pbx", ".ico", "a.icox"},
    };
    // Only a .pb or .pbi ending, in any case, of the last path part is replaced: "/s.pb/readme"
    // and "/s/noext" stay as they are, and ".pb" becomes ".ico".
    for (const auto& c : cases)
        EXPECT_EQ(quillon::replace_source_ending(c.path, c.ending), c.result) << c.path;
}

// Without a root given, the drive is the system's: C:\ itself on Windows, where the
// compiler and the debugger share "C:\PureBasic.ini"; a folder below the home folder elsewhere.
TEST(DrivePaths, TheSystemsOwnDrive) {
    // nullptr unsets the variable, so drive_root falls back to the system's own drive; on systems
    // other than Windows it is built from HOME.
    set_environment("QUILLON_DRIVE_C", nullptr);
    set_environment("HOME", "/home/someone");
#ifdef _WIN32
    EXPECT_EQ(quillon::drive_root(), "C:\\");
    EXPECT_EQ(quillon::preferences_path(), "C:\\PureBasic.ini");
    EXPECT_EQ(quillon::native_path("c:\\Programme\\pbcompiler.exe"),
              "C:\\Programme\\pbcompiler.exe");
#else
    EXPECT_EQ(quillon::drive_root(), "/home/someone/.local/share/quillon/");
    EXPECT_EQ(quillon::preferences_path(), "/home/someone/.local/share/quillon/PureBasic.ini");
#endif
}
