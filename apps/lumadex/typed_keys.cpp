#include "apps/lumadex/typed_keys.h"

#include <algorithm>

namespace lumadex {

KeySnapshot TypedKeys::next(const std::vector<bool>& held, const std::vector<int>& pressed) {
    constexpr int kKeyCount = static_cast<int>(Key::Count);
    for (const int k : pressed)
        if (k >= 0 && k < kKeyCount) waiting_.push_back(static_cast<Key>(k));

    KeySnapshot keys;
    if (!waiting_.empty()) {
        keys.press(waiting_.front());
        waiting_.pop_front();
    }
    const int count = std::min(kKeyCount, static_cast<int>(held.size()));
    for (int i = 0; i < count; ++i) {
        const Key k = static_cast<Key>(i);
        if (held[i] && std::find(waiting_.begin(), waiting_.end(), k) == waiting_.end())
            keys.press(k);
    }
    return keys;
}

}  // namespace lumadex
