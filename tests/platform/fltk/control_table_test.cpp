// The widgets of a control table: every kind as its FLTK widget in its place, with its text,
// font and range, in table order; a widget class of the caller's own set up like the rest.
#include "platform/fltk/control_table.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/platform/fltk/every_control_kind.h"

namespace {

using control_table_test::kEveryKind;
using platform::ControlKind;

// One expected widget per entry of kEveryKind, in the same order: a test on the widget's dynamic
// type and its label.
struct Case {
    std::function<bool(Fl_Widget*)> is_its_kind;
    const char* label;  // UTF-8; nullptr: none
};

TEST(ControlTable, EveryKindIsItsWidgetInItsPlaceInTableOrder) {
    Fl_Window window(220, 200);
    // The window's constructor makes it FLTK's current group, so every widget made here becomes
    // its child; end() closes that group before the children are counted.
    const std::vector<Fl_Widget*> widgets = platform::make_controls(kEveryKind, {FL_COURIER, 13});
    window.end();
    // Labels are expected in UTF-8 while the table's texts are Windows-1252, so the button's
    // single byte \xDC becomes the two bytes \xC3\x9C; the literal is split because a hex escape
    // would otherwise take the following 'b' and 'e' as digits.
    const Case cases[] = {
        {[](Fl_Widget* w) {
             // An Fl_Check_Button is also an Fl_Button, so the button case has to exclude it.
             return dynamic_cast<Fl_Button*>(w) && !dynamic_cast<Fl_Check_Button*>(w);
         },
         "\xC3\x9C"
         "bernehmen"},
        {[](Fl_Widget* w) { return dynamic_cast<Fl_Slider*>(w) != nullptr; }, nullptr},
        {[](Fl_Widget* w) { return dynamic_cast<Fl_Input*>(w) != nullptr; }, nullptr},
        {[](Fl_Widget* w) { return dynamic_cast<Fl_Progress*>(w) != nullptr; }, nullptr},
        {[](Fl_Widget* w) { return dynamic_cast<Fl_Box*>(w) != nullptr; }, "Beschriftung"},
        {[](Fl_Widget* w) { return dynamic_cast<Fl_Check_Button*>(w) != nullptr; }, "Auswahl"},
        {[](Fl_Widget* w) { return dynamic_cast<Fl_Choice*>(w) != nullptr; }, nullptr},
    };
    // Both counts are checked first, so cases[i], kEveryKind[i] and window.child(i) stay in range
    // for every i in the loop.
    ASSERT_EQ(widgets.size(), std::size(kEveryKind));
    ASSERT_EQ(window.children(), static_cast<int>(std::size(kEveryKind)));
    for (size_t i = 0; i < widgets.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "control " << i);
        Fl_Widget* w = widgets[i];
        const platform::ControlPlace& place = kEveryKind[i];
        EXPECT_EQ(window.child(static_cast<int>(i)), w) << "focus order is table order";
        EXPECT_TRUE(cases[i].is_its_kind(w));
        EXPECT_EQ(w->x(), place.x);
        EXPECT_EQ(w->y(), place.y);
        EXPECT_EQ(w->w(), place.width);
        EXPECT_EQ(w->h(), place.height);
        // A table entry with empty text gets no label at all (nullptr), not an empty one; the text
        // entry's "Eingabe" goes to its value instead.
        if (cases[i].label)
            EXPECT_STREQ(w->label(), cases[i].label);
        else
            EXPECT_EQ(w->label(), nullptr);
        EXPECT_EQ(w->labelfont(), FL_COURIER);
        EXPECT_EQ(w->labelsize(), 13);
    }
    // widgets[4] is the Label entry.
    EXPECT_EQ(widgets[4]->align(), FL_ALIGN_LEFT | FL_ALIGN_INSIDE) << "a label stands left";
    // The slider's range 0..32, value 8 and the progress bar's 0..100, value 40 come from the last
    // three fields of their table entries.
    const auto* slider = static_cast<Fl_Slider*>(widgets[1]);
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 32);
    EXPECT_EQ(slider->value(), 8);
    EXPECT_EQ(slider->step(), 1);
    const auto* entry = static_cast<Fl_Input*>(widgets[2]);
    EXPECT_STREQ(entry->value(), "Eingabe");
    EXPECT_EQ(entry->textfont(), FL_COURIER);
    EXPECT_EQ(entry->textsize(), 13);
    const auto* progress = static_cast<Fl_Progress*>(widgets[3]);
    EXPECT_EQ(progress->maximum(), 100);
    EXPECT_EQ(progress->value(), 40);
    const auto* list = static_cast<Fl_Choice*>(widgets[6]);
    EXPECT_EQ(list->size(), 0) << "an empty list";
    EXPECT_EQ(list->textfont(), FL_COURIER);
    // make_controls attaches no callback to any widget.
    for (Fl_Widget* w : widgets) EXPECT_EQ(w->callback(), Fl_Widget::default_callback);
}

// A drop-down list of the caller's own class, as the CD player makes its drive list.
class OwnList : public Fl_Choice {
  public:
    using Fl_Choice::Fl_Choice;
};

TEST(ControlTable, TheCallersOwnWidgetTakesItsPlaceAndIsSetUpLikeTheRest) {
    Fl_Window window(220, 200);
    std::vector<int> asked;
    const std::vector<Fl_Widget*> widgets = platform::make_controls(
        kEveryKind, {}, [&](const platform::ControlPlace& c, int index) -> Fl_Widget* {
            asked.push_back(index);
            if (c.kind != ControlKind::DropDownList) return nullptr;
            return new OwnList(c.x, c.y, c.width, c.height);
        });
    window.end();
    // Even entries for which the factory returns nullptr are asked about.
    EXPECT_EQ(asked, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    ASSERT_EQ(widgets.size(), std::size(kEveryKind));
    auto* own = dynamic_cast<OwnList*>(widgets[6]);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(window.child(6), own);
    // The empty font spec {} gives FLTK's default face and size, and the caller's own widget gets
    // them just like the built-in widgets do.
    EXPECT_EQ(own->textfont(), FL_HELVETICA);
    EXPECT_EQ(own->textsize(), FL_NORMAL_SIZE);
    EXPECT_TRUE(dynamic_cast<Fl_Button*>(widgets[0])) << "the others as make_controls makes them";
}

}  // namespace
