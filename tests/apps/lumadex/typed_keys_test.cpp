// Keyboard readings (held keys, presses since the last reading) into the console's snapshots.
#include "apps/lumadex/typed_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumadex {
namespace {

// kKeys is the size of the key table, so valid key numbers run from 0 to kKeys − 1.
constexpr int kKeys = static_cast<int>(Key::Count);
constexpr int S = static_cast<int>(letter_key('s')), E = static_cast<int>(letter_key('e')),
              T = static_cast<int>(letter_key('t')), D0 = static_cast<int>(digit_key('0')),
              SP = static_cast<int>(Key::Space), EN = static_cast<int>(Key::Enter);

struct Reading {
    std::vector<int> held;
    std::vector<int> pressed;
};

// Turns a list of key numbers into one flag per key. v[k] is not bounds-checked, so every held
// entry must be a valid key number.
std::vector<bool> held_vector(const std::vector<int>& held) {
    std::vector<bool> v(kKeys, false);
    for (int k : held) v[k] = true;
    return v;
}

// The snapshot's keys, as Key numbers in table order.
std::vector<int> down_keys(const KeySnapshot& s) {
    std::vector<int> down;
    for (int k = 0; k < kKeys; ++k)
        if (s.down(static_cast<Key>(k))) down.push_back(k);
    return down;
}

// readings[i] produces snapshots[i]. The ASSERT in the loop checks that both lists have the same
// length.
struct Case {
    const char* what;
    std::vector<Reading> readings;
    std::vector<std::vector<int>> snapshots;
};

TEST(TypedKeys, NoTapIsLostAndTappedKeysKeepTheirOrder) {
    const Case cases[] = {
        {"held keys alone are the snapshot, and repeat while held",
         {{{S}, {S}}, {{S}, {}}, {{}, {}}},
         {{S}, {S}, {}}},
        {"a tap between two readings counts once", {{{}, {T}}, {{}, {}}}, {{T}, {}}},
        {"taps between two readings come one per pass, in the order typed",
         {{{}, {S, E, T}}, {{}, {}}, {{}, {}}, {{}, {}}},
         {{S}, {E}, {T}, {}}},
        {"the same key tapped twice is typed twice",
         {{{}, {D0, SP, D0}}, {{}, {}}, {{}, {}}, {{}, {}}},
         {{D0}, {SP}, {D0}, {}}},
        {"a held key waits behind earlier taps, then repeats",
         {{{E}, {S, E}}, {{E}, {}}, {{E}, {}}, {{}, {}}},
         {{S}, {E}, {E}, {}}},
        {"Enter typed last comes last", {{{}, {T, EN}}, {{}, {}}}, {{T}, {EN}}},
        {"numbers outside the key list are ignored", {{{}, {-1, kKeys, S}}}, {{S}}},
    };
    // A fresh TypedKeys for each case, so taps still queued from one case cannot leak into the
    // next. In the third case, for example, reading 0 reports the presses S, E, T and yields S.
    // The next two empty readings yield E and then T, and the fourth yields nothing.
    for (const Case& c : cases) {
        TypedKeys typed;
        ASSERT_EQ(c.readings.size(), c.snapshots.size()) << c.what;
        for (std::size_t i = 0; i < c.readings.size(); ++i) {
            const KeySnapshot s =
                typed.next(held_vector(c.readings[i].held), c.readings[i].pressed);
            EXPECT_EQ(down_keys(s), c.snapshots[i]) << c.what << ", reading " << i;
        }
    }
}

}  // namespace
}  // namespace lumadex
