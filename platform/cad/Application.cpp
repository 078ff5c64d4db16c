// Plug-ins, documents and the host's windows (Application.h).
#include "platform/cad/Application.h"

#include <algorithm>
#include <dlfcn.h>
#include <map>

#include "platform/cad/Commands.h"
#include "platform/cad/Database.h"
#include "platform/cad/Field.h"
#include "platform/cad/HostState.h"
#include "platform/cad/HostThread.h"
#include "platform/cad/Menus.h"
#include "platform/cad/MenuLoop.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/Reactors.h"
#include "platform/cad/Internal.h"
#include "platform/cad/Selection.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/ViewInput.h"
#include "platform/sys/bus.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/keystate.h"
#include "platform/sys/paths.h"
#include "platform/sys/registry.h"
#include "platform/ui/Driver.h"

namespace cad {

// What the host keeps for one document: the state that docState hands out while the document is
// current, and the data that modules attach to it.
struct Document::Impl {
    DocState state;
    // One attached pointer with the function that frees it; when freeFn is null, the host drops
    // the pointer without freeing it.
    struct Data {
        void* data;
        void (*freeFn)(void*);
    };
    std::map<const void*, Data> data;
};

// Lets the free functions of the host reach the document's fields by reference. destroy releases
// the document and its Impl but not its database, which has to be deleted separately.
struct DocumentAccess {
    static Document* make() { return new Document(); }
    static void destroy(Document* d) { delete d; }
    static Database*& db(Document* d) { return d->db_; }
    static std::string& file(Document* d) { return d->fileName_; }
    static int& locks(Document* d) { return d->lockCount_; }
    static Document::Impl*& impl(Document* d) { return d->impl_; }
};

namespace {

// Allocated one by one and listed by pointer, so a Module keeps its address while the list grows
// or shrinks during a call into it.
struct Module {
    ModuleInfo info;
    EntryPoint entry = nullptr;
};

struct HostState {
    std::vector<Module*> modules;
    struct Idle {
        IdleCallback fn;
        void* module;  // who registered it: dropped when it unloads
    };
    std::vector<Idle> idle;
    std::vector<Document*> docs;
    // Null when no document is open.
    Document* current = nullptr;
    // Handle of the module whose code is being run. registerOnIdle reads it to know whom a
    // callback belongs to, so calls into a module set it and put the former value back.
    void* runningModule = nullptr;
    int saveFormat = kNative;
    sys::Hwnd mainWnd = 0, viewWnd = 0, statusWnd = 0;
    // Stands in for a document's state when none is current, so docState can return a reference in
    // any case.
    DocState noDoc;
};
HostState& H()
{
    static HostState h;
    return h;
}

Module* findModule(void* handle)
{
    for (Module* m : H().modules)
        if (m->info.handle == handle) return m;
    return nullptr;
}

std::string baseName(const std::string& path)
{
    const size_t s = path.find_last_of("\\/");
    return s == std::string::npos ? path : path.substr(s + 1);
}

// Goes through a copy of the list, because a handler may load a module and so change the original.
// An exception is reported and swallowed here, so the remaining modules still get the message and
// the current module is still restored.
void sendAll(int message, void* packet)
{
    for (Module* m : std::vector<Module*>(H().modules)) {
        void* before = currentModule();
        setCurrentModule(m->info.handle);
        try {
            m->entry(message, packet);
        } catch (...) {
            printOut("\nProbleme avec le module %s (message %d)\n", baseName(m->info.path).c_str(), message);
        }
        setCurrentModule(before);
    }
}

// The document is not yet in the host's list: the caller passes it to addDocument, or destroys it
// if the drawing cannot be read.
Document* makeDocument(Database* db, std::string file)
{
    Document* d = DocumentAccess::make();
    DocumentAccess::db(d) = db;
    DocumentAccess::file(d) = std::move(file);
    DocumentAccess::impl(d) = new Document::Impl();
    return d;
}

void activationEvents(Document* d)
{
    raiseDocManager([&](DocManagerReactor* r) { r->documentToBeActivated(d); });
    raiseDocManager([&](DocManagerReactor* r) { r->documentActivated(d); });
    raiseDocManager([&](DocManagerReactor* r) { r->documentBecameCurrent(d); });
}

// The document becomes current, with its database as the working one, before anyone is told:
// reactors and modules that ask for the current document during these events get this one.
// Reactors hear of the creation first, then modules get kLoadDwgMsg, then come the activation
// events.
Document* addDocument(Document* d)
{
    Database* db = d->database();
    db->setFileName(d->fileName());
    // The view of the drawing's active viewport.
    ViewState& v = DocumentAccess::impl(d)->state.view;
    if (auto id = db->recordId(kViewportTable, u"*ACTIVE"); !id.isNull())
        if (auto* vp = objectCast<ViewportTableRecord>(peek(id))) {
            v.center = vp->centerPoint();
            // A height of zero or less is replaced by 1000, and a direction of length zero by the
            // Z axis, so that the view has a usable size and orientation.
            v.height = vp->height() > 0 ? vp->height() : 1000;
            v.direction = vp->viewDirection().length() > 0 ? vp->viewDirection() : kZAxis;
            v.target = vp->target();
            v.twist = vp->viewTwist();
            v.lensLength = vp->lensLength();
        }
    H().docs.push_back(d);
    H().current = d;
    setWorkingDatabase(db);
    updateMainWindowTitle();
    raiseDocManager([&](DocManagerReactor* r) { r->documentCreated(d); });
    sendAll(kLoadDwgMsg, d);
    activationEvents(d);
    return d;
}

// The character a key pressed in the view types (the view translates its
// own keys): letters, digits, Enter, Escape, Tab, Backspace and the space.
char16_t keyCharacter(sys::WParam vk)
{
    // getKeyState gives a negative value while the key is held down, its high bit being set.
    const bool shift = sys::getKeyState(sys::VK_SHIFT) < 0;
    // Letter key codes equal the capitals of ASCII, so without Shift 0x41 ('A') becomes 0x61
    // ('a'). Shift has no effect on the digits below.
    if (vk >= 'A' && vk <= 'Z') return static_cast<char16_t>(shift ? vk : vk - 'A' + 'a');
    if ((vk >= '0' && vk <= '9') || vk == 0x0D || vk == 0x1B || vk == 0x09 || vk == 0x08 || vk == 0x20)
        return static_cast<char16_t>(vk);
    // Zero tells viewProc that the key types nothing.
    return 0;
}

sys::LResult viewProc(sys::Hwnd w, unsigned msg, sys::WParam wp, sys::LParam lp)
{
    if (msg == sys::WM_CHAR) {
        typeCharacter(static_cast<char16_t>(wp));
        return 0;
    }
    if (msg == sys::WM_KEYDOWN) {
        if (const char16_t c = keyCharacter(wp)) typeCharacter(c);
        return 0;
    }
    // The coordinates are signed 16-bit halves of lp: 0xFFFF is -1, a point just left of or above
    // the view, and not 65535.
    const int x = static_cast<std::int16_t>(lp & 0xFFFF), y = static_cast<std::int16_t>((lp >> 16) & 0xFFFF);
    // The wheels give screen coordinates; the other mouse messages the view's.
    if (msg >= sys::WM_MOUSEFIRST && msg <= sys::WM_MOUSELAST && msg != 0x020A && msg != 0x020E) viewMouseMoved(x, y);
    if (msg == sys::WM_RBUTTONUP) {
        viewRightClick(x, y);
        return 0;
    }
    // A click is used up only when a waiting prompt takes the point; otherwise it goes on to the
    // default handling.
    if (msg == sys::WM_LBUTTONDOWN && answerPromptWithClick(viewPixelToWorld(x, y))) return 0;
    return sys::defWindowProc(w, msg, wp, lp);
}

// The main window: a command of a menu item or a toolbar button runs its
// macro.
sys::LResult frameProc(sys::Hwnd w, unsigned msg, sys::WParam wp, sys::LParam lp)
{
    // The low word of wp is the command's number. When no menu item answers to it, the message
    // goes on to the default procedure.
    if (msg == sys::WM_COMMAND && runMenuItem(static_cast<unsigned>(wp & 0xFFFF))) return 0;
    // A press above the client area is on the menu bar (MenuLoop.h).
    if (msg == sys::WM_LBUTTONDOWN &&
        pressMenuBar(ui::clientToScreen(w, ui::Point{static_cast<std::int16_t>(lp & 0xFFFF),
                                                     static_cast<std::int16_t>((lp >> 16) & 0xFFFF)})))
        return 0;
    return sys::defWindowProc(w, msg, wp, lp);
}

}  // namespace

void* currentModule() { return H().runningModule; }
void setCurrentModule(void* m) { H().runningModule = m; }

// False means that the handle is not a loaded module. A handler that throws is reported and still
// gives true. Unlike sendAll, this does not change the current module.
bool sendToModule(void* module, int message, void* packet)
{
    Module* m = findModule(module);
    if (!m) return false;
    try {
        m->entry(message, packet);
    } catch (...) {
        printOut("\nProbleme avec le module %s (message %d)\n", baseName(m->info.path).c_str(), message);
    }
    return true;
}

int loadModule(std::string_view path)
{
    // The host's own commands are there before any drawing: a module that
    // runs one while it loads finds it.
    registerBuiltinCommands();
    // Falls back on the path as given when it has no full form. The full form is what the list
    // stores, so one file reached by two relative paths is recognised as already loaded.
    const std::string p = sys::fullPath(path).empty() ? std::string(path) : sys::fullPath(path);
    for (Module* m : H().modules)
        if (sys::equalsNoCase(m->info.path, p)) {
            printOut("\n%s est déjà chargé.", baseName(p).c_str());
            return RTERROR;
        }
    const std::string host = sys::hostPath(p);
    // RTLD_NOW resolves the functions at once, so a missing one makes the load fail here and not
    // in the middle of a command. RTLD_LOCAL keeps a module's symbols out of the ones loaded
    // later.
    void* h = host.empty() ? nullptr : dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        // dlerror can return null, notably when the path had no host form and dlopen was not
        // called; the message then says "introuvable".
        const char* why = dlerror();
        printOut("\nImpossible de charger %s : %s\n", p.c_str(), why ? sys::fromUtf8(why).c_str() : "introuvable");
        return RTERROR;
    }
    auto entry = reinterpret_cast<EntryPoint>(dlsym(h, "acrxEntryPoint"));
    if (!entry) {
        printOut("\n%s n'a pas de point d'entrée acrxEntryPoint.\n", p.c_str());
        dlclose(h);
        return RTERROR;
    }
    // A module starts locked: unloadModule refuses it until unlockApplication has been called for
    // its handle.
    auto* m = new Module{{p, h, false, false}, entry};
    // Listed before its first message, because unlockApplication and registerAppMDIAware, called
    // by the module while it starts, look it up by handle.
    H().modules.push_back(m);
    void* before = currentModule();
    setCurrentModule(h);
    try {
        if (entry(kInitAppMsg, h) == kRetError) {
            // The module refused to start: it is closed without further messages.
            setCurrentModule(before);
            // Looked up again, not taken as the last entry: the module may have loaded others
            // while it started.
            H().modules.erase(std::find(H().modules.begin(), H().modules.end(), m));
            delete m;
            dlclose(h);
            printOut("\n%s a refusé de démarrer.\n", baseName(p).c_str());
            return RTERROR;
        }
        // Drawings opened before the module get their kLoadDwgMsg now. The current document is put
        // back after each one, in case the handler changed it.
        for (Document* d : std::vector<Document*>(H().docs)) {
            Document* cur = H().current;
            entry(kLoadDwgMsg, d);
            H().current = cur;
        }
    } catch (...) {
        // A module that throws stays in the list and the load still returns RTNORM; a returned
        // kRetError is what takes it out again.
        printOut("\nProbleme avec le module %s au chargement\n", baseName(p).c_str());
    }
    setCurrentModule(before);
    return RTNORM;
}

