// Internal: the state of the editor, the command stack and LISP shared by
// the host's sources.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/cad/Application.h"
#include "platform/cad/Editor.h"
#include "platform/cad/SysVars.h"
#include "platform/sys/bus.h"

namespace cad {

// One item of typed input: text (a token), Enter, a cancel, a pause, or a
// typed value from a command call.
struct InputItem {
    enum Kind { Text, Enter, Cancel, Pause, Value } kind = Text;
    InputItem() = default;
    InputItem(Kind k) : kind(k) {}
    std::u16string text;
    ResBuf value{};  // Value: a copy without string or chain
    std::u16string valueText;
};

// Where the last token came from, for messages.
struct InputOrigin {
    std::u16string name;  // script name, "" for the terminal or a call
    int line = 0;
    bool script = false;  // not from a person: bad answers fail
};

// Reads the next item; spaces: a string with blanks.
InputItem nextInput(bool spaces, std::u16string_view promptText);
// The items of a text as a script gives them: tokens, LISP expressions
// whole, Enter, cancels (Escape, Ctrl+C, "^C").
std::deque<InputItem> textItems(std::u16string_view text);
// Puts back an item (read again next).
void unreadInput(InputItem item);
// A left click in the view at a world point: the answer of the point,
// corner or entity prompt waiting (read next); false when none waits.
bool answerPromptWithClick(const Point3& world);
const InputOrigin& lastOrigin();
// Drops what is left of the current line of the current text source.
void skipRestOfLine();
// A frame of typed items (command calls); fallThrough: when empty, read
// from below (LISP); otherwise the items running out cancel.
void pushItems(std::deque<InputItem> items, bool fallThrough);
void popItems();
bool itemsLeft();
// Whether any input source is left above the terminal.
bool scriptRunning();
// Whether the terminal (or the last source) has ended.
bool inputEnded();
// Forgets every input source left (end of a session).
void resetInput();
// One clear line for a failure, with the script and line it came from; the
// failure is remembered for the running command (takeInputFailure).
void reportError(const std::u16string& message);
bool takeInputFailure();
// Command items from a result-buffer chain; false for a type it cannot take.
bool toItems(const ResBuf* args, std::deque<InputItem>& items);
// Runs commands from items (LISP: fallThrough to the input below).
int runItems(std::deque<InputItem> items, bool fallThrough);
int runCommandToken(std::u16string_view token);
void addBuiltinCommand(std::u16string_view name, int flags, void (*fn)());
// LIST and the editor's protocol commands.
void registerEditorCommands();
// UNDO Begin ... End: commands share one undo group.
bool undoGroupingOpen();
void installInteractiveSelector();
// What a nested single pick saw, for ssNameX: the entity picked, the
// innermost entity under the point, the selection marker of its primitive
// there, the pick point (world), the view's direction and, inside block
// references, the transformation from the innermost entity's block to the
// world. The interactive selector notes it; ssGet takes it for the member.
struct PickDetail {
    ObjectId entity, nested;
    long marker = 0;
    bool hasPoint = false;
    Point3 pick;
    Vector3 view{0, 0, 1};
    bool hasXform = false;
    Matrix3d xform;
};
void notePickDetail(const PickDetail& d);
bool takePickDetail(ObjectId entity, PickDetail& d);
// The prompts of the next selection of mode ":$" (empty: the host's own).
const std::u16string& selectionPrompt(bool removing);
// The file name of a document (set by NEW from a template).
std::string& docFileName(Document* doc);

// The per-document state of the editor.
struct DocState {
    ViewState view;
    std::vector<ViewState> previousViews;
    Point3 ucsOrigin{0, 0, 0};
    Vector3 ucsX{1, 0, 0}, ucsY{0, 1, 0};
    std::map<std::u16string, std::u16string> lispDefs;  // not used
    std::deque<std::u16string> pending;  // strings to execute
    std::vector<std::pair<std::u16string, int>> externals;  // defun'd here
};
DocState& docState();

// Failure helpers of the host's commands.
[[noreturn]] void fail(std::u16string message);
// Throws CommandCancel for RTCAN, CommandFailure for RTERROR.
int need(int status);

// Command-line printing of a narrow (ASCII) text.
void printAscii(std::string_view s);
std::u16string u16(std::string_view ascii);

// Sysvar changes made by the host itself (read-only ones included).
void setVarDirect(std::u16string_view name, const ResBuf& value);
// CMDNAMES / CMDACTIVE come from here.
std::u16string cmdNamesText();
int cmdActiveBits();
// The number of the current viewport (CVPORT).
int currentViewportNumber();
// World to display coordinates of a view (origin the target, Z the
// direction, turned by the twist).
Matrix3d viewWorldToDcs(const ViewState& v);
// The LISP interpreter's state depth (for CMDACTIVE 32).
bool lispActive();
// Forgets every symbol and external function (end of a session).
void clearLisp();
// The module whose entry point runs now (null: the host).
void* currentModule();
void setCurrentModule(void* m);
// External functions left by a module when it unloads.
void forgetModuleFunctions(void* module);
void forgetModuleCommands(void* module);
// Runs an external function of a module; result chain (null: nil).
bool callExternal(const std::u16string& name, const ResBuf* args, ResBuf** result);
// The built-in commands of the host.
void registerBuiltinCommands();
// Windows of the host on the message bus.
void updateMainWindowTitle();
void pumpMessages();
// Sends an application message to one module; false when it is not loaded.
bool sendToModule(void* module, int message, void* packet);

// A jig's acquisition: a prompt without the input-context notifications.
// kind 0 a point, 1 a distance, 2 an angle, 3 a text; base in the world;
// bits as initGet's. The answer: the point (world), the value, the text
// or the keyword's global name, the keyword's number in the list (1 for
// the first, 0 none) and the text typed.
struct JigAnswer {
    Point3 pt;
    double real = 0;
    std::u16string text, raw;
    int keyword = 0;
};
int jigAsk(int kind, const Point3* baseWorld, std::u16string_view prompt, int bits, std::u16string_view keywords,
           JigAnswer& answer);

// Reactors (Reactors.h): the notifications, to each reactor still there.
class EditorReactor;
class DocManagerReactor;
class InputContextReactor;
void raiseEditor(const std::function<void(EditorReactor*)>& fn);
void raiseDocManager(const std::function<void(DocManagerReactor*)>& fn);
void raiseInputContext(const std::function<void(InputContextReactor*)>& fn);
// The input point filter and monitors of the current document on a point
// acquired (world); the point to use.
Point3 filterInputPoint(const Point3& world, int history);
void forgetModuleHooks(void* module);

// Calls of other threads (HostThread.cpp): the host's thread and its main
// window, set by createHostWindows and cleared by shutdownHost (the calls
// still waiting are dropped).
void setHostThread(bool on, std::uintptr_t mainWindow);
// Text typed ahead of every source (a string sent from the application
// context): read first, a carriage return being Enter.
void typeText(std::u16string_view text);
// The text getInput gives next (a DIESEL result).
void setInputText(std::u16string_view text);
// The document view's mouse (ViewInput.cpp): a move, and a right click at
// a client point.
void viewMouseMoved(int x, int y);
void viewRightClick(int x, int y);

}  // namespace cad
