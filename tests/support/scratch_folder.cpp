/*
 * Gives each test a new empty folder by drawing random numbered names until create_directory makes
 * one that did not exist, and deletes the folder with everything in it when the ScratchFolder goes
 * away. The destructor first gives the owner full rights on every folder inside, so a test's
 * changed permissions don't keep anything from being removed. It also writes executable shell
 * scripts into the folder and reads and writes whole files.
 */
#include "tests/support/scratch_folder.h"

#include <sys/stat.h>

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace test_support {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder(const std::string& prefix)
    : ScratchFolder(prefix, fs::temp_directory_path()) {}

ScratchFolder::ScratchFolder(const std::string& prefix, const fs::path& base) {
    // create_directory is false for a name that exists already: a new one is drawn then.
    constexpr int kAttempts = 100;
    // Names run from prefix-0 to prefix-999999.
    constexpr unsigned kSuffixes = 1'000'000;
    std::random_device seed;
    std::mt19937 draw(seed());
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const fs::path name = base / (prefix + "-" + std::to_string(draw() % kSuffixes));
        std::error_code error;
        // With an error_code the call returns false instead of throwing, so a failed attempt just
        // draws again; after 100 failures the constructor throws.
        if (fs::create_directory(name, error)) {
            path_ = name;
            return;
        }
    }
    throw std::runtime_error("cannot make a folder for " + prefix);
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // Each folder inside gets owner rights back first, since remove_all must list and empty
    // folders that a test may have locked.
    for (auto it = fs::recursive_directory_iterator(path_, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored))
        if (it->is_directory(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

std::string ScratchFolder::program(const std::string& name, const std::string& body) const {
    const fs::path file = path_ / name;
    // The executable bit is set only outside Windows.
    write_file(file, "#!/bin/sh\n" + body);
#ifndef _WIN32
    ::chmod(file.c_str(), 0755);
#endif
    return file.string();
}

// A file that cannot be opened streams no bytes, so the result is "".
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace test_support
