#include "thread_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

int current_thread_id() { return static_cast<int>(syscall(SYS_gettid)); }

void set_thread_priority(int thread_id, int level) {
    int nice = 0;
    switch (level) {
        case 1: nice = 19; break;
        case 8: nice = 5; break;
        case 24: nice = -5; break;
        case 31: nice = -10; break;
        case 32: nice = -20; break;
        default: nice = 0; break;
    }
    // A failure (no privilege to raise) leaves the thread where it was; the scale value the
    // module reports stays as set.
    setpriority(PRIO_PROCESS, static_cast<id_t>(thread_id), nice);
}

}  // namespace platform
