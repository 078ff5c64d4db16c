// The framework's module state: what one library of the suite gives the
// dialogs it shows, its dialog templates by id, its strings by id and its
// named resources (bitmaps as PNG bytes, texts) by name and type.
//
//   Each library that owns resources has one state (WidgalModuleState,
//   TavikgenModuleState ...). A thread has a current state, the module
//   that supplies resources to the framework: the widget library's until
//   a scoped switch (AFX_MANAGE_STATE) makes another current up to the end
//   of its scope; switches nest and each puts back what it found, also
//   when the scope is left by an exception. A template or string that the
//   current module lacks is looked for nowhere else.
//   Exported entry points of a library that show its dialogs switch to its
//   state first, so that a child template (a file dialog's extra area) or
//   a resource text comes from that library whoever calls.
// Threads: the current state is per thread; the tables are read-only.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui/Dialog.h"
#include "widgal/api.h"

struct WIDGAL_API AFX_MODULE_STATE {
    const char* m_lpszName;  // the library ("Widgal", "Tavikgen")
    // The template of an id; false when the module has none.
    bool (*m_pfnTemplate)(int id, ui::DialogTemplate& out);
    // The string of an id; null or "" when none.
    const char* (*m_pfnString)(unsigned id);
    // The bytes of a named resource of a type ("BITMAP": PNG bytes, "HTML"
    // ...), names and types without regard to case; false when none.
    bool (*m_pfnRessource)(std::string_view name, std::string_view type, std::string& bytes);

    bool FindTemplate(int id, ui::DialogTemplate& out) const;
    std::string LoadString(unsigned id) const;  // "" when none
    bool FindRessource(std::string_view name, std::string_view type, std::string& bytes) const;
};

// A module as the platform's calls name it where a resource is asked for.
using HINSTANCE = const AFX_MODULE_STATE*;

// The calling thread's current state (the widget library's when no switch
// is in force); never null.
WIDGAL_API const AFX_MODULE_STATE* AfxGetModuleState();
// The module that supplies resources now: the current state.
WIDGAL_API HINSTANCE AfxGetResourceHandle();

// Makes a state current for the thread until the object is destroyed;
// null leaves the current one.
class WIDGAL_API AFX_MAINTAIN_STATE2 {
public:
    explicit AFX_MAINTAIN_STATE2(const AFX_MODULE_STATE* state);
    ~AFX_MAINTAIN_STATE2();
    AFX_MAINTAIN_STATE2(const AFX_MAINTAIN_STATE2&) = delete;
    AFX_MAINTAIN_STATE2& operator=(const AFX_MAINTAIN_STATE2&) = delete;

private:
    const AFX_MODULE_STATE* m_pPrevious;
};

#define AFX_MANAGE_STATE(p) AFX_MAINTAIN_STATE2 _afxModuleStateSwitch(p)

// The widget library's own state: its templates and strings (Ressources.h).
WIDGAL_C const AFX_MODULE_STATE* WidgalModuleState();
