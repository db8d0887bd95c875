/*
 * Runs pixlane's picture conversion on fuzz input shaped as JPEG 2000, either a bare codestream or
 * a JP2 file. valid() encodes one 24×16 RGB reference of each form on first use and keeps both in
 * function statics. The entry point reads the form from the second input byte, drops that byte,
 * and passes the rest, that form's leading bytes and its reference to fuzz_file.
 */
#include "apps/pixlane/bw_picture.h"
#include "apps/pixlane/picture_decoding.h"
#include "platform/picture_codecs/picture_codecs.h"
#include "tests/fuzz/pixlane/fuzz_input.h"
#include "tests/support/picture_layouts.h"

namespace {
const std::vector<uint8_t>& valid(bool jp2) {
    static const auto make = [](test_support::Jpeg2000Container c) {
        std::vector<uint8_t> rgb(24 * 16 * 3);
        for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 37);
        return test_support::encode_jpeg2000({24, 16, rgb}, c, 8);
    };
    static const std::vector<uint8_t> codestream =
        make(test_support::Jpeg2000Container::Codestream);
    static const std::vector<uint8_t> boxed = make(test_support::Jpeg2000Container::Jp2);
    return jp2 ? boxed : codestream;
}
}  // namespace

// The second byte picks the form: a bare codestream or a JP2 file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const bool jp2 = data[1] % 2 == 1;
    std::vector<uint8_t> input(data, data + size);
    // The choice byte is removed so it never reaches fuzz_file; a 2-byte input leaves one byte.
    input.erase(input.begin() + 1);
    const std::vector<uint8_t> signature =
        jp2 ? std::vector<uint8_t>{0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A}
            : std::vector<uint8_t>{0xFF, 0x4F, 0xFF, 0x51};
    const std::vector<uint8_t> file = fuzz_file(input.data(), input.size(), signature, valid(jp2));
    pixlane::convert_picture(file, nullptr, kFuzzMaxPixels);
    return 0;
}
