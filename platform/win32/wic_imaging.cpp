#include "platform/win32/wic_imaging.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

namespace platform {
namespace {

// A strip's size: large enough that CopyPixels is called rarely, small beside any picture
// worth streaming.
constexpr std::size_t kStripBytes = std::size_t{1} << 20;

}  // namespace

WicSession::WicSession() {
    const HRESULT joined = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // S_FALSE: already initialised the same way, and it still wants its uninitialise.
    // RPC_E_CHANGED_MODE: the thread is a single-threaded apartment, which serves us as well.
    uninitialize_ = SUCCEEDED(joined);
    if (FAILED(joined) && joined != RPC_E_CHANGED_MODE) {
        error_ = "COM cannot be started (" + hresult_text(joined) + ")";
        return;
    }
    const HRESULT created =
        CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                         IID_IWICImagingFactory, reinterpret_cast<void**>(factory_.put()));
    if (FAILED(created))
        error_ = "the Windows Imaging Component is not there (" + hresult_text(created) + ")";
}

WicSession::~WicSession() {
    factory_.put();  // released before COM goes
    if (uninitialize_) CoUninitialize();
}

HRESULT open_wic_frame(IWICImagingFactory* factory, const GUID& container,
                       std::span<const std::uint8_t> bytes, WicFrame& frame) {
    if (bytes.size() > std::numeric_limits<DWORD>::max()) return E_OUTOFMEMORY;
    HRESULT hr = factory->CreateStream(frame.stream.put());
    // The stream only reads: the bytes are the caller's and stay unchanged.
    if (SUCCEEDED(hr))
        hr = frame.stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()),
                                                static_cast<DWORD>(bytes.size()));
    if (SUCCEEDED(hr)) hr = factory->CreateDecoder(container, nullptr, frame.decoder.put());
    if (SUCCEEDED(hr))
        hr = frame.decoder->Initialize(frame.stream.get(), WICDecodeMetadataCacheOnDemand);
    if (SUCCEEDED(hr)) hr = frame.decoder->GetFrame(0, frame.frame.put());
    if (SUCCEEDED(hr)) hr = frame.frame->GetSize(&frame.width, &frame.height);
    if (SUCCEEDED(hr)) hr = frame.frame->GetPixelFormat(&frame.format);
    return hr;
}

HRESULT read_wic_rows(IWICImagingFactory* factory, IWICBitmapSource* source, UINT width,
                      UINT height, const WICPixelFormatGUID& format, UINT bytes_per_pixel,
                      const std::function<void(const std::uint8_t* row)>& row) {
    const std::uint64_t stride = std::uint64_t{width} * bytes_per_pixel;
    if (width == 0 || height == 0 || stride > std::numeric_limits<UINT>::max() / 2)
        return WINCODEC_ERR_IMAGESIZEOUTOFRANGE;
    WICPixelFormatGUID own{};
    HRESULT hr = source->GetPixelFormat(&own);
    if (FAILED(hr)) return hr;
    // A source already in the format is read as it is: no converter in between, which some
    // systems lack for some formats.
    ComRef<IWICFormatConverter> converter;
    IWICBitmapSource* pixels = source;
    if (!IsEqualGUID(own, format)) {
        hr = factory->CreateFormatConverter(converter.put());
        if (SUCCEEDED(hr))
            hr = converter->Initialize(source, format, WICBitmapDitherTypeNone, nullptr, 0.0,
                                       WICBitmapPaletteTypeCustom);
        if (FAILED(hr)) return hr;
        pixels = converter.get();
    }
    const UINT rows_per_strip = static_cast<UINT>(
        std::clamp<std::uint64_t>(kStripBytes / stride, 1, std::uint64_t{height}));
    std::vector<std::uint8_t> strip(static_cast<std::size_t>(stride) * rows_per_strip);
    for (UINT y = 0; y < height; y += rows_per_strip) {
        const UINT rows = std::min(rows_per_strip, height - y);
        const WICRect rect{0, static_cast<INT>(y), static_cast<INT>(width), static_cast<INT>(rows)};
        hr = pixels->CopyPixels(&rect, static_cast<UINT>(stride), static_cast<UINT>(stride * rows),
                                strip.data());
        if (FAILED(hr)) return hr;
        for (UINT r = 0; r < rows; ++r) row(strip.data() + stride * r);
    }
    return S_OK;
}

std::string hresult_text(HRESULT result) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
    return text;
}

}  // namespace platform
