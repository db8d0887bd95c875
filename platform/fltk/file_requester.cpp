/*
 * Shows the programs' open and save requesters from a Windows-1252 title, a preset path and a
 * "Description|masks|..." pattern. ask_file first turns the pattern into RequesterFilter entries
 * with requester_filters, then hands them to one of two dialogs: GTK's, through
 * Fl_Native_File_Chooser, when FLTK's option allows it and a GTK library loads; otherwise
 * Fl_File_Chooser, with its texts replaced once per process. Each dialog renders the same filters
 * in its own filter syntax, and both return nothing on cancel.
 */
#include "platform/window/file_requester.h"

#include <FL/Fl.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/fl_ask.H>
#include <dlfcn.h>

#include "platform/fltk/requester_filters.h"
#include "shared/text/cp1252.h"

namespace platform {

namespace {

// Splits at every separator, keeping empty parts: "a|b|" gives "a", "b" and an empty third part,
// and text without a separator gives one part.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        // When no separator is left, at is npos and substr takes the rest of the text.
        parts.push_back(text.substr(start, at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

// Every ASCII letter as a set of its two cases; other characters as they are.
std::string either_case(const std::string& mask) {
    std::string glob;
    for (const char c : mask) {
        const bool lower = c >= 'a' && c <= 'z', upper = c >= 'A' && c <= 'Z';
        if (!lower && !upper) {
            glob += c;
            continue;
        }
        // Example: 'B' gives small 'b' and the set "[bB]"; 'b' gives the same set.
        const char small = lower ? c : static_cast<char>(c - 'A' + 'a');
        glob += {'[', small, static_cast<char>(small - 'a' + 'A'), ']'};
    }
    return glob;
}

// The texts of FLTK's own requester, in the programs' language (UTF-8).
void use_german_texts() {
    Fl_File_Chooser::add_favorites_label = "Zu den Favoriten hinzuf\xC3\xBCgen";
    Fl_File_Chooser::all_files_label = "Alle Dateien (*)";
    Fl_File_Chooser::custom_filter_label = "Eigener Filter";
    Fl_File_Chooser::existing_file_label = "Bitte eine vorhandene Datei w\xC3\xA4hlen!";
    Fl_File_Chooser::favorites_label = "Favoriten";
    Fl_File_Chooser::filename_label = "Dateiname:";
    Fl_File_Chooser::filesystems_label = "Dateisysteme";
    Fl_File_Chooser::manage_favorites_label = "Favoriten verwalten";
    Fl_File_Chooser::new_directory_label = "Neuer Ordner?";
    Fl_File_Chooser::new_directory_tooltip = "Einen neuen Ordner anlegen.";
    Fl_File_Chooser::preview_label = "Vorschau";
    Fl_File_Chooser::save_label = "Speichern";
    Fl_File_Chooser::show_label = "Zeigen:";
    Fl_File_Chooser::hidden_label = "Versteckte Dateien zeigen";
}

// FLTK shows the desktop's (GTK's) dialog when the option allows it and the library loads.
// The probe keeps the library loaded (FLTK loads it next, and GTK is not made to be
// unloaded), so it does not go through SharedLibrary, which unloads.
bool desktop_dialog_available() {
    if (!Fl::option(Fl::OPTION_FNFC_USES_GTK)) return false;
    // Static, so the probe runs once, on the first call made while the option is on. Its result
    // holds for the rest of the process, and nothing ever closes the handle.
    static const bool found = dlopen("libgtk-x11-2.0.so.0", RTLD_LAZY | RTLD_GLOBAL) != nullptr ||
                              dlopen("libgtk-x11-2.0.so", RTLD_LAZY | RTLD_GLOBAL) != nullptr;
    return found;
}

std::optional<std::string> desktop_dialog(RequesterKind kind, const std::string& label,
                                          const std::string& preset,
                                          const std::vector<RequesterFilter>& filters) {
    Fl_Native_File_Chooser chooser(kind == RequesterKind::Open
                                       ? Fl_Native_File_Chooser::BROWSE_FILE
                                       : Fl_Native_File_Chooser::BROWSE_SAVE_FILE);
    chooser.title(label.c_str());
    std::string filter;
    for (const RequesterFilter& f : filters)
        filter += (filter.empty() ? "" : "\n") + f.description + "\t" + f.glob;
    chooser.filter(filter.c_str());
    // The first filter of the pattern starts selected.
    chooser.filter_value(0);
    // "/home/u/a.bmp" gives folder "/home/u" and name "a.bmp". A preset without a slash is all
    // name, and "/a.bmp" leaves the folder empty, so no directory is set.
    const size_t slash = preset.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : preset.substr(0, slash);
    const std::string name = slash == std::string::npos ? preset : preset.substr(slash + 1);
    if (!folder.empty()) chooser.directory(folder.c_str());
    if (!name.empty()) chooser.preset_file(name.c_str());
    // show() is 0 only when a file was chosen; cancel, an error or an empty name all give nothing.
    if (chooser.show() != 0 || !chooser.filename() || !*chooser.filename()) return std::nullopt;
    return std::string(chooser.filename());
}

std::optional<std::string> fltk_dialog(const std::string& label, const std::string& preset,
                                       const std::vector<RequesterFilter>& filters) {
    // The comma expression runs use_german_texts once, on the first FLTK requester.
    static const bool german = (use_german_texts(), true);
    (void)german;
    std::string filter;
    for (const RequesterFilter& f : filters)
        filter += (filter.empty() ? "" : "\t") + f.description + " (" + f.glob + ")";
    // The cancel button takes its text when the requester is built.
    const char* const cancel = fl_cancel;
    fl_cancel = "Abbrechen";
    // CREATE for both kinds: an open requester accepts a new name in an existing folder.
    Fl_File_Chooser chooser(".", filter.c_str(), Fl_File_Chooser::CREATE, label.c_str());
    // Restored at once, so FLTK's other dialogs keep their own cancel text.
    fl_cancel = cancel;
    chooser.preview(0);
    chooser.filter_value(0);
    if (!preset.empty()) chooser.value(preset.c_str());
    chooser.show();
    while (chooser.shown()) Fl::wait();
    // count() is 0 when the user cancelled.
    if (chooser.count() == 0 || !chooser.value()) return std::nullopt;
    return std::string(chooser.value());
}

}  // namespace

std::vector<RequesterFilter> requester_filters(const std::string& pattern) {
    const std::vector<std::string> parts = split(pattern, '|');
    std::vector<RequesterFilter> filters;
    // Parts come in description/masks pairs. A trailing description without masks gets "*".
    // Example: "Pictures|*.bmp;*.png|All|*.*" gives ("Pictures",
    // "{*.[bB][mM][pP],*.[pP][nN][gG]}") and ("All", "*").
    for (size_t i = 0; i < parts.size(); i += 2) {
        const std::vector<std::string> masks =
            i + 1 < parts.size() ? split(parts[i + 1], ';') : std::vector<std::string>{"*"};
        std::string glob;
        for (const std::string& mask : masks) {
            // Any every-file mask makes the whole filter "*", dropping the masks before it.
            if (mask == "*.*" || mask == "*") {
                glob = "*";
                break;
            }
            glob += (glob.empty() ? "" : ",") + either_case(mask);
        }
        // Braces only for two or more masks; a single mask stays bare, as "*.[bB][mM][pP]".
        if (masks.size() > 1 && glob != "*") glob = "{" + glob + "}";
        filters.push_back({text::cp1252_to_utf8(parts[i]), glob});
    }
    return filters;
}

std::optional<std::string> ask_file(RequesterKind kind, const std::string& title,
                                    const std::string& preset, const std::string& pattern) {
    const std::vector<RequesterFilter> filters = requester_filters(pattern);
    const std::string label = text::cp1252_to_utf8(title);
    if (desktop_dialog_available()) return desktop_dialog(kind, label, preset, filters);
    // FLTK's requester has no kind; it is built the same way for opening and saving.
    return fltk_dialog(label, preset, filters);
}

}  // namespace platform
