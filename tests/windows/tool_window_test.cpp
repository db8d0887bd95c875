// The tool window with native controls: every kind of the control table becomes the Windows
// control of its kind, in its place, with its text.
#include "platform/window/tool_window.h"

#include <gtest/gtest.h>
#include <windows.h>
// The other Windows headers build on windows.h.
#include <commctrl.h>

#include <string>
#include <vector>

#include "platform/win32/wide_text.h"
#include "tests/platform/fltk/every_control_kind.h"

namespace {

using control_table_test::kEveryKind;
using platform::ControlKind;

constexpr platform::ToolWindowLayout kLayout{"Alle Arten", 40, 40, 220, 200, kEveryKind};

struct Shown {
    HWND handle;
    RECT place;  // in the window's client area
    std::wstring class_name, text;
    LONG_PTR style;
};

std::vector<Shown> children_of(HWND window) {
    std::vector<Shown> found;
    EnumChildWindows(
        window,
        [](HWND child, LPARAM data) -> BOOL {
            Shown s{child, {}, {}, {}, GetWindowLongPtrW(child, GWL_STYLE)};
            GetWindowRect(child, &s.place);
            MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&s.place), 2);
            wchar_t name[64] = {};
            GetClassNameW(child, name, 64);
            s.class_name = name;
            s.text.resize(static_cast<size_t>(GetWindowTextLengthW(child)) + 1);
            s.text.resize(static_cast<size_t>(
                GetWindowTextW(child, s.text.data(), static_cast<int>(s.text.size()))));
            reinterpret_cast<std::vector<Shown>*>(data)->push_back(s);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

TEST(ToolWindowControls, EveryKindIsItsNativeControlInItsPlace) {
    const auto shown = platform::platform_toolkit().show(kLayout);
    HWND window = FindWindowW(nullptr, L"Alle Arten");
    ASSERT_NE(window, nullptr);
    const std::vector<Shown> children = children_of(window);
    ASSERT_EQ(children.size(), std::size(kEveryKind));

    struct Expected {
        const wchar_t* class_name;
        LONG_PTR style_mask, style;  // the bits that make the control of its kind
        bool shows_text;
    };
    const Expected expected[] = {
        {L"Button", BS_TYPEMASK, BS_PUSHBUTTON, true},
        {TRACKBAR_CLASSW, TBS_VERT, TBS_HORZ, false},
        {L"Edit", 0, 0, true},
        {PROGRESS_CLASSW, 0, 0, false},
        {L"Static", SS_TYPEMASK, SS_LEFT, true},
        {L"Button", BS_TYPEMASK, BS_AUTOCHECKBOX, true},
        {L"ComboBox", 3, CBS_DROPDOWNLIST, false},
    };
    for (size_t i = 0; i < std::size(kEveryKind); ++i) {
        const platform::ControlPlace& place = kEveryKind[i];
        SCOPED_TRACE(testing::Message() << "control " << i);
        const Shown* child = nullptr;
        for (const Shown& c : children)
            if (c.place.left == place.x && c.place.top == place.y) child = &c;
        ASSERT_NE(child, nullptr) << "nothing at its place";
        EXPECT_EQ(child->class_name, expected[i].class_name);
        EXPECT_EQ(child->style & expected[i].style_mask, expected[i].style);
        EXPECT_EQ(child->place.right - child->place.left, place.width);
        // A drop-down list's height is that of its open list; closed, it is one line high.
        if (place.kind != ControlKind::DropDownList) {
            EXPECT_EQ(child->place.bottom - child->place.top, place.height);
        }
        if (expected[i].shows_text) {
            EXPECT_EQ(child->text, platform::widen(place.text));
        }
    }
}

// The controls are those of common controls 6 from the library's own manifest, while the
// program itself has none: only version 6 buttons tell their ideal size.
TEST(ToolWindowControls, AreThoseOfCommonControlsSix) {
    const auto shown = platform::platform_toolkit().show(kLayout);
    HWND window = FindWindowW(nullptr, L"Alle Arten");
    ASSERT_NE(window, nullptr);
    HWND button = nullptr;
    for (const Shown& child : children_of(window))
        if (child.class_name == L"Button" && (child.style & BS_TYPEMASK) == BS_PUSHBUTTON)
            button = child.handle;
    ASSERT_NE(button, nullptr);
    SIZE ideal{};
    EXPECT_TRUE(SendMessageW(button, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal)));
    EXPECT_GT(ideal.cx, 0);
}

// A quit asked while the tool window's own loop runs ends that loop and the host's loop alike.
TEST(ToolWindowLoop, AQuitEndsTheLoopAndReachesTheOuterLoopWithItsCode) {
    for (const int code : {0, 3, 255}) {
        platform::NoHandler handler;
        PostQuitMessage(code);
        platform::platform_toolkit().run(kLayout, handler);
        MSG message{};
        ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
            << "the quit was swallowed (code " << code << ")";
        EXPECT_EQ(message.wParam, static_cast<WPARAM>(code));
        EXPECT_EQ(FindWindowW(nullptr, L"Alle Arten"), nullptr);
    }
}

}  // namespace
