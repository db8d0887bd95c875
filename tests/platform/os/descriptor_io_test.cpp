// Whole writes on a descriptor: everything arrives even when the pipe takes it in pieces, and a
// write that cannot be done is reported.
#include "platform/os/descriptor_io.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace {

std::string read_until_end(int fd) {
    std::string got;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) got.append(buffer, n);
    return got;
}

TEST(WriteAll, MoreThanThePipeHoldsArrivesWhole) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::string bytes(1 << 20, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    std::string got;
    std::thread reader([&] { got = read_until_end(ends[0]); });
    EXPECT_TRUE(platform::write_all(ends[1], bytes));
    ::close(ends[1]);
    reader.join();
    ::close(ends[0]);
    EXPECT_EQ(got, bytes);
}

TEST(WriteAll, NothingToWriteSucceedsAndAFailedWriteIsReported) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    EXPECT_TRUE(platform::write_all(ends[1], ""));
    ::close(ends[0]);  // no reader: the write fails with EPIPE
    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &old), 0);
    EXPECT_FALSE(platform::write_all(ends[1], "abc"));
    ::sigaction(SIGPIPE, &old, nullptr);
    ::close(ends[1]);
    EXPECT_FALSE(platform::write_all(-1, "abc"));
}

}  // namespace
