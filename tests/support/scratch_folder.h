// A fresh folder of a test's own under the temporary folder, removed with all it holds when the
// test is done, and whole-file reads and writes for what the tests put there.
#pragma once

#include <filesystem>
#include <string>

namespace test_support {

class ScratchFolder {
  public:
    // A new, empty folder named `<prefix>-<number>` in the temporary folder, or in `base`.
    explicit ScratchFolder(const std::string& prefix);
    ScratchFolder(const std::string& prefix, const std::filesystem::path& base);
    // Removes it even where a test took away its permissions.
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Writes an executable shell program (`body` after the #! line) and returns its path.
    std::string program(const std::string& name, const std::string& body) const;

  private:
    std::filesystem::path path_;
};

// The file's bytes; "" when it cannot be read.
std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);

}  // namespace test_support
