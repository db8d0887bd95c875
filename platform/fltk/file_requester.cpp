#include "platform/fltk/file_requester.h"

#include <FL/Fl.H>
#include <FL/Fl_File_Chooser.H>

#include <vector>

#include "shared/text/cp1252.h"

namespace platform {

std::string requester_filter(const std::string& pattern) {
    const size_t bar = pattern.find('|');
    const std::string description = pattern.substr(0, bar);
    if (bar == std::string::npos) return cp1252_to_utf8(description);

    std::vector<std::string> masks;
    for (size_t from = bar + 1; from <= pattern.size();) {
        size_t end = pattern.find(';', from);
        if (end == std::string::npos) end = pattern.size();
        masks.push_back(pattern.substr(from, end - from));
        from = end + 1;
    }
    std::string filter;
    bool every_file = false;
    std::vector<std::string> extensions;
    for (const std::string& m : masks) {
        if (m == "*.*" || m == "*")
            every_file = true;
        else if (m.rfind("*.", 0) == 0)
            extensions.push_back(m.substr(2));
    }
    if (every_file || extensions.empty()) {
        filter = "*";
    } else if (extensions.size() == 1) {
        filter = "*." + extensions[0];
    } else {
        filter = "*.{";
        for (size_t i = 0; i < extensions.size(); ++i) filter += (i ? "," : "") + extensions[i];
        filter += "}";
    }
    return cp1252_to_utf8(description) + " (" + filter + ")";
}

std::optional<std::string> ask_file(RequesterKind kind, const std::string& title,
                                    const std::string& pattern) {
    const std::string filter = requester_filter(pattern);
    const std::string label = cp1252_to_utf8(title);
    Fl_File_Chooser chooser(
        ".", filter.c_str(),
        kind == RequesterKind::Open ? Fl_File_Chooser::SINGLE : Fl_File_Chooser::CREATE,
        label.c_str());
    chooser.preview(0);
    chooser.filter_value(0);
    chooser.show();
    while (chooser.shown()) Fl::wait();
    if (chooser.count() == 0 || !chooser.value()) return std::nullopt;
    return std::string(chooser.value());
}

}  // namespace platform
