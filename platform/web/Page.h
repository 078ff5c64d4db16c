// Page: a web page with its DOM and scripts, shown by Debian's Chromium.
//
//   The browser: one per process, started when the first page needs it
//   (headless, kept off the network, its profile in $TAVIK_ROOT/web/<pid>/,
//   removed when the process ends; the browser ends with the process). It
//   is driven through its DevTools pipe; nothing listens on a port. A
//   browser that dies fails the calls of its pages (RPC_E_DISCONNECTED);
//   the next page made starts another.
//   Threads: a page belongs to the thread that made it; calls from another
//   thread give RPC_E_WRONG_THREAD. Its events (element events, dialogs,
//   windows opened, the bridge's calls) reach that thread through the bus:
//   they are handled by its message loop, and while it waits on the
//   browser (every call below waits, at most its time-out) it keeps
//   handling messages sent to it and the calls its pages make to the suite,
//   so nested calls do not deadlock.
//   Failures: every call returns a status (com::HResult): S_OK;
//   kNoElement when no element has the id; DISP_E_EXCEPTION for a script
//   error (lastError() has its text and line); com::E_TIMEOUT;
//   RPC_E_DISCONNECTED when the page or its browser is gone;
//   RPC_E_CANTCALLOUT_ININPUTSYNCCALL for a read of a page that is waiting
//   for the suite to answer its own call (what such a call carries is
//   readable: documentHtml, address, title; actions on it run once the call
//   is answered).
//   Text in and out is Windows-1252; pages' bytes are passed as given.
//
// The bridge: a local page of the suite (a "file:" document of a drive of
// $TAVIK_ROOT other than the host's Z:, or text the suite loaded) gets
// window.external (the object its owner set) and `new ActiveXObject(progId)`
// (com/Classes.h), their members taken from the objects' type information.
// Calls are synchronous: a request to a reserved address that the browser
// hands to the suite without reaching any network. A failure throws a
// script error whose number is the status. Any other page, and any frame
// of another origin inside a local page, gets neither; a request forged by
// such a frame is refused by the frame's address. Objects given to a page
// are numbers of a table released when its document goes.
//   A page's window or document handed to an object arrives as an object
//   that pageOf() turns into its Page, carrying the document as it was at
//   the call.
//   Objects made for a page (com/Hosting.h): one that answers object
//   safety is asked first with the address of the document that asks
//   (refused: the script gets an error, E_ACCESSDENIED); one that takes a
//   site is then given the page's window and that address.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/com/Dispatch.h"
#include "platform/web/api.h"

namespace web {

using com::HResult;

// JScript's "Object required": no element has the id.
constexpr HResult kNoElement = com::hr(0x800A01A8);

// The platform's ready states.
enum ReadyState : int { Uninitialized = 0, Loading = 1, Loaded = 2, Interactive = 3, Complete = 4 };

// The browser commands, by the platform's numbers.
enum Command : int {
    OLECMDID_SAVEAS = 4,
    OLECMDID_PRINT = 6,
    OLECMDID_PRINTPREVIEW = 7,
    OLECMDID_PAGESETUP = 8,
    OLECMDID_COPY = 12,
    OLECMDID_SELECTALL = 17,
    OLECMDID_REFRESH = 22,
    OLECMDID_STOP = 23
};

struct ScriptError {
    HResult code = com::S_OK;
    std::string text;
    int line = 0;  // from 1; 0 when unknown
};

struct Rect {
    int left = 0, top = 0, width = 0, height = 0;  // CSS pixels of the viewport
};

struct Option {
    std::string text, value;
    bool selected = false;
};

// Modifier bits of events and input.
constexpr unsigned kCtrl = 1, kShift = 2, kAlt = 4;

struct Event {
    std::string id;    // the element's id
    std::string name;  // "click", "change" ...
    int x = 0, y = 0;  // the mouse in the viewport
    int screenX = 0, screenY = 0;
    int button = 0;
    unsigned modifiers = 0;
    int keyCode = 0;
    // The element's value as the event left it (Page::value's text); a
    // handler reads it without a round trip while the page has been sent
    // nothing since (Page::commandsSent() == sent).
    bool hasValue = false;
    std::string value;
    std::uint64_t sent = 0;
};

class Page;
using EventHandler = std::function<void(Page&, const Event&)>;

struct PageState;

class WEB_API Page {
public:
    // A blank page (about:blank) of the given viewport. The browser starts
    // when needed; alive() says whether it could.
    explicit Page(int width = 800, int height = 600);
    ~Page();
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    bool alive() const;

