// The driver of a run: the input a person would give, as a script.
//
//   A Driver installed on a thread (it installs itself when made and
//   leaves when destroyed; drivers nest) feeds its steps, in order, to
//   whatever waits for input on that thread: the innermost modal dialog,
//   or the window given to run(). Input steps become the platform's
//   messages, posted one at a time to the window that would receive them
//   (keys to the focus window, the mouse to the window under the point),
//   each handled before the next is posted, so that hooks, the dialog
//   manager and the controls see what a user's input would give.
//   Message boxes and pop-up menus take the answer the next step gives
//   (answer, menu); without one, a box takes its default button and a menu
//   gives nothing, and the log says so. A modal dialog whose script is used
//   up is answered as a batch run (Dialog.h).
//   While a driver is installed, the layer's timers run on a clock that
//   only wait() moves: the timers due on the way fire in order.
//   Control ids are looked for among all the descendants of the target.
//   Keys: kCtrl, kShift and kAlt hold the modifiers down around a key or a
//   click; with Alt held (and not Control) keys are system keys
//   (WM_SYSKEYDOWN, WM_SYSKEYUP), as the platform gives them.
//   The mouse at a screen point goes to the window of this thread under it
//   (the top-level window most recently activated first, then its deepest
//   child): any window, the CAD host's view included. Programs that run
//   their own message loop take these steps with stepInput.
// Threads: a driver serves the thread that made it.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Window.h"

namespace ui {

class Dialog;
class Menu;

constexpr unsigned kCtrl = 1, kShift = 2, kAlt = 4;

class UI_API Driver {
public:
    Driver();
    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // The driver of the calling thread, or null.
    static Driver* current();

    // ---- the script
    // Gives a control the focus as the dialog manager does (id 0: the
    // focus stays) and types the text.
    Driver& type(int id, std::string_view text);
    Driver& key(unsigned vk, unsigned modifiers = 0);
    Driver& click(int id, unsigned modifiers = 0);
    Driver& clickAt(int id, Point client, unsigned modifiers = 0);
    Driver& doubleClickAt(int id, Point client, unsigned modifiers = 0);
    // The mouse at a screen point: moved there (and hovering), a left
    // click, the wheel turned by notches (forward positive), a middle
    // click, a click of an extra button (1 or 2).
    Driver& mouseTo(Point screen, unsigned modifiers = 0);
    Driver& leftClickScreen(Point screen, unsigned modifiers = 0);
    Driver& wheelAt(Point screen, int notches, unsigned modifiers = 0);
    Driver& middleClickAt(Point screen, unsigned modifiers = 0);
    Driver& xClickAt(Point screen, int button, unsigned modifiers = 0);
    Driver& rightClickAt(int id, Point client, unsigned modifiers = 0);
    // A cell of a list view: its centre, or offset from its top left.
    Driver& clickCell(int listId, int row, int column, unsigned modifiers = 0, Point offset = {-1, -1});
    Driver& doubleClickCell(int listId, int row, int column);
    Driver& rightClickCell(int listId, int row, int column, unsigned modifiers = 0);
    // The mouse come to rest on a cell (the cursor moved there, then the
    // cursor-setting message): a list with info tips asks its parent for
    // the row's tip (LVN_GETINFOTIP).
    Driver& hoverCell(int listId, int row, int column);
    // A list view's header item: a click, a right click, a double click on
    // its right edge, a drag to an x of the header's client area.
    Driver& clickHeader(int listId, int column);
    Driver& rightClickHeader(int listId, int column);
    Driver& doubleClickDivider(int listId, int column);
    Driver& dragHeader(int listId, int column, int toX);
    // A user's pick in a combo box, a list box, a tab control (index, or
    // the entry's text), a step of a spin, a slider's position.
    Driver& select(int id, int index);
    Driver& select(int id, std::string_view text);
    Driver& pickDate(int id, const SystemTime& date);
    Driver& check(int id, bool on);
    // The mouse come to rest over a control: the cursor-setting message
    // (WM_SETCURSOR, wParam the control) sent to the control, whose default
    // handling passes it up to its parents.
    Driver& hover(int id);
    // Files dropped on a control (id 0: the target window) with modifiers
    // held: WM_DROPFILES to the first window of its parent chain that
    // accepts files (WS_EX_ACCEPTFILES).
    Driver& dropFiles(int id, std::vector<std::string> files, unsigned modifiers = 0);
    // The target's top-level window activated (WM_ACTIVATE, WA_ACTIVE),
    // as a click on it from another window gives.
    Driver& activate();
    // A command of the target's system menu (WM_SYSCOMMAND).
    Driver& systemCommand(int id);
    // Real input in the page a page pane shows, at the element of that id:
    // a click, a double click, the mouse moved over it, text typed into it.
    Driver& clickElement(int paneId, std::string_view element, unsigned modifiers = 0);
    Driver& doubleClickElement(int paneId, std::string_view element, unsigned modifiers = 0);
    Driver& hoverElement(int paneId, std::string_view element);
    Driver& typeElement(int paneId, std::string_view element, std::string_view text);
    // The next message box's answer (IDYES ...), the next pop-up menu's
    // command (0: nothing chosen).
    Driver& answer(int button);
    Driver& menu(int command);
    Driver& wait(unsigned ms);
    Driver& call(std::function<void()> fn);
    // Presses a button, or sends its command when the dialog has none.
    Driver& close(int id = IDOK);
    // A command of the menu bar: the pop-up holding it is opened first
    // (WM_INITMENUPOPUP, wParam the Menu, lParam its position in the bar).
    Driver& command(int id);
    Driver& resize(int width, int height);

