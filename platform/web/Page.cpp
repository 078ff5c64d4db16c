#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "platform/com/Classes.h"
#include "platform/com/Hosting.h"
#include "platform/sys/bus.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/paths.h"
#include "platform/web/Cache.h"
#include "platform/web/Internal.h"

namespace web {

using namespace detail;

namespace {

using Clock = std::chrono::steady_clock;

constexpr HResult kFileNotFound = com::hr(0x80070002);
constexpr HResult kAccessViolation = com::hr(0xC0000005);

// A JSON text of a Windows-1252 string, to put into a script.
std::string js(std::string_view cp1252)
{
    return cp(json(u8(cp1252)).dump());
}

// Percent-encoding of a host path's bytes for a "file:" address.
std::string fileUrl(const std::string& host)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out = "file://";
    for (unsigned char c : host) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string percentDecode(std::string_view s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

bool isUrl(std::string_view s)
{
    const std::size_t colon = s.find(':');
    if (colon == std::string_view::npos || colon < 2) return false;  // "C:" is a drive
    for (std::size_t i = 0; i < colon; ++i)
        if (!std::isalpha(static_cast<unsigned char>(s[i])) && s[i] != '+' && s[i] != '-' && s[i] != '.') return false;
    return true;
}

std::string realFolder(const std::string& host)
{
    std::error_code ec;
    const auto p = std::filesystem::weakly_canonical(host, ec);
    return ec ? host : p.string();
}

// Whether an address is a local page of the suite: a "file:" document of a
// drive of the root other than Z:, or a page the suite wrote for its text.
bool localAddress(const std::string& url)
{
    if (url.rfind("file://", 0) != 0) return false;
    std::string path = percentDecode(url.substr(7));
    const std::size_t cut = path.find_first_of("?#");
    if (cut != std::string::npos) path.resize(cut);
    if (path.empty() || path[0] != '/' || path.find("/../") != std::string::npos) return false;
    const std::string root = sys::rootHostPath();
    for (const std::string& r : {root, realFolder(root)}) {
        const std::string drives = r + "/drives/";
        if (path.rfind(drives, 0) == 0 && path.size() > drives.size() + 1 && path[drives.size() + 1] == '/' &&
            std::tolower(static_cast<unsigned char>(path[drives.size()])) != 'z')
            return true;
        const std::string pages = r + "/web/" + std::to_string(::getpid()) + "-pages/";
        if (path.rfind(pages, 0) == 0) return true;
    }
    return false;
}

}  // namespace

bool isLocalAddress(std::string_view address)
{
    return localAddress(std::string(address));
}

bool isWrittenPage(std::string_view address)
{
    const std::string url(address);
    if (!localAddress(url)) return false;
    std::string path = percentDecode(url.substr(7));
    const std::string root = sys::rootHostPath();
    for (const std::string& r : {root, realFolder(root)})
        if (path.rfind(r + "/web/" + std::to_string(::getpid()) + "-pages/", 0) == 0) return true;
    return false;
}

namespace {

ReadyState readyOf(const std::string& s)
{
    if (s == "loading") return Loading;
    if (s == "interactive") return Interactive;
    if (s == "complete") return Complete;
    return Uninitialized;
}

// The script of an element operation: body sees the element as e.
std::string onElement(std::string_view id, const std::string& body)
{
    return "(function(e){if(!e)return {__tavikNoElement:true};" + body + "})(document.getElementById(" + js(id) +
           "))";
}

std::mutex g_pagesM;
std::map<com::Dispatch*, std::weak_ptr<PageState>> g_pageObjects;

// A page's window or document handed to an object.
class PageObject : public com::Object {
public:
    PageObject(std::shared_ptr<PageState> page, bool document)
        : Object(document ? u"HTMLDocument" : u"HTMLWindow2"), page_(page), document_(document)
    {
        property(u"location", 1, [this](Call&) { return com::Variant::text(value("url")); });
        property(u"title", 2, [this](Call&) { return com::Variant::text(value("title")); });
        std::lock_guard<std::mutex> lock(g_pagesM);
        g_pageObjects[this] = page;
    }
    ~PageObject() override
    {
        std::lock_guard<std::mutex> lock(g_pagesM);
        g_pageObjects.erase(this);
    }
    bool document() const { return document_; }

private:
    std::string value(const char* what) const
    {
        auto p = page_.lock();
        if (!p || !p->owner) return {};
        return what[0] == 'u' ? p->owner->address() : p->owner->title();
    }
    std::weak_ptr<PageState> page_;
    bool document_;
};

struct InCall {
    PageState& p;
    explicit InCall(PageState& page) : p(page) { ++p.inCall; }
    ~InCall()
    {
        if (--p.inCall == 0) p.callCarried = false;
    }
};

}  // namespace

// ------------------------------------------------------------ PageState

HResult PageState::check() const
{
    if (sys::getCurrentThreadId() != thread) return com::RPC_E_WRONG_THREAD;
    if (closed || !browser || !browser->alive()) return com::RPC_E_DISCONNECTED;
    return com::S_OK;
}

HResult PageState::call(const std::string& method, const json& params, json* result, int timeoutMs, std::string* error)
{
    const HResult h = check();
    if (com::failed(h)) return h;
    flush();
    ++sent;
    // A script goes out behind the batch still running without waiting for
    // it: the page runs its scripts in the order they came, so the batch's
    // answer comes first (one pipe crossing instead of two).
    if (flushing && (method == "Runtime.evaluate" || method == "Runtime.callFunctionOn")) {
        const std::shared_ptr<detail::Slot> batch = std::move(flushing);
        flushing = nullptr;  // a handler run while waiting may send more
        const std::shared_ptr<detail::Slot> mine = browser->start(method, params, session);
        browser->wait(batch);
        return browser->wait(mine, result, timeoutMs, error);
    }
    flushed();
    return browser->call(method, params, session, result, timeoutMs, error);
}

void PageState::flush()
{
    if (batched.empty() || com::failed(check())) return;
    const std::string script = std::move(batched);
    batched.clear();
    // The page runs its scripts in order: waiting for the last one sent
    // covers those before it.
    flushing = browser->start("Runtime.evaluate", {{"expression", u8(script)}, {"userGesture", true}}, session);
}

void PageState::flushed()
{
    if (!flushing) return;
    const std::shared_ptr<detail::Slot> slot = std::move(flushing);
    flushing = nullptr;  // a handler run while waiting may send more
    browser->wait(slot);
}

void PageState::configure(const std::string& sessionId, bool top)
{
    browser->route(sessionId, sink, top ? targetId : std::string());
    sink->sessions[sessionId] = weak_from_this();
    browser->post("Page.enable", json::object(), sessionId);
    browser->post("Runtime.enable", json::object(), sessionId);
    browser->post("Runtime.addBinding", {{"name", "tavikEvent"}}, sessionId);
    browser->post("Network.enable", json::object(), sessionId);
    browser->post("Fetch.enable", {{"patterns", json::array({{{"urlPattern", std::string(kBridgeUrl) + "*"}}})}},
                  sessionId);
    browser->post("Page.addScriptToEvaluateOnNewDocument", {{"source", u8(bootstrapScript())}}, sessionId);
    browser->post("Target.setAutoAttach", {{"autoAttach", true}, {"waitForDebuggerOnStart", true}, {"flatten", true}},
                  sessionId);
    if (top) {
        browser->post("Page.setLifecycleEventsEnabled", {{"enabled", true}}, sessionId);
        browser->post("Emulation.setDeviceMetricsOverride",
                      {{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", false}}, sessionId);
    }
}

void PageState::releaseObjects()
{
    std::map<std::uint64_t, com::Ptr<com::Dispatch>> gone;
    gone.swap(objects);
    gone.clear();
}

void PageState::updateEvents()
{
    json list = json::array();
    for (const Handler& h : handlers) list.push_back(json::array({u8(h.id), u8(h.name)}));
    const std::string source = "window.__tavik && window.__tavik.setEvents(" + list.dump() + ");";
    if (!eventsScript.empty())
        browser->post("Page.removeScriptToEvaluateOnNewDocument", {{"identifier", eventsScript}}, session);
    json r;
    if (com::succeeded(call("Page.addScriptToEvaluateOnNewDocument", {{"source", source}}, &r)))
        eventsScript = r.value("identifier", std::string());
    // Before its first navigation the page holds the blank document the
    // bootstrap never ran in: the script above reaches the next one.
    if (!mainFrame.empty() || navigated) call("Runtime.evaluate", {{"expression", source}});
}

void PageState::onEvent(const json& p)
{
    Event e;
    e.id = cp(p.value("id", std::string()));
    e.name = cp(p.value("name", std::string()));
    e.x = p.value("x", 0);
    e.y = p.value("y", 0);
    e.screenX = p.value("sx", 0);
    e.screenY = p.value("sy", 0);
    e.button = p.value("b", 0);
    e.modifiers = p.value("m", 0u);
    e.keyCode = p.value("k", 0);
    if (p.contains("v") && p["v"].is_string()) {
        e.hasValue = true;
        e.value = cp(p["v"].get<std::string>());
    }
    e.sent = sent;
    const std::vector<Handler> copy = handlers;  // a handler may change them
    for (const Handler& h : copy)
        if (h.id == e.id && h.name == e.name && owner) h.fn(*owner, e);
}

void PageState::handle(const std::string& from, const json& message)
{
    const std::string method = message.value("method", std::string());
    const json& params = message.contains("params") ? message["params"] : json::object();
    if (method == "Fetch.requestPaused") {
        bridge(from, params);
    } else if (method == "Network.responseReceived") {
        const json& r = params.contains("response") ? params["response"] : json::object();
        if (params.value("type", std::string()) == "Image" && r.value("status", 0) == 200)
            images[from + "\n" + params.value("requestId", std::string())] = {r.value("url", std::string()),
                                                                              r.value("mimeType", std::string())};
    } else if (method == "Network.loadingFinished" || method == "Network.loadingFailed") {
        const std::string requestId = params.value("requestId", std::string());
        const auto it = images.find(from + "\n" + requestId);
        if (it != images.end()) {
            const auto [url, type] = it->second;
            images.erase(it);
            json body;
            if (method == "Network.loadingFinished" &&
                com::succeeded(browser->call("Network.getResponseBody", {{"requestId", requestId}}, from, &body, 10000))) {
                const std::string data = body.value("body", std::string());
                cacheKeep(url, type, body.value("base64Encoded", false) ? base64Decode(data) : data);
            }
        }
    } else if (method == "Page.frameNavigated") {
        const json& f = params["frame"];
        const std::string id = f.value("id", std::string());
        frames[from][id] = f.value("url", std::string()) + f.value("urlFragment", std::string());
        if (from == session && !f.contains("parentId")) {  // a new document: its objects go
            releaseObjects();
            mainFrame = id;
        }
    } else if (method == "Page.navigatedWithinDocument") {
        // A fragment or the history API: the frame's address changes, its
        // document stays.
        const std::string id = params.value("frameId", std::string());
        auto& known = frames[from];
        if (known.count(id)) known[id] = params.value("url", std::string());
    } else if (method == "Page.frameStartedLoading") {
        const std::string id = params.value("frameId", std::string());
        if (from == session && (id == mainFrame || id == targetId)) awaited = loads + 1;
    } else if (method == "Page.frameStoppedLoading") {
        const std::string id = params.value("frameId", std::string());
        if (from == session && (id == mainFrame || id == targetId) && loading()) {
            awaited = 0;  // stopped or failed: no load event to wait for
            loadingOver();
        }
    } else if (method == "Page.loadEventFired") {
        if (from == session) {
            const bool was = loading();
            ++loads;
            if (was && !loading()) loadingOver();
            if (loaded && owner) {
                const std::function<void(Page&)> fn = loaded;  // it may replace itself
                fn(*owner);
            }
        }
    } else if (method == "Page.javascriptDialogOpening") {
        const std::string type = params.value("type", std::string());
        const std::string text = cp(params.value("message", std::string()));
        unsigned style = sys::MB_OK | sys::MB_ICONWARNING;
        if (type == "confirm" || type == "beforeunload") style = sys::MB_OKCANCEL | sys::MB_ICONQUESTION;
        if (type == "prompt") style = sys::MB_OKCANCEL;
        const int answer = sys::messageBox(0, text, "Message de la page Web", style);
        json reply = {{"accept", answer == sys::IDOK || answer == sys::IDYES}};
        if (type == "prompt") reply["promptText"] = params.value("defaultPrompt", std::string());
        browser->post("Page.handleJavaScriptDialog", reply, from);
    } else if (method == "Runtime.bindingCalled") {
        if (params.value("name", std::string()) == "tavikEvent") {
            const json payload = json::parse(params.value("payload", std::string()), nullptr, false);
            if (payload.is_object() && from == session) onEvent(payload);
        }
    } else if (method == "Target.attachedToTarget") {
        const std::string child = params.value("sessionId", std::string());
        const json& info = params["targetInfo"];
        const std::string type = info.value("type", std::string());
        if (type == "page") {
            auto s = std::make_shared<PageState>();
            s->navigated = true;  // a window a page opened: its document may be on its way
            s->browser = browser;
            s->targetId = info.value("targetId", std::string());
            s->session = child;
            s->thread = thread;
            s->sink = sink;
            s->width = width;
            s->height = height;
            s->configure(child, true);
            browser->post("Runtime.runIfWaitingForDebugger", json::object(), child);
            opened.push_back(std::unique_ptr<Page>(new Page(s)));
            if (newWindow) newWindow(*opened.back());
        } else if (type == "iframe") {
            subSessions.insert(child);
            browser->route(child, sink);
            sink->sessions[child] = weak_from_this();
            browser->post("Page.enable", json::object(), child);
            browser->post("Network.enable", json::object(), child);
            browser->post("Fetch.enable",
                          {{"patterns", json::array({{{"urlPattern", std::string(kBridgeUrl) + "*"}}})}}, child);
            browser->post("Page.addScriptToEvaluateOnNewDocument", {{"source", u8(bootstrapScript())}}, child);
            browser->post("Target.setAutoAttach",
                          {{"autoAttach", true}, {"waitForDebuggerOnStart", true}, {"flatten", true}}, child);
            browser->post("Runtime.runIfWaitingForDebugger", json::object(), child);
        } else {
            browser->post("Runtime.runIfWaitingForDebugger", json::object(), child);
        }
    } else if (method == "Target.detachedFromTarget" || method == "Inspector.detached" ||
               method == "Inspector.targetCrashed") {
        const std::string gone = params.value("sessionId", from);
        if (gone == session || method != "Target.detachedFromTarget") {
            if (from == session || gone == session) {
                closed = true;
                releaseObjects();
            }
        } else {
            subSessions.erase(gone);
            frames.erase(gone);
        }
    }
}

void PageState::bridge(const std::string& from, const json& params)
{
    const std::string requestId = params.value("requestId", std::string());
    const json& request = params["request"];
    std::string body = request.value("postData", std::string());
    if (body.empty() && request.contains("postDataEntries"))
        for (const json& e : request["postDataEntries"]) body += base64Decode(e.value("bytes", std::string()));
    const std::string frame = params.value("frameId", std::string());
    std::string frameUrl;
    auto fs = frames.find(from);
    if (fs != frames.end()) {
        auto f = fs->second.find(frame);
        if (f != fs->second.end()) frameUrl = f->second;
    }
    json answer;
    int status = 200;
    const auto failWith = [&](HResult h, const std::string& text) {
        answer = {{"ok", false}, {"hr", h}, {"text", u8(text.empty() ? com::statusText(h) : text)}};
    };
    if (!localAddress(frameUrl) || request.value("method", std::string()) != "POST") {
        status = 403;
        failWith(com::E_ACCESSDENIED, {});
    } else {
        InCall scope(*this);
        try {
            const json req = json::parse(body);
            const std::string op = req.value("op", std::string());
            com::Variant result;
            if (op == "create") {
                com::Ptr<com::Dispatch> object;
                const HResult h = com::createObject(cp(req.value("progId", std::string())), object);
                if (com::failed(h)) throw com::Error(h, "Un composant ActiveX ne peut pas créer un objet");
                // Asked before the page gets it; then told which page it is for.
                if (auto* safety = dynamic_cast<com::ObjectSafety*>(object.get());
                    safety && !safety->safeForPage(frameUrl))
                    throw com::Error(com::E_ACCESSDENIED, "Un composant ActiveX ne peut pas créer un objet");
                if (auto* sited = dynamic_cast<com::ObjectWithSite*>(object.get())) {
                    com::Ptr<com::Dispatch> site =
                        com::Ptr<com::Dispatch>::adopt(new PageObject(shared_from_this(), false));
                    sited->setSite(site.get(), frameUrl);
                }
                result = com::Variant(object.get());
            } else if (op == "external") {
                result = external ? com::Variant(external.get()) : com::Variant::null();
            } else if (op == "call" || op == "get" || op == "put") {
                auto it = objects.find(req.value("obj", std::uint64_t(0)));
                if (it == objects.end()) throw com::Error(kAccessViolation, "Violation d'accès : objet inconnu");
                com::Ptr<com::Dispatch> object = it->second;
                std::vector<com::Variant> args;
                for (const json& a : req.value("args", json::array())) {
                    if (a.is_object() && a.contains("$w")) {
                        callCarried = true;
                        callUrl = cp(a.value("url", std::string()));
                        callTitle = cp(a.value("title", std::string()));
                        callHtml = cp(a.value("html", std::string()));
                        com::Ptr<com::Dispatch> w =
                            com::Ptr<com::Dispatch>::adopt(new PageObject(shared_from_this(), a["$w"] == "document"));
                        args.emplace_back(w.get());
                    } else {
                        args.push_back(fromJson(*this, a));
                    }
                }
                const std::string name = cp(req.value("name", std::string()));
                com::DispId id = com::DISPID_VALUE;
                if (!name.empty()) {
                    const HResult h = object->getIdOfName(sys::toUtf16(name), id);
                    if (com::failed(h)) throw com::Error(com::hr(0x800A01B6), "Cet objet ne gère pas cette propriété ou cette méthode");
                }
                const unsigned kind = op == "put" ? com::DISPATCH_PROPERTYPUT
                                      : op == "get" ? com::DISPATCH_PROPERTYGET
                                                    : com::DISPATCH_METHOD | com::DISPATCH_PROPERTYGET;
                com::ExcepInfo info;
                const HResult h = object->invoke(id, kind, args, &result, &info);
                if (com::failed(h))
                    throw com::Error(h, info.description.empty() ? com::statusText(h) : sys::fromUtf16(info.description));
            } else {
                throw com::Error(com::E_INVALIDARG);
            }
            answer = {{"ok", true}, {"value", toJson(*this, result)}};
        } catch (const com::Error& e) {
            failWith(e.code(), e.text());
        } catch (const std::exception&) {
            failWith(com::E_INVALIDARG, {});
        }
    }
    const std::string text = answer.dump(-1, ' ', false, json::error_handler_t::replace);
    browser->post("Fetch.fulfillRequest",
                  {{"requestId", requestId},
                   {"responseCode", status},
                   {"responseHeaders",
                    json::array({{{"name", "Content-Type"}, {"value", "application/json; charset=utf-8"}},
                                 {{"name", "Access-Control-Allow-Origin"}, {"value", "*"}},
                                 {{"name", "Cache-Control"}, {"value", "no-store"}}})},
                   {"body", base64Encode(text)}},
                  from);
    if (inCall == 0 && !deferred.empty()) {
        std::vector<std::function<void()>> run;
        run.swap(deferred);
        for (auto& fn : run) fn();
    }
}

// ----------------------------------------------------------------- Page

Page::Page(std::shared_ptr<PageState> s) : s_(std::move(s))
{
    s_->owner = this;
}

Page::Page(int width, int height) : s_(std::make_shared<PageState>())
{
    s_->owner = this;
    s_->thread = sys::getCurrentThreadId();
    s_->sink = threadSink();
    s_->width = width;
    s_->height = height;
    s_->browser = Browser::get();
    if (!s_->browser) {
        s_->closed = true;
        return;
    }
    json r;
    if (com::failed(s_->browser->call("Target.createTarget", {{"url", "about:blank"}}, "", &r)) ||
        (s_->targetId = r.value("targetId", std::string())).empty()) {
        s_->closed = true;
        return;
    }
    s_->session = s_->browser->attachedSession(s_->targetId);
    if (s_->session.empty()) {
        if (com::failed(s_->browser->call("Target.attachToTarget", {{"targetId", s_->targetId}, {"flatten", true}}, "",
                                          &r))) {
            s_->closed = true;
            return;
        }
        s_->session = r.value("sessionId", std::string());
    }
    s_->configure(s_->session, true);
    s_->call("Runtime.runIfWaitingForDebugger", json::object());
}

Page::~Page()
{
    if (!s_) return;
    showIn(0);
    s_->owner = nullptr;
    s_->opened.clear();
    s_->releaseObjects();
    s_->external.reset();
    if (s_->browser && s_->browser->alive() && !s_->closed && !s_->targetId.empty())
        s_->browser->post("Target.closeTarget", {{"targetId", s_->targetId}}, "");
    s_->closed = true;
    if (s_->browser) {
        s_->browser->unroute(s_->session);
        for (const std::string& sub : s_->subSessions) s_->browser->unroute(sub);
    }
}

bool Page::alive() const
{
    return com::succeeded(s_->check());
}

namespace {

// Starts a navigation; sameDocument when it only moved within the page.
HResult go(PageState& s, std::string_view target, bool* sameDocument)
{
    if (s.inCall) return com::RPC_E_CANTCALLOUT_ININPUTSYNCCALL;
    std::string url;
    if (isUrl(target)) {
        url = std::string(target);
    } else {
        std::string path(target), fragment;
        const std::size_t hash = path.find('#');
        if (hash != std::string::npos) {
            fragment = path.substr(hash);
            path.resize(hash);
        }
        const std::string host = sys::hostPath(path);
        if (host.empty() || ::access(host.c_str(), R_OK) != 0) return kFileNotFound;
        url = fileUrl(host) + u8(fragment);
    }
    json r;
    const int before = s.loads;
    s.navigated = true;
    const HResult h = s.call("Page.navigate", {{"url", u8(url)}}, &r);
    if (com::failed(h)) return h;
    if (r.contains("errorText")) return kFileNotFound;
    if (r.contains("loaderId")) s.awaited = std::max(s.awaited, before + 1);
    if (sameDocument) *sameDocument = !r.contains("loaderId");
    return com::S_OK;
}

}  // namespace

std::string addressOf(std::string_view target)
{
    if (isUrl(target)) return std::string(target);
    std::string path(target), fragment;
    const std::size_t hash = path.find('#');
    if (hash != std::string::npos) {
        fragment = path.substr(hash);
        path.resize(hash);
    }
    return cp(fileUrl(sys::hostPath(path))) + fragment;
}

HResult Page::navigate(std::string_view target)
{
    return go(*s_, target, nullptr);
}

HResult Page::load(std::string_view target, int timeoutMs)
{
    const int before = s_->loads;
    bool same = false;
    HResult h = go(*s_, target, &same);
    if (com::failed(h)) return h;
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!same && s_->loads == before) {  // the new document's load event
        if (Clock::now() >= end) return com::E_TIMEOUT;
        if (com::failed(h = s_->check())) return h;
        {
            std::unique_lock<std::mutex> lock(s_->sink->m);
            s_->sink->cv.wait_for(lock, std::chrono::milliseconds(10), [&] { return !s_->sink->queue.empty(); });
        }
        drainSink();
    }
    const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
    return waitFor(Complete, std::max(left, 0));
}

HResult Page::loadText(std::string_view html, int timeoutMs)
{
    static int counter = 0;
    const std::string folder = sys::rootHostPath() + "/web/" + std::to_string(::getpid()) + "-pages";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string file = folder + "/page" + std::to_string(++counter) + ".htm";
    if (!sys::replaceFile(sys::windowsPath(file), html)) return com::E_FAIL;
    return load(fileUrl(file), timeoutMs);
}

std::string Page::address()
{
    if (s_->inCall && s_->callCarried) return s_->callUrl;
    // The main frame's address as its navigations reported it, without a
    // round trip; before the first one, the document is asked.
    if (com::succeeded(s_->check()) && !s_->mainFrame.empty()) {
        const auto f = s_->frames.find(s_->session);
        if (f != s_->frames.end()) {
            const auto u = f->second.find(s_->mainFrame);
            if (u != f->second.end() && !u->second.empty()) return cp(u->second);
        }
    }
    com::Variant v;
    if (com::failed(runScript("location.href", &v))) return {};
    return v.vt() == com::VT_BSTR ? v.narrow() : std::string();
}

std::string Page::title()
{
    if (s_->inCall && s_->callCarried) return s_->callTitle;
    com::Variant v;
    if (com::failed(runScript("document.title", &v))) return {};
    return v.vt() == com::VT_BSTR ? v.narrow() : std::string();
}

ReadyState Page::readyState()
{
    ReadyState state = Uninitialized;
    readyState(state);
    return state;
}

HResult Page::readyState(ReadyState& state, int timeoutMs)
{
    com::Variant v;
    const HResult h = runScript("document.readyState", &v, timeoutMs);
    if (com::failed(h)) return h;
    state = readyOf(v.narrow());
    return com::S_OK;
}

HResult Page::waitFor(ReadyState state, int timeoutMs)
{
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        com::Variant v;
        const HResult h = runScript("document.readyState", &v, 5000);
        if (com::failed(h) && h != com::E_TIMEOUT) return h;
        if (com::succeeded(h) && readyOf(v.narrow()) >= state) return com::S_OK;
        if (Clock::now() >= end) return com::E_TIMEOUT;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        drainSink();
    }
}

HResult Page::runScript(std::string_view script, com::Variant* result, int timeoutMs)
{
    s_->lastError = {};
    if (s_->inCall) return s_->lastError.code = com::RPC_E_CANTCALLOUT_ININPUTSYNCCALL;
    json r;
    std::string error;
    HResult h = s_->call("Runtime.evaluate",
                         {{"expression", u8(script)}, {"returnByValue", false}, {"objectGroup", "tavik"}, {"userGesture", true}},
                         &r, timeoutMs, &error);
    if (com::failed(h)) {
        s_->lastError.code = h;
        s_->lastError.text = error;
        return h;
    }
    if (r.contains("exceptionDetails")) {
        const json& d = r["exceptionDetails"];
        std::string text = d.value("text", std::string());
        if (d.contains("exception")) {
            const json& ex = d["exception"];
            std::string desc = ex.value("description", std::string());
            if (desc.empty() && ex.contains("value") && ex["value"].is_string()) desc = ex["value"].get<std::string>();
            const std::size_t nl = desc.find('\n');
            if (!desc.empty()) text = desc.substr(0, nl);
            // A thrown bridge error keeps its status as the error's number.
        }
        s_->lastError.code = com::DISP_E_EXCEPTION;
        s_->lastError.text = cp(text);
        s_->lastError.line = d.value("lineNumber", -1) + 1;
        return com::DISP_E_EXCEPTION;
    }
    if (r.contains("result") && r["result"].contains("objectId")) {
        // An object: an array by its values, a date as a date, any other as
        // its description.
        const json& o = r["result"];
        const std::string subtype = o.value("subtype", std::string());
        json v;
        com::Variant out = com::Variant::text(cp(o.value("description", std::string())));
        if (subtype == "array" &&
            com::succeeded(s_->call("Runtime.callFunctionOn",
                                    {{"objectId", o["objectId"]}, {"functionDeclaration", "function(){return this;}"},
                                     {"returnByValue", true}},
                                    &v, timeoutMs)) &&
            v.contains("result"))
            out = fromRemote(v["result"]);
        else if (subtype == "date" &&
                 com::succeeded(s_->call("Runtime.callFunctionOn",
                                         {{"objectId", o["objectId"]},
                                          {"functionDeclaration",
                                           "function(){return (this.getTime()-this.getTimezoneOffset()*60000)/86400000+25569;}"},
                                          {"returnByValue", true}},
                                         &v, timeoutMs)) &&
                 v.contains("result"))
            out = com::Variant::date(v["result"].value("value", 0.0));
        s_->browser->post("Runtime.releaseObjectGroup", {{"objectGroup", "tavik"}}, s_->session);
        if (result) *result = std::move(out);
        return com::S_OK;
    }
    if (result) *result = r.contains("result") ? fromRemote(r["result"]) : com::Variant();
    return com::S_OK;
}

HResult Page::callFunction(std::string_view name, const std::vector<com::Variant>& args, com::Variant* result)
{
    json list = json::array();
    for (const com::Variant& a : args) list.push_back(toJson(*s_, a));
    return runScript("(function(f,a){if(typeof f!=='function')throw new TypeError('" + std::string("fonction absente") +
                         "');return f.apply(window,a.map(function(v){return v&&typeof v==='object'&&'$u' in v?undefined:v;}));})(window[" +
                         js(name) + "]," + list.dump() + ")",
                     result);
}

const ScriptError& Page::lastError() const
{
    return s_->lastError;
}

namespace {

// Runs an element script; kNoElement when the element is missing.
HResult element(Page& page, std::string_view id, const std::string& body, com::Variant* out)
{
    com::Variant v;
    // A missing element is reported as an object, any other value as it is.
    const std::string script = "(function(){var r=" + onElement(id, body) +
                               ";return (r&&typeof r==='object'&&r.__tavikNoElement)?'\\u0001noelement':r;})()";
    const HResult h = page.runScript(script, &v);
    if (com::failed(h)) return h;
    if (v.vt() == com::VT_BSTR && v.str() == u"\x01noelement") return kNoElement;
    if (out) *out = std::move(v);
    return com::S_OK;
}

// An element script that only writes: batched while a batch is open (each
// write on its own, as separate calls would be).
HResult write(Page& page, std::string_view id, const std::string& body)
{
    PageState& s = *page.state();
    if (s.batches == 0 || s.inCall || com::failed(s.check())) return element(page, id, body, nullptr);
    s.batched += "try{" + onElement(id, body) + ";}catch(x){}\n";
    ++s.sent;
    return com::S_OK;
}

HResult elementText(Page& page, std::string_view id, const std::string& body, std::string& out)
{
    com::Variant v;
    const HResult h = element(page, id, body, &v);
    out.clear();
    if (com::failed(h)) return h;
    if (v.vt() == com::VT_NULL) return com::S_FALSE;
    com::toText(v, out);
    return com::S_OK;
}

}  // namespace

HResult Page::value(std::string_view id, std::string& out)
{
    return elementText(*this, id, "return e.value===undefined?(e.getAttribute('value')||''):String(e.value);", out);
}

HResult Page::setValue(std::string_view id, std::string_view v)
{
    return write(*this, id, "e.value=" + js(v) + ";return 0;");
}

HResult Page::attribute(std::string_view id, std::string_view name, std::string& out)
{
    return elementText(*this, id, "return e.getAttribute(" + js(name) + ");", out);
}

HResult Page::setAttribute(std::string_view id, std::string_view name, std::string_view v)
{
    return write(*this, id, "e.setAttribute(" + js(name) + "," + js(v) + ");return 0;");
}

HResult Page::property(std::string_view id, std::string_view name, com::Variant& out)
{
    return element(*this, id, "var v=e[" + js(name) + "];return (v!==null&&typeof v==='object')?String(v):v;", &out);
}

HResult Page::setProperty(std::string_view id, std::string_view name, const com::Variant& v)
{
    return write(*this, id, "e[" + js(name) + "]=" + toJson(*s_, v).dump() + ";return 0;");
}

HResult Page::innerHtml(std::string_view id, std::string& out)
{
    return elementText(*this, id, "return e.innerHTML;", out);
}

HResult Page::setInnerHtml(std::string_view id, std::string_view html)
{
    return write(*this, id, "e.innerHTML=" + js(html) + ";return 0;");
}

HResult Page::outerHtml(std::string_view id, std::string& out)
{
    return elementText(*this, id, "return e.outerHTML;", out);
}

HResult Page::style(std::string_view id, std::string_view name, std::string& out)
{
    return elementText(*this, id, "return e.style.getPropertyValue(" + js(name) + ");", out);
}

HResult Page::setStyle(std::string_view id, std::string_view name, std::string_view v)
{
    return setStyles(id, {{std::string(name), std::string(v)}});
}

HResult Page::setStyles(std::string_view id, const std::vector<std::pair<std::string, std::string>>& properties)
{
    std::string body;
    for (const auto& [name, v] : properties) body += "e.style.setProperty(" + js(name) + "," + js(v) + ");";
    return write(*this, id, body + "return 0;");
}

namespace {

HResult rectOf(Page& page, std::string_view id, const std::string& body, Rect& out)
{
    com::Variant v;
    const HResult h = element(page, id, body, &v);
    if (com::failed(h)) return h;
    com::Variant e;
    int values[4] = {};
    for (std::size_t i = 0; i < 4 && v.array(); ++i) {
        v.array()->get(i, e);
        double d = 0;
        com::toDouble(e, d);
        values[i] = static_cast<int>(std::lround(d));
    }
    out = {values[0], values[1], values[2], values[3]};
    return com::S_OK;
}

}  // namespace

HResult Page::offsetRect(std::string_view id, Rect& out)
{
    return rectOf(*this, id, "return [e.offsetLeft,e.offsetTop,e.offsetWidth,e.offsetHeight];", out);
}

HResult Page::clientRect(std::string_view id, Rect& out)
{
    return rectOf(*this, id, "var r=e.getBoundingClientRect();return [r.left,r.top,r.width,r.height];", out);
}

HResult Page::options(std::string_view id, std::vector<Option>& out)
{
    out.clear();
    com::Variant v;
    const HResult h = element(*this, id,
                              "if(!e.options)return [];var a=[];for(var i=0;i<e.options.length;i++){var o=e.options[i];"
                              "a.push([o.text,o.value,o.selected]);}return a;",
                              &v);
    if (com::failed(h)) return h;
    com::Variant row, cell;
    for (std::size_t i = 0; v.array() && i < v.array()->size(); ++i) {
        v.array()->get(i, row);
        Option o;
        row.array()->get(0, cell);
        o.text = cell.narrow();
        row.array()->get(1, cell);
        o.value = cell.narrow();
        row.array()->get(2, cell);
        o.selected = cell.whole() != 0;
        out.push_back(std::move(o));
    }
    return com::S_OK;
}

HResult Page::select(std::string_view id, int index)
{
    return write(*this, id,
                 "e.selectedIndex=" + std::to_string(index) +
                     ";e.dispatchEvent(new Event('change',{bubbles:true}));return 0;");
}

HResult Page::selectedIndex(std::string_view id, int& out)
{
    com::Variant v;
    const HResult h = element(*this, id, "return e.selectedIndex===undefined?-1:e.selectedIndex;", &v);
    out = com::succeeded(h) ? static_cast<int>(v.whole()) : -1;
    return h;
}

HResult Page::fire(std::string_view id, std::string_view event)
{
    const std::string name = js(event);
    if (s_->inCall) {
        const std::string i(id);
        std::weak_ptr<PageState> w = s_;
        s_->deferred.push_back([w, i, ev = std::string(event)] {
            if (auto p = w.lock())
                if (p->owner) p->owner->fire(i, ev);
        });
        return com::S_OK;
    }
    return write(*this, id,
                   "var n=" + name +
                       ";if(n==='click'){e.click();return 0;}"
                       "if(n==='focus'){e.focus();return 0;}if(n==='blur'){e.blur();return 0;}"
                       "var ev=/^(dbl)?click$|^mouse|^contextmenu$/.test(n)?new MouseEvent(n,{bubbles:true,cancelable:true,view:window})"
                       ":/^key/.test(n)?new KeyboardEvent(n,{bubbles:true,cancelable:true}):new Event(n,{bubbles:true,cancelable:true});"
                       "e.dispatchEvent(ev);return 0;");
}

Page::Batch::Batch(Page* page)
{
    if (!page) return;
    s_ = page->state();
    ++page->state()->batches;
}

Page::Batch::~Batch()
{
    const std::shared_ptr<PageState> s = s_.lock();
    if (s && --s->batches == 0) s->flush();
}

void Page::onEvent(std::string_view id, std::string_view name, EventHandler handler)
{
    s_->handlers.push_back({std::string(id), std::string(name), std::move(handler)});
    if (alive()) s_->updateEvents();
}

void Page::onLoad(std::function<void(Page&)> handler)
{
    s_->loaded = std::move(handler);
}

void Page::setEvents(std::vector<EventBinding> bindings)
{
    s_->handlers.clear();
    for (EventBinding& b : bindings) s_->handlers.push_back({std::move(b.id), std::move(b.name), std::move(b.handler)});
    if (alive()) s_->updateEvents();
}

void Page::clearEvents()
{
    s_->handlers.clear();
    if (alive()) s_->updateEvents();
}

HResult Page::documentHtml(std::string& out)
{
    if (s_->inCall) {
        if (!s_->callCarried) return com::RPC_E_CANTCALLOUT_ININPUTSYNCCALL;
        out = s_->callHtml;
        return com::S_OK;
    }
    com::Variant v;
    const HResult h = runScript(
        "(function(){var d=document,s='';if(d.doctype)s=new XMLSerializer().serializeToString(d.doctype);"
        "if(d.documentElement)s+=d.documentElement.outerHTML;s=s.substring(0,60000);var m=/<\\/head>/i.exec(s);"
        "return (m?s.substring(0,m.index+m[0].length):'')+(d.body?d.body.outerHTML:'');})()",
        &v);
    out = com::succeeded(h) ? v.narrow() : std::string();
    return h;
}

HResult Page::mouseAt(std::string_view id, int clicks, int button, unsigned modifiers)
{
    HResult h = element(*this, id, "e.scrollIntoView({block:'center',inline:'center'});return 0;", nullptr);
    if (com::failed(h)) return h;
    Rect r;
    if (com::failed(h = clientRect(id, r))) return h;
    const double x = r.left + r.width / 2.0, y = r.top + r.height / 2.0;
    const int mods = ((modifiers & kAlt) ? 1 : 0) | ((modifiers & kCtrl) ? 2 : 0) | ((modifiers & kShift) ? 8 : 0);
    const std::string which = button == 2 ? "right" : button == 1 ? "middle" : "left";
    h = s_->call("Input.dispatchMouseEvent", {{"type", "mouseMoved"}, {"x", x}, {"y", y}, {"modifiers", mods}});
    for (int c = 1; c <= clicks && com::succeeded(h); ++c) {
        for (const char* type : {"mousePressed", "mouseReleased"}) {
            h = s_->call("Input.dispatchMouseEvent", {{"type", type},
                                                      {"x", x},
                                                      {"y", y},
                                                      {"button", which},
                                                      {"buttons", std::string(type) == "mousePressed" ? (button == 2 ? 2 : 1) : 0},
                                                      {"clickCount", c},
                                                      {"modifiers", mods}});
            if (com::failed(h)) break;
        }
    }
    return h;
}

HResult Page::typeInto(std::string_view id, std::string_view text)
{
    HResult h = mouseAt(id, 1, 0, 0);
    if (com::failed(h)) return h;
    const std::u16string wide = sys::toUtf16(text);
    for (char16_t c : wide) {
        json down = {{"type", "keyDown"}};
        if (c == u'\r' || c == u'\n') {
            down.update({{"key", "Enter"}, {"code", "Enter"}, {"text", "\r"}, {"windowsVirtualKeyCode", 13}});
        } else {
            const std::string s = sys::toUtf8(sys::fromUtf16(std::u16string(1, c)));
            down.update({{"key", s}, {"text", s}, {"unmodifiedText", s}});
        }
        if (com::failed(h = s_->call("Input.dispatchKeyEvent", down))) return h;
        json up = {{"type", "keyUp"}, {"key", down["key"]}};
        if (down.contains("windowsVirtualKeyCode")) up["windowsVirtualKeyCode"] = 13;
        if (com::failed(h = s_->call("Input.dispatchKeyEvent", up))) return h;
    }
    return com::S_OK;
}

void Page::setExternal(com::Dispatch* object)
{
    s_->external = com::Ptr<com::Dispatch>(object);
}

void Page::onNewWindow(std::function<void(Page&)> handler)
{
    s_->newWindow = std::move(handler);
}

const std::vector<std::unique_ptr<Page>>& Page::openedPages() const
{
    return s_->opened;
}

HResult Page::setViewport(int width, int height)
{
    s_->width = width;
    s_->height = height;
    return s_->call("Emulation.setDeviceMetricsOverride",
                    {{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", false}});
}

void Page::viewport(int& width, int& height) const
{
    width = s_->width;
    height = s_->height;
}

HResult Page::screenshot(std::string& png)
{
    if (s_->inCall) return com::RPC_E_CANTCALLOUT_ININPUTSYNCCALL;
    json r;
    const HResult h = s_->call("Page.captureScreenshot", {{"format", "png"}}, &r);
    png = com::succeeded(h) ? base64Decode(r.value("data", std::string())) : std::string();
    return h;
}

std::size_t Page::objectsHeld() const
{
    return s_->objects.size();
}

std::uint64_t Page::commandsSent() const
{
    return s_->sent;
}

bool Page::inCall() const
{
    return s_->inCall > 0;
}

Page* pageOf(com::Dispatch* object, bool* isDocument)
{
    std::lock_guard<std::mutex> lock(g_pagesM);
    auto it = g_pageObjects.find(object);
    if (it == g_pageObjects.end()) return nullptr;
    auto page = it->second.lock();
    if (!page) return nullptr;
    if (isDocument) *isDocument = static_cast<PageObject*>(object)->document();
    return page->owner;
}

}  // namespace web