    // A Windows path (a "file:" document; "#fragment" kept), a URL, or text
    // (HTML bytes the suite made); each waits until the document is
    // complete or timeoutMs passed (E_TIMEOUT; the page then shows what it
    // has).
    HResult load(std::string_view pathOrUrl, int timeoutMs = 30000);
    HResult loadText(std::string_view html, int timeoutMs = 30000);
    // Goes without waiting (busy until complete).
    HResult navigate(std::string_view pathOrUrl);

    std::string address();
    std::string title();
    // The document's ready state; Uninitialized as well when it cannot be
    // read (the form below tells the two apart).
    ReadyState readyState();
    // The ready state read within timeoutMs into state: S_OK, or the read's
    // failure (E_TIMEOUT while the page is busy, DISP_E_EXCEPTION while a
    // navigation replaces the document, RPC_E_CANTCALLOUT_ININPUTSYNCCALL
    // while the page waits for the suite, RPC_E_DISCONNECTED), state then
    // left as it was.
    HResult readyState(ReadyState& state, int timeoutMs = 5000);
    // Waits until the ready state is at least state.
    HResult waitFor(ReadyState state, int timeoutMs);

    // Runs script text in the page; its value (numbers, texts, booleans,
    // null, arrays, dates) in result.
    HResult runScript(std::string_view script, com::Variant* result = nullptr, int timeoutMs = 30000);
    // Calls the page's function by name.
    HResult callFunction(std::string_view name, const std::vector<com::Variant>& args, com::Variant* result);
    const ScriptError& lastError() const;

    // Elements by id.
    HResult value(std::string_view id, std::string& out);
    HResult setValue(std::string_view id, std::string_view value);
    HResult attribute(std::string_view id, std::string_view name, std::string& out);  // S_FALSE when absent
    HResult setAttribute(std::string_view id, std::string_view name, std::string_view value);
    HResult property(std::string_view id, std::string_view name, com::Variant& out);
    HResult setProperty(std::string_view id, std::string_view name, const com::Variant& value);
    HResult innerHtml(std::string_view id, std::string& out);
    HResult setInnerHtml(std::string_view id, std::string_view html);
    HResult outerHtml(std::string_view id, std::string& out);
    HResult style(std::string_view id, std::string_view property, std::string& out);  // CSS name
    HResult setStyle(std::string_view id, std::string_view property, std::string_view value);
    // Several properties in one round trip, in order.
    HResult setStyles(std::string_view id, const std::vector<std::pair<std::string, std::string>>& properties);
    HResult offsetRect(std::string_view id, Rect& out);  // offsetLeft/Top/Width/Height
    HResult clientRect(std::string_view id, Rect& out);  // in the viewport
    HResult options(std::string_view id, std::vector<Option>& out);  // a SELECT's
    HResult select(std::string_view id, int index);  // and fires "change"
    HResult selectedIndex(std::string_view id, int& out);
    // Fires an event on the element (click, dblclick, change, mouseover,
    // any name) as the page's own scripts would.
    HResult fire(std::string_view id, std::string_view event);

    // Element writes (setValue, setAttribute, setProperty, setInnerHtml,
    // setStyle(s), select, fire) made while a batch of the page is open go
    // to the page together, as one script: when the last batch closes, or
    // before anything else waits on the page. Closing does not wait for
    // the page to run them; the next call to the page does, before its own
    // (reads, pictures, navigations see them). Each write answers S_OK at
    // once; one whose element is missing by then is passed over.
    class WEB_API Batch {
    public:
        explicit Batch(Page* page);  // null: nothing
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        std::weak_ptr<PageState> s_;
    };