int unloadModule(std::string_view path)
{
    auto& ms = H().modules;
    const std::string full = sys::fullPath(path);
    auto it = std::find_if(ms.begin(), ms.end(), [&](Module* m) {
        // The module may be named by its path or by its bare file name, in any case.
        return sys::equalsNoCase(m->info.path, full) || sys::equalsNoCase(baseName(m->info.path), path);
    });
    if (it == ms.end()) {
        printOut("\n%s n'est pas chargé.", std::string(path).c_str());
        return RTERROR;
    }
    Module* m = *it;
    if (!m->info.unlocked) {
        printOut("\n%s est verrouillé : il ne peut pas être déchargé.", baseName(m->info.path).c_str());
        return RTERROR;
    }
    void* before = currentModule();
    setCurrentModule(m->info.handle);
    try {
        // The module hears of its unloading while its code is still mapped and its commands are
        // still registered, so it can remove what it installed.
        m->entry(kUnloadAppMsg, m->info.handle);
    } catch (...) {
        printOut("\nProbleme avec le module %s au déchargement\n", baseName(m->info.path).c_str());
    }
    setCurrentModule(before);
    // Nothing may call into the module once it is closed.
    forgetModuleFunctions(m->info.handle);
    forgetModuleCommands(m->info.handle);
    forgetModuleHooks(m->info.handle);
    // Callbacks are matched on the module that registered them, so those the module did not remove
    // itself go too.
    std::erase_if(H().idle, [&](const HostState::Idle& i) { return i.module == m->info.handle; });
    // Searched again, because the unload handler may have changed the list and made the earlier
    // iterator invalid.
    ms.erase(std::find(ms.begin(), ms.end(), m));
    // The handle is read from the Module, so the library is closed before the Module is deleted.
    dlclose(m->info.handle);
    delete m;
    return RTNORM;
}

