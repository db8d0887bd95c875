// A fresh folder of a test's own below the temporary folder, named with any letters (the
// Windows tests put programs and libraries into folders such as "Jiří"), removed with all it
// holds when the test is done. The POSIX scratch folder of tests/support has no Windows side.
#pragma once

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <system_error>

namespace windows_test {

class WideScratchFolder {
  public:
    explicit WideScratchFolder(const std::wstring& name) {
        // Wine hands out the same process numbers run after run, so a folder left by a killed
        // run may carry this name already: take the next number until the folder is new.
        static std::atomic<int> made{0};
        std::filesystem::path own;
        do {
            own = std::filesystem::temp_directory_path() /
                  (L"vantrel-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                   std::to_wstring(++made));
        } while (!std::filesystem::create_directory(own));
        path_ = own / name;
        std::filesystem::create_directories(path_);
    }
    ~WideScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_.parent_path(), ignored);
    }
    WideScratchFolder(const WideScratchFolder&) = delete;
    WideScratchFolder& operator=(const WideScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Copies a file of the programs' folder (the test's own) in; returns the copy's path.
    std::filesystem::path copy_in(const std::wstring& file, const std::wstring& as = {}) const {
        const std::filesystem::path to = path_ / (as.empty() ? file : as);
        std::filesystem::copy_file(programs_folder() / file, to,
                                   std::filesystem::copy_options::overwrite_existing);
        return to;
    }
    static std::filesystem::path programs_folder() {
        wchar_t program[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, program, MAX_PATH);
        return std::filesystem::path(program).parent_path();
    }

  private:
    std::filesystem::path path_;
};

}  // namespace windows_test
