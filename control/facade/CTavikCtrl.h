// CTavikCtrl: the facade control ("TAVIK.tavikCtrl.1", dispatch interface
// _Dtavik, no events) through which the suite's pages reach settings,
// registry, files, the text windows, the shared exchange buffer, the
// default project, the address book, office management, invoice numbers,
// the request server, printing and the plug-in inside the CAD program.
//   Properties 1 to 20 (str1-5, double1-5, long1-5 of the control;
//   strexe and longexe in the general variables' request area; chtname,
//   chtservice, chttitre of the default project), methods 21 to 73 (51
//   and 52 do not exist).
//   The request area (fundvar): AccesRetour is the request number,
//   hWndDoc longexe, AccesTexte strexe, AccesFichier the request file.
//   Rights: a page that is not trusted (Confiance.h) gets E_ACCESSDENIED
//   from dosshell, DOSShellExecute, dosregocx, inisetreg and Wyn2000Post;
//   inisetreg writes the current user's root only (the others are
//   machine-wide: refused with one line); the settings methods take a
//   settings name, never a path; paths a page names stay on the suite's
//   drives. C++ callers (no page) are served in full.
//   Drawing: the control's rectangle white with an ellipse in it.
// Threads: apartment.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "control/api.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Hosting.h"
#include "platform/ui/Canvas.h"

inline constexpr const char* kClsidTavikCtrl = "{40ACFEB6-72DE-11D1-90AF-00C06C635909}";
inline constexpr const char* kIidDtavik = "{40ACFEB4-72DE-11D1-90AF-00C06C635909}";
inline constexpr const char* kIidDtavikEvents = "{40ACFEB5-72DE-11D1-90AF-00C06C635909}";
inline constexpr const char* kClsidTavikPropPage = "{40ACFEB7-72DE-11D1-90AF-00C06C635909}";

class CONTROL_API CTavikCtrl : public com::Object, public com::ObjectWithSite, public com::ObjectSafety {
public:
    CTavikCtrl();
    ~CTavikCtrl() override;

    void setSite(com::Dispatch* site, std::string_view adresse) override;
    bool safeForPage(std::string_view adresse) override;
    // Paints the control into its rectangle.
    void OnDraw(ui::Canvas& canvas, const ui::Rect& rect) const;
    bool Modifie() const { return m_bModifie; }

    static std::atomic<long> s_Objets;

    std::string str[5];
    double dbl[5] = {};
    long lng[5] = {};

private:
    // False (with E_ACCESSDENIED raised) for a page that is not trusted.
    void exigeConfiance(const char* methode) const;
    bool refuse(const std::string& chemin) const;
    com::Ptr<com::Dispatch> m_pSite;
    std::string m_strAdresse;
    bool m_bModifie = false;
};

// Wyn2000Post's bounded wait on "hWyn2000" (ms), 200; tests may shorten it.
CONTROL_API extern int g_AttenteWyn2000;
