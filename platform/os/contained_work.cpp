// On Linux a contained work runs in a fork of the caller (contained_call.cpp): the fork has
// the input already, so no hidden mode of the program is needed.
#include "platform/os/contained_work.h"

namespace platform {

std::optional<std::vector<uint8_t>> run_contained_work(const ContainedWork& work,
                                                       std::span<const uint8_t> input,
                                                       const ContainedLimits& limits,
                                                       std::string* error) {
    return run_contained([&work, input] { return work.run(input); }, limits, error);
}

std::optional<int> serve_contained_work(int, char**, std::span<const ContainedWork>) {
    return std::nullopt;
}

}  // namespace platform
