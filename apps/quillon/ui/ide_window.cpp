/*
 * Builds the IDE's FLTK main window from the menu and tool bar tables: a menu bar whose items draw
 * their own picture and key label, a row of picture buttons, a text editor and two status fields.
 * Menu items and buttons carry their item number as user data and pass it to the Ide's command.
 * menu_index_ and buttons_ map numbers back to widgets for check marks and pressed looks. Without
 * a window manager the window keeps its minimized and maximized state itself. It also watches the
 * compiler pipe's descriptor on request and owns the settings window, whose deletion waits for the
 * next after_event.
 */
#include "apps/quillon/ui/ide_window.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Group.H>
#include <FL/fl_draw.H>

#include <cstdint>
#include <cstdlib>
#include <map>

#include "apps/quillon/menu_table.h"
#include "apps/quillon/settings_controls.h"
#include "platform/fltk/window_manager.h"
#include "platform/window/file_requester.h"
#include "platform/window/message_box.h"
#include "shared/text/cp1252.h"

namespace quillon {

// A menu item's label: its picture, the text with its access key, the key label at the right.
struct MenuLabel {
    Fl_Image* picture = nullptr;
    // Its c_str() is both the menu item's text and the key in label_index, so it must not change
    // while the item exists.
    std::string text;  // UTF-8
    std::string key;   // UTF-8
};

namespace {

// The constructor registers the draw and measure functions under this label type.
constexpr Fl_Labeltype kMenuLabelType = FL_FREE_LABELTYPE;
constexpr int kPictureGap = 22;  // picture and space before the text
constexpr int kKeyGap = 28;      // space between text and key label

// A menu item's label value is its text, so FLTK's own use of it (access keys, searches)
// works; the picture and key label are found from the text's address.
std::map<const char*, const MenuLabel*>& label_index() {
    // A function-local static, so the map exists before any window registers labels; build_menu
    // and the destructor erase their entries.
    static std::map<const char*, const MenuLabel*> index;
    return index;
}

const MenuLabel* menu_label(const Fl_Label* label) {
    static const MenuLabel unknown;
    // The lookup is by pointer, not by text, so two items with equal text still find their own
    // label.
    const auto found = label_index().find(label->value);
    // An unregistered label falls back to an empty one, which draws nothing.
    return found == label_index().end() ? &unknown : found->second;
}

void draw_menu_label(const Fl_Label* label, int x, int y, int w, int h, Fl_Align) {
    const MenuLabel* item = menu_label(label);
    // Pictures are taken as 16 pixels high, centred vertically, 2 pixels from the left.
    if (item->picture) item->picture->draw(x + 2, y + (h - 16) / 2);
    fl_font(label->font, label->size);
    fl_color(label->color);
    fl_draw(item->text.c_str(), x + kPictureGap, y, w - kPictureGap, h, FL_ALIGN_LEFT, nullptr, 0);
    // The key label is right-aligned over the whole width, 4 pixels from the edge, so key labels
    // line up within a menu.
    if (!item->key.empty()) fl_draw(item->key.c_str(), x, y, w - 4, h, FL_ALIGN_RIGHT, nullptr, 0);
}

void measure_menu_label(const Fl_Label* label, int& w, int& h) {
    const MenuLabel* item = menu_label(label);
    fl_font(label->font, label->size);
    int text_w = 0, text_h = 0;
    fl_measure(item->text.c_str(), text_w, text_h, 0);
    // The width is the picture gap, the text and a 4-pixel margin; with a key label, 28 more
    // pixels and the key's width. For example, a 60-pixel text and a 40-pixel key give 22 + 60 + 4
    // + 28 + 40 = 154.
    w = kPictureGap + text_w + 4;
    if (!item->key.empty()) {
        int key_w = 0, key_h = 0;
        fl_measure(item->key.c_str(), key_w, key_h, 0);
        w += kKeyGap + key_w;
    }
    // At least 18 pixels high, so a 16-pixel picture fits.
    h = std::max(18, text_h);
}

}  // namespace

// A status bar field: text before a TAB at the left, text after it centred.
class StatusField : public Fl_Box {
  public:
    StatusField(int x, int y, int w, int h, bool centred)
        : Fl_Box(FL_THIN_DOWN_BOX, x, y, w, h, nullptr), centred_(centred) {}
    void text(const std::string& utf8) {
        // Equal text triggers no redraw, so the updates after each event redraw only on change.
        if (utf8 == text_) return;
        text_ = utf8;
        redraw();
    }
    const std::string& text() const { return text_; }

