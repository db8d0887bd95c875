// An LCD board with its frame and a headless display thread, up and ready: the board's
// picture and Array can be read directly.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "modules/frame/module_frame.h"
#include "modules/pelmora/lcd_board.h"
#include "platform/window/board_window.h"

class BoardTest : public ::testing::Test {
  protected:
    pelmora::LcdBoard board;
    vantrel::ModuleFrame frame{board, platform::open_headless_window};

    void SetUp() override {
        frame.init();
        ASSERT_STREQ(frame.start(0, 0), "ready");
        wait_ready();
    }

    void wait_ready() {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::string(frame.ready()) != "yes" && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_STREQ(frame.ready(), "yes");
    }

    void send(const std::string& line) { EXPECT_STREQ(frame.setcommand(line.c_str()), ""); }

    // The colour of dot (x, y)'s square, checked to be uniform over its 3 × 3 pixels.
    std::uint32_t dot_colour(int x, int y) {
        const std::uint32_t c = board.picture_pixel(4 * x + 1, 4 * y + 1);
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(board.picture_pixel(4 * x + 1 + i, 4 * y + 1 + j), c)
                    << "dot " << x << "," << y;
        return c;
    }
    bool board_dot(int x, int y) { return dot_colour(x, y) == board.colours().dot; }

    // Every lit dot of the board picture (or the Array), as (x, y), column by column.
    std::vector<std::pair<int, int>> lit_board_dots() {
        std::vector<std::pair<int, int>> dots;
        for (int x = 0; x < pelmora::kDotsX; ++x)
            for (int y = 0; y < pelmora::kDotsY; ++y)
                if (board.picture_pixel(4 * x + 1, 4 * y + 1) == board.colours().dot)
                    dots.emplace_back(x, y);
        return dots;
    }
    std::vector<std::pair<int, int>> lit_array_dots() {
        std::vector<std::pair<int, int>> dots;
        for (int x = 0; x < pelmora::kDotsX; ++x)
            for (int y = 0; y < pelmora::kDotsY; ++y)
                if (board.array_dot(x, y)) dots.emplace_back(x, y);
        return dots;
    }
};

using Dots = std::vector<std::pair<int, int>>;