std::vector<ModuleInfo> loadedModules()
{
    std::vector<ModuleInfo> out;
    for (Module* m : H().modules) out.push_back(m->info);
    return out;
}

bool unlockApplication(void* app)
{
    Module* m = findModule(app);
    if (!m) return false;
    m->info.unlocked = true;
    return true;
}

bool lockApplication(void* app)
{
    Module* m = findModule(app);
    if (!m) return false;
    m->info.unlocked = false;
    return true;
}

bool registerAppMDIAware(void* app)
{
    Module* m = findModule(app);
    if (!m) return false;
    m->info.mdiAware = true;
    return true;
}

void broadcastMessage(int message, void* packet) { sendAll(message, packet); }

// A callback already in the list is not added again, and the call still succeeds. It is tied to
// the module running now, which is how unloadModule finds it later.
bool registerOnIdle(IdleCallback fn)
{
    if (!fn) return false;
    auto& v = H().idle;
    if (std::none_of(v.begin(), v.end(), [&](const HostState::Idle& i) { return i.fn == fn; }))
        v.push_back({fn, currentModule()});
    return true;
}

bool removeOnIdle(IdleCallback fn)
{
    auto& v = H().idle;
    auto it = std::find_if(v.begin(), v.end(), [&](const HostState::Idle& i) { return i.fn == fn; });
    if (it == v.end()) return false;
    v.erase(it);
    return true;
}

