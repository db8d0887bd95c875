// Copies of the scripted program (scripted_program.cpp lists its commands), each with its
// own script packed in: the programs a test needs that misbehave, or show what they were
// given, in the same way on every system. The test defines QUILLON_SCRIPTED_PROGRAM as the
// built program's path.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/stand_ins/quillon/stand_in_program.h"
#include "tests/support/scratch_folder.h"

namespace stand_in {

// Writes the scripted program with `script` packed in at `name` below `folder` (folders made
// as needed), ready to run, and returns its path.
inline std::string scripted(const test_support::ScratchFolder& folder,
                            const std::filesystem::path& name, const std::string& script) {
    namespace fs = std::filesystem;
    static const std::optional<std::string> player = read_file(QUILLON_SCRIPTED_PROGRAM);
    EXPECT_TRUE(player) << "no scripted program at " << QUILLON_SCRIPTED_PROGRAM;
    const fs::path file = (folder.path() / name).make_preferred();
    fs::create_directories(file.parent_path());
    test_support::write_file(file, pack_program(player.value_or(""), script));
    fs::permissions(file, fs::perms::owner_all, fs::perm_options::add);
    return file.string();
}

}  // namespace stand_in
