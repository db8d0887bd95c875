// An RGB picture of 0x00RRGGBB pixels: the boards' pictures and their scaled copies.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace vantrel {

constexpr std::uint32_t rgb(int r, int g, int b) {
    return static_cast<std::uint32_t>((r << 16) | (g << 8) | b);
}

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // row after row from the top

    void create(int w, int h, std::uint32_t fill) {
        width = w, height = h;
        pixels.assign(static_cast<size_t>(w) * h, fill);
    }
    bool empty() const { return pixels.empty(); }
    std::uint32_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    std::uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    void fill_rect(int x, int y, int w, int h, std::uint32_t colour);
};

// Scales src smoothly (bilinear, pixel centres aligned) into dst at dst's own size.
void scale_smooth(const Picture& src, Picture& dst);

// The board picture shared by the host thread, which draws, and the display thread, which
// copies it for the screen. Every access holds the lock, so neither sees a half-drawn dot.
class SharedPicture {
  public:
    template <class Edit>
    auto edit(Edit&& edit) {
        std::lock_guard lock(mutex_);
        ++version_;
        return edit(picture_);
    }
    // An edit that reports whether it changed anything; only a change makes a new version.
    template <class Edit>
    bool change(Edit&& edit) {
        std::lock_guard lock(mutex_);
        const bool changed = edit(picture_);
        if (changed) ++version_;
        return changed;
    }
    template <class Read>
    auto read(Read&& read) const {
        std::lock_guard lock(mutex_);
        return read(static_cast<const Picture&>(picture_));
    }
    // Copies the picture unless it is still the given version; returns the current version.
    std::uint64_t copy_if_newer(Picture& out, std::uint64_t have) const {
        std::lock_guard lock(mutex_);
        if (version_ != have) {
            out.width = picture_.width, out.height = picture_.height;
            out.pixels.assign(picture_.pixels.begin(), picture_.pixels.end());
        }
        return version_;
    }

  private:
    mutable std::mutex mutex_;
    Picture picture_;
    std::uint64_t version_ = 1;  // counts edits, so an unchanged picture need not go out again
};

}  // namespace vantrel
