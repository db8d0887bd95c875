#include "apps/lumadex/swr_picture.h"

#include <algorithm>

namespace lumadex {

SwrPicture SwrPicture::from_file_bytes(const std::vector<std::uint8_t>& file) {
    SwrPicture picture;
    const std::size_t n = std::min(file.size(), kBytes);
    std::copy_n(file.begin(), n, picture.bytes_.begin());
    return picture;
}

}  // namespace lumadex
