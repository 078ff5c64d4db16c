// The simple controls: static texts, buttons, edits, combo boxes, list
// boxes, progress bars, spins, sliders and the page pane. Each is a window
// class of the layer (messages.h names them) whose state the class keeps;
// these objects call it. Created from a dialog's control list, or with
// Window::create and the class name.
//
//   Button: push (BS_PUSHBUTTON, BS_DEFPUSHBUTTON), check (BS_CHECKBOX,
//   BS_AUTOCHECKBOX, BS_3STATE, BS_AUTO3STATE), radio (BS_RADIOBUTTON,
//   BS_AUTORADIOBUTTON: a click checks it and clears the others of its
//   group, from the WS_GROUP control before it to the next one), group box,
//   owner-drawn (BS_OWNERDRAW: WM_DRAWITEM to the parent). A click (mouse
//   down and up on it, or Space) sends BN_CLICKED.
//   Static: text aligned by SS_LEFT, SS_CENTER, SS_RIGHT; SS_NOTIFY sends
//   STN_CLICKED.
//   Edit: the system's edit control (platform/sys/edit.h), with ES_NUMBER
//   (digits only), ES_UPPERCASE, ES_LOWERCASE, ES_PASSWORD, alignment, and
//   the notifications EN_SETFOCUS, EN_KILLFOCUS, EN_UPDATE, EN_CHANGE
//   (after each change of the text, by the user or the program) and
//   EN_MAXTEXT.
//   ComboBox: simple, drop-down (with an edit, control id 1001) and drop
//   list; sorted (CBS_SORT, without regard to case); item data; the drop
//   state; CB_DIR lists files through the system layer. A user's pick
//   sends CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK and CBN_CLOSEUP.
//   ListBox: single or multiple selection (LBS_MULTIPLESEL,
//   LBS_EXTENDEDSEL); LBN_SELCHANGE and LBN_DBLCLK with LBS_NOTIFY.
//   Progress: a range (0-100 at first), a position and a step.
//   Spin (up-down): a range (100 down to 0 at first, as on the platform), a
//   position, a buddy whose text follows the position (UDS_SETBUDDYINT);
//   UDN_DELTAPOS may veto a change; then WM_VSCROLL (WM_HSCROLL with
//   UDS_HORZ) SB_THUMBPOSITION to the parent.
//   Slider (track bar): a range (0-100), a position, line and page sizes;
//   changes are told with WM_HSCROLL (WM_VSCROLL with TBS_VERT).
//   PagePane: the window a page of the web layer fills. Without a page it
//   keeps an address and content; with one (setView, the web layer's
//   web::showInPane) it shows the page: its viewport is the pane's client
//   area, its address, title and ready state are in ui::dump, its picture
//   is painted into the canvas (taken from the browser when the canvas is
//   read), and a Driver's element steps are real input in the page.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Window.h"

