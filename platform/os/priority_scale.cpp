// The 1..32 priority scale itself, the same on every platform.
#include "platform/os/thread_priority.h"

namespace platform {

int priority_read_back(int p) {
    if (p == 0) return 0;
    if (p == 1) return 1;
    if (p == 16) return 16;
    if (p == 31) return 31;
    if (p == 32) return 32;
    if (p < 16) return 8;  // 2..15 and every negative value: below normal
    return 24;             // 17..30 and above 32: above normal
}

}  // namespace platform
