// The editor's decoding in this test's own process. On Windows, work runs contained by name
// (platform/os/contained_work.h) and the fork-based run_contained has no body, yet the editor's
// BMP and JPEG loads still ask for it; the window's test needs only their answers, so here the
// work runs in place. Nothing of a program links this.
#include "platform/os/contained_call.h"

namespace platform {

std::optional<std::vector<uint8_t>> run_contained(const std::function<std::vector<uint8_t>()>& work,
                                                  const ContainedLimits&, std::string*) {
    return work();
}

}  // namespace platform