void runIdle()
{
    // Runs over a copy, since callbacks may add or remove others. One added during this pass waits
    // for the next.
    for (const HostState::Idle& i : std::vector<HostState::Idle>(H().idle)) {
        // A callback removed by an earlier one is not called.
        auto& v = H().idle;
        if (std::none_of(v.begin(), v.end(), [&](const HostState::Idle& x) { return x.fn == i.fn; })) continue;
        void* before = currentModule();
        // Anything the callback registers is thus put down to its own module.
        setCurrentModule(i.module);
        i.fn();
        setCurrentModule(before);
    }
}

// Demand loading.
std::string registryProductRootKey() { return "Software\\Tavik\\CADHost\\R19.0"; }

namespace {
// Creates the key when it is missing. With an empty sub it is the application's own key, otherwise
// one below it, such as "Commands".
long appKey(std::string_view app, std::string_view sub, sys::RegKey& key)
{
    std::string path = registryProductRootKey() + "\\Applications\\" + std::string(app);
    if (!sub.empty()) path += "\\" + std::string(sub);
    return sys::RegKey::create(sys::RegRoot::LocalMachine, path, key);
}
}  // namespace

bool writeDemandLoad(std::string_view app, std::string_view description, int loadCtrls, std::string_view module)
{
    sys::RegKey k;
    if (app.empty() || appKey(app, "", k) != sys::kErrorSuccess) return false;
    // The writes stop at the first failure, and the values already written stay.
    return k.setString("DESCRIPTION", description) == sys::kErrorSuccess &&
           k.setDword("LOADCTRLS", static_cast<uint32_t>(loadCtrls)) == sys::kErrorSuccess &&
           k.setString("LOADER", module) == sys::kErrorSuccess;
}

bool writeDemandLoadGroup(std::string_view app, std::string_view group)
{
    sys::RegKey k;
    if (app.empty() || appKey(app, "Groups", k) != sys::kErrorSuccess) return false;
    // The group's name serves as both the value's name and its content.
    return k.setString(group, group) == sys::kErrorSuccess;
}

bool writeDemandLoadCommand(std::string_view app, std::string_view global, std::string_view local)
{
    sys::RegKey k;
    if (app.empty() || appKey(app, "Commands", k) != sys::kErrorSuccess) return false;
    // The value is named after the global command name and holds the local one.
    return k.setString(global, local) == sys::kErrorSuccess;
}

