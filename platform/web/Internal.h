// Inside the web layer: the browser process and its DevTools pipe, the
// per-thread sinks that carry events to the pages' threads, and the pages'
// state.
#pragma once

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/sys/window.h"
#include "platform/ui/Controls.h"
#include "platform/web/Page.h"

namespace web::detail {

using json = nlohmann::json;

// The address the pages' bridge requests go to; it names no host, and the
// browser hands its requests to the suite.
constexpr const char* kBridgeUrl = "http://tavik-bridge.invalid/";

// The thread side of event delivery: what the reader thread routes to a
// thread waits here until that thread handles it.
struct Sink {
    int thread = 0;
    sys::Hwnd hwnd = 0;
    std::mutex m;
    std::condition_variable cv;
    std::deque<std::pair<std::string, json>> queue;  // session, message
    bool posted = false;
    int waiting = 0;  // calls of the thread waiting on the browser (they are woken directly)
    std::map<std::string, std::weak_ptr<PageState>> sessions;  // of this thread only
};

// The calling thread's sink (made, with its window, at first use).
std::shared_ptr<Sink> threadSink();
// Handles what is queued for the calling thread; false when nothing was.
bool drainSink();

struct Slot {
    int id = 0;
    std::atomic<bool> done{false};
    json result;
    std::string error;
    std::shared_ptr<Sink> sink;
};

class Browser {
public:
    // The running browser, or a new one (null when it cannot start).
    static std::shared_ptr<Browser> get();
    static std::shared_ptr<Browser> current();  // may be null or dead

    bool alive() const { return !dead_.load(); }
    int pid() const { return pid_; }

    // Sends a command and waits for its answer while handling the calling
    // thread's events. S_OK and the result; E_TIMEOUT; RPC_E_DISCONNECTED;
    // E_FAIL with the browser's error text.
    HResult call(const std::string& method, const json& params, const std::string& session, json* result,
                 int timeoutMs = 30000, std::string* error = nullptr);
    // Sends without waiting for the answer.
    void post(const std::string& method, const json& params, const std::string& session);
    // A call in two steps: sent (null when it could not be), then its
    // answer waited for, as call() does, on the thread that sent it.
    std::shared_ptr<Slot> start(const std::string& method, const json& params, const std::string& session);
    HResult wait(const std::shared_ptr<Slot>& slot, json* result = nullptr, int timeoutMs = 30000,
                 std::string* error = nullptr);

    // Routes a session's events to a thread's sink (targetId: the page's,
    // so that the windows it opens reach it too).
    void route(const std::string& session, const std::shared_ptr<Sink>& sink, const std::string& targetId = {});
    // The session the browser attached to a new target (empty when none yet).
    std::string attachedSession(const std::string& targetId);
    void unroute(const std::string& session);

    ~Browser();

private:
    Browser() = default;
    bool start();
    // The pipe is read by one thread at a time: a call waiting for its
    // answer reads it itself (no hand-over from another thread on the way
    // back); the background reader takes it when no call waits.
    void readerLoop();
    bool readSome();  // what the pipe holds, dispatched; false at its end
    bool tryLead();
    void unlead(const Sink* self);
    void want(const std::shared_ptr<Sink>& sink);
    void unwant(const Sink* sink);
    void dispatch(json&& message);
    void die();
    // The wait of call() and wait(); sendIt, when given, sends the command
    // once the wait is set up.
    HResult await(const std::shared_ptr<Slot>& slot, const std::function<int()>& sendIt, json* result, int timeoutMs,
                  std::string* error);
    int send(const std::string& method, const json& params, const std::string& session,
             const std::shared_ptr<Slot>& slot);

