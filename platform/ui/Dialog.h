// Dialogs: a window of the class "#32770" built from a control list in
// dialog units (a template in code), with the platform's dialog manager:
// Tab and Shift+Tab move the focus among the WS_TABSTOP controls, the
// arrows within a group, Enter presses the focused push button or the
// default one (DM_GETDEFID; the first BS_DEFPUSHBUTTON, else IDOK), Escape
// and closing the window press IDCANCEL, F1 sends WM_HELP to the dialog
// about its child that holds the focus; a control that asks for those
// keys (WM_GETDLGCODE) keeps them. WM_NEXTDLGCTL moves the focus and
// selects an edit's whole text.
//
//   Running: doModal disables the owner, sends WM_INITDIALOG, shows the
//   dialog and handles its messages until endDialog; the window is then
//   destroyed and the result returned (-1 when it could not be made).
//   Nobody sits at a screen: the run's input comes from the ui::Driver
//   installed on the thread (Driver.h). Without a driver, or once its
//   script is used up, the dialog is answered as a batch run: the command
//   of its title in the section [DIALOGUES] of $TAVIK_ROOT/platform.ini
//   (a button id, or a button's text), else its default button; a dialog
//   that still stays open gets IDCANCEL, then is ended with IDCANCEL.
//   createModeless makes a dialog that the thread's message loop serves.
//   A template with WS_CHILD makes a child dialog (a page of a tab).
//   Data exchange: doDataExchange moves values between members and
//   controls (ddx functions below), updateData(true) from the controls
//   with validation. A value that does not convert, or fails a ddv check,
//   shows a message box, puts the focus back on its control and makes
//   updateData return false.
//   Handlers: commands by id and code, notifications by id and code,
//   timers by id and any message, registered with the handle calls.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ui/Menu.h"
#include "platform/ui/Window.h"