std::vector<std::string> demandLoadAtStartup()
{
    std::vector<std::string> out;
    sys::RegKey apps;
    if (sys::RegKey::open(sys::RegRoot::LocalMachine, registryProductRootKey() + "\\Applications", apps) != sys::kErrorSuccess)
        return out;
    std::string name;
    // Ends at the first index that cannot be read. An application counts when LOADCTRLS has bit 2
    // set: 14 (8 + 4 + 2) does, 12 (8 + 4) does not. One without LOADCTRLS or LOADER is passed
    // over.
    for (uint32_t i = 0; apps.enumKey(i, name) == sys::kErrorSuccess; ++i) {
        sys::RegKey k;
        uint32_t ctrls = 0;
        std::string loader;
        if (sys::RegKey::open(sys::RegRoot::LocalMachine, apps.path() + "\\" + name, k) == sys::kErrorSuccess &&
            k.getDword("LOADCTRLS", ctrls) == sys::kErrorSuccess && (ctrls & 2) &&
            k.getString("LOADER", loader) == sys::kErrorSuccess)
            out.push_back(loader);
    }
    return out;
}

// Documents.
Document::~Document()
{
    // Frees neither the database nor the attached data; closeDocument has run the free functions
    // and deleted the database before it gets here.
    delete impl_;
}

std::string Document::title() const
{
    return fileName_.empty() ? "Dessin1.dwg" : baseName(fileName_);
}

// Replacing a value frees the old one with the function it was stored with. Setting the same
// pointer again does not free it, and a null d removes the entry after freeing what it held.
void Document::setData(const void* key, void* d, void (*freeFn)(void*))
{
    auto& m = impl_->data;
    auto it = m.find(key);
    if (it != m.end() && it->second.freeFn && it->second.data != d) it->second.freeFn(it->second.data);
    if (d) m[key] = {d, freeFn};
    else m.erase(key);
}

void* Document::data(const void* key) const
{
    auto it = impl_->data.find(key);
    return it == impl_->data.end() ? nullptr : it->second.data;
}

// The reference belongs to the document that is current at the time of the call: do not keep it
// across a change or a closing of documents.
DocState& docState()
{
    Document* d = H().current;
    return d ? d->impl()->state : H().noDoc;
}

std::string& docFileName(Document* doc) { return DocumentAccess::file(doc); }

Document* newDocument()
{
    registerBuiltinCommands();
    installInteractiveSelector();
    Document* d = makeDocument(new Database(true, false), "");
    // Raised before the document is in the list; addDocument then adds it, makes it current and
    // raises the rest.
    raiseDocManager([&](DocManagerReactor* r) { r->documentCreateStarted(d); });
    return addDocument(d);
}

namespace {

// Reads a drawing for a document; null, the reason given or printed, when
// it does not read. bare: no events (single-document mode announces the
// opening once the drawing it replaces is closed).
Document* readDocument(std::string_view path, std::string* reason, bool bare)
{
    registerBuiltinCommands();
    installInteractiveSelector();
    auto* db = new Database(false, false);
    Document* d = makeDocument(db, std::string(path));
    const std::u16string name = sys::toUtf16(path);
    if (!bare) raiseDocManager([&](DocManagerReactor* r) { r->documentCreateStarted(d); });
    if (!bare) raiseEditor([&](EditorReactor* r) { r->beginDwgOpen(name.c_str()); });
    const size_t dot = path.rfind('.');
    // The extension decides which events are raised, not how the file is read: readDxf is called
    // in both cases.
    const bool dxf = dot != std::string_view::npos && sys::equalsNoCase(path.substr(dot), ".dxf");
    if (dxf && !bare) raiseEditor([&](EditorReactor* r) { r->beginDxfIn(db); });
    std::string why;
    if (db->readDxf(path, &why) != eOk) {
        // A caller that passes reason gets the text and nothing is printed; without it the user
        // sees the message.
        if (reason) *reason = why;
        else printOut("\nImpossible d'ouvrir \"%s\" : %s\n", std::string(path).c_str(), why.c_str());
        // The cancel event goes out while the document and its database still exist, since the
        // reactors receive the pointer.
        if (!bare) raiseDocManager([&](DocManagerReactor* r) { r->documentCreateCanceled(d); });
        delete db;
        DocumentAccess::destroy(d);
        return nullptr;
    }
    // A successful reading can leave remarks too, and they are shown.
    if (!why.empty()) printOut("\n%s\n", why.c_str());
    return d;
}

// The events of an opening after the reading, and the document added.
Document* announceOpened(Document* d, bool before)
{
    Database* db = d->database();
    const std::string path = d->fileName();
    // Kept in a local because the reactors receive a pointer into it throughout the events.
    const std::u16string name = sys::toUtf16(path);
    if (before) {
        raiseDocManager([&](DocManagerReactor* r) { r->documentCreateStarted(d); });
        raiseEditor([&](EditorReactor* r) { r->beginDwgOpen(name.c_str()); });
    }
    const size_t dot = path.rfind('.');
    const bool dxf = dot != std::string::npos && sys::equalsNoCase(path.substr(dot), ".dxf");
    // With before set, the starting events skipped by a bare reading are raised here, so reactors
    // see each start ahead of its matching end.
    if (dxf && before) raiseEditor([&](EditorReactor* r) { r->beginDxfIn(db); });
    if (dxf) raiseEditor([&](EditorReactor* r) { r->dxfInComplete(db); });
    raiseEditor([&](EditorReactor* r) { r->endDwgOpen(name.c_str(), db); });
    raiseEditor([&](EditorReactor* r) { r->dwgFileOpened(db, name.c_str()); });
    Document* added = addDocument(d);
    // Fields are evaluated once the document is current and its database is the working one.
    updateFieldsOn(db, kEvalOnOpen);
    return added;
}

bool singleDocument()
{
    // Stays 0, meaning several documents, when the variable cannot be read.
    int sdi = 0;
    getVarInt(u"SDI", sdi);
    return sdi == 1;
}

}  // namespace

