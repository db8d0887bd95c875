#include "apps/lumadex/cursor_blinker.h"

#include <chrono>

namespace lumadex {

std::string blink_command(int column, int row, int state) {
    return "WriteMatrixText\t" + std::to_string(cell_x(column)) + "\t" +
           std::to_string(cell_y(row)) + "\t_\t" + std::to_string(state);
}

void CursorBlinker::start() {
    if (thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = false;
    }
    thread_ = std::thread([this] { run(); });
}

void CursorBlinker::stop() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void CursorBlinker::run() {
    int state = 1;
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // The send happens outside the lock so that stop() can ask while it runs; it then
        // waits in join() for the send to end.
        lock.unlock();
        lcd_.command(blink_command(cursor_.column, cursor_.row, state));
        lock.lock();
        state = 1 - state;
        wake_.wait_for(lock, std::chrono::milliseconds(phase_ms_), [this] { return stopping_; });
    }
}

}  // namespace lumadex
