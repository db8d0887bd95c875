#include <string_view>

#include "shared/cd_audio/cd_audio.h"

namespace cd_audio {

namespace {
// The first argument that puts the module's test window up; it names no image.
constexpr std::string_view kTestMode = "test";
}  // namespace

std::vector<std::string> disc_image_arguments(const std::vector<std::string>& arguments,
                                              const char* list, char separator) {
    std::vector<std::string> images;
    for (size_t i = 0; i < arguments.size(); ++i)
        if (i > 0 || arguments[i] != kTestMode) images.push_back(arguments[i]);
    std::string_view rest = list ? list : "";
    while (!rest.empty()) {
        const size_t end = rest.find(separator);
        const std::string_view item = rest.substr(0, end);
        if (!item.empty()) images.emplace_back(item);
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return images;
}

}  // namespace cd_audio