Document* openDocument(std::string_view path, std::string* reason)
{
    Document* d = readDocument(path, reason, false);
    return d ? announceOpened(d, false) : nullptr;
}

Document* replaceDocument(std::string_view path, std::string* reason)
{
    Document* current = H().current;
    if (!singleDocument() || !current) return openDocument(path, reason);
    // Read first: a drawing that does not read leaves the current one.
    Document* d = readDocument(path, reason, true);
    if (!d) return nullptr;
    // The old drawing is closed after the new one has been read and before its opening is
    // announced, so modules do not see two drawings open at once in this mode.
    closeDocument(current);
    return announceOpened(d, true);
}

Document* replaceWithNewDocument()
{
    if (singleDocument() && H().current) closeDocument(H().current);
    return newDocument();
}

int syncFileOpen(std::string_view path)
{
    if (path.empty() || !sys::fileExists(path)) return RTERROR;
    return replaceDocument(path) ? RTNORM : RTERROR;
}

int saveDocument(Document* doc)
{
    if (!doc) return RTERROR;
    // A drawing without a file name is not saved here; it needs saveDocumentAs with a path.
    if (doc->fileName().empty()) return RTERROR;
    return saveDocumentAs(doc, doc->fileName(), H().saveFormat);
}

int saveDocumentAs(Document* doc, std::string_view path, int format)
{
    if (!doc || path.empty()) return RTERROR;
    SaveOptions o;
    // Any format without a case of its own, whatever its number, is written as R2013.
    switch (format) {
    case kR12Dxf: o.version = DxfVersion::R12; break;
    case k2000Dwg: o.version = DxfVersion::R2000; break;
    case k2004Dwg: o.version = DxfVersion::R2004; break;
    case k2007Dwg: o.version = DxfVersion::R2007; break;
    case k2010Dwg: o.version = DxfVersion::R2010; break;
    default: o.version = DxfVersion::R2013;
    }
    // A .dwg holds binary DXF.
    std::string p(path);
    const size_t dot = p.rfind('.');
    o.binary = dot != std::string::npos && sys::equalsNoCase(p.substr(dot), ".dwg");
    Database* db = doc->database();
    const std::u16string name = sys::toUtf16(p);
    // Fields first, then beginSave and kSaveMsg, then the writing: what the modules add to the
    // database in answer still gets into the file.
    updateFieldsOn(db, kEvalOnSave);
    raiseEditor([&](EditorReactor* r) { r->beginSave(db, name.c_str()); });
    broadcastMessage(kSaveMsg, doc);
    std::string why;
    if (db->saveAs(p, o, &why) != eOk) {
        printOut("\nEnregistrement impossible de \"%s\" : %s\n", p.c_str(), why.c_str());
        // A failed save ends in abortSave in place of saveComplete, and the document keeps its
        // former file name.
        raiseEditor([&](EditorReactor* r) { r->abortSave(db); });
        return RTERROR;
    }
    if (!why.empty()) printOut("\n%s\n", why.c_str());  // what an R12 file could not hold
    raiseEditor([&](EditorReactor* r) { r->saveComplete(db, name.c_str()); });
    // The document takes the new path once the file is written, so a later saveDocument goes
    // there.
    DocumentAccess::file(doc) = p;
    if (doc == H().current) updateMainWindowTitle();
    return RTNORM;
}

