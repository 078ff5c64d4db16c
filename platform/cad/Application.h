// Plug-ins and documents of the CAD host.
//   A plug-in is a shared module with one entry point, extern "C"
//   int acrxEntryPoint(int message, void* packet), that receives the
//   application messages below. loadModule opens
//   it (dlopen), sends kInitAppMsg with the module's handle as packet, then
//   kLoadDwgMsg for each open document (packet: the Document). A module
//   that answers kInitAppMsg with kRetError refuses to start: it is closed
//   at once and loadModule answers RTERROR. unloadModule
//   is refused while the module has not unlocked itself; it sends
//   kUnloadAppMsg, then removes whatever commands and LISP functions the
//   module left defined, and closes it.
//   Documents: one database each, the current one being the working
//   database of the entity-list functions. Opening and new send
//   kLoadDwgMsg to every module; closing sends kUnloadDwgMsg, then frees
//   the data plug-ins attached to the document.
//   Failure: RTNORM / RTERROR with a line on the command line; nothing
//   throws. Threads: the host's thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cad/Object.h"
#include "platform/cad/api.h"

namespace cad {

class Database;

// Application messages, with the platform's numbers.
enum AppMessage : int {
    kNullMsg = 0,
    kInitAppMsg = 1,
    kUnloadAppMsg = 2,
    kLoadDwgMsg = 3,
    kUnloadDwgMsg = 4,
    kInvkSubrMsg = 5,
    kCfgMsg = 6,
    kEndMsg = 7,
    kQuitMsg = 8,
    kSaveMsg = 9,
    kDependencyMsg = 10,
    kNoDependencyMsg = 11,
    kOleUnloadAppMsg = 12,
    kPreQuitMsg = 13,
    kInitDialogMsg = 14,
    kEndDialogMsg = 15,
    kSuspendMsg = 16,
};
using EntryPoint = int (*)(int message, void* packet);
// Answers of the entry point (only kInitAppMsg's is read).
enum AppRetCode : int { kRetOK = 0, kRetError = 3 };

struct CAD_API ModuleInfo {
    std::string path;  // Windows form
    void* handle = nullptr;
    bool unlocked = false;
    bool mdiAware = false;
};
// Loads a module by its Windows path; RTNORM, RTERROR (not found, no entry
// point, already loaded).
CAD_API int loadModule(std::string_view path);
CAD_API int unloadModule(std::string_view path);
CAD_API std::vector<ModuleInfo> loadedModules();
// Called by a module with the handle it received with kInitAppMsg.
CAD_API bool unlockApplication(void* appHandle);
CAD_API bool lockApplication(void* appHandle);
CAD_API bool registerAppMDIAware(void* appHandle);
// Sends a message to every module (kQuitMsg, kSaveMsg ...).
CAD_API void broadcastMessage(int message, void* packet = nullptr);

// Idle callbacks: run when the host waits for input.
using IdleCallback = void (*)();
CAD_API bool registerOnIdle(IdleCallback fn);
CAD_API bool removeOnIdle(IdleCallback fn);
CAD_API void runIdle();

// Demand-load records in the registry (HKEY_LOCAL_MACHINE under
// registryProductRootKey() "\Applications\<app>"): DESCRIPTION, LOADCTRLS
// (the load reasons), LOADER (the module), and the command groups and
// command names of the application.
CAD_API std::string registryProductRootKey();
CAD_API bool writeDemandLoad(std::string_view appName, std::string_view description,
                             int loadCtrls, std::string_view modulePath);
CAD_API bool writeDemandLoadGroup(std::string_view appName, std::string_view groupName);
CAD_API bool writeDemandLoadCommand(std::string_view appName, std::string_view globalName,
                                    std::string_view localName);
// Modules whose records ask to be loaded at start-up (LOADCTRLS bit 2).
CAD_API std::vector<std::string> demandLoadAtStartup();

// Documents.
enum class LockMode { None = 0, AutoWrite = 1, NotLocked = 2, Write = 4, ProtectedAutoWrite = 8, Read = 32, Exclusive = 64 };
// Save formats (the platform's numbers of the save-as types).
enum SaveFormat : int { kR12Dxf = 1, k2000Dwg = 12, k2004Dwg = 24, k2007Dwg = 36, k2010Dwg = 48, k2013Dwg = 60, kNative = 60 };

class CAD_API Document {
public:
    Database* database() const { return db_; }
    // Windows path ("" for a drawing never saved) and the name shown.
    const std::string& fileName() const { return fileName_; }
    std::string title() const;
    bool isLocked() const { return lockCount_ > 0; }
    // Data a plug-in attaches by key; freed with freeFn when the document
    // closes (or when replaced).
    void setData(const void* key, void* data, void (*freeFn)(void*));
    void* data(const void* key) const;
    struct Impl;
    Impl* impl() const { return impl_; }

private:
    friend struct DocumentAccess;
    Document() = default;
    ~Document();
    Database* db_ = nullptr;
    std::string fileName_;
    int lockCount_ = 0;
    Impl* impl_ = nullptr;
};

CAD_API Document* newDocument();
// Opens a DXF drawing (a Windows path). A drawing that cannot be read gives null; its reason (the file, the line
// or byte, and why) goes to why when given, else is printed. What a reading
// had to leave out is printed.
CAD_API Document* openDocument(std::string_view path, std::string* why = nullptr);
// Single-document mode (SDI 1): a drawing opened or started replaces the
// current one, which closes first (its close events, then the opening's);
// a drawing that does not read leaves the current one open. Otherwise the
// same as openDocument and newDocument.
CAD_API Document* replaceDocument(std::string_view path, std::string* why = nullptr);
CAD_API Document* replaceWithNewDocument();
// The platform's acedSyncFileOpen: opens a drawing in place of the current
// one (single-document mode) or beside it; RTNORM, RTERROR for a missing
// file or one that does not read.
CAD_API int syncFileOpen(std::string_view path);
// Saves under its name, or under path in a format (a version of DXF).
CAD_API int saveDocument(Document* doc);
CAD_API int saveDocumentAs(Document* doc, std::string_view path, int format = kNative);
CAD_API int closeDocument(Document* doc);
CAD_API Document* curDocument();
CAD_API int activateDocument(Document* doc);
// Current without activation (the platform's setCurDocument).
CAD_API int setCurDocument(Document* doc);
CAD_API std::vector<Document*> documents();
CAD_API Document* documentOf(const Database* db);
// Locks: counted; RTNORM, RTERROR for a null document.
CAD_API int lockDocument(Document* doc, LockMode mode = LockMode::Write);
CAD_API int unlockDocument(Document* doc);
// Queues a command string for a document (run after the current command).
CAD_API int sendStringToExecute(Document* doc, std::u16string_view text, bool activate = true,
                                bool wrapUpInactiveDoc = false, bool echo = true);
// Default save format of the host (SAVEAS and QSAVE without a format).
CAD_API void setDefaultSaveFormat(int format);
CAD_API int defaultSaveFormat();

// The host's windows on the message bus: the main window (class
// "AfxMDIFrame", titled "cadconsole - [drawing]"), its document view
// ("AfxFrameOrView": characters and Escape sent to it are typed input) and
// its status bar ("msctls_statusbar32", the progress meter's text).
CAD_API void createHostWindows();
CAD_API std::uintptr_t mainWindow();
CAD_API std::uintptr_t documentWindow();

// Closes every document and unloads every module (end of a session).
CAD_API void shutdownHost();

}  // namespace cad
