// JPEG through the Windows Imaging Component, behind the same header as libjpeg on Linux.
//
// Decoding is always at the full size: WIC scales no DCT, and a request for a smaller picture
// is allowed to be ignored. The rows come out of WIC in strips and go into the same exact area
// sums as on Linux, so the cell means are those of the picture WIC decodes (its IDCT and
// upsampling are its own; they may lie a level or so from libjpeg's). Four-component (CMYK,
// YCCK) files are converted as WIC converts them.
//
// Encoding: baseline, three components, 4:2:0 where the system takes the option, WIC's quality
// of quality / 100 (100: its highest).
//
// There is no JPEG 2000 decoder on Windows: both of its calls refuse every file.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/picture_codecs/picture_codecs.h"
#include "platform/win32/wic_imaging.h"

namespace platform {
namespace {

constexpr UINT kRgbBytes = 3;
constexpr UINT kBgraBytes = 4;
constexpr float kHighestQuality = 100.0f;
constexpr char kNoJpeg2000[] = "this build reads no JPEG 2000";
constexpr char kTooLarge[] = "picture too large";
constexpr char kNotJpeg[] = "not a JPEG file";
// Every JPEG file starts with its start-of-image marker.
constexpr uint8_t kStartOfImage[] = {0xFF, 0xD8};

void set_error(std::string* error, const std::string& why) {
    if (error) *error = why;
}

std::string decode_failure(HRESULT result) {
    switch (result) {
        case WINCODEC_ERR_UNKNOWNIMAGEFORMAT:
        case WINCODEC_ERR_BADHEADER:
        case WINCODEC_ERR_WRONGSTATE:
            return std::string(kNotJpeg) + " (" + hresult_text(result) + ")";
        case E_OUTOFMEMORY:
            return "out of memory";
        default:
            return "damaged JPEG (" + hresult_text(result) + ")";
    }
}

// Decodes the whole file at full size, handing `begin` the size once and then each row from
// the top to `row` as red, green, blue.
bool decode_rows(std::span<const uint8_t> file, uint64_t max_pixels, std::string* error,
                 const std::function<void(int width, int height)>& begin,
                 const std::function<void(const uint8_t* rgb)>& row) {
    // Told here, where WIC would only say that it failed.
    if (file.size() < sizeof kStartOfImage ||
        !std::equal(std::begin(kStartOfImage), std::end(kStartOfImage), file.begin())) {
        set_error(error, kNotJpeg);
        return false;
    }
    WicSession session;
    if (!session.factory()) {
        set_error(error, session.error());
        return false;
    }
    WicFrame frame;
    HRESULT hr = open_wic_frame(session.factory(), GUID_ContainerFormatJpeg, file, frame);
    if (FAILED(hr)) {
        set_error(error, decode_failure(hr));
        return false;
    }
    if (uint64_t{frame.width} * frame.height > max_pixels) {
        set_error(error, kTooLarge);
        return false;
    }
    begin(static_cast<int>(frame.width), static_cast<int>(frame.height));
    // Blue, green, red and alpha: the layout that every system converts every JPEG to (grey
    // and CMYK included), put in order here.
    std::vector<uint8_t> rgb(static_cast<size_t>(frame.width) * kRgbBytes);
    hr = read_wic_rows(session.factory(), frame.frame.get(), frame.width, frame.height,
                       GUID_WICPixelFormat32bppBGRA, kBgraBytes, [&](const uint8_t* bgra) {
                           for (size_t x = 0; x < frame.width; ++x, bgra += kBgraBytes) {
                               rgb[kRgbBytes * x] = bgra[2];
                               rgb[kRgbBytes * x + 1] = bgra[1];
                               rgb[kRgbBytes * x + 2] = bgra[0];
                           }
                           row(rgb.data());
                       });
    if (FAILED(hr)) {
        set_error(error, decode_failure(hr));
        return false;
    }
    return true;
}

// The finished stream's bytes.
std::vector<uint8_t> stream_bytes(IStream* stream) {
    STATSTG stat{};
    if (FAILED(stream->Stat(&stat, STATFLAG_NONAME))) return {};
    std::vector<uint8_t> out(static_cast<size_t>(stat.cbSize.QuadPart));
    LARGE_INTEGER start{};
    if (FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr))) return {};
    ULONG read = 0;
    if (FAILED(stream->Read(out.data(), static_cast<ULONG>(out.size()), &read)) ||
        read != out.size())
        return {};
    return out;
}