int closeDocument(Document* doc)
{
    auto& docs = H().docs;
    auto it = std::find(docs.begin(), docs.end(), doc);
    if (it == docs.end()) return RTERROR;
    Document* before = H().current;
    // The closing document is made current for the time of its last events, so handlers that work
    // on the current drawing work on this one.
    H().current = doc;
    setWorkingDatabase(doc->database());
    Database* db = doc->database();
    // Copied now, because documentDestroyed is raised after the document is gone.
    const std::u16string name = sys::toUtf16(doc->fileName());
    raiseEditor([&](EditorReactor* r) { r->beginClose(db); });
    raiseDocManager([&](DocManagerReactor* r) { r->documentToBeDestroyed(doc); });
    sendAll(kUnloadDwgMsg, doc);
    // Attached data are freed after kUnloadDwgMsg, so the modules can still use them while they
    // handle it.
    for (auto& [k, d] : doc->impl()->data)
        if (d.freeFn) d.freeFn(d.data);
    doc->impl()->data.clear();
    // Searched again, since handlers may have opened or closed other documents meanwhile.
    docs.erase(std::find(docs.begin(), docs.end(), doc));
    // When the closed document was the current one, the last in the list takes over, or none if
    // the list is empty; otherwise the former current one comes back.
    H().current = before == doc ? (docs.empty() ? nullptr : docs.back()) : before;
    setWorkingDatabase(H().current ? H().current->database() : nullptr);
    // The working database was switched above, so it no longer points at the one deleted here. The
    // database goes first because it is reached through the document.
    delete doc->database();
    DocumentAccess::destroy(doc);
    updateMainWindowTitle();
    raiseDocManager([&](DocManagerReactor* r) { r->documentDestroyed(name.c_str()); });
    return RTNORM;
}

Document* curDocument() { return H().current; }

namespace {
// Compares addresses without following the pointer, so a document that has been closed can be
// asked about.
bool known(Document* doc) { return doc && std::find(H().docs.begin(), H().docs.end(), doc) != H().docs.end(); }
}  // namespace

// The quiet switch: of the three activation events it raises the last one, and it leaves the
// window title alone. activateDocument does the full sequence.
int setCurDocument(Document* doc)
{
    if (!known(doc)) return RTERROR;
    H().current = doc;
    setWorkingDatabase(doc->database());
    raiseDocManager([&](DocManagerReactor* r) { r->documentBecameCurrent(doc); });
    return RTNORM;
}

int activateDocument(Document* doc)
{
    if (!known(doc)) return RTERROR;
    raiseDocManager([&](DocManagerReactor* r) { r->documentToBeActivated(doc); });
    // Changed between the two events, so documentToBeActivated still sees the former current
    // document.
    H().current = doc;
    setWorkingDatabase(doc->database());
    updateMainWindowTitle();
    raiseDocManager([&](DocManagerReactor* r) { r->documentActivated(doc); });
    raiseDocManager([&](DocManagerReactor* r) { r->documentBecameCurrent(doc); });
    return RTNORM;
}

std::vector<Document*> documents() { return H().docs; }

Document* documentOf(const Database* db)
{
    for (Document* d : H().docs)
        if (d->database() == db) return d;
    return nullptr;
}

// Locks nest through a counter. The mode is passed on to the reactors but not stored: any lock
// held is later reported as Write.
int lockDocument(Document* doc, LockMode mode)
{
    if (!doc) return RTERROR;
    const LockMode before = doc->isLocked() ? LockMode::Write : LockMode::NotLocked;
    const std::u16string cmd = cmdNamesText();
    raiseDocManager([&](DocManagerReactor* r) { r->documentLockModeWillChange(doc, before, mode, cmd.c_str()); });
    ++DocumentAccess::locks(doc);
    raiseDocManager([&](DocManagerReactor* r) { r->documentLockModeChanged(doc, before, mode, cmd.c_str()); });
    return RTNORM;
}

int unlockDocument(Document* doc)
{
    // Refused at zero, so the counter cannot go negative.
    if (!doc || DocumentAccess::locks(doc) == 0) return RTERROR;
    // The mode left after this unlock: with two locks held one remains, hence Write; with one held
    // the result is NotLocked.
    const LockMode after = DocumentAccess::locks(doc) > 1 ? LockMode::Write : LockMode::NotLocked;
    const std::u16string cmd = cmdNamesText();
    raiseDocManager([&](DocManagerReactor* r) { r->documentLockModeWillChange(doc, LockMode::Write, after, cmd.c_str()); });
    --DocumentAccess::locks(doc);
    raiseDocManager([&](DocManagerReactor* r) { r->documentLockModeChanged(doc, LockMode::Write, after, cmd.c_str()); });
    return RTNORM;
}