  protected:
    void draw() override {
        draw_box();
        // Clipped inside the thin border, so long text does not draw over the neighbouring field.
        fl_push_clip(x() + 2, y() + 1, w() - 4, h() - 2);
        fl_font(FL_HELVETICA, 12);
        fl_color(FL_FOREGROUND_COLOR);
        const size_t tab = text_.find('\t');
        const std::string before = text_.substr(0, tab);
        // Without a TAB, the whole text is `before` and `after` is empty.
        const std::string after = tab == std::string::npos ? std::string() : text_.substr(tab + 1);
        if (centred_) {
            fl_draw(before.c_str(), x() + 4, y(), w() - 8, h(), FL_ALIGN_CENTER, nullptr, 0);
        } else {
            fl_draw(before.c_str(), x() + 4, y(), w() - 8, h(), FL_ALIGN_LEFT, nullptr, 0);
            fl_draw(after.c_str(), x() + 4, y(), w() - 8, h(), FL_ALIGN_CENTER, nullptr, 0);
        }
        fl_pop_clip();
    }

  private:
    bool centred_;
    std::string text_;
};

IdeWindow::IdeWindow() {
    // The label type is registered with FLTK as a whole, before any menu that uses it is built.
    Fl::set_labeltype(kMenuLabelType, draw_menu_label, measure_menu_label);
}

IdeWindow::~IdeWindow() {
    close_all();
    // The labels' text addresses leave the shared index before menu_labels_ frees the strings, so
    // the index keeps no stale pointer.
    for (const auto& label : menu_labels_) label_index().erase(label->text.c_str());
}

void IdeWindow::build(Ide& ide, const IdeSettings& settings) {
    ide_ = &ide;
    const int w = static_cast<int>(settings.number(Pref::MainW));
    const int h = static_cast<int>(settings.number(Pref::MainH));
    // The window gets at least 1 by 1 pixel even when the stored size is zero or negative.
    window_ = std::make_unique<Fl_Double_Window>(static_cast<int>(settings.number(Pref::MainX)),
                                                 static_cast<int>(settings.number(Pref::MainY)),
                                                 std::max(w, 1), std::max(h, 1));
    set_title("Quillon v1.00");
    // Widgets created between begin and end become the window's children, in the order they are
    // created.
    window_->begin();
    menu_bar_ = new Fl_Menu_Bar(0, 0, w, kMenuBarHeight);
    build_menu();
    build_tool_bar();

    const int status_y = h - kStatusBarHeight;
    auto* status = new Fl_Group(0, status_y, w, kStatusBarHeight);
    // The left field is fixed at 230 pixels; the right field takes the rest and is the one that
    // grows.
    left_status_ = new StatusField(0, status_y, 230, kStatusBarHeight, true);
    right_status_ = new StatusField(230, status_y, w - 230, kStatusBarHeight, false);
    status->resizable(right_status_);
    status->end();

    const int editor_y = kMenuBarHeight + kToolBarHeight;
    buffer_ = new Fl_Text_Buffer();
    // The editor fills the space between the tool bar and the status bar; as the window's
    // resizable it takes all growth.
    editor_ = new Fl_Text_Editor(0, editor_y, w, h - editor_y - kStatusBarHeight);
    editor_->buffer(buffer_);
    editor_->textfont(FL_COURIER);
    editor_->textsize(13);
    editor_->box(FL_DOWN_BOX);
    window_->end();
    window_->resizable(editor_);
    // The minimum size keeps at least 20 pixels of editor between the bars.
    window_->size_range(240, editor_y + kStatusBarHeight + 20);
    window_->callback(
        [](Fl_Widget*, void* self) {
            // Escape is no close request; Alt+F4 and the close box are.
            if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
            // Every other close request goes to the Ide, which decides; the window is not hidden
            // here.
            static_cast<IdeWindow*>(self)->ide_->request_quit();
        },
        this);
    // Fills the left status field once before the first event.
    update_caret_status();
}

void IdeWindow::build_menu() {
    // A rebuild first unregisters the previous labels, since their strings are about to be freed.
    for (const auto& label : menu_labels_) label_index().erase(label->text.c_str());
    menu_items_.clear();
    menu_labels_.clear();
    menu_index_.fill(-1);
    bool open_menu = false;
    for (size_t i = 0; i < kMenuTable.size(); ++i) {
        const MenuEntry& entry = kMenuTable[i];
        if (entry.menu) {
            // A new menu title first ends the previous menu with an empty item, as FLTK's flat
            // menu arrays require.
            if (open_menu) menu_items_.push_back(Fl_Menu_Item{});
            Fl_Menu_Item title{};
            menu_labels_.push_back(std::make_unique<MenuLabel>(
                MenuLabel{nullptr, text::cp1252_to_utf8(entry.menu), {}}));
            title.text = menu_labels_.back()->text.c_str();
            title.flags = FL_SUBMENU;
            menu_items_.push_back(title);
            open_menu = true;
        }
        if (entry.item == Item::Separator) {
            // A separator adds no item: it puts a divider under the item before it.
            menu_items_.back().flags |= FL_MENU_DIVIDER;
            continue;
        }
        const int number = item_number(entry.item);
        auto label = std::make_unique<MenuLabel>();
        // Disabled entries get the greyed picture, since the draw function draws the picture as it
        // is.
        label->picture = entry.enabled ? pictures_.picture(number) : pictures_.greyed(number);
        label->text = text::cp1252_to_utf8(entry.text);
        label->key = entry.key_label ? text::cp1252_to_utf8(entry.key_label) : std::string();
        Fl_Menu_Item item{};
        item.text = label->text.c_str();
        // The string sits inside a heap-allocated label that moves only as a unique_ptr, so this
        // address stays valid.
        label_index()[item.text] = label.get();
        item.labeltype_ = kMenuLabelType;
        item.callback_ = [](Fl_Widget* bar, void* data) {
            // The bar's user data is this window, set at the end of build_menu; the item's own
            // data is its item number.
            auto* self = static_cast<IdeWindow*>(bar->user_data());
            self->ide_->command(item_of_number(static_cast<int>(reinterpret_cast<intptr_t>(data))));
        };
        // The item number travels inside the pointer value itself.
        item.user_data_ = reinterpret_cast<void*>(static_cast<intptr_t>(number));
        item.flags =
            (entry.enabled ? 0 : FL_MENU_INACTIVE) | (entry.checkable ? FL_MENU_TOGGLE : 0);
        // Positions are recorded rather than pointers, because menu_items_ still grows and may
        // reallocate.
        menu_index_[static_cast<size_t>(number)] = static_cast<int>(menu_items_.size());
        menu_items_.push_back(item);
        menu_labels_.push_back(std::move(label));
    }
    menu_items_.push_back(Fl_Menu_Item{});  // end of the last menu
    menu_items_.push_back(Fl_Menu_Item{});  // end of the bar
    menu_bar_->user_data(this);
    // FLTK uses this array in place, so menu_items_ must not change without passing it to menu
    // again.
    menu_bar_->menu(menu_items_.data());
}

// nullptr for a separator, a number out of range, or an item that is not in the menu.
const Fl_Menu_Item* IdeWindow::menu_item(Item item) const {
    const int number = item_number(item);
    if (number < 0 || number >= kItemCount || menu_index_[static_cast<size_t>(number)] < 0)
        return nullptr;
    return &menu_items_[static_cast<size_t>(menu_index_[static_cast<size_t>(number)])];
}

Fl_Image* IdeWindow::menu_picture(Item item) const {
    const Fl_Menu_Item* entry = menu_item(item);
    if (!entry) return nullptr;
    // The picture is found again through the item's text address.
    const auto found = label_index().find(entry->text);
    return found == label_index().end() ? nullptr : found->second->picture;
}

void IdeWindow::build_tool_bar() {
    auto* bar = new Fl_Group(0, kMenuBarHeight, window_->w(), kToolBarHeight);
    int x = 2;
    // Reserved so the tooltip strings never move: each button keeps a pointer to its tip's
    // c_str().
    tips_.reserve(kToolBar.size());
    for (const ToolEntry& tool : kToolBar) {
        if (tool.button == Item::Separator) {
            auto* separator = new Fl_Box(FL_THIN_DOWN_BOX, x + 3, kMenuBarHeight + 4, 2,
                                         kToolBarHeight - 8, nullptr);
            (void)separator;
            // A separator takes 8 pixels: a 2-pixel groove set 3 pixels in.
            x += 8;
            continue;
        }
        auto* button = new Fl_Button(x, kMenuBarHeight + 2, 24, 24);
        button->box(FL_FLAT_BOX);
        button->down_box(FL_THIN_DOWN_BOX);
        button->visible_focus(0);
        const int number = item_number(tool.button);
        button->image(pictures_.picture(number));
        button->deimage(pictures_.greyed(number));
        tips_.push_back(text::cp1252_to_utf8(tool.tip));
        button->tooltip(tips_.back().c_str());
        button->user_data(reinterpret_cast<void*>(static_cast<intptr_t>(number)));
        button->callback([](Fl_Widget* widget, void* data) {
            // The group's user data is this window, set below; the button's own user data is the
            // item number.
            auto* self = static_cast<IdeWindow*>(widget->parent()->user_data());
            self->ide_->command(item_of_number(static_cast<int>(reinterpret_cast<intptr_t>(data))));
        });
        // A deactivated button draws the greyed picture set as its deimage.
        if (!tool.enabled) button->deactivate();
        // Indexed by item number, as menu_index_ is.
        buttons_[static_cast<size_t>(number)] = button;
        x += 24;
    }
    // The buttons keep their places when the window grows.
    auto* rest = new Fl_Box(x, kMenuBarHeight, 1, kToolBarHeight);
    bar->resizable(rest);
    bar->user_data(this);
    bar->end();
}

void IdeWindow::show(int64_t state) {
    window_->show();
    // A minimized start skips waiting for the window to appear.
    if (state == kStateMinimized) {
        set_window_state(state);
        return;
    }
    // Waits until the window is exposed, so the maximize request applies to a shown window.
    window_->wait_for_expose();
    if (state == kStateMaximized) maximize(true);
}

void IdeWindow::after_event() {
    // Settings windows closed during the last event are deleted only now, outside their own
    // callbacks.
    closed_settings_.clear();
    update_caret_status();
}

void IdeWindow::update_caret_status() {
    int start = 0, end = 0;
    // Without a selection, both ends are the caret.
    if (!buffer_->selection_position(&start, &end)) start = end = editor_->insert_position();
    const std::string text = editor_text();
    const auto characters = [&](int position) {
        // Counts displayed characters, not UTF-8 bytes, from the start of the buffer, so the
        // positions match the Windows-1252 text passed to caret_status.
        return static_cast<size_t>(buffer_->count_displayed_characters(0, position));
    };
    left_status_->text(
        text::cp1252_to_utf8(caret_status(text, characters(start), characters(end))));
}

void IdeWindow::geometry(int& x, int& y, int& w, int& h) const {
    x = window_->x();
    y = window_->y();
    w = window_->w();
    h = window_->h();
}

void IdeWindow::watch_answers(platform::Waitable answers) {
    // Any watch on the previous descriptor is removed before the descriptor is replaced.
    disarm_answer_watch();
    // On Linux the waitable is the pipe's descriptor, which FLTK watches itself.
    answer_descriptor_ = answers == platform::kNoWaitable ? -1 : static_cast<int>(answers);
}

void IdeWindow::arm_answer_watch() {
    // Does nothing without a descriptor or while already armed, so calling it on every pass adds
    // the descriptor only once.
    if (answer_descriptor_ < 0 || answer_watch_armed_) return;
    Fl::add_fd(
        answer_descriptor_, FL_READ,
        [](int, void* self) { static_cast<IdeWindow*>(self)->disarm_answer_watch(); }, this);
    answer_watch_armed_ = true;
}

void IdeWindow::disarm_answer_watch() {
    if (!answer_watch_armed_) return;
    Fl::remove_fd(answer_descriptor_, FL_READ);
    answer_watch_armed_ = false;
}

void IdeWindow::close_all() {
    // Drops the pipe watch, the settings window and its deferred copies, then hides the main
    // window.
    watch_answers(platform::kNoWaitable);
    settings_.reset();
    closed_settings_.clear();
    if (window_) window_->hide();
}

std::string IdeWindow::editor_text() {
    // Fl_Text_Buffer::text returns a malloc'd copy, which is freed right after it is copied.
    char* text = buffer_->text();
    std::string utf8(text);
    std::free(text);
    // The buffer holds UTF-8; the IDE's other code works in Windows-1252.
    return text::utf8_to_cp1252(utf8);
}

void IdeWindow::set_editor_text(const std::string& text) {
    buffer_->text(text::cp1252_to_utf8(text).c_str());
    // The caret goes to the start after new text is set.
    editor_->insert_position(0);
}

void IdeWindow::set_title(const std::string& title) {
    title_ = text::cp1252_to_utf8(title);
    // copy_label makes FLTK keep its own copy of the title.
    window_->copy_label(title_.c_str());
}

void IdeWindow::set_compiler_status(const std::string& text) {
    right_status_->text(text::cp1252_to_utf8(text));
}

void IdeWindow::show_box(const std::string& caption, const std::string& text, BoxKind kind) {
    // Any other kind shows no icon.
    const platform::BoxIcon icon = kind == BoxKind::Error         ? platform::BoxIcon::Error
                                   : kind == BoxKind::Information ? platform::BoxIcon::Information
                                                                  : platform::BoxIcon::NoIcon;
    platform::message_box(caption, text, icon);
}

std::string IdeWindow::open_requester(const std::string& title, const std::string& preset,
                                      const std::string& pattern) {
    // A cancelled requester gives an empty text.
    return platform::ask_file(platform::RequesterKind::Open, title, preset, pattern).value_or("");
}

std::string IdeWindow::save_requester(const std::string& title, const std::string& preset,
                                      const std::string& pattern) {
    return platform::ask_file(platform::RequesterKind::Save, title, preset, pattern).value_or("");
}

void IdeWindow::show_check_mark(Item item, bool on) {
    const Fl_Menu_Item* entry = menu_item(item);
    if (!entry) return;
    // menu_item hands out const pointers into menu_items_, which this window owns; the flag is
    // changed there.
    auto* editable = const_cast<Fl_Menu_Item*>(entry);
    if (on) {
        editable->set();
    } else {
        editable->clear();
    }
    menu_bar_->redraw();
}

Fl_Button* IdeWindow::tool_button(Item button) const {
    const int number = item_number(button);
    if (number < 0 || number >= kItemCount) return nullptr;
    return buttons_[static_cast<size_t>(number)];
}

void IdeWindow::show_pressed(Item button, bool on) {
    Fl_Button* widget = tool_button(button);
    if (!widget) return;
    // The pressed state is kept apart from the box, so tool_pressed answers without reading the
    // widget.
    pressed_[static_cast<size_t>(item_number(button))] = on;
    // A pressed button keeps the sunken box until it is released here.
    widget->box(on ? FL_THIN_DOWN_BOX : FL_FLAT_BOX);
    widget->redraw();
}

bool IdeWindow::tool_pressed(Item button) const {
    const int number = item_number(button);
    return number >= 0 && number < kItemCount && pressed_[static_cast<size_t>(number)];
}

std::string IdeWindow::left_status() const {
    return left_status_->text();
}
std::string IdeWindow::right_status() const {
    return right_status_->text();
}

bool IdeWindow::iconic() const {
    // A window that has never been shown counts as neither minimized nor maximized.
    if (!window_->shown()) return false;
    if (own_minimized_) return true;
    return platform::window_off_screen(*window_);
}

bool IdeWindow::maximized() const {
    if (!window_->shown()) return false;
    return own_maximized_ || platform::wm_maximized(*window_);
}

int64_t IdeWindow::window_state() {
    // Minimized is checked first, so a window that is both minimized and maximized reports
    // minimized.
    if (iconic()) return kStateMinimized;
    if (maximized()) return kStateMaximized;
    return kStateNormal;
}

void IdeWindow::maximize(bool on) {
    // With a window manager the request goes to it; own_maximized_ and the saved normal geometry
    // are used only without one.
    if (platform::window_manager_running()) {
        platform::request_wm_maximized(*window_, on);
        return;
    }
    if (on == own_maximized_) return;
    if (on) {
        // The normal geometry is saved so that switching back restores it.
        normal_x_ = window_->x();
        normal_y_ = window_->y();
        normal_w_ = window_->w();
        normal_h_ = window_->h();
        int x = 0, y = 0, w = 0, h = 0;
        // Fills the work area of the screen that holds the window's corner.
        Fl::screen_work_area(x, y, w, h, window_->x(), window_->y());
        window_->resize(x, y, w, h);
    } else {
        window_->resize(normal_x_, normal_y_, normal_w_, normal_h_);
    }
    own_maximized_ = on;
}

void IdeWindow::set_window_state(int64_t state) {
    // Does nothing before the window is shown.
    if (!window_->shown()) return;
    if (state == kStateMinimized) {
        if (platform::window_manager_running()) {
            window_->iconize();
        } else {
            // Without a window manager, minimizing unmaps the window and records that this window
            // did it.
            platform::set_window_mapped(*window_, false);
            own_minimized_ = true;
        }
        // The request is flushed so it reaches the display before the next event.
        platform::flush_window_requests();
        return;
    }
    // Leaving the minimized state first maps or shows the window again, then sets the maximized
    // state.
    if (iconic()) {
        if (own_minimized_) {
            platform::set_window_mapped(*window_, true);
            own_minimized_ = false;
        } else {
            window_->show();
        }
        platform::flush_window_requests();
    }
    // Any state other than minimized or maximized means normal, which undoes a maximize.
    maximize(state == kStateMaximized);
}

void IdeWindow::open_settings() {
    // A second opening drops the open window and its unapplied changes.
    close_settings();
    SettingsWindow::Actions actions;
    // Apply hands the values to the Ide; close only defers the window's deletion.
    actions.apply = [this](const SettingsValues& values) { ide_->apply_settings(values); };
    actions.close = [this] { close_settings(); };
    // Opened kSettingsOffset right and down of the main window, showing the Ide's current values.
    settings_ = std::make_unique<SettingsWindow>(window_->x() + kSettingsOffset,
                                                 window_->y() + kSettingsOffset,
                                                 ide_->settings_values(), std::move(actions));
}

void IdeWindow::close_settings() {
    if (!settings_) return;
    // Hidden at once and deleted in the next after_event.
    settings_->window()->hide();
    // The window may be closing from inside its own button's callback: it is deleted later.
    closed_settings_.push_back(std::move(settings_));
}

}  // namespace quillon
