#include "tools/tavikpad/tavikpad.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "fundal/console/Tavipad.h"
#include "fundal/console/console.h"
#include "fundal/state/FundalSeg.h"
#include "platform/sys/bus.h"
#include "platform/sys/edit.h"
#include "platform/sys/encoding.h"
#include "platform/sys/env.h"
#include "platform/sys/files.h"
#include "platform/sys/ini.h"
#include "platform/sys/paths.h"
#include "platform/sys/process.h"

namespace tavikpad {

namespace {

constexpr const char* kFrameClass = "TavikPadFrame";
constexpr const char* kClientClass = "MDIClient";
constexpr const char* kChildClass = "TavikPadChild";
constexpr const char* kProgramTitle = "TavikPad";
constexpr unsigned kLingerTimer = 1;
constexpr unsigned kLingerMs = 500;

// The command-line record, also handed to a running copy (WM_TAVIKMEM kind
// 2): its size is what the receiver checks.
#pragma pack(push, 1)
struct CMyParse {
    std::uint32_t running;      // main window of a running copy
    char file[260];
    char title[200];
    char windowName[100];
    int readOnly;
    int toFront;
    int stopProcess;
    int global;
    std::uint32_t startWindow;  // the foreground window at the start
};
#pragma pack(pop)

struct Document {
    sys::Hwnd frame = 0;
    sys::Hwnd edit = 0;
    std::string path;
    std::string suffix;
    std::string title;
    int askSave = 1;
    int stopProcess = 0;
    sys::Hwnd returnWindow = 0;
};

struct App {
    std::ostream* out = nullptr;
    sys::File log;
    bool logging = false;
    sys::Hwnd main = 0;
    sys::Hwnd client = 0;
    sys::Hwnd activeChild = 0;
    std::vector<Document> docs;
    sys::Hwnd textScreen = 0;
    std::string caption = kProgramTitle;
    int ligneMax = 5001;
    int untitled = 0;
    sys::Hwnd callerWindow = 0;
    bool forClients = false;  // started for programs: ends with them
    std::set<int> clients;
    sys::WindowProc editProc = nullptr;  // the edit class's, which the views hand on to
};

App* g_app = nullptr;

void copyField(char* to, std::size_t size, std::string_view from)
{
    const std::size_t n = std::min(from.size(), size - 1);
    std::memcpy(to, from.data(), n);
    to[n] = 0;
}

bool startsNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && sys::equalsNoCase(text.substr(0, prefix.size()), prefix);
}

void mirror(std::string_view text)
{
    App& a = *g_app;
    const std::string utf8 = sys::toUtf8(text);
    if (a.logging) {
        a.log.write(utf8.data(), utf8.size());
    } else if (a.out) {
        a.out->write(utf8.data(), static_cast<std::streamsize>(utf8.size()));
        a.out->flush();
    }
}

// A process that wrote to a window keeps a copy started for programs alive.
void noteClient()
{
    const int pid = sys::sendingProcessId();
    if (pid > 0 && pid != sys::getCurrentProcessId()) g_app->clients.insert(pid);
}

Document* docOfEdit(sys::Hwnd edit)
{
    for (Document& d : g_app->docs)
        if (d.edit == edit) return &d;
    return nullptr;
}

Document* docOfFrame(sys::Hwnd frame)
{
    for (Document& d : g_app->docs)
        if (d.frame == frame) return &d;
    return nullptr;
}

// The main window's caption: a text of fewer than 2 characters gives the
// program's title and the active document's.
void refreshCaption()
{
    App& a = *g_app;
    std::string text = a.caption;
    if (text.size() < 2) {
        text = kProgramTitle;
        if (const Document* d = docOfFrame(a.activeChild)) text += " - " + d->title;
    }
    sys::setWindowText(a.main, text);
}

void setTitle(Document& d, const std::string& base)
{
    d.title = d.suffix.empty() ? base : d.suffix + " (" + d.path + ")";
    sys::setWindowText(d.frame, d.title);
    refreshCaption();
}

// -------------------------------------------------------- the views

sys::LResult viewProc(sys::Hwnd h, unsigned message, sys::WParam wParam, sys::LParam lParam)
{
    App& a = *g_app;
    if (message == wm_Tavik) {
        noteClient();
        return wParam == 1 ? a.ligneMax : 0;
    }
    if (message == wm_TavikMem) {
        noteClient();
        const auto* bloc = reinterpret_cast<const TavikMemBloc*>(lParam);
        Document* d = docOfEdit(h);
        if (bloc && d && bloc->kind == 1) {
            const char* text = reinterpret_cast<const char*>(bloc->address);
            d->suffix.assign(text ? text : "", text ? std::min(bloc->length, 999) : 0);
            setTitle(*d, d->title);
        }
        return 0;
    }
    switch (message) {
    case sys::EM_REPLACESEL:
    case sys::WM_SETTEXT:
        if (lParam && sys::sendingProcessId() != 0) {
            noteClient();
            mirror(reinterpret_cast<const char*>(lParam));
        }
        break;
    case sys::WM_DESTROY: {
        if (h == a.textScreen) a.textScreen = 0;
        break;
    }
    default:
        break;
    }
    return sys::callWindowProc(a.editProc, h, message, wParam, lParam);
}

sys::LResult childProc(sys::Hwnd h, unsigned message, sys::WParam wParam, sys::LParam lParam)
{
    App& a = *g_app;
    // The whole title; the window table keeps its first 511 characters.
    const Document* d = docOfFrame(h);
    if (d && message == sys::WM_GETTEXTLENGTH) return static_cast<sys::LResult>(d->title.size());
    if (d && message == sys::WM_GETTEXT) {
        char* buf = reinterpret_cast<char*>(lParam);
        if (!buf || wParam == 0) return 0;
        const std::size_t n = std::min<std::size_t>(d->title.size(), wParam - 1);
        std::memcpy(buf, d->title.data(), n);
        buf[n] = 0;
        return static_cast<sys::LResult>(n);
    }
    if (message == sys::WM_DESTROY) {
        std::erase_if(a.docs, [h](const Document& doc) { return doc.frame == h; });
        if (a.activeChild == h) a.activeChild = 0;
    }
    return sys::defWindowProc(h, message, wParam, lParam);
}

sys::LResult clientProc(sys::Hwnd h, unsigned message, sys::WParam wParam, sys::LParam lParam)
{
    if (message == sys::WM_MDIACTIVATE) {
        noteClient();
        if (docOfFrame(static_cast<sys::Hwnd>(wParam))) {
            g_app->activeChild = static_cast<sys::Hwnd>(wParam);
            refreshCaption();
        }
        return 0;
    }
    return sys::defWindowProc(h, message, wParam, lParam);
}

// A new document: its child frame and edit view, untitled or a file's.
Document& newDocument(const std::string& path, const std::string& text)
{
    App& a = *g_app;
    Document d;
    d.path = path;
    const std::string base = path.empty() ? "Sans titre" + std::to_string(++a.untitled)
                                          : path.substr(path.find_last_of('\\') + 1);
    d.frame = sys::createWindow(kChildClass, base, sys::WS_CHILD | sys::WS_VISIBLE | sys::WS_MAXIMIZE,
                                sys::Rect{0, 0, 800, 600}, a.client);
    d.edit = sys::createWindow(sys::EDIT_CLASS, "",
                               sys::WS_CHILD | sys::WS_VISIBLE | sys::ES_MULTILINE | sys::ES_AUTOVSCROLL,
                               sys::Rect{0, 0, 800, 600}, d.frame, 0xE900);
    sys::sendMessage(d.edit, sys::EM_SETLIMITTEXT, 0, 0);
    sys::sendMessage(d.edit, sys::WM_SETTEXT, 0, reinterpret_cast<sys::LParam>(text.c_str()));
    a.editProc = sys::setWindowProc(d.edit, viewProc);
    d.title = base;
    a.docs.push_back(d);
    a.activeChild = d.frame;
    refreshCaption();
    return a.docs.back();
}

// Opens as the record says: 0 when the program has nothing left to do.
int openAs(const CMyParse& rec)
{
    App& a = *g_app;
    if (rec.global) {
        if (g_pSpadG && g_pSpadG->Text(1)) g_pSpadG->TShow(1);
        return 0;
    }
    Document* d = nullptr;
    if (rec.file[0]) {
        const std::vector<sys::DirEntry> found = sys::findFiles(rec.file);
        const auto it = std::find_if(found.begin(), found.end(), [](const sys::DirEntry& e) { return !e.isDirectory; });
        if (it != found.end()) {
            std::string full = sys::fullPath(rec.file);
            full = full.substr(0, full.find_last_of('\\') + 1) + it->name;
            std::string text;
            if (sys::readFile(full, text)) d = &newDocument(full, text);
        }
    }
    if (!d) d = &newDocument("", "");
    if (rec.startWindow) d->returnWindow = rec.startWindow;
    if (rec.title[0]) {
        d->suffix = rec.title;
        setTitle(*d, d->title);
    }
    if (rec.stopProcess) d->stopProcess = rec.stopProcess;
    if (rec.readOnly) sys::sendMessage(d->edit, sys::EM_SETREADONLY, 1, 0);
    if (rec.toFront) MyForegroundWindow(a.main);
    return 1;
}

// The text screen: the edit window of console output, made on demand.
sys::Hwnd textScreen()
{
    App& a = *g_app;
    if (a.textScreen && sys::isWindow(a.textScreen)) return a.textScreen;
    a.textScreen = 0;
    Document& d = newDocument("", "");
    const bool global = g_pSpadG && g_pSpadG->m_hWnd == a.main;
    d.suffix = std::string("Ecran Texte ") + (global ? "( *Général* )" : "");
    setTitle(d, d.title);
    d.askSave = 0;
    a.textScreen = d.edit;
    sys::sendMessage(d.edit, sys::EM_SETREADONLY, 1, 0);
    return a.textScreen;
}

sys::LResult frameProc(sys::Hwnd h, unsigned message, sys::WParam wParam, sys::LParam lParam)
{
    App& a = *g_app;
    if (message == wm_Tavik) {
        noteClient();
        if (wParam == 1) return textScreen();
        if (wParam == 2) {
            if (a.textScreen && sys::isWindow(a.textScreen))
                sys::callWindowProc(a.editProc, a.textScreen, sys::WM_SETTEXT, 0, reinterpret_cast<sys::LParam>(""));
            return 1;
        }
        return 0;
    }
    if (message == wm_TavikMem) {
        noteClient();
        const auto* bloc = reinterpret_cast<const TavikMemBloc*>(lParam);
        if (!bloc) return 0;
        const char* data = reinterpret_cast<const char*>(bloc->address);
        if (bloc->kind == 1 && data) {
            a.caption.assign(data, static_cast<std::size_t>(std::max(bloc->length, 0)));
            refreshCaption();
        } else if (bloc->kind == 2 && data && bloc->length == static_cast<int>(sizeof(CMyParse))) {
            CMyParse rec;
            std::memcpy(&rec, data, sizeof rec);
            rec.file[sizeof rec.file - 1] = rec.title[sizeof rec.title - 1] = 0;
            rec.windowName[sizeof rec.windowName - 1] = 0;
            openAs(rec);
        }
        return 0;
    }
    switch (message) {
    case sys::WM_TIMER:
        if (wParam == kLingerTimer) {
            std::erase_if(a.clients, [](int pid) { return !sys::processAlive(pid); });
            const bool rootGone = !sys::isDirectory(sys::windowsPath(sys::rootHostPath()));
            if ((a.forClients && a.clients.empty()) || rootGone) sys::destroyWindow(h);
        }
        return 0;
    case sys::WM_DESTROY:
        sys::killTimer(h, kLingerTimer);
        sys::postQuitMessage(0);
        return 0;
    default:
        return sys::defWindowProc(h, message, wParam, lParam);
    }
}

// --------------------------------------------------------- command line

// The hand-over with the starting process ("ID=p,a,w").
void identify(std::string_view value)
{
    App& a = *g_app;
    int p = 0, adresse = 0, fenetre = 0;
    if (std::sscanf(std::string(value).c_str(), "%d %*c %d %*c %d ", &p, &adresse, &fenetre) < 2) return;
    if (p == 0 || adresse == 0) return;
    a.forClients = true;
    if (p == -1) {
        if (g_pSpadG) g_pSpadG->m_hWnd = a.main;
        a.clients.insert(sys::parentProcessId(sys::getCurrentProcessId()));
        return;
    }
    a.clients.insert(p);
    if (sys::sendProcessMessage(p, wm_Tavik, static_cast<std::uint32_t>(adresse), a.main))
        a.callerWindow = static_cast<sys::Hwnd>(fenetre);
}

// The top-level window whose caption begins with the name (exact case),
// other than this copy's.
sys::Hwnd runningCopy(const std::string& name)
{
    for (sys::Hwnd h : sys::enumWindows()) {
        if (h == g_app->main) continue;
        std::string title = sys::getWindowText(h);
        if (title.size() > 200) title.resize(200);
        if (title.compare(0, name.size(), name) == 0) return h;
    }
    return 0;
}

CMyParse parse(const std::vector<std::string>& args)
{
    App& a = *g_app;
    CMyParse rec{};
    rec.toFront = 1;
    rec.startWindow = sys::getForegroundWindow();
    bool haveFile = false;
    for (const std::string& arg : args) {
        if (arg.empty()) continue;
        if (arg[0] != '/' && arg[0] != '-') {
            if (haveFile) continue;
            haveFile = true;
            std::string file = arg;
            for (std::size_t at = file.find("\\\\"); at != std::string::npos; at = file.find("\\\\", at + 1))
                file.erase(at, 1);
            copyField(rec.file, sizeof rec.file, file);
            continue;
        }
        const std::string_view opt = std::string_view(arg).substr(1);
        if (startsNoCase(opt, "id=")) {
            identify(opt.substr(3));
        } else if (startsNoCase(opt, "fen=")) {
            copyField(rec.windowName, sizeof rec.windowName, opt.substr(4));
            a.caption = rec.windowName;
            rec.running = runningCopy(rec.windowName);
        } else if (startsNoCase(opt, "titre=")) {
            copyField(rec.title, sizeof rec.title, opt.substr(6));
        } else if (startsNoCase(opt, "ro=")) {
            rec.readOnly = opt.size() > 3 && opt[3] == '0' ? 0 : 1;
        } else if (startsNoCase(opt, "on=")) {
            rec.toFront = opt.size() > 3 && opt[3] == '0' ? 0 : 1;
        } else if (opt.substr(0, 5) == "Stop=") {
            rec.stopProcess = std::atoi(std::string(opt.substr(5)).c_str());
        } else if (opt == "G") {
            rec.global = 1;
        } else if (startsNoCase(opt, "log=")) {
            a.logging = a.log.open(opt.substr(4), sys::File::Write | sys::File::Create | sys::File::Append);
        }
    }
    return rec;
}

int readLigneMax()
{
    const std::string ini = sys::getEnv("SystemRoot").value_or("C:\\WINDOWS") + "\\TAVIKPAD.INI";
    const std::string v = sys::profileValue(ini, "Settings", "ligne_max").value_or("");
    const int n = v.empty() ? 0 : std::atoi(v.c_str());
    return n > 0 ? n : 5001;
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out)
{
    App app;
    app.out = &out;
    g_app = &app;
    g_Version = 2007;
    static const bool registered = sys::registerClass(kFrameClass, frameProc) &&
                                   sys::registerClass(kClientClass, clientProc) &&
                                   sys::registerClass(kChildClass, childProc);
    if (!registered) return 1;
    app.ligneMax = readLigneMax();
    app.main = sys::createWindow(kFrameClass, kProgramTitle, sys::WS_OVERLAPPEDWINDOW,
                                 sys::Rect{0, 0, 1024, 768});
    if (!app.main) return 1;
    app.client = sys::createWindow(kClientClass, "", sys::WS_CHILD | sys::WS_VISIBLE,
                                   sys::Rect{0, 0, 1024, 700}, app.main);
    i_mode("1000000");
    CMyParse rec = parse(args);
    sys::showWindow(app.main, sys::SW_SHOW);
    sys::updateWindow(app.main);
    int code = 0;
    if (rec.running) {
        TavikMemBloc bloc{};
        bloc.kind = 2;
        bloc.address = reinterpret_cast<std::uintptr_t>(&rec);
        bloc.length = sizeof rec;
        if (rec.toFront) MyForegroundWindow(rec.running);
        sys::sendMessage(rec.running, wm_TavikMem, static_cast<sys::WParam>(sys::getCurrentProcessId()),
                         reinterpret_cast<sys::LParam>(&bloc));
    } else if (openAs(rec)) {
        refreshCaption();
        if (app.forClients) sys::setTimer(app.main, kLingerTimer, kLingerMs);
        sys::Msg msg;
        int r;
        while ((r = sys::getMessage(msg)) > 0) sys::dispatchMessage(msg);
        code = r < 0 ? 1 : static_cast<int>(msg.wParam);
    }
    if (sys::isWindow(app.main)) sys::destroyWindow(app.main);
    if (app.logging) app.log.close();
    g_app = nullptr;
    return code;
}

}  // namespace tavikpad