int sendStringToExecute(Document* doc, std::u16string_view text, bool activate, bool, bool)
{
    if (!doc) return RTERROR;
    // Activation comes first, because the test below depends on which document is current.
    if (activate) activateDocument(doc);
    // From another thread's call, as typed into the current document.
    if (inApplicationContext() && doc == H().current) {
        typeText(text);
        return RTNORM;
    }
    // Otherwise the text is queued in the document's own state and is not run by this call.
    doc->impl()->state.pending.emplace_back(text);
    return RTNORM;
}

void setDefaultSaveFormat(int format) { H().saveFormat = format; }
int defaultSaveFormat() { return H().saveFormat; }

// Documents are closed before the modules are unloaded, because closing sends them kUnloadDwgMsg
// and calls free functions that may be module code.
void shutdownHost()
{
    setHostThread(false, 0);
    raiseEditor([](EditorReactor* r) { r->beginQuit(); });
    broadcastMessage(kQuitMsg, nullptr);
    while (!H().docs.empty()) closeDocument(H().docs.back());
    for (Module* m : std::vector<Module*>(H().modules)) {
        // unloadModule refuses a locked module, so each is unlocked first; at shutdown all of them
        // have to go.
        m->info.unlocked = true;
        unloadModule(m->info.path);
    }
    clearLisp();
    resetInput();
    unloadAllMenus();
    if (H().mainWnd) sys::destroyWindow(H().mainWnd);
    H().mainWnd = H().viewWnd = H().statusWnd = 0;
}

// Windows: the main window titled with the program and the drawing, the
// document view (characters sent to it are typed input) and the status bar.
void createHostWindows()
{
    // A second call does nothing while the windows exist.
    if (H().mainWnd) return;
    // The classes outlive shutdownHost, which resets the window handles but not this flag; the
    // windows can thus be made again without registering twice.
    static bool registered = false;
    if (!registered) {
        sys::registerClass("AfxMDIFrame", frameProc);
        sys::registerClass("AfxFrameOrView", viewProc);
        sys::registerClass("msctls_statusbar32", sys::defWindowProc);
        registered = true;
    }
    H().mainWnd = sys::createWindow("AfxMDIFrame", "cadconsole", sys::WS_OVERLAPPEDWINDOW | sys::WS_VISIBLE,
                                    {0, 0, 1600, 900});
    H().viewWnd = sys::createWindow("AfxFrameOrView", "", sys::WS_CHILD | sys::WS_VISIBLE, {0, 0, 1600, 870},
                                    H().mainWnd, 0xE900);
    H().statusWnd = sys::createWindow("msctls_statusbar32", "", sys::WS_CHILD | sys::WS_VISIBLE,
                                      {0, 870, 1600, 900}, H().mainWnd, 0xE801);
    updateMainWindowTitle();
    // Done last, because it hands over the main window's handle, which must exist by then.
    setHostThread(true, H().mainWnd);
}

std::uintptr_t mainWindow() { return H().mainWnd; }
std::uintptr_t documentWindow() { return H().viewWnd; }

void updateMainWindowTitle()
{
    if (!H().mainWnd) return;
    std::string title = "cadconsole";
    if (H().current) title += " - [" + H().current->title() + "]";
    sys::setWindowText(H().mainWnd, title);
    sys::setWindowText(H().viewWnd, H().current ? H().current->title() : "");
}

void pumpMessages()
{
    // Host calls are run even when there are no windows; the rest needs them.
    runHostCalls();
    if (!H().mainWnd) return;
    // A driver's mouse and keys come one at a time, each handled before the
    // next, as a person's would.
    ui::Driver* driver = ui::Driver::current();
    // Empties the message queue, then lets the driver make one input step, and starts over for the
    // messages this brought. It ends without a driver, when handling a message replaced it, or
    // when stepInput has nothing more.
    do {
        sys::Msg m;
        while (sys::peekMessage(m))
            if (!filterWinMsg(m)) sys::dispatchMessage(m);
    } while (driver && driver == ui::Driver::current() && driver->stepInput());
    const std::u16string status = statusBarText();
    // Remembers the last text shown, so the status bar's window is written to when the text
    // changes and not at every pump.
    static std::u16string shown;
    if (status != shown) {
        shown = status;
        sys::setWindowText(H().statusWnd, sys::fromUtf16(status));
    }
}

}  // namespace cad