    // Events by element id and name, delegated at the document: elements
    // added later count, and an event inside the element counts for it.
    // The id "" stands for the whole document: an event that no element
    // with a registered id took reaches it with an empty id.
    void onEvent(std::string_view id, std::string_view name, EventHandler handler);
    void clearEvents();
    // All the handlers replaced at once (one update of the page).
    struct EventBinding {
        std::string id, name;
        EventHandler handler;
    };
    void setEvents(std::vector<EventBinding> bindings);
    // Told each time a document of the page has loaded (its load event),
    // whoever navigated: its own scripts, a link or the suite.
    void onLoad(std::function<void(Page&)> handler);

    // The document's HTML: its saved text up to the end of its head (at
    // most the first 60,000 characters), then the body's outer HTML.
    HResult documentHtml(std::string& out);

    // Real input at an element's centre (scrolled into view): the mouse
    // moved there, clicked (count 1 or 2) with button 0 left or 2 right;
    // and text typed into the element (given the focus first).
    HResult mouseAt(std::string_view id, int clicks, int button, unsigned modifiers);
    HResult typeInto(std::string_view id, std::string_view text);

    // Prints the page to a PDF file of the print folder ($TAVIK_ROOT\print\)
    // with the page setup kept in the registry (pageSetupKey()); its
    // Windows path in path.
    HResult printToPdf(std::string& path, std::string_view name = {});
    // A browser command (Command); any other: OLECMDERR_E_NOTSUPPORTED.
    HResult execCommand(int command, int option = 0);

    // The object the page's scripts see as window.external (null: none).
    void setExternal(com::Dispatch* object);
    // Pages opened by the page's scripts (window.open): owned by this page,
    // told to the handler when they open.
    void onNewWindow(std::function<void(Page&)> handler);
    const std::vector<std::unique_ptr<Page>>& openedPages() const;

    // The viewport and a picture of it (PNG bytes).
    HResult setViewport(int width, int height);
    void viewport(int& width, int& height) const;
    HResult screenshot(std::string& png);

    // Shows the page in a page pane of the dialog layer (ui::PagePane; 0:
    // in none): its viewport follows the pane, ui::dump shows its address,
    // title and ready state, its picture is painted in the pane, and a
    // ui::Driver's element steps are input in the page.
    void showIn(std::uint32_t pane);

    // Objects given to the page and not yet released.
    std::size_t objectsHeld() const;
    // Whether the page waits for the suite to answer one of its calls.
    bool inCall() const;
    // Commands sent to the page so far (see Event::sent).
    std::uint64_t commandsSent() const;

    std::shared_ptr<PageState> state() const { return s_; }

private:
    friend struct PageState;
    explicit Page(std::shared_ptr<PageState> s);
    std::shared_ptr<PageState> s_;
};

// The page behind a window or document object a page handed over; null
// for any other object, or when the page is gone. isDocument tells which.
WEB_API Page* pageOf(com::Dispatch* object, bool* isDocument = nullptr);

// The address a page has for a Windows path (its "file:" URL, "#fragment"
// kept) or a URL (itself).
WEB_API std::string addressOf(std::string_view pathOrUrl);

// Whether an address is a local page of the suite: a "file:" document of a
// drive of $TAVIK_ROOT other than Z:, or a page the suite wrote for text.
WEB_API bool isLocalAddress(std::string_view address);
// Whether an address is one of the pages the suite wrote for text
// (loadText) in this process.
WEB_API bool isWrittenPage(std::string_view address);

// The registry key (current user) of the page setup printing follows:
// "header", "footer" (codes &w title, &u address, &d date, &t time, &p page,
// &P pages, &b next part, && ampersand), "margin_left", "margin_right",
// "margin_top", "margin_bottom" (inches as text), "Shrink_To_Fit" ("yes"
// or "no"), "paper_size" ("A4", "A3", "A5", "Letter", "Legal"),
// "orientation" ("1" portrait, "2" landscape).
WEB_API const char* pageSetupKey();

// The process's browser: its process id (0 when none runs) and the number
// of its pages.
WEB_API int browserProcess();

}  // namespace web
