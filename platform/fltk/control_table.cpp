/*
 * Builds one FLTK widget per ControlPlace, in table order, and sets each up from its place and the
 * shared font. make_controls lets the caller's maker supply the widget for a place. It falls back
 * to new_widget by kind when the maker is empty or returns null. set_up then applies the text,
 * bounds and font however the widget was made. The returned vector matches controls index for
 * index.
 */
#include "platform/fltk/control_table.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_Slider.H>

#include <string>

#include "shared/text/cp1252.h"

namespace platform {
namespace {

Fl_Widget* new_widget(const ControlPlace& c) {
    switch (c.kind) {
        case ControlKind::Button:
            return new Fl_Button(c.x, c.y, c.width, c.height);
        case ControlKind::CheckBox:
            return new Fl_Check_Button(c.x, c.y, c.width, c.height);
        case ControlKind::Label:
            return new Fl_Box(c.x, c.y, c.width, c.height);
        case ControlKind::TextEntry:
            return new Fl_Input(c.x, c.y, c.width, c.height);
        case ControlKind::DropDownList:
            return new Fl_Choice(c.x, c.y, c.width, c.height);
        case ControlKind::Slider:
            return new Fl_Slider(FL_HOR_NICE_SLIDER, c.x, c.y, c.width, c.height, nullptr);
        case ControlKind::ProgressBar:
            return new Fl_Progress(c.x, c.y, c.width, c.height);
    }
    return nullptr;
}

void set_up(Fl_Widget& w, const ControlPlace& c, const ControlFont& font) {
    // A null text counts as empty. Texts are held in CP1252 and converted to UTF-8 for FLTK.
    const std::string utf8 = text::cp1252_to_utf8(c.text ? c.text : "");
    switch (c.kind) {
        case ControlKind::Label:
            // Labels are left-aligned inside their box, then fall through to take their text as
            // buttons do.
            w.align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
            [[fallthrough]];
        case ControlKind::Button:
        case ControlKind::CheckBox:
            // copy_label keeps its own copy, since utf8 ends with this call.
            w.copy_label(utf8.c_str());
            break;
        case ControlKind::TextEntry:
            // The maker may hand back another widget type. When the cast fails, the text and font
            // for that kind are skipped and only the label font below applies.
            if (auto* input = dynamic_cast<Fl_Input*>(&w)) {
                input->textfont(font.face);
                input->textsize(font.size);
                input->value(utf8.c_str());
            }
            break;
        case ControlKind::DropDownList:
            if (auto* list = dynamic_cast<Fl_Choice*>(&w)) {
                list->textfont(font.face);
                // A drop-down list gets its font here, but no entries.
                list->textsize(font.size);
            }
            break;
        case ControlKind::Slider:
            if (auto* slider = dynamic_cast<Fl_Slider*>(&w)) {
                slider->bounds(c.minimum, c.maximum);
                // A step of 1 keeps the value whole. FL_WHEN_CHANGED fires the callback on every
                // move while dragging, not only on release.
                slider->step(1);
                slider->value(c.initial);
                slider->when(FL_WHEN_CHANGED);
            }
            break;
        case ControlKind::ProgressBar:
            if (auto* progress = dynamic_cast<Fl_Progress*>(&w)) {
                // Fl_Progress takes floats, so the integer bounds and start value are converted.
                progress->minimum(static_cast<float>(c.minimum));
                progress->maximum(static_cast<float>(c.maximum));
                progress->value(static_cast<float>(c.initial));
                progress->selection_color(FL_BLUE);
            }
            break;
    }
    // Every kind gets the label font, after the switch, including those whose cast failed.
    w.labelfont(font.face);
    w.labelsize(font.size);
}

}  // namespace

std::vector<Fl_Widget*> make_controls(std::span<const ControlPlace> controls,
                                      const ControlFont& font, const ControlMaker& maker) {
    std::vector<Fl_Widget*> widgets;
    widgets.reserve(controls.size());
    for (const ControlPlace& c : controls) {
        // The index is the place's position in controls, handed to the maker with the place.
        const int index = static_cast<int>(widgets.size());
        Fl_Widget* w = maker ? maker(c, index) : nullptr;
        if (!w) w = new_widget(c);
        set_up(*w, c, font);
        widgets.push_back(w);
    }
    return widgets;
}

}  // namespace platform