namespace ui {

// One control of a template: its class, id, text, place and size in
// dialog units, and styles (WS_CHILD is added).
struct ControlSpec {
    std::string className;
    int id = 0;
    std::string text;
    int x = 0, y = 0, cx = 0, cy = 0;
    std::uint32_t style = WS_VISIBLE;
    std::uint32_t exStyle = 0;
    // A combo or list box's first entries, as the template's init data
    // gives them.
    std::vector<std::string> items;
};

// A modal dialog's usual frame: caption, system menu, modal border.
inline constexpr std::uint32_t kModalDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

struct DialogTemplate {
    int id = 0;
    std::string title;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units; x = y = 0 centres it
    std::uint32_t style = kModalDialogStyle;
    std::uint32_t exStyle = 0;
    std::string font = "MS Shell Dlg";
    int pointSize = 8;
    std::vector<ControlSpec> controls;
    // The window class: a copy of the dialog class registered with
    // registerDialogClass; empty: "#32770".
    std::string className;
};

// Registers a window class of this process that is a copy of the dialog
// class (the name a program gives its dialog, so that another instance
// finds it with sys::findWindow). true when registered now or before.
UI_API bool registerDialogClass(std::string_view name);
// Whether a window is of the dialog class or of a copy of it.
UI_API bool isDialogWindow(Hwnd h);

// Controls with their usual styles (WS_VISIBLE, and WS_TABSTOP for those
// that take the focus); extra styles are added.
UI_API ControlSpec pushButton(int id, std::string_view text, int x, int y, int cx, int cy, std::uint32_t extra = 0);
UI_API ControlSpec defPushButton(int id, std::string_view text, int x, int y, int cx, int cy, std::uint32_t extra = 0);
UI_API ControlSpec checkBox(int id, std::string_view text, int x, int y, int cx, int cy, std::uint32_t extra = 0);
UI_API ControlSpec radioButton(int id, std::string_view text, int x, int y, int cx, int cy, std::uint32_t extra = 0);
UI_API ControlSpec groupBox(int id, std::string_view text, int x, int y, int cx, int cy, std::uint32_t extra = 0);
UI_API ControlSpec label(int id, std::string_view text, int x, int y, int cx, int cy, std::uint32_t extra = 0);
UI_API ControlSpec editBox(int id, int x, int y, int cx, int cy, std::uint32_t extra = 0);
UI_API ControlSpec comboBox(int id, int x, int y, int cx, int cy, std::uint32_t extra = CBS_DROPDOWNLIST);
UI_API ControlSpec listBox(int id, int x, int y, int cx, int cy, std::uint32_t extra = LBS_NOTIFY);
UI_API ControlSpec listView(int id, int x, int y, int cx, int cy, std::uint32_t extra = LVS_REPORT);
// A template in the default font (MS Shell Dlg, 8 points).
UI_API DialogTemplate dialogTemplate(int id, std::string_view title, int cx, int cy, std::uint32_t style,
                                     std::vector<ControlSpec> controls);
UI_API ControlSpec treeView(int id, int x, int y, int cx, int cy, std::uint32_t extra = 0);
UI_API ControlSpec tabControl(int id, int x, int y, int cx, int cy, std::uint32_t extra = 0);
UI_API ControlSpec datePicker(int id, int x, int y, int cx, int cy, std::uint32_t extra = 0);
UI_API ControlSpec monthCalendar(int id, int x, int y, int cx, int cy, std::uint32_t extra = 0);
UI_API ControlSpec progressBar(int id, int x, int y, int cx, int cy, std::uint32_t extra = 0);
UI_API ControlSpec spin(int id, int x, int y, int cx, int cy, std::uint32_t extra = 0);
UI_API ControlSpec slider(int id, int x, int y, int cx, int cy, std::uint32_t extra = 0);
UI_API ControlSpec pagePane(int id, int x, int y, int cx, int cy, std::uint32_t extra = 0);

class Dialog;

// The state of one exchange (Dialog::updateData).
class UI_API DataExchange {
public:
    DataExchange(Dialog& dialog, bool save) : dialog_(dialog), save_(save) {}
    Dialog& dialog() const { return dialog_; }
    // true: from the controls to the members (with validation).
    bool saving() const { return save_; }
    bool failed() const { return failed_; }
    // The control exchanged last (the one a ddv check speaks of).
    Hwnd control() const { return control_; }
    Hwnd prepare(int id);
    // Shows the message, puts the focus back on the control and stops the
    // exchange: the ddx calls that follow do nothing.
    void fail(std::string_view message);

private:
    Dialog& dialog_;
    bool save_;
    bool failed_ = false;
    Hwnd control_ = 0;
};

UI_API void ddxText(DataExchange& dx, int id, std::string& value);
UI_API void ddxText(DataExchange& dx, int id, int& value);
UI_API void ddxText(DataExchange& dx, int id, unsigned& value);
UI_API void ddxText(DataExchange& dx, int id, long& value);
UI_API void ddxText(DataExchange& dx, int id, double& value);
UI_API void ddxCheck(DataExchange& dx, int id, int& value);
// The group of radio buttons that starts at id (its WS_GROUP control):
// the index of the checked one, -1 none.
UI_API void ddxRadio(DataExchange& dx, int id, int& value);
UI_API void ddxCBIndex(DataExchange& dx, int id, int& index);
UI_API void ddxCBString(DataExchange& dx, int id, std::string& value);
UI_API void ddxCBStringExact(DataExchange& dx, int id, std::string& value);
UI_API void ddxLBIndex(DataExchange& dx, int id, int& index);
UI_API void ddxLBString(DataExchange& dx, int id, std::string& value);
UI_API void ddxDateTime(DataExchange& dx, int id, SystemTime& value);
UI_API void ddxMonthCal(DataExchange& dx, int id, SystemTime& value);
UI_API void ddxSlider(DataExchange& dx, int id, int& value);
// Attaches an object to the control the first time.
UI_API void ddxControl(DataExchange& dx, int id, Window& control);
UI_API void ddvMaxChars(DataExchange& dx, const std::string& value, int count);
UI_API void ddvMinMaxInt(DataExchange& dx, int value, int low, int high);
UI_API void ddvMinMaxDouble(DataExchange& dx, double value, double low, double high);

class UI_API Dialog : public Window {
public:
    explicit Dialog(DialogTemplate t = {}, Hwnd parent = 0);
    ~Dialog() override;