namespace ui {

class UI_API Static : public Window {
public:
    using Window::Window;
    std::string_view typeName() const override { return "Static"; }
};

class UI_API Button : public Window {
public:
    using Window::Window;
    int check() const;  // BST_UNCHECKED, BST_CHECKED, BST_INDETERMINATE
    void setCheck(int state) const;
    unsigned state() const;  // BST_ flags, BST_PUSHED while pressed
    void setState(bool pushed) const;
    std::uint32_t buttonStyle() const;
    void setButtonStyle(std::uint32_t style, bool redraw = true) const;
    // As a user's click: BN_CLICKED, and a check or radio changes.
    void click() const;
    std::string_view typeName() const override { return "Button"; }
};

class UI_API Edit : public Window {
public:
    using Window::Window;
    // Selection start and end (characters).
    void getSel(int& start, int& end) const;
    void setSel(int start, int end, bool noScroll = false) const;
    void replaceSel(std::string_view text) const;
    void limitText(int chars) const;
    int limit() const;
    bool setReadOnly(bool on) const;
    int lineCount() const;
    std::string line(int index) const;
    bool modified() const;
    void setModified(bool on) const;
    std::string_view typeName() const override { return "Edit"; }
};

class UI_API ComboBox : public Window {
public:
    using Window::Window;
    int addString(std::string_view text) const;  // its index, CB_ERR
    int insertString(int index, std::string_view text) const;  // -1 appends
    int deleteString(int index) const;  // the count left, CB_ERR
    void resetContent() const;
    int count() const;
    int curSel() const;
    int setCurSel(int index) const;  // CB_ERR for -1 or out of range (the box is cleared)
    std::string lbText(int index) const;
    int lbTextLen(int index) const;
    int findString(int start, std::string_view prefix) const;
    int findStringExact(int start, std::string_view text) const;
    int selectString(int start, std::string_view prefix) const;
    std::uintptr_t itemData(int index) const;
    int setItemData(int index, std::uintptr_t data) const;
    bool showDropDown(bool show) const;
    bool droppedState() const;
    int droppedWidth() const;
    int setDroppedWidth(int width) const;
    Rect droppedControlRect() const;  // screen coordinates
    // Adds the files matching pattern (attributes DDL_...); the index of
    // the last one added, CB_ERR when none.
    int dir(unsigned attributes, std::string_view pattern) const;
    int limitText(int chars) const;
    void getEditSel(int& start, int& end) const;
    bool setEditSel(int start, int end) const;
    std::string_view typeName() const override { return "ComboBox"; }
};

class UI_API ListBox : public Window {
public:
    using Window::Window;
    int addString(std::string_view text) const;
    int insertString(int index, std::string_view text) const;
    int deleteString(int index) const;
    void resetContent() const;
    int count() const;
    int curSel() const;
    int setCurSel(int index) const;
    bool selected(int index) const;
    int setSel(int index, bool on) const;  // -1: every item
    int selCount() const;
    std::vector<int> selItems() const;
    std::string text(int index) const;
    int findString(int start, std::string_view prefix) const;
    int findStringExact(int start, std::string_view text) const;
    int selectString(int start, std::string_view prefix) const;
    std::uintptr_t itemData(int index) const;
    int setItemData(int index, std::uintptr_t data) const;
    int topIndex() const;
    int dir(unsigned attributes, std::string_view pattern) const;
    std::string_view typeName() const override { return "ListBox"; }
};

class UI_API ProgressBar : public Window {
public:
    using Window::Window;
    void setRange(int low, int high) const;
    void getRange(int& low, int& high) const;
    int setPos(int pos) const;  // the previous position
    int pos() const;
    int offsetPos(int delta) const;
    int setStep(int step) const;
    int stepIt() const;
    std::string_view typeName() const override { return "ProgressBar"; }
};

class UI_API Spin : public Window {
public:
    using Window::Window;
    void setRange(int low, int high) const;
    void getRange(int& low, int& high) const;
    int setPos(int pos) const;
    int pos() const;
    Hwnd setBuddy(Hwnd buddy) const;
    Hwnd buddy() const;
    std::string_view typeName() const override { return "Spin"; }
};

class UI_API Slider : public Window {
public:
    using Window::Window;
    void setRange(int low, int high, bool redraw = true) const;
    void getRange(int& low, int& high) const;
    void setPos(int pos) const;
    int pos() const;
    int setLineSize(int size) const;
    int setPageSize(int size) const;
    void setTicFreq(int freq) const;
    std::string_view typeName() const override { return "Slider"; }
};

// What a page pane shows, given by the web layer.
class UI_API PageView {
public:
    virtual ~PageView() = default;
    virtual std::string address() = 0;
    virtual std::string title() = 0;
    virtual int readyState() = 0;  // 0 .. 4, 4 complete
    virtual void resize(int width, int height) = 0;
    // The viewport's picture as its source (PNG bytes; empty when none):
    // the pane paints it into its canvas, which takes it when read.
    virtual std::function<std::string()> picture() = 0;
    // True while the document is loading: the pane then shows no picture
    // and the view invalidates it once the load is over.
    virtual bool loading() { return false; }
    // Input at an element by id: clicks 0 moves the mouse there, 1 clicks, 2
    // double-clicks; button 0 left, 2 right; modifiers kCtrl, kShift, kAlt
    // (Driver.h). false when the element or the page is missing.
    virtual bool mouse(std::string_view element, int clicks, int button, unsigned modifiers) = 0;
    virtual bool type(std::string_view element, std::string_view text) = 0;
};

class UI_API PagePane : public Window {
public:
    using Window::Window;
    // The page shown (null: none); the caller keeps it alive while shown.
    void setView(PageView* view) const;
    PageView* view() const;
    void setAddress(std::string_view address) const;
    std::string address() const;
    void setContent(std::string_view html) const;
    std::string content() const;
    std::string_view typeName() const override { return "PagePane"; }
};

}  // namespace ui