    int cmdFd_ = -1, replyFd_ = -1;
    int pid_ = 0;
    std::string profile_;
    std::atomic<bool> dead_{false};
    std::mutex m_;        // slots_, routes_, nextId_
    std::mutex writeM_;
    int nextId_ = 1;
    std::map<int, std::shared_ptr<Slot>> slots_;
    std::map<std::string, std::weak_ptr<Sink>> routes_;
    std::map<std::string, std::string> attached_;  // target -> session the browser attached
    std::map<std::string, std::string> targets_;   // target -> session of a routed page
    std::thread reader_;
    std::mutex leadM_;  // what follows, to buffer_
    std::condition_variable leadCv_;
    std::atomic<bool> leading_{false};
    bool backgroundLeads_ = false;
    std::chrono::steady_clock::time_point lastCall_;  // when the last call stopped waiting
    int wanting_ = 0;
    std::vector<std::shared_ptr<Sink>> waiters_;  // of the calls waiting (one entry per call)
    int yieldFd_ = -1;  // eventfd: the background reader leaves the pipe to a call
    std::string buffer_;  // the part of a message read so far (its reader's)
};

// The bridge's script, run in every document before its own scripts.
const std::string& bootstrapScript();

// Windows-1252 <-> UTF-8 JSON strings.
std::string u8(std::string_view cp1252);
std::string cp(const std::string& utf8);

// Variants <-> JSON values of page scripts (objects by their numbers in
// the page's table).
json toJson(PageState& page, const com::Variant& v);
com::Variant fromJson(PageState& page, const json& j);
// A runtime value of Runtime.evaluate (by value) as a variant.
com::Variant fromRemote(const json& remote);

std::string base64Decode(std::string_view text);
std::string base64Encode(std::string_view bytes);

}  // namespace web::detail

namespace web {

using detail::Browser;
using detail::Sink;
using detail::json;

// The page's state, shared by its Page object, its objects handed out and
// the pages it opened.
struct PageState : std::enable_shared_from_this<PageState> {
    std::shared_ptr<Browser> browser;
    std::string targetId, session;
    int thread = 0;
    std::shared_ptr<Sink> sink;
    int width = 800, height = 600;
    bool closed = false;
    ScriptError lastError;
    // Frames by session (the page's own and those of other-origin frames
    // shown by other processes): their addresses.
    std::map<std::string, std::map<std::string, std::string>> frames;
    std::set<std::string> subSessions;
    std::string mainFrame;
    int loads = 0;  // load events so far
    int awaited = 0;  // the top document loads until loads reaches it
    // The bridge.
    std::map<std::uint64_t, com::Ptr<com::Dispatch>> objects;
    com::Ptr<com::Dispatch> external;
    int inCall = 0;
    std::uint64_t sent = 0;  // commands sent through call(), and writes batched
    int batches = 0;          // open batches (Page::Batch)
    std::string batched;      // their writes not yet sent, as one script
    std::shared_ptr<detail::Slot> flushing;  // the last ones sent, until their answer is waited for
    std::string callUrl, callTitle, callHtml;  // the document as the call carried it
    bool callCarried = false;
    std::vector<std::function<void()>> deferred;
    // Images answered 200 and not yet finished loading: by session and
    // request, their address and type (kept in the address cache).
    std::map<std::string, std::pair<std::string, std::string>> images;
    // Events.
    struct Handler {
        std::string id, name;
        EventHandler fn;
    };
    std::vector<Handler> handlers;
    std::string eventsScript;  // its identifier in the browser
    // A document other than the first blank one may be there or on its way
    // (besides mainFrame, which its navigation sets when seen).
    bool navigated = false;
    Page* owner = nullptr;
    std::uint32_t pane = 0;
    std::shared_ptr<ui::PageView> view;
    std::vector<std::unique_ptr<Page>> opened;
    std::function<void(Page&)> newWindow;
    std::function<void(Page&)> loaded;

    HResult call(const std::string& method, const json& params, json* result = nullptr, int timeoutMs = 30000,
                 std::string* error = nullptr);
    HResult check() const;  // alive and on its thread
    void flush();  // the batched writes, sent without waiting
    void flushed();  // and their answer waited for
    void configure(const std::string& sessionId, bool top);
    void handle(const std::string& sessionId, const json& message);
    void bridge(const std::string& sessionId, const json& params);
    void onEvent(const json& payload);
    void releaseObjects();
    void updateEvents();
    bool loading() const { return loads < awaited; }
    void loadingOver();
};

}  // namespace web