    void setTemplate(DialogTemplate t) { template_ = std::move(t); }
    const DialogTemplate& dialogTemplate() const { return template_; }
    DialogTemplate& dialogTemplate() { return template_; }
    void setParentWindow(Hwnd parent) { parent_ = parent; }
    Hwnd parentWindow() const { return parent_; }

    virtual std::intptr_t doModal();
    bool createModeless(Hwnd parent = 0, bool show = true);
    void endDialog(std::intptr_t result);
    bool isModal() const { return modal_; }
    bool ended() const { return ended_; }
    std::intptr_t result() const { return result_; }

    virtual bool onInitDialog();  // updateData(false); true: the first control takes the focus
    virtual void onOK();          // updateData(true), then endDialog(IDOK)
    virtual void onCancel();      // endDialog(IDCANCEL)
    virtual void doDataExchange(DataExchange& dx);
    bool updateData(bool save = true);

    using CommandHandler = std::function<void()>;
    using NotifyHandler = std::function<LResult(const NmHdr&)>;
    using MessageHandler = std::function<LResult(WParam, LParam)>;
    void handleCommand(int id, unsigned code, CommandHandler handler);
    void handleNotify(int id, unsigned code, NotifyHandler handler);
    void handleTimer(unsigned id, CommandHandler handler);
    void handleMessage(unsigned message, MessageHandler handler);

    // Controls made after the template's (dialog units, or pixels).
    Hwnd addControl(const ControlSpec& spec) const;
    Hwnd addControlPixels(std::string_view className, std::string_view text, std::uint32_t style,
                          const Rect& rect, int id, std::uint32_t exStyle = 0) const;

    std::string itemText(int id) const;
    bool setItemText(int id, std::string_view text) const;
    int itemInt(int id, bool* ok = nullptr, bool isSigned = true) const;
    bool setItemInt(int id, int value) const;
    bool checkButton(int id, int state) const;
    int isButtonChecked(int id) const;
    bool checkRadioButton(int first, int last, int checked) const;
    void gotoControl(Hwnd control) const;
    void nextControl() const;
    void prevControl() const;
    int defId() const;
    void setDefId(int id) const;

    // The menu bar (it takes kMenuHeight pixels at the top of the frame).
    void setMenu(const Menu& menu);
    const Menu* menu() const { return menu_.get(); }
    Menu* menu() { return menu_.get(); }

    // The system menu's items added by the program (its WM_SYSCOMMAND ids);
    // the standard items are the platform's.
    Menu& systemMenu();
    const Menu* systemMenuIfAny() const { return systemMenu_.get(); }

    bool isDialogMessage(sys::Msg& msg);

    LResult windowProc(unsigned message, WParam wParam, LParam lParam) override;
    bool preTranslateMessage(sys::Msg& msg) override;
    bool onCommand(int id, unsigned code, Hwnd control) override;
    bool onNotify(const NmHdr& header, LResult* result) override;
    std::string_view typeName() const override { return "Dialog"; }

private:
    bool build(Hwnd parent, bool modal);
    void runModalLoop();
    void answerAsBatch();

    DialogTemplate template_;
    Hwnd parent_ = 0;
    bool modal_ = false;
    bool ended_ = false;
    std::intptr_t result_ = IDCANCEL;
    std::unique_ptr<Menu> menu_;
    std::unique_ptr<Menu> systemMenu_;
    std::map<std::pair<int, unsigned>, CommandHandler> commands_;
    std::map<std::pair<int, unsigned>, NotifyHandler> notifies_;
    std::map<unsigned, CommandHandler> timers_;
    std::map<unsigned, MessageHandler> messages_;
};

// The innermost modal dialog of the calling thread, or null.
UI_API Dialog* currentModalDialog();

}  // namespace ui
