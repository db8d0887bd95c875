/*
 * Implements PictureWindow: a fixed-size FLTK window holding a menu bar above a PictureDisplay.
 * All state lives in Impl, and the Fl_Double_Window's user_data points back to it. Each menu item
 * stores its command id as its argument, so menu_callback can pass that id to on_command, whether
 * the user picked the item or choose() did. show() shrinks the menu titles to fit, then centres
 * the window. show_picture() keeps its own copy of the pixels, which the image reads from, and
 * run() waits for FLTK events until the window is hidden.
 */
#include "platform/window/picture_window.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include "shared/text/cp1252.h"

namespace platform {
namespace {

constexpr int kMenuBarHeight = 25;

// Menu labels are paths to FLTK: "/" would open a submenu and "&" mark a shortcut.
std::string menu_label(const std::string& cp1252) {
    std::string out;
    for (char c : text::cp1252_to_utf8(cp1252)) {
        // Example: "Load/Save" becomes "Load\/Save", and "A&B" becomes "A&&B".
        if (c == '/' || c == '\\' || c == '_') out += '\\';
        if (c == '&') out += '&';
        out += c;
    }
    return out;
}

// Draws its picture at its own top left, nothing else; empty shows the window's colour.
class PictureDisplay : public Fl_Widget {
  public:
    PictureDisplay(int x, int y, int w, int h) : Fl_Widget(x, y, w, h) {}
    void picture(Fl_RGB_Image* image) {
        image_ = image;
        redraw();
    }

  protected:
    void draw() override {
        // The clip keeps a picture larger than the display off the menu bar, and the fill leaves
        // the window colour around a smaller one.
        fl_push_clip(x(), y(), w(), h());
        fl_rectf(x(), y(), w(), h(), color());
        if (image_) image_->draw(x(), y());
        fl_pop_clip();
    }

  private:
    Fl_RGB_Image* image_ = nullptr;
};

}  // namespace

struct PictureWindow::Impl {
    std::string title;
    std::function<void(int)> on_command;
    std::unique_ptr<Fl_Double_Window> window;
    Fl_Menu_Bar* menu_bar = nullptr;
    PictureDisplay* display = nullptr;
    // Declared before image, so the image is destroyed first and never outlives the pixels it
    // reads.
    std::vector<uint8_t> pixels;  // Fl_RGB_Image draws from these without copying
    std::unique_ptr<Fl_RGB_Image> image;

    static void menu_callback(Fl_Widget* w, void*) {
        auto* bar = static_cast<Fl_Menu_Bar*>(w);
        // The Impl comes from the window's user_data, set in the constructor; the id comes from
        // the item's argument.
        auto* self = static_cast<Impl*>(bar->window()->user_data());
        const Fl_Menu_Item* item = bar->mvalue();
        if (item && self->on_command) self->on_command(static_cast<int>(item->argument()));
    }

