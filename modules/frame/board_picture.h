// The boards' pictures: plain RGB pictures (shared/picture/rgb_picture.h) that the board draws
// and the display thread copies, scales and puts into the window. What is the board's own is
// the smooth scaling to the window's size and the lock that both threads take.
#pragma once

#include <cstdint>
#include <mutex>

#include "shared/picture/rgb_picture.h"

namespace vantrel {

// Scales src smoothly (bilinear, pixel centres aligned) into dst at dst's own size.
void scale_smooth(const picture::RgbPicture& src, picture::RgbPicture& dst);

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
        return read(static_cast<const picture::RgbPicture&>(picture_));
    }
    // Copies the picture unless it is still the given version; returns the current version.
    std::uint64_t copy_if_newer(picture::RgbPicture& out, std::uint64_t have) const {
        std::lock_guard lock(mutex_);
        if (version_ != have) {
            out.width = picture_.width, out.height = picture_.height;
            out.pixels.assign(picture_.pixels.begin(), picture_.pixels.end());
        }
        return version_;
    }

  private:
    mutable std::mutex mutex_;
    picture::RgbPicture picture_;
    std::uint64_t version_ = 1;  // counts edits, so an unchanged picture need not go out again
};

}  // namespace vantrel
