// scripts/check-layers on small planted trees, and on this checkout itself: every upward
// include or link, every include or link of tools/ or tests/ from the family's own code, every
// window-system header above platform/, every platform's own header or source among the neutral
// window interfaces, every include without its folder and every second header of one name makes
// it fail with a line that names the file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/scratch_folder.h"
#include "tests/support/started_child.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Runs the check on `root` with its standard error joined to the output.
test_support::FinishedRun check(const fs::path& root) {
    // Runs the script at CHECK_LAYERS with the tree's root as its only argument and allows it 120
    // s.
    return test_support::run_to_end({CHECK_LAYERS, root.string()}, 120s);
}

// A tree whose layers are in order: each layer uses only those below it.
void plant_clean_tree(const fs::path& root) {
    // Creates the file's folders first, so a path of any depth can be planted.
    auto put = [&](const std::string& path, const std::string& text) {
        fs::create_directories((root / path).parent_path());
        test_support::write_file(root / path, text);
    };
    // From the bottom up: shared/, then platform/, modules/ and apps/, each header including and
    // each CMakeLists.txt linking only what lies in the layers below.
    put("shared/text/cp1252.h", "#pragma once\n#include <string>\n");
    // The library names are what the link rules trace back to layers: vantrel_text lives in
    // shared/, vantrel_files in platform/, vantrel_frame in modules/ and lumadex_core in apps/.
    put("shared/text/CMakeLists.txt", "add_library(vantrel_text STATIC cp1252.cpp)\n");
    put("platform/os/regular_file.h", "#pragma once\n#include \"shared/text/cp1252.h\"\n");
    put("platform/os/CMakeLists.txt",
        "add_library(vantrel_files STATIC regular_file.cpp)\n"
        "target_link_libraries(vantrel_files\n  PUBLIC vantrel_text)\n");
    put("modules/frame/module_frame.h", "#pragma once\n#include \"platform/os/regular_file.h\"\n");
    put("modules/CMakeLists.txt",
        "add_library(vantrel_frame STATIC frame/module_frame.cpp)\n"
        "target_link_libraries(vantrel_frame PUBLIC vantrel_files)\n");
    // console.cpp has four lines, includes its own header with its folder, and uses two layers
    // below it.
    put("apps/lumadex/console.cpp",
        "#include \"apps/lumadex/console.h\"\n#include \"modules/frame/module_frame.h\"\n"
        "#include \"platform/os/regular_file.h\"\n#include <vector>\n");
    put("apps/lumadex/console.h", "#pragma once\n");
    put("apps/lumadex/CMakeLists.txt",
        "add_library(lumadex_core STATIC console.cpp)\n"
        "target_link_libraries(lumadex_core PUBLIC vantrel_frame vantrel_files)\n");
    // Tools and tests drive the programs from outside: they may use every layer.
    put("tools/x_session/x_session.h", "#pragma once\n#include \"platform/os/regular_file.h\"\n");
    put("tools/x_session/CMakeLists.txt",
        "add_library(vantrel_x_session STATIC x_session.cpp)\n"
        "target_link_libraries(vantrel_x_session PUBLIC vantrel_files)\n");
    // Test support uses a program and a tool together, and the clean tree must still pass.
    put("tests/support/scratch_folder.h",
        "#pragma once\n#include \"apps/lumadex/console.h\"\n#include "
        "\"tools/x_session/x_session.h\"\n");
    put("tests/support/CMakeLists.txt",
        "add_library(test_support STATIC scratch_folder.cpp)\n"
        "target_link_libraries(test_support PUBLIC lumadex_core vantrel_x_session)\n");
}

// The real source tree must pass with exit 0 and print nothing at all.
TEST(CheckLayers, ThisCheckoutIsClean) {
    const auto result = check(SOURCE_DIR);
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output, "");
}

// The clean tree must pass on its own, so each failing case below comes from the one fault planted
// into it.
TEST(CheckLayers, APlantedTreeInOrderIsClean) {
    test_support::ScratchFolder root("check-layers");
    plant_clean_tree(root.path());
    const auto result = check(root.path());
    EXPECT_EQ(result.status, 0) << result.output;
}