    static void window_callback(Fl_Widget* w, void*) {
        // FLTK closes a window on Escape; here only the close box does.
        if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
        // Hiding the window ends run()'s loop.
        w->hide();
    }
};

PictureWindow::PictureWindow(const std::string& title, int picture_width, int picture_height,
                             const std::vector<MenuCommand>& commands,
                             std::function<void(int)> on_command)
    : impl_(std::make_unique<Impl>()) {
    impl_->title = text::cp1252_to_utf8(title);
    impl_->on_command = std::move(on_command);
    impl_->window = std::make_unique<Fl_Double_Window>(
        picture_width, kMenuBarHeight + picture_height, impl_->title.c_str());
    impl_->window->user_data(impl_.get());
    impl_->window->callback(Impl::window_callback);
    // Made while the window's group is still open, so the bar and the display become the window's
    // children and are deleted with it.
    impl_->menu_bar = new Fl_Menu_Bar(0, 0, picture_width, kMenuBarHeight);
    for (const MenuCommand& c : commands) {
        const std::string path = menu_label(c.menu) + "/" + menu_label(c.item);
        impl_->menu_bar->add(path.c_str(), 0, Impl::menu_callback, nullptr);
        const int index = impl_->menu_bar->find_index(path.c_str());
        // menu() gives const items, so the cast is needed to store the command id in the item just
        // added.
        if (index >= 0) const_cast<Fl_Menu_Item*>(&impl_->menu_bar->menu()[index])->argument(c.id);
    }
    impl_->display = new PictureDisplay(0, kMenuBarHeight, picture_width, picture_height);
    impl_->window->end();
    // No resizable widget and a fixed size range: the window cannot be resized.
    impl_->window->size_range(impl_->window->w(), impl_->window->h(), impl_->window->w(),
                              impl_->window->h());
}

PictureWindow::~PictureWindow() = default;

// All menu titles must fit on the one bar row: the text gets smaller until they do.
static void fit_menu_titles(Fl_Menu_Bar& bar) {
    fl_open_display();
    // Tries sizes from FL_NORMAL_SIZE down to 9. When none fits, the bar keeps size 9.
    for (int size = FL_NORMAL_SIZE; size >= 9; --size) {
        bar.textsize(static_cast<Fl_Fontsize>(size));
        int width = 0;
        const Fl_Menu_Item* items = bar.menu();
        // Only submenu entries (the bar's titles) are measured; their items and the null end
        // markers add nothing.
        for (int i = 0; items && i < bar.size(); ++i) {
            const Fl_Menu_Item& item = items[i];
            if (!item.label()) continue;
            if (item.submenu()) {
                int h = 0;
                width += item.measure(&h, &bar) + 16;  // what Fl_Menu_Bar gives each title
            }
        }
        if (width <= bar.w()) return;
    }
}

void PictureWindow::show() {
    fit_menu_titles(*impl_->menu_bar);
    Fl_Double_Window& w = *impl_->window;
    int sx, sy, sw, sh;
    Fl::screen_xywh(sx, sy, sw, sh, 0);
    // Centred on screen 0: a 640-pixel-wide window on a 1920-pixel screen at x 0 gets x 640.
    w.position(sx + (sw - w.w()) / 2, sy + (sh - w.h()) / 2);
    w.show();
}

void PictureWindow::show_picture(int width, int height, const std::vector<uint8_t>& rgb) {
    // The display and the old image let go of the pixels before the buffer is replaced, because
    // the assignment may move it. rgb must hold width * height * 3 bytes.
    impl_->display->picture(nullptr);
    impl_->image.reset();
    impl_->pixels = rgb;
    impl_->image = std::make_unique<Fl_RGB_Image>(impl_->pixels.data(), width, height, 3);
    impl_->display->picture(impl_->image.get());
}

void PictureWindow::run() {
    while (impl_->window->shown()) Fl::wait();
}

bool PictureWindow::choose(const std::string& menu, const std::string& item) {
    const std::string path = menu_label(menu) + "/" + menu_label(item);
    const Fl_Menu_Item* found = impl_->menu_bar->find_item(path.c_str());
    if (!found) return false;
    // picked() selects the item and runs menu_callback, as a click does.
    impl_->menu_bar->picked(found);
    return true;
}

std::vector<std::string> PictureWindow::menu_paths() const {
    std::vector<std::string> paths;
    const Fl_Menu_Item* items = impl_->menu_bar->menu();
    std::string menu;
    for (int i = 0, n = impl_->menu_bar->size(); i < n && items; ++i) {
        const Fl_Menu_Item& item = items[i];
        // An item with a null label ends a submenu; an item with a submenu starts the next menu's
        // prefix.
        if (!item.label()) continue;  // the end of a submenu
        if (item.submenu()) {
            menu = item.label();
        } else {
            paths.push_back(menu + "/" + item.label());
        }
    }
    return paths;
}

std::uintptr_t PictureWindow::native_window() const {
    // 0 while the window is not shown.
    return impl_->window->shown() ? fl_xid(impl_->window.get()) : 0;
}

}  // namespace platform
