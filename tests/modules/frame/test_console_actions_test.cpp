// The test console's actions against the real LCD board frame (headless display), through a
// stand-in window that records what the console writes into its fields and boxes.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <thread>

#include "modules/frame/module_frame.h"
#include "modules/frame/test_console.h"
#include "modules/pelmora/lcd_board.h"

namespace {

using vantrel::ConsoleControl;
using C = ConsoleControl;

// Turns a console control into the index used by the layout's control list and by the view's maps.
constexpr int id(C c) {
    return static_cast<int>(c);
}

// Seeds one text and one value per layout control, keyed by position, so control i of the layout
// is entry i here. Using map::at means an id outside the layout throws std::out_of_range and fails
// the test, where operator[] would silently add an entry.
class RecordingView final : public platform::ToolWindowView {
  public:
    explicit RecordingView(const platform::ToolWindowLayout& layout) {
        for (size_t i = 0; i < layout.controls.size(); ++i) {
            texts[static_cast<int>(i)] = layout.controls[i].text;
            values[static_cast<int>(i)] = layout.controls[i].initial;
        }
    }
    std::string text(int control) const override { return texts.at(control); }
    void set_text(int control, std::string_view text) override {
        texts.at(control) = std::string(text);
    }
    int value(int control) const override { return values.at(control); }
    void set_value(int control, int value) override { values.at(control) = value; }

    std::map<int, std::string> texts;
    std::map<int, int> values;
};

struct Box {
    std::string caption, text;
};

// Records every message box and, instead of an event loop, runs the test's script once with a view
// built from the layout; show returns nullptr.
class RecordingToolkit final : public platform::ToolWindowToolkit {
  public:
    bool available() override { return true; }
    void message_box(std::string_view caption, std::string_view text, platform::BoxIcon) override {
        boxes.push_back({std::string(caption), std::string(text)});
    }
    std::unique_ptr<platform::ShownToolWindow> show(const platform::ToolWindowLayout&) override {
        return nullptr;
    }
    void run(const platform::ToolWindowLayout& layout,
             platform::ToolWindowHandler& handler) override {
        // Counted before the script runs, so a test can tell the boxes shown before the window
        // from those shown by its actions.
        boxes_before_window = boxes.size();
        RecordingView view(layout);
        if (script) script(handler, view);
    }