// Asks for 4:2:0 chroma; systems without the option write their default.
void ask_for_420(IPropertyBag2* options) {
    PROPBAG2 name{};
    name.pstrName = const_cast<LPOLESTR>(L"JpegYCrCbSubsampling");
    VARIANT value{};  // VT_EMPTY, as VariantInit leaves it
    value.vt = VT_UI1;
    value.bVal = WICJpegYCrCbSubsampling420;
    options->Write(1, &name, &value);
}

}  // namespace

std::optional<DecodedPicture> decode_jpeg(std::span<const uint8_t> file,
                                          const DecodeRequest& request, std::string* error) {
    DecodedPicture picture;
    size_t filled = 0;
    const bool ok = decode_rows(
        file, request.max_pixels, error,
        [&](int width, int height) {
            picture.width = width;
            picture.height = height;
            picture.rgb.resize(static_cast<size_t>(width) * height * kRgbBytes);
        },
        [&](const uint8_t* rgb) {
            const size_t n = static_cast<size_t>(picture.width) * kRgbBytes;
            std::memcpy(picture.rgb.data() + filled, rgb, n);
            filled += n;
        });
    if (!ok) return std::nullopt;
    return picture;
}

std::optional<AreaMeans> jpeg_area_means(std::span<const uint8_t> file, int width, int height,
                                         uint64_t max_pixels, std::string* error) {
    std::optional<AreaSums> sums;
    const bool ok = decode_rows(
        file, max_pixels, error,
        [&](int w, int h) { sums.emplace(pixel_edges(w), pixel_edges(h), width, height); },
        [&](const uint8_t* rgb) { sums->add_row(rgb); });
    if (!ok) return std::nullopt;
    return sums->means();
}

std::vector<uint8_t> encode_jpeg(const DecodedPicture& picture, int quality) {
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgb.size() != static_cast<size_t>(picture.width) * picture.height * kRgbBytes)
        return {};
    WicSession session;
    if (!session.factory()) return {};
    IWICImagingFactory* factory = session.factory();

    ComRef<IStream> stream;
    ComRef<IWICBitmapEncoder> encoder;
    ComRef<IWICBitmapFrameEncode> frame;
    ComRef<IPropertyBag2> options;
    HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, stream.put());
    if (SUCCEEDED(hr))
        hr = factory->CreateEncoder(GUID_ContainerFormatJpeg, nullptr, encoder.put());
    if (SUCCEEDED(hr)) hr = encoder->Initialize(stream.get(), WICBitmapEncoderNoCache);
    if (SUCCEEDED(hr)) hr = encoder->CreateNewFrame(frame.put(), options.put());
    if (SUCCEEDED(hr)) {
        PROPBAG2 name{};
        name.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
        VARIANT value{};
        value.vt = VT_R4;
        value.fltVal =
            std::clamp(static_cast<float>(quality), 1.0f, kHighestQuality) / kHighestQuality;
        hr = options->Write(1, &name, &value);
    }
    if (SUCCEEDED(hr)) {
        ask_for_420(options.get());
        hr = frame->Initialize(options.get());
    }
    if (SUCCEEDED(hr))
        hr = frame->SetSize(static_cast<UINT>(picture.width), static_cast<UINT>(picture.height));
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    if (SUCCEEDED(hr)) hr = frame->SetPixelFormat(&format);
    // The encoder takes blue, green, red: the one layout every system's encoder has.
    if (SUCCEEDED(hr) && !IsEqualGUID(format, GUID_WICPixelFormat24bppBGR)) hr = E_FAIL;
    if (SUCCEEDED(hr)) {
        const UINT stride = static_cast<UINT>(picture.width) * kRgbBytes;
        std::vector<uint8_t> bgr(stride);
        for (int y = 0; y < picture.height && SUCCEEDED(hr); ++y) {
            const uint8_t* rgb = picture.rgb.data() + static_cast<size_t>(y) * stride;
            for (UINT i = 0; i < stride; i += kRgbBytes) {
                bgr[i] = rgb[i + 2];
                bgr[i + 1] = rgb[i + 1];
                bgr[i + 2] = rgb[i];
            }
            hr = frame->WritePixels(1, stride, stride, bgr.data());
        }
    }
    if (SUCCEEDED(hr)) hr = frame->Commit();
    if (SUCCEEDED(hr)) hr = encoder->Commit();
    if (FAILED(hr)) return {};
    return stream_bytes(stream.get());
}

std::optional<DecodedPicture> decode_jpeg2000(std::span<const uint8_t>, const DecodeRequest&,
                                              std::string* error) {
    set_error(error, kNoJpeg2000);
    return std::nullopt;
}

std::optional<AreaMeans> jpeg2000_area_means(std::span<const uint8_t>, int, int, int, uint64_t,
                                             std::string* error, const CellTest&) {
    set_error(error, kNoJpeg2000);
    return std::nullopt;
}

}  // namespace platform
