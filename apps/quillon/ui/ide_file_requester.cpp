/*
 * Shows FLTK's file chooser as a blocking open or save requester. First it turns the system-style
 * filter pattern into FLTK's TAB-separated filter list.
 */
#include "apps/quillon/ui/ide_file_requester.h"

#include <FL/Fl.H>
#include <FL/Fl_File_Chooser.H>

#include <vector>

#include "shared/text/cp1252.h"

namespace quillon {

namespace {

// Every separator yields a part, so "a;" gives "a" and an empty part, and an empty text gives one
// empty part.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

}  // namespace

std::string fltk_filter(const std::string& pattern) {
    const std::vector<std::string> parts = split(pattern, '|');
    std::string filter;
    // Parts come in name and pattern pairs; a trailing name with no pattern after it is dropped.
    // For example, "Src|*.pb;*.pbi" gives "Src ({*.pb,*.pbi})".
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::vector<std::string> globs = split(parts[i + 1], ';');
        for (std::string& glob : globs) {
            if (glob == "*.*") glob = "*";
        }
        std::string joined;
        for (size_t g = 0; g < globs.size(); ++g) joined += (g ? "," : "") + globs[g];
        // Braces are added only for two or more globs; a single glob stands bare, as in "(*)".
        if (globs.size() > 1) joined = "{" + joined + "}";
        if (!filter.empty()) filter += '\t';
        filter += platform::cp1252_to_utf8(parts[i]) + " (" + joined + ")";
    }
    return filter;
}

std::string file_requester(bool save, const std::string& title, const std::string& preset,
                           const std::string& pattern) {
    const std::string label = platform::cp1252_to_utf8(title);
    const std::string filter = fltk_filter(pattern);
    Fl_File_Chooser chooser(preset.empty() ? "." : preset.c_str(), filter.c_str(),
                            save ? Fl_File_Chooser::CREATE : Fl_File_Chooser::SINGLE,
                            label.c_str());
    chooser.preview(0);
    if (!preset.empty()) chooser.value(preset.c_str());
    chooser.show();
    while (chooser.shown()) Fl::wait();
    // Empty when nothing was chosen or the chooser holds no value.
    return chooser.count() > 0 && chooser.value() ? std::string(chooser.value()) : std::string();
}

}  // namespace quillon