    std::vector<Box> boxes;
    size_t boxes_before_window = 0;
    std::function<void(platform::ToolWindowHandler&, RecordingView&)> script;
};

class TestConsoleActions : public ::testing::Test {
  protected:
    // Simulates clicking a control: the console reads and writes fields through the recorded view.
    void use(C control) { console.control_used(id(control), view); }
    std::string text(C control) { return view.text(id(control)); }
    // Run, then wait until the display thread has its window (drawing and moving need it).
    void run_until_display_up() {
        frame.init();
        use(C::Run);
        // Polls every 10 ms for up to 500 tries, about 5 s, because the display thread opens its
        // window asynchronously after Run.
        for (int i = 0; i < 500 && !frame.display_up(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(frame.display_up());
    }

    pelmora::LcdBoard board;
    vantrel::ModuleFrame frame{board, platform::open_headless_window};
    RecordingToolkit toolkit;
    vantrel::TestConsole console{frame, toolkit};
    // Built from the console's own layout, so fields start with their initial texts and the slider
    // with its initial value.
    RecordingView view{vantrel::console_window_spec()};
};

TEST_F(TestConsoleActions, WindowIsTheFixedConsoleWithItsSliderAtEight) {
    const auto& layout = vantrel::console_window_spec();
    EXPECT_STREQ(layout.title, "Vantrel Emulator - Expanded-Modull-Console");
    EXPECT_EQ(layout.width, 400);
    EXPECT_EQ(layout.height, 200);
    EXPECT_EQ(view.value(id(C::PrioritySlider)), 8);
    // Every control lies inside the window and no two overlap, so each can be clicked.
    for (size_t i = 0; i < layout.controls.size(); ++i) {
        const auto& a = layout.controls[i];
        EXPECT_GE(a.x, 0);
        EXPECT_GE(a.y, 0);
        EXPECT_LE(a.x + a.width, layout.width);
        EXPECT_LE(a.y + a.height, layout.height);
        for (size_t j = i + 1; j < layout.controls.size(); ++j) {
            const auto& b = layout.controls[j];
            // Two rectangles are apart when one ends at or before the other begins on either axis;
            // touching edges count as apart, e.g. x 0 with width 10 and x 10.
            const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x ||
                               a.y + a.height <= b.y || b.y + b.height <= a.y;
            EXPECT_TRUE(apart) << "controls " << i << " and " << j << " overlap";
        }
    }
}

TEST_F(TestConsoleActions, BeforeRunTheThreadExportsAnswerError) {
    struct Case {
        C button;
        C field;
    };
    // Each button is paired with the field its answer lands in; GetPosi and GetSize write into the
    // X and Width fields instead of the result field.
    for (const Case& c : {Case{C::Pause, C::ResultField}, Case{C::Resume, C::ResultField},
                          Case{C::PrioritySlider, C::ResultField}, Case{C::SetPosi, C::ResultField},
                          Case{C::SetSize, C::ResultField}, Case{C::GetPosi, C::XField},
                          Case{C::GetSize, C::WidthField}}) {
        // Preset to "old", so the check proves the field was rewritten and did not just keep an
        // earlier "error".
        view.set_text(id(c.field), "old");
        use(c.button);
        EXPECT_EQ(text(c.field), "error") << "control " << id(c.button);
    }
    // Field 2 of "error" is empty.
    EXPECT_EQ(text(C::YField), "");
    EXPECT_EQ(text(C::HeightField), "");

    // other_event refreshes the status field and progress bar from the frame, independent of any
    // button.
    console.other_event(view);
    EXPECT_EQ(text(C::StatusField), "LCD-Matrix-Board-Modull is stoped ...");
    EXPECT_EQ(view.value(id(C::ProgressBar)), 0);
}

TEST_F(TestConsoleActions, RunStartsAtTheConsolePositionWithTheSliderPriority) {
    frame.init();
    use(C::Run);
    EXPECT_EQ(text(C::ResultField), "ready");
    // The position comes from the console, not from the start arguments a host would pass.
    EXPECT_EQ(std::string(frame.move()), "0\t250");
    EXPECT_EQ(std::string(frame.priority(0)), "8");

    console.other_event(view);
    EXPECT_EQ(text(C::StatusField), "LCD-Matrix-Board-Modull is runing ...");
    EXPECT_EQ(view.value(id(C::ProgressBar)), 100);

    // Moving the slider shows the previous priority and sets the new one.
    view.set_value(id(C::PrioritySlider), 20);
    use(C::PrioritySlider);
    EXPECT_EQ(text(C::ResultField), "8");
    view.set_value(id(C::PrioritySlider), 0);
    use(C::PrioritySlider);
    EXPECT_EQ(text(C::ResultField), "24");
}

TEST_F(TestConsoleActions, PauseResumeAndTheStatusField) {
    frame.init();
    use(C::Run);
    use(C::Pause);
    EXPECT_EQ(text(C::ResultField), "LCD-Matrix-Board-Modull is paused ...");
    console.other_event(view);
    EXPECT_EQ(text(C::StatusField), "LCD-Matrix-Board-Modull is paused ...");
    use(C::Resume);
    EXPECT_EQ(text(C::ResultField), "LCD-Matrix-Board-Modull is resumed ...");
    console.other_event(view);
    EXPECT_EQ(text(C::StatusField), "LCD-Matrix-Board-Modull is runing ...");
}

TEST_F(TestConsoleActions, SendTurnsDegreeSignsIntoFieldSeparators) {
    run_until_display_up();
    view.set_text(id(C::ResultField), "old");
    // The literal is split after each \xB0 because a hex escape would otherwise also swallow the
    // following digit, as in \xB05.
    view.set_text(id(C::CommandField),
                  "SetArrayPixel\xB0"
                  "5\xB0"
                  "6\xB0"
                  "1");
    use(C::Send);
    // A drawing command answers with an empty string, which replaces "old".
    EXPECT_EQ(text(C::ResultField), "");
    EXPECT_TRUE(board.array_dot(5, 6));
    // (6, 5) staying off shows that the X and Y fields are not swapped on the way to the board.
    EXPECT_FALSE(board.array_dot(6, 5));

    view.set_text(id(C::CommandField), "ClearMatrixArray");
    use(C::Send);
    EXPECT_FALSE(board.array_dot(5, 6));
}

TEST_F(TestConsoleActions, GetFillsTheMessageField) {
    // Get writes the frame's message answer, which is empty here, over the old text.
    view.set_text(id(C::MessageField), "old");
    use(C::Get);
    EXPECT_EQ(text(C::MessageField), "");
}

TEST_F(TestConsoleActions, PositionAndSizeFields) {
    run_until_display_up();
    use(C::GetPosi);
    EXPECT_EQ(text(C::XField), "0");
    EXPECT_EQ(text(C::YField), "250");

    // "$40" is read as hex 64, as the move answer below confirms.
    view.set_text(id(C::XField), "$40");  // number fields read like command numbers
    view.set_text(id(C::YField), "300");
    use(C::SetPosi);
    EXPECT_EQ(text(C::ResultField), "LCD-Matrix-Board is removed ...");
    EXPECT_EQ(std::string(frame.move()), "64\t300");

    use(C::GetSize);
    EXPECT_EQ(text(C::WidthField), "513");
    EXPECT_EQ(text(C::HeightField), "257");
    view.set_text(id(C::WidthField), "600");
    view.set_text(id(C::HeightField), "300");
    use(C::SetSize);
    // The size request is refused and the picture keeps its 513 × 257 size.
    EXPECT_EQ(text(C::ResultField), "LCD-Matrix-Board-Modull cannot resize ...");
    EXPECT_EQ(std::string(frame.size()), "513\t257");
}

TEST_F(TestConsoleActions, ExitStopsTheDisplayAndShowsTheClosedText) {
    frame.init();
    use(C::Run);
    // The console stays open after Run; only Exit or the close box end it.
    EXPECT_FALSE(console.finished());
    use(C::Exit);
    EXPECT_TRUE(console.finished());
    // Exactly one box: Exit reports the stop answer, and the frame is stopped afterwards.
    ASSERT_EQ(toolkit.boxes.size(), 1u);
    EXPECT_EQ(toolkit.boxes[0].caption, "Program exiting ...");
    EXPECT_EQ(toolkit.boxes[0].text, "LCD-Matrix-Board-Modull is closed ...");
    EXPECT_EQ(std::string(frame.status()), "LCD-Matrix-Board-Modull is stoped ...");
}

TEST_F(TestConsoleActions, CloseBoxEndsTheConsoleAndLeavesTheDisplayRunning) {
    frame.init();
    use(C::Run);
    // The close box ends only the console: no box is shown and the display thread keeps running.
    console.close_clicked();
    EXPECT_TRUE(console.finished());
    EXPECT_TRUE(toolkit.boxes.empty());
    EXPECT_EQ(std::string(frame.status()), "LCD-Matrix-Board-Modull is runing ...");
}

// Uses no fixture, so that run_test_console itself must call init and show the info box before it
// runs the window.
TEST(TestConsoleLoad, InitAndTheInfoBoxComeBeforeTheWindow) {
    pelmora::LcdBoard board;
    vantrel::ModuleFrame frame{board, platform::open_headless_window};
    RecordingToolkit toolkit;
    bool ran = false;
    // Runs inside toolkit.run, where the window's event loop would be.
    toolkit.script = [&](platform::ToolWindowHandler& handler, RecordingView& view) {
        ran = true;
        // init has run: Send draws into the board picture only once it exists.
        handler.control_used(id(C::Exit), view);
        EXPECT_TRUE(handler.finished());
    };
    vantrel::run_test_console(frame, toolkit);
    EXPECT_TRUE(ran);
    // Only the info box precedes the window; the exit box comes from the script.
    ASSERT_EQ(toolkit.boxes_before_window, 1u);
    EXPECT_EQ(toolkit.boxes[0].caption, "info");
    EXPECT_EQ(
        toolkit.boxes[0].text,
        "LCD-Matrix-Board-Modull v0.0.2.0 for Vantrel Emulator \n\rCreated by Qadrilon Tamsel");
    ASSERT_EQ(toolkit.boxes.size(), 2u);
    EXPECT_EQ(toolkit.boxes[1].caption, "Program exiting ...");
    // init made the memory block.
    EXPECT_NE(std::string(frame.readmemory()), "0");
}

}  // namespace