    // Runs the script on a window (a modeless dialog) until it is used up
    // or the window is gone, then handles what is left in the queue.
    void run(Hwnd target);
    bool done() const { return steps_.empty() && inputs_.empty() && waitLeft_ == 0; }

    // ---- what happened
    struct Box {
        std::string title, text;
        unsigned type = 0;
        int answer = 0;
        bool scripted = false;
    };
    const std::vector<Box>& boxes() const { return boxes_; }
    struct MenuShown {
        std::string items;  // Menu::dump
        int chosen = 0;
    };
    const std::vector<MenuShown>& menus() const { return menus_; }
    const std::vector<std::string>& log() const { return log_; }
    void note(std::string line) { log_.push_back(std::move(line)); }

    // ---- called by the layer
    // Runs the next input or step for the current target; false when the
    // script has nothing for it.
    bool step();
    // The same limited to input and time (mouse, keys, waits): what
    // a program's own message loop takes while no dialog of this layer
    // runs. false when the next step is of another kind or none is left.
    bool stepInput();
    int answerBox(Hwnd owner, std::string_view text, std::string_view title, unsigned type);
    int chooseMenu(const Menu& menu, Point screen);
    void dialogOpened(Dialog& dialog);
    void dialogClosed(const std::string& title, std::intptr_t result);

private:
    enum class Kind {
        Type, Key, Mouse, Cell, Header, Select, SelectText, Date, Check, Answer, Menu, Wait, Call, Close,
        Command, Resize, Element, Hover, Screen, Drop, Activate, SysCommand
    };
    struct Step {
        Kind kind = Kind::Call;
        int id = 0;
        int index = 0;  // row, column, command, button, index
        int column = 0;
        unsigned message = 0;  // mouse: WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_MOUSEMOVE (drag)
        unsigned vk = 0;
        unsigned modifiers = 0;
        Point point{-1, -1};
        int toX = 0;
        std::string text;
        std::string element;  // Element: the page element's id
        SystemTime date;
        std::function<void()> fn;
    };
    struct Input {
        Hwnd hwnd = 0;  // 0: the focus window when posted
        unsigned message = 0;
        WParam wParam = 0;
        LParam lParam = 0;
        bool toFocus = false;
    };
    Hwnd target() const;
    Driver& add(Step s);
    Driver& element(int paneId, std::string_view element, int clicks, unsigned modifiers, std::string_view text);
    void execute(const Step& s, Hwnd target);
    void queueKey(unsigned vk, bool down);
    void queueModifiers(unsigned modifiers, bool down);
    void queueMouse(Hwnd control, Point client, unsigned message, unsigned modifiers);
    void queueScreen(const Step& s);
    Driver& screen(Point at, unsigned message, int amount, unsigned modifiers);
    void queueDrag(Hwnd header, Point from, int toX);

    std::deque<Step> steps_;
    std::deque<Input> inputs_;
    unsigned waitLeft_ = 0;
    bool altHeld_ = false, ctrlHeld_ = false;  // modifiers queued down
    std::vector<Hwnd> runTargets_;
    std::vector<Box> boxes_;
    std::vector<MenuShown> menus_;
    std::vector<std::string> log_;
};

}  // namespace ui
