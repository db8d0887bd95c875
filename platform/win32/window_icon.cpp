// The program's icon on Windows: not carried yet, so the windows show the system's default
// icon and no size is set.
#include "platform/window/window_icon.h"

namespace platform {

int use_program_icon(std::string_view) {
    return 0;
}

}  // namespace platform
