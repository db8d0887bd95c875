// The manifests the programs and the module libraries carry, read from the built files as the
// loader reads them: a program's applies to its process (per-monitor DPI awareness, common
// controls 6); a library's is its own, for the controls it makes.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

constexpr WORD kProgramManifestId = 1;  // CREATEPROCESS_MANIFEST_RESOURCE_ID
constexpr WORD kLibraryManifestId = 2;  // ISOLATIONAWARE_MANIFEST_RESOURCE_ID
constexpr WORD kManifestType = 24;      // RT_MANIFEST

// The manifest resource's text; "" when the file has none under that id.
std::string manifest_of(const wchar_t* file, WORD id) {
    HMODULE image =
        LoadLibraryExW(file, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!image) return {};
    std::string text;
    if (HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(kManifestType)))
        if (HGLOBAL loaded = LoadResource(image, found))
            text.assign(static_cast<const char*>(LockResource(loaded)),
                        SizeofResource(image, found));
    FreeLibrary(image);
    return text;
}

TEST(Manifests, ProgramsAndLibrariesCarryTheirs) {
    const std::vector<std::string> kControls6 = {"Microsoft.Windows.Common-Controls", "6.0.0.0",
                                                 "6595b64144ccf1df"};
    std::vector<std::string> program = kControls6;
    program.insert(program.end(), {"PerMonitorV2", "true/pm"});
    const struct {
        const wchar_t* file;
        WORD id;
        std::vector<std::string> holds;
    } cases[] = {
        {L"vantrel-send.exe", kProgramManifestId, program},
        {L"windows_module_host.exe", kProgramManifestId, program},
        {L"discotrel.exe", kProgramManifestId, program},
        {L"Pelmora.dll", kLibraryManifestId, kControls6},
        {L"Quistel.dll", kLibraryManifestId, kControls6},
    };
    for (const auto& c : cases) {
        const std::string manifest = manifest_of(c.file, c.id);
        SCOPED_TRACE(testing::Message() << "manifest " << c.id);
        EXPECT_FALSE(manifest.empty()) << "none";
        for (const std::string& text : c.holds)
            EXPECT_NE(manifest.find(text), std::string::npos) << text;
    }
}

}  // namespace
