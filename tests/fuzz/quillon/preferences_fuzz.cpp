// The preferences reader on any bytes: no crash, lookups and writes on any group and key, and
// a written file reads back to the same file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "apps/quillon/preferences.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    quillon::PreferencesDocument doc = quillon::PreferencesDocument::parse(bytes);

    // Names and a value taken from the input itself, so lookups meet what the file holds.
    const std::string_view group = bytes.substr(0, std::min<size_t>(size, 6));
    const std::string_view key = bytes.substr(std::min<size_t>(size, 6), 5);
    for (std::string_view g : {group, std::string_view("PureBasic"), std::string_view("")}) {
        doc.select_group(g);
        (void)doc.read_integer(key, 7);
        (void)doc.read_text(key, "x");
    }
    doc.select_group("purebasic");
    doc.write_integer("MainX", static_cast<int64_t>(size) - 50);
    doc.select_group("Debugger");
    doc.write_text("PBDebugger", "/opt/\xE4");

    // Once written, the file is a fixed point of reading and writing again.
    const std::string first = quillon::PreferencesDocument::parse(doc.serialize()).serialize();
    const std::string second = quillon::PreferencesDocument::parse(first).serialize();
    if (first != second) std::abort();
    quillon::PreferencesDocument check = quillon::PreferencesDocument::parse(first);
    check.select_group("PureBasic");
    if (check.read_integer("mainx", 0) != static_cast<int64_t>(size) - 50) std::abort();
    return 0;
}
