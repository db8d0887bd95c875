// Whole reads and writes on a descriptor: everything arrives even when the pipe takes or gives
// it in pieces, a read stops at its limit, and a write or read that cannot be done is reported.
#include "platform/os/descriptor_io.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string read_until_end(int fd) {
    std::vector<std::uint8_t> got;
    EXPECT_TRUE(platform::read_until_end(fd, SIZE_MAX, got));
    return {got.begin(), got.end()};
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

TEST(ReadUntilEnd, StopsAtTheLimitAndKeepsWhatWasThereBefore) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_TRUE(platform::write_all(ends[1], "abcdefgh"));
    ::close(ends[1]);
    std::vector<std::uint8_t> got = {'>'};
    EXPECT_TRUE(platform::read_until_end(ends[0], 4, got));
    EXPECT_EQ(std::string(got.begin(), got.end()), ">abc");
    EXPECT_TRUE(platform::read_until_end(ends[0], 100, got));
    EXPECT_EQ(std::string(got.begin(), got.end()), ">abcdefgh");
    ::close(ends[0]);
    EXPECT_FALSE(platform::read_until_end(-1, 100, got));
    EXPECT_EQ(got.size(), 9u);
}

}  // namespace
