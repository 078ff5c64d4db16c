// CHtml: the HTML scripting object ("tavik.Html", dual interface IHtml,
// dispatch ids 1 to 58 without 50), through which page scripts and the
// plug-in drive the calling thread's template (ModeleCourant).
//   The site: a page that makes the object gives it its window (Mep,
//   ExecWb and a page's own paths and rights go by it); C++ callers give
//   none and keep any path.
//   Files by handle: a process-wide table of 20 slots under a lock; a
//   handle is the slot plus one (1 to 20), 0 none.
//   MyStreamOnCString: a stream over a text (writes append, Unicode made
//   ANSI without its byte-order mark; a full read rewinds and empties).
//   Every method returns success unless its table row says otherwise, and
//   never throws to its caller: a fault becomes its failure status.
// Threads: apartment: the object belongs to the thread that made it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "control/api.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Hosting.h"

inline constexpr const char* kClsidHtml = "{4B1AC0FB-956C-42EB-9048-A5245FA97172}";
inline constexpr const char* kIidHtml = "{2AFE3936-78CB-47DA-8862-C64E578FC45C}";

class CONTROL_API MyStreamOnCString {
public:
    // Writing: bytes of Unicode text (a byte-order mark, or every other byte
    // zero) become Windows-1252, the mark dropped; others are appended.
    void Write(const void* octets, std::size_t n);
    // The text from the read position; once all is read, rewinds and empties.
    std::size_t Read(void* out, std::size_t n);
    const std::string& Texte() const { return m_Texte; }

private:
    std::string m_Texte;
    std::size_t m_Lu = 0;
};

class CONTROL_API CHtml : public com::Object, public com::ObjectWithSite, public com::ObjectSafety {
public:
    CHtml();
    ~CHtml() override;

    void setSite(com::Dispatch* site, std::string_view adresse) override;
    bool safeForPage(std::string_view adresse) override;

    // Objects alive (DllCanUnloadNow).
    static std::atomic<long> s_Objets;

    // The page hosting the object, its address ("" for a C++ caller).
    com::Dispatch* Site() const { return m_pSite.get(); }
    const std::string& AdresseSite() const { return m_strAdresse; }

private:
    // A path from the hosting page that it may not name (refused paths
    // answer as failed opens).
    bool refuse(const std::string& chemin) const;
    com::Ptr<com::Dispatch> m_pSite;
    std::string m_strAdresse;
};

// The file table (tests): whether a handle is open.
CONTROL_API bool handleOuvert(int handle);
