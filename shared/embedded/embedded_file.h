// A file built into the program by vantrel_embed_files() (cmake/EmbedFiles.cmake): its name, as
// the build named it, and its bytes, which stay in place as long as the program runs. Each set
// of files is a table returned by a function that the set's own header declares.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string_view>

namespace embedded {

struct File {
    std::string_view name;
    const unsigned char* data;
    std::size_t size;  // 0 for a file that the build leaves out

    std::span<const unsigned char> bytes() const { return {data, size}; }
};

// The file named `name` in the table; nullptr when there is none.
inline const File* find_file(std::span<const File> files, std::string_view name) {
    const auto it = std::find_if(files.begin(), files.end(),
                                 [name](const File& file) { return file.name == name; });
    return it == files.end() ? nullptr : &*it;
}

}  // namespace embedded
