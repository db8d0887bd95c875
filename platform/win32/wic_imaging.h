// The Windows Imaging Component as the picture codecs use it: COM for the calling thread and
// the imaging factory, a picture's first frame decoded from bytes in memory by the decoder of
// one container format (never one guessed from the bytes: a PNG named .jpg stays refused, as
// on Linux), its pixels converted to a given layout and handed out row by row in strips, so a
// large picture is never held whole by us.
#pragma once

#include <windows.h>
// after windows.h
#include <wincodec.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace platform {

// One reference to a COM object, released at the end.
template <class T>
class ComRef {
  public:
    ComRef() = default;
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ~ComRef() {
        if (p_) p_->Release();
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // Where an interface call puts a new reference; any held one is released first.
    T** put() {
        if (p_) p_->Release();
        p_ = nullptr;
        return &p_;
    }

  private:
    T* p_ = nullptr;
};

// COM on this thread (joined as it is when the thread already has it) and the factory.
class WicSession {
  public:
    WicSession();
    WicSession(const WicSession&) = delete;
    WicSession& operator=(const WicSession&) = delete;
    ~WicSession();

    // Null when the imaging component cannot be reached; `error()` then says why.
    IWICImagingFactory* factory() const { return factory_.get(); }
    const std::string& error() const { return error_; }

  private:
    bool uninitialize_ = false;
    ComRef<IWICImagingFactory> factory_;
    std::string error_;
};

// A decoded picture's first frame. The stream reads the caller's bytes in place: they must
// outlive the frame.
struct WicFrame {
    ComRef<IWICStream> stream;
    ComRef<IWICBitmapDecoder> decoder;
    ComRef<IWICBitmapFrameDecode> frame;
    UINT width = 0;
    UINT height = 0;
    WICPixelFormatGUID format{};
};

// Opens `bytes` with the decoder of `container` (GUID_ContainerFormatJpeg, ...). S_OK or the
// failure, with `frame` filled as far as it came.
HRESULT open_wic_frame(IWICImagingFactory* factory, const GUID& container,
                       std::span<const std::uint8_t> bytes, WicFrame& frame);

// The frame's pixels in `format` (converted unless the source has it), `bytes_per_pixel` each,
// row by row from the top: CopyPixels in strips of a bounded size. S_OK or the first failure (the
// rows before it were handed out).
HRESULT read_wic_rows(IWICImagingFactory* factory, IWICBitmapSource* source, UINT width,
                      UINT height, const WICPixelFormatGUID& format, UINT bytes_per_pixel,
                      const std::function<void(const std::uint8_t* row)>& row);

// "0x88982F61" and the like, for error texts.
std::string hresult_text(HRESULT result);

}  // namespace platform
