// The data files a cdrdao .toc names: the first quoted word after each FILE, AUDIOFILE or
// DATAFILE keyword, in order, as written. The player looks at them before libcdio opens the
// .toc, which would wait on a pipe among them. Portable.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cd_audio {

std::vector<std::string> toc_data_files(std::string_view toc_text);

}  // namespace cd_audio
