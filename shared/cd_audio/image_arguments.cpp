#include <string_view>

#include "shared/cd_audio/cd_audio.h"

namespace cd_audio {

namespace {
bool is_image(std::string_view path) {
    auto ends = [&](std::string_view suffix) {
        return path.size() > suffix.size() && path.substr(path.size() - suffix.size()) == suffix;
    };
    return ends(".cue") || ends(".toc") || ends(".CUE") || ends(".TOC");
}
}  // namespace

std::vector<std::string> disc_image_arguments(const std::vector<std::string>& arguments,
                                              const char* list) {
    std::vector<std::string> images;
    for (const std::string& a : arguments)
        if (is_image(a)) images.push_back(a);
    std::string_view rest = list ? list : "";
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::string_view item = rest.substr(0, colon);
        if (!item.empty()) images.emplace_back(item);
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return images;
}

}  // namespace cd_audio
