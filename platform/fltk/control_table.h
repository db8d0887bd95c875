// The FLTK widgets of a control table (ControlPlace rows, platform/window/tool_window.h): one
// maker for every window whose controls are data, so that a kind of control is made the same
// way in each of them.
#pragma once

#include <FL/Enumerations.H>

#include <functional>
#include <span>
#include <vector>

#include "platform/window/tool_window.h"

class Fl_Widget;

namespace platform {

// The font of the controls' labels and of the text typed or chosen in them.
struct ControlFont {
    Fl_Font face = FL_HELVETICA;
    Fl_Fontsize size = FL_NORMAL_SIZE;
};

// Makes the widget of one control where the caller needs a widget class of its own (one that
// handles events its own way); nullptr leaves the control to make_controls. A widget made here
// must be of the FLTK class of its kind or derived from it (an Fl_Choice for a drop-down list),
// and is set up like one that make_controls made.
using ControlMaker = std::function<Fl_Widget*(const ControlPlace& control, int index)>;

// Makes the widgets of `controls` inside the FLTK group being built (a window between its
// begin() and end()), in table order, which is also their focus order, and returns them by
// their index in the table; the group owns them. Texts are Windows-1252. No callback is set:
// the caller attaches its own, and looks the widgets up by index.
//   Button, CheckBox, Label   the text is the label (a label's stands left inside its place)
//   TextEntry                 the text is the entry's first text
//   DropDownList              an empty list
//   Slider, ProgressBar       minimum, maximum and initial value; a slider steps by 1 and
//                             reports every change
std::vector<Fl_Widget*> make_controls(std::span<const ControlPlace> controls,
                                      const ControlFont& font = {}, const ControlMaker& maker = {});

}  // namespace platform
