// CGesUlme: the static entry to the office-management window and to the two
// web map dialogs, for the CAD plug-in, the control's pages and the
// library's own pages. One office window and at most one map dialog of
// each kind per process; the map dialogs are kept in vfVar with the path
// of the library that made them.
//
//   Display modes (IEMODE of "GESULME" [GEOPORTAIL] / [GEOFONCIER], L then
//   R, when the mode given is negative; else m_InitGeoPortail or
//   m_InitGeoFoncier): bit 1 or 2 shows the dialog, with bit 4 in a
//   browser window of its own (CNavigateurExterne); neither creates the
//   object only.
//   GetGesUlme (letters, chantier): 'T' ";" + the affair's title (the
//   chantier's when none), 'C' ";" + "Commune(s):" and each commune's name
//   (the code when unknown) + "/"; the leading ';' removed. The chantier's
//   reference reaches SQL only as a bound value. The text lives until the
//   next call.
//   GesulmeDispatch (key, page): "GEOPORTAL" only; attaches a geoportal
//   dialog to a page of this process shown elsewhere (a platform/web page
//   in place of the browser's automation object).
//   GesUlmeCmde (command, argument, flags): flags 1 the office window's
//   GesulmeCmde, 2 the geoportal dialog's CGeolocCmde; flags 0: "EXE"
//   ("GESULME", "GEOPORTALULME": "%s:OK" when the window was obtained),
//   "GEOPORTAL_VER" (only for the library that made the geoportal
//   dialog: vfVar.VersionGeoportail, then InitIHTML(1) on both dialogs).
// Threads: the thread that owns the windows.
#pragma once

#include <cstdint>

#include "tavikgen/api.h"
#include "widgal/mfc/afxtypes.h"
#include "widgal/widgets/uitypes.h"

class CDialGesUlme;
class CGeoPortailDlg;
class CGeoFoncierDlg;
class Cchantier;
namespace web {
class Page;
}

class TAVIKGEN_API CGesUlme {
public:
    CGesUlme() = delete;

    static int m_InitGeoPortail;
    static int m_InitGeoFoncier;

    static ::CDialGesUlme* CDialGesUlme(HWND parent, int flags);
    static std::intptr_t CDialGesUlmeDoModal();
    static void DeleteCDialGesUlme();
    static ::CGeoPortailDlg* CGeoPortailDlg(HWND parent, int mode);
    static ::CGeoFoncierDlg* CGeoFoncierDlg(HWND parent, int mode);
    static std::intptr_t CGeoPortailDlgDoModal();
    static void DeleteCGeoPortailDlg();
    static void DeleteCGeoFoncierDlg();
    static int ZoomCGeop(double* point);
    static int DrawAffaires(int where, int what, double* box);
    static int UpdateListAffaires();
    static const char* GetGesUlme(const char* letters, Cchantier* chantier);
    static int GesulmeDispatch(const char* key, web::Page* page);
    static CString GesUlmeCmde(const char* commande, const char* argument, long flags);
};
