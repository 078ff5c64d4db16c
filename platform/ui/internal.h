// Internals of the dialog layer shared by its sources.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Canvas.h"
#include "platform/ui/Window.h"

namespace ui {
class Dialog;
class Driver;
class Menu;
}  // namespace ui

namespace ui::detail {

// What a window class of the layer keeps about one window.
struct ControlState {
    virtual ~ControlState() = default;
    // Lines describing the control's contents for ui::dump, each starting
    // with indent.
    virtual void dump(Hwnd, std::string&, const std::string&) const {}
};

// The layer's data about one window (its user data).
struct Record {
    sys::WindowProc classProc = nullptr;  // the procedure under the layer's
    Window* object = nullptr;
    std::unique_ptr<ControlState> state;
    Canvas canvas;
    std::uint32_t exStyle = 0;
    Font font = 0;
    Icon icons[2] = {0, 0};  // ICON_SMALL, ICON_BIG
    std::uint64_t serial = 0;  // creation order, for painting parents first
    int thread = 0;  // the thread the window belongs to (it never changes)
    bool invalid = false;
    bool redrawOff = false;
    const Menu* menuBar = nullptr;  // a dialog's menu bar (owned by the dialog)
    std::string text;  // the window text of the layer's classes (the table keeps 511 bytes)
};

Record* record(Hwnd h);
// Makes the record of a window of this thread (or returns the one it has).
Record* makeRecord(Hwnd h, sys::WindowProc classProc);
// At WM_NCDESTROY: the record leaves the window and is freed once the
// message's handlers have all returned.
void dropRecord(Hwnd h);
void freeDropped();

template <class S>
S* stateOf(Hwnd h)
{
    Record* r = record(h);
    return r ? dynamic_cast<S*>(r->state.get()) : nullptr;
}

// A timer on the driven clock.
struct ManualTimer {
    Hwnd hwnd;
    unsigned id;
    unsigned elapse;
    std::uint64_t due;
};

struct ThreadState {
    std::set<std::pair<std::uint64_t, Hwnd>> invalid;
    unsigned char keys[256] = {};
    Hwnd capture = 0;
    std::vector<std::unique_ptr<Record>> dropped;
    std::vector<Dialog*> modal;  // innermost last
    std::vector<Driver*> drivers;  // the current one last
    std::vector<ManualTimer> timers;
    Point cursor;  // screen coordinates
    int painting = 0;
};
ThreadState& thread();

// The driven clock: milliseconds, moved by the driver; manual while a
// driver is installed.
bool manualClock();
std::uint64_t clockNow();
void setManualClock(bool on);
void advanceClock(std::uint64_t ms);
// Posts WM_TIMER for the timers of the calling thread that are due on the
// driven clock, the earliest first; true when one was.
bool fireDueTimer();

// One message taken from the queue: the input state, preTranslate,
// translateMessage and dispatch.
void handleMessage(sys::Msg& msg);

// Registers the layer's window classes in this process (once).
void registerClasses();
// Processing every class of the layer shares (records, painting, fonts,
// focus notifications are the classes' own). Called first by each class
// procedure; true when the message was handled (result in *result).
bool commonProc(Hwnd h, unsigned message, WParam wParam, LParam lParam, LResult* result);
// What every class procedure of the layer does first: the record at
// WM_CREATE, then commonProc.
inline bool prologue(Hwnd h, unsigned message, WParam wParam, LParam lParam, LResult* result,
                     sys::WindowProc self)
{
    if (message == WM_CREATE && !record(h)) makeRecord(h, self);
    return commonProc(h, message, wParam, lParam, result);
}
// The default processing of the layer's classes: commonProc, then
// sys::defWindowProc.
LResult defaultClassProc(Hwnd h, unsigned message, WParam wParam, LParam lParam);

// The class procedures (controls.cpp and the others).
LResult windowClassProc(Hwnd, unsigned, WParam, LParam);
LResult dialogClassProc(Hwnd, unsigned, WParam, LParam);
LResult buttonProc(Hwnd, unsigned, WParam, LParam);
LResult staticProc(Hwnd, unsigned, WParam, LParam);
LResult comboProc(Hwnd, unsigned, WParam, LParam);
LResult listBoxProc(Hwnd, unsigned, WParam, LParam);
LResult listViewProc(Hwnd, unsigned, WParam, LParam);
LResult headerProc(Hwnd, unsigned, WParam, LParam);
LResult treeProc(Hwnd, unsigned, WParam, LParam);
LResult tabProc(Hwnd, unsigned, WParam, LParam);
LResult datePickerProc(Hwnd, unsigned, WParam, LParam);
LResult monthCalProc(Hwnd, unsigned, WParam, LParam);
LResult progressProc(Hwnd, unsigned, WParam, LParam);
LResult spinProc(Hwnd, unsigned, WParam, LParam);
LResult sliderProc(Hwnd, unsigned, WParam, LParam);
LResult pagePaneProc(Hwnd, unsigned, WParam, LParam);
// The layer's procedure over the system's edit control.
LResult editProc(Hwnd, unsigned, WParam, LParam);
// Gives an edit window its notifications (the layer's procedure over the
// system's).
void adoptEdit(Hwnd h);

// Private messages of the layer's classes (below WM_APP, above the
// platform's control ranges).
constexpr unsigned UIM_SELECT = 0x7F01;     // wParam: the index a user picks
constexpr unsigned UIM_SETDATE = 0x7F02;    // lParam: const SystemTime* a user picks
constexpr unsigned UIM_DROPDOWN = 0x7F03;   // wParam: 1 open, 0 close (a user's click)

// Helpers of the classes.
bool focusWithin(Hwnd h);
unsigned keyFlags();  // MK_CONTROL and MK_SHIFT as the keyboard state says
bool ctrlDown();
bool shiftDown();
std::string windowTextOf(Hwnd h);
// The order of texts in sorted lists, as a user reads them: letters
// without regard to case nor accents first (Œ as OE, ß as SS), then the
// platform's order without regard to case.
int collate(std::string_view a, std::string_view b);
// Text with '&' mnemonics removed.
std::string withoutMnemonic(std::string_view text);
// The drawing of a frame and a background for the simple controls.
void paintFrame(Canvas& c, Hwnd h);
// The colours a control paints with, after its parent was asked
// (WM_CTLCOLOR*): the canvas's text and background colours are set, the
// fill is the brush answered or the control's own background.
struct ControlColors {
    Color text = 0;
    Color back = 0;  // the text background
    Color fill = 0;
    bool answered = false;  // the parent changed something
};
// The question a control of the layer asks (0: none) and its own colours.
unsigned ctlColorMessage(Hwnd h, Color* text, Color* fill);
ControlColors askControlColors(Hwnd h, Canvas& c);

}  // namespace ui::detail
