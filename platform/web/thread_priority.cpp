// The page's one thread has no priority the browser lets a page change: every thread reads
// back as normal (16), and a set changes nothing, so level() still tells the truth.
#include "platform/os/thread_priority.h"

namespace platform {
namespace {

constexpr int kPageThread = 1;
constexpr int kNormalLevel = 16;

}  // namespace

int current_thread_id() {
    return kPageThread;
}

// A page's thread has no nice value; the fields stay as the Linux build keeps them.
ThreadPriority::ThreadPriority(int thread_id) : thread_id_(thread_id), normal_nice_(0) {
    (void)thread_id_;
    (void)normal_nice_;
}

void ThreadPriority::set(int) const {}

int ThreadPriority::level() const {
    return kNormalLevel;
}

}  // namespace platform
