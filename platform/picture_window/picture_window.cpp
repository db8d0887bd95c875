/*
 * Shows an RGB picture in a fixed-size FLTK window under a menu bar of commands, each item
 * carrying its command id. The window's user data points at Impl, so the static callbacks can
 * reach on_command, which receives the chosen item's id. show_picture keeps its own copy of the
 * pixels because the image borrows them. run returns once the window is hidden, which only the
 * close box does, and choose picks an item as if the user had.
 */
#include "picture_window.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/x.H>

#include "cp1252.h"

namespace platform {
namespace {

constexpr int kMenuBarHeight = 25;

// Menu labels are paths to FLTK: "/" would open a submenu and "&" mark a shortcut.
std::string menu_label(const std::string& cp1252) {
    std::string out;
    for (char c : cp1252_to_utf8(cp1252)) {
        // For example, "Save/Load & more" becomes "Save\/Load && more".
        if (c == '/' || c == '\\' || c == '_') out += '\\';
        if (c == '&') out += '&';
        out += c;
    }
    return out;
}

}  // namespace

struct PictureWindow::Impl {
    std::string title;
    std::function<void(int)> on_command;
    std::unique_ptr<Fl_Double_Window> window;
    Fl_Menu_Bar* menu_bar = nullptr;
    Fl_Box* display = nullptr;
    std::vector<uint8_t> pixels;  // Fl_RGB_Image draws from these without copying
    std::unique_ptr<Fl_RGB_Image> image;

    static void menu_callback(Fl_Widget* w, void*) {
        auto* bar = static_cast<Fl_Menu_Bar*>(w);
        // The constructor sets the window's user data to Impl; without that this cast would be
        // wrong.
        auto* self = static_cast<Impl*>(bar->window()->user_data());
        const Fl_Menu_Item* item = bar->mvalue();
        // The item's argument holds the command id that the constructor stored.
        if (item && self->on_command) self->on_command(static_cast<int>(item->argument()));
    }

    static void window_callback(Fl_Widget* w, void*) {
        // FLTK closes a window on Escape; here only the close box does.
        if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
        w->hide();
    }
};

PictureWindow::PictureWindow(const std::string& title, int picture_width, int picture_height,
                             const std::vector<MenuCommand>& commands,
                             std::function<void(int)> on_command)
    : impl_(std::make_unique<Impl>()) {
    impl_->title = cp1252_to_utf8(title);
    impl_->on_command = std::move(on_command);
    impl_->window = std::make_unique<Fl_Double_Window>(
        picture_width, kMenuBarHeight + picture_height, impl_->title.c_str());
    impl_->window->user_data(impl_.get());
    impl_->window->callback(Impl::window_callback);
    impl_->menu_bar = new Fl_Menu_Bar(0, 0, picture_width, kMenuBarHeight);
    for (const MenuCommand& c : commands) {
        const std::string path = menu_label(c.menu) + "/" + menu_label(c.item);
        impl_->menu_bar->add(path.c_str(), 0, Impl::menu_callback, nullptr);
        // add was given no data, so the id is stored afterwards in the item's argument, where
        // menu_callback reads it.
        const int index = impl_->menu_bar->find_index(path.c_str());
        if (index >= 0)
            const_cast<Fl_Menu_Item*>(&impl_->menu_bar->menu()[index])->argument(c.id);
    }
    impl_->display = new Fl_Box(0, kMenuBarHeight, picture_width, picture_height);
    impl_->display->box(FL_FLAT_BOX);
    impl_->display->align(FL_ALIGN_INSIDE | FL_ALIGN_TOP_LEFT);
    impl_->window->end();
    // No resizable widget and a fixed size range: the window cannot be resized.
    impl_->window->size_range(impl_->window->w(), impl_->window->h(), impl_->window->w(),
                              impl_->window->h());
}

PictureWindow::~PictureWindow() {
    // image is destroyed before window, which deletes the box, so the box must not still point at
    // it then.
    if (impl_->display) impl_->display->image(nullptr);
}

void PictureWindow::show() {
    Fl_Double_Window& w = *impl_->window;
    int sx, sy, sw, sh;
    Fl::screen_xywh(sx, sy, sw, sh, 0);
    // Centres the window on screen 0.
    w.position(sx + (sw - w.w()) / 2, sy + (sh - w.h()) / 2);
    w.show();
}

void PictureWindow::show_picture(int width, int height, const std::vector<uint8_t>& rgb) {
    // The box is detached first because replacing pixels and image frees what it still draws from.
    impl_->display->image(nullptr);
    impl_->pixels = rgb;
    impl_->image = std::make_unique<Fl_RGB_Image>(impl_->pixels.data(), width, height, 3);
    impl_->display->image(impl_->image.get());
    impl_->display->redraw();
}

void PictureWindow::run() {
    while (impl_->window->shown()) Fl::wait();
}

bool PictureWindow::choose(const std::string& menu, const std::string& item) {
    const std::string path = menu_label(menu) + "/" + menu_label(item);
    const Fl_Menu_Item* found = impl_->menu_bar->find_item(path.c_str());
    if (!found) return false;
    // picked runs the item's callback, so on_command gets its id; an unknown path returns false.
    impl_->menu_bar->picked(found);
    return true;
}

unsigned long PictureWindow::x_window() const {
    // 0 while the window is not shown, since it has no X window yet.
    return impl_->window->shown() ? fl_xid(impl_->window.get()) : 0;
}

}  // namespace platform
