// The preferences file format: groups, keys and comments in lines, read and rewritten in
// place. The document keeps every line it read, so comments and keys the IDE does not use
// stay where they were when the file is written back.
//
// Group and key names are compared without regard to case. Lookups and writes go to the
// current group (select_group); a key belongs to the group line above it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

class PreferencesDocument {
  public:
    PreferencesDocument() = default;

    // Reads a file's bytes. A leading UTF-8 byte order mark makes the rest UTF-8, converted
    // to Windows-1252 here and back when written.
    static PreferencesDocument parse(std::string_view bytes);

    // The whole file as it is written: every line in its written form, each ended by CR LF;
    // after the byte order mark when the file had one.
    std::string serialize() const;

    // Makes `name` the current group; it need not exist until a key is written into it.
    void select_group(std::string_view name);

    // A decimal number at the start of the value (leading blanks and a sign allowed, no
    // digits gives 0); `fallback` when the key or the group is missing.
    int64_t read_integer(std::string_view key, int64_t fallback) const;
    // The value with trailing blanks and TABs removed; `fallback` when missing.
    std::string read_text(std::string_view key, std::string_view fallback) const;

    // Replaces the key's value in place (the key takes this spelling), or adds the key at the
    // end of its group, or adds the group at the end of the file with the key after it.
    void write_integer(std::string_view key, int64_t value);
    void write_text(std::string_view key, std::string_view value);

    // True once any key was written since the document was read.
    bool modified() const { return modified_; }
    bool has_byte_order_mark() const { return byte_order_mark_; }

  private:
    enum class Kind { Group, Key, Comment, Empty };
    struct Line {
        Kind kind;
        std::string name;   // group or key name
        std::string value;  // key value, or the comment text
    };

    // Index of the current group's key line, or -1.
    long find_key(std::string_view key) const;
    // Index of the current group's line, or -1 (keys before any group line have no group).
    long find_group() const;

    std::vector<Line> lines_;
    std::string group_;
    bool byte_order_mark_ = false;
    bool modified_ = false;
};

// Reads a decimal number at the start of a value as the file format does.
int64_t preference_integer(std::string_view value);

}  // namespace quillon