// A program's own Win32 windows live in its ui/win32/ folder; its main.cpp may start them.
TEST(CheckLayers, AProgramsWin32WindowsMayIncludeWindowsH) {
    test_support::ScratchFolder root("check-layers");
    plant_clean_tree(root.path());
    // Unlike the program's core and its plain ui/ folder, the program's ui/win32/ may include
    // <windows.h>, and main.cpp may include those headers.
    fs::create_directories(root.path() / "apps/lumadex/ui/win32");
    test_support::write_file(root.path() / "apps/lumadex/ui/win32/exit_window.h",
                             "#pragma once\n#include <windows.h>\n");
    test_support::write_file(root.path() / "apps/lumadex/ui/win32/exit_window.cpp",
                             "#include \"apps/lumadex/ui/win32/exit_window.h\"\n"
                             "#include <windows.h>\n");
    test_support::write_file(root.path() / "apps/lumadex/main.cpp",
                             "#include \"apps/lumadex/ui/win32/exit_window.h\"\n");
    const auto result = check(root.path());
    EXPECT_EQ(result.status, 0) << result.output;
}

// Each case starts from a fresh clean tree, adds exactly one fault and expects exit status 1, its
// reported line and a count of one fault; a module's ui/win32/ folder gets no exemption, and
// add_dependencies counts as a link like target_link_libraries.
TEST(CheckLayers, EveryPlantedFaultFailsTheCheckAndIsNamed) {
    // One planted fault: what labels the trace, file is the tree path it goes into, text the lines
    // added, and reported a piece of the expected output.
    struct Case {
        const char* what;
        const char* file;  // appended to, or created
        const char* text;
        const char* reported;
    };
    const Case cases[] = {
        {"platform includes a program", "platform/os/regular_file.h",
         "#include \"apps/lumadex/console.h\"\n",
         "platform/os/regular_file.h:3: includes \"apps/lumadex/console.h\" from a layer above "
         "platform/"},
        {"platform includes a module", "platform/os/regular_file.cpp",
         "#include \"modules/frame/module_frame.h\"\n",
         "platform/os/regular_file.cpp:1: includes \"modules/frame/module_frame.h\" from a layer "
         "above platform/"},
        {"platform links a program's library", "platform/os/CMakeLists.txt",
         "target_link_libraries(vantrel_files PRIVATE lumadex_core)\n",
         "platform/os/CMakeLists.txt: links lumadex_core from a layer above platform/"},
        {"platform names a module's folder", "platform/os/CMakeLists.txt",
         "target_include_directories(vantrel_files PRIVATE ${PROJECT_SOURCE_DIR}/modules/frame)\n",
         "platform/os/CMakeLists.txt: names a folder above platform/"},
        {"shared includes the platform", "shared/text/cp1252.h",
         "#include \"platform/os/regular_file.h\"\n",
         "shared/text/cp1252.h:3: includes \"platform/os/regular_file.h\" from a layer above "
         "shared/"},
        {"shared links the platform", "shared/text/CMakeLists.txt",
         "target_link_libraries(vantrel_text PUBLIC vantrel_files)\n",
         "shared/text/CMakeLists.txt: links vantrel_files from a layer above shared/"},
        {"a module includes a program", "modules/frame/module_frame.h",
         "#include \"apps/lumadex/console.h\"\n",
         "modules/frame/module_frame.h:3: includes \"apps/lumadex/console.h\" from a layer above "
         "modules/"},
        {"a module links a program's library", "modules/CMakeLists.txt",
         "add_dependencies(vantrel_frame lumadex_core)\n",
         "modules/CMakeLists.txt: links lumadex_core from a layer above modules/"},
        {"a program includes a tool", "apps/lumadex/console.cpp",
         "#include \"tools/x_session/x_session.h\"\n",
         "apps/lumadex/console.cpp:5: includes \"tools/x_session/x_session.h\" from tools/ or "
         "tests/"},
        {"shared includes the tests' support", "shared/text/cp1252.h",
         "#include \"tests/support/scratch_folder.h\"\n",
         "shared/text/cp1252.h:3: includes \"tests/support/scratch_folder.h\" from tools/ or "
         "tests/"},
        {"a module links a tool", "modules/CMakeLists.txt",
         "target_link_libraries(vantrel_frame PRIVATE vantrel_x_session)\n",
         "modules/CMakeLists.txt: links vantrel_x_session from tools/ or tests/"},
        {"platform links the tests' support", "platform/os/CMakeLists.txt",
         "target_link_libraries(vantrel_files PRIVATE test_support)\n",
         "platform/os/CMakeLists.txt: links test_support from tools/ or tests/"},
        {"a program names a tool's folder", "apps/lumadex/CMakeLists.txt",
         "target_include_directories(lumadex_core PRIVATE ${PROJECT_SOURCE_DIR}/tools/x_session)\n",
         "apps/lumadex/CMakeLists.txt: names a folder of tools/ or tests/"},
        {"a program includes the window system", "apps/lumadex/console.cpp", "#include <FL/x.H>\n",
         "apps/lumadex/console.cpp:5: includes the window system directly: <FL/x.H>"},
        {"a program's core includes <windows.h>", "apps/lumadex/console.cpp",
         "#include <windows.h>\n",
         "apps/lumadex/console.cpp:5: includes the window system directly: <windows.h>"},
        {"a program's portable window code includes <windows.h>", "apps/lumadex/ui/exit_window.cpp",
         "#include <windows.h>\n",
         "apps/lumadex/ui/exit_window.cpp:1: includes the window system directly: <windows.h>"},
        {"a program's Win32 window code includes Xlib", "apps/lumadex/ui/win32/exit_window.cpp",
         "#include <windows.h>\n#include <X11/Xlib.h>\n",
         "apps/lumadex/ui/win32/exit_window.cpp:2: includes the window system directly: "
         "<X11/Xlib.h>"},
        {"a module includes <windows.h> from a win32 folder", "modules/frame/ui/win32/frame.cpp",
         "#include <windows.h>\n",
         "modules/frame/ui/win32/frame.cpp:1: includes the window system directly: <windows.h>"},
        {"a program's core includes its Win32 windows", "apps/lumadex/console.cpp",
         "#include \"apps/lumadex/ui/win32/exit_window.h\"\n",
         "apps/lumadex/console.cpp:5: a program's core includes Win32 window code: "
         "\"apps/lumadex/ui/win32/exit_window.h\""},
        {"a module includes Xlib", "modules/frame/module_frame.h", "#include <X11/Xlib.h>\n",
         "modules/frame/module_frame.h:3: includes the window system directly: <X11/Xlib.h>"},
        {"a window interface includes one platform", "platform/window/tool_window.h",
         "#pragma once\n#include \"platform/fltk/control_table.h\"\n",
         "platform/window/tool_window.h:2: a neutral window interface includes "
         "\"platform/fltk/control_table.h\""},
        {"a window interface includes the toolkit", "platform/window/tool_window.h",
         "#pragma once\n#include <FL/Fl_Window.H>\n",
         "platform/window/tool_window.h:2: a neutral window interface includes <FL/Fl_Window.H>"},
        {"an implementation among the window interfaces", "platform/window/tool_window.cpp",
         "int x;\n", "platform/window/tool_window.cpp: platform/window/ holds headers only"},
        {"an include without its folder", "apps/lumadex/console.cpp", "#include \"console.h\"\n",
         "apps/lumadex/console.cpp:5: include without its folder: \"console.h\""},
        {"two headers of one name", "apps/lumadex/cp1252.h", "#pragma once\n",
         "more than one header named cp1252.h: apps/lumadex/cp1252.h shared/text/cp1252.h"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new scratch folder per case keeps faults from adding up across cases.
        test_support::ScratchFolder root("check-layers");
        plant_clean_tree(root.path());
        const fs::path file = root.path() / c.file;
        fs::create_directories(file.parent_path());
        // The text goes after whatever the file already held, so an existing file keeps its clean
        // lines above the fault.
        test_support::write_file(file, test_support::read_file(file) + c.text);

        const auto result = check(root.path());
        EXPECT_EQ(result.status, 1);
        // Only a substring is required, so the script may print more around the named line.
        EXPECT_NE(result.output.find(c.reported), std::string::npos) << result.output;
        // The planted fault must be counted as exactly one, so a case that trips two rules fails
        // here.
        EXPECT_NE(result.output.find("check-layers: 1 fault(s)"), std::string::npos)
            << result.output;
    }
}

}  // namespace
