// CDudi: the cadastral web service ("DUDI") driven from a scriptable HTML
// dialog. The library's page script (HTML resource 243, ScriptDudi) runs
// in the service's pages; its functions fill the site's search forms, say
// when the answers are there and give the result tables, which become
// record lines (DudiTextes.h): PARC: the parcel, PROP: its owners, LOTS:
// its units, PROL: the owners of each unit.
//
//   Settings "GESULME" [DUDI] (L then R): VISIBLE (show command of the
//   window, 0 hidden), PrenomMinuscules (g_DudiPrenoms), SPDCLINK00 ...
//   SPDCLINK09 (start addresses tried in turn, used from 10 characters),
//   SPDCLINK (start address when the dialog opens without one). No address
//   is built in; the login is the site's own, typed in the visible window.
//   Opening (CreateCDudi): flags bit 0, 1 or 3 open the service; bit 3
//   also waits (16 s) for the working frame and its search form, trying
//   the next start address otherwise (10 tries in all). The link index
//   survives closings.
//   Owners pages: fetched by the page script from "cdc_titulaires.asp"
//   beside the working frame's page (the service's own host).
//   Errors of a query: one "ERR:" line in the output, counted in
//   m_nErreurs and kept in m_Erreurs.
//
// Exports (ExportsDudi.cpp) of the lines of a parcel key list (14
// characters: INSEE 5, prefix and section 5, number 4; then a mark: 0 not
// for the portal, 1 for it, 3 also the parcels tab's current row).
//   UpdateExcel: "DUDI_<affair>.XLS" in the affair's service folder +
//   "BUREAUTIQUE\" (c:\TEMP\ without one), made from "ACCESS\DUDI\DUDI.XLS"
//   of the reference folder or the setting PATH_SPDCXLS (over 10
//   characters); sheets PARAM, PARCELLES, LOTS, PERSONNES, REL_PERS,
//   ILOT_PERS, rows found again by their keys. The rows written.
//   UpdateAccess: a land-consolidation file (COMMUNES, PApport, LIEUDITS,
//   ZEVPapport, Personnes, FOLIOS, COMPTES) chosen in the file dialog (a
//   new one copied from the reference "ACCESS\Remembrement.mdb"); without
//   keys, the parcels of its query ReqDudi, or of a query the user types,
//   which must be one SELECT and is read only. One account per owner set
//   (items "%06d:" + two right characters + "|", sorted). 0.
//   Owners' buffer: every record line, in a new file of the user alone
//   (mode 0600) "~DUDI_BUFFER_<pid>_<n>.TXT" of the temporary folder (TEMP,
//   TMP, else C:\TEMP); kept and opened when flags bit 1 opens the
//   results, else removed.
//   Flags of both: bit 0 closes the service at the end, bit 1 opens what
//   was written. Values reach SQL only as bound parameters.
//   Errors of the service: appended to <output without extension>
//   "_Errors.TXT", shown in the editor, then "Attention il y a %d ERREURS ".
// Threads: the user-interface thread; waits pump its messages.
#pragma once

#include "tavikgen/html/CMyDHtmlDialog.h"
#include "tavikgen/parcelles/DudiTextes.h"
#include "widgal/db/adotypes.h"
#include "widgal/mfc/afxtypes.h"

constexpr int IDD_DUDI = 102;
constexpr int IDR_HTML_DUDI = 243;

class TAVIKGEN_API CDudi : public CMyDHtmlDialog, public CDudiChamps {
public:
    explicit CDudi(ui::Hwnd parent = 0);
    ~CDudi() override;

    // The one dialog of the process, opened as flags ask (see the head).
    static CDudi* CreateCDudi(ui::Hwnd parent, int flags);
    // Logs out of the site and destroys the window (the object stays).
    void CloseDudi();
    // Appends the record lines of one parcel to out. flags: 1 parcel row,
    // 2 its owners (with 1), 4 units, 8 owners of each unit (with 4).
    // 1 when the parcel row was found, else the owner lines added.
    int GetParcelle(CStringArray& out, const char* insee, const char* section, const char* number, int flags);
    // The exports (see the head); requete: GetParcelle's flags.
    int UpdateExcel(CStringArray& keys, const char* affaire, int flags, int requete);
    // connexion: an open connection to the file, used and left open.
    int UpdateAccess(CStringArray& keys, const char* affaire, int flags, int requete, _ConnectionPtr* connexion);
    // One PARAM row of the workbook (flags bit 0 keeps a value that is not
    // empty): 0, or the code of the failed opening.
    static long MajParamXls(_ConnectionPtr& classeur, const char* key, const char* value, int flags);

    int SetBaseHtml(int) override;
    bool OnInitDialog() override;
    void OnNavigateComplete(const CString& url) override;
    void OnDocumentComplete(const CString& url) override;
    void OnOK() override {}
    void OnCancel() override {}
    std::string_view typeName() const override { return "CDudi"; }

    // The cadastral web service kind of the HTML dialogs.
    int m_Sorte = 3;
    int m_nLien = 0;
    int m_nErreurs = 0;
    CString m_Erreurs;

    static CDudi* g_FirstDudi;
    // The show command read from VISIBLE.
    static int s_Visible;

private:
    void Erreur(CStringArray& out, const CString& ligne);
    bool Ouverte() const;
    void Oublie();
};

// The page script (resource 243).
TAVIKGEN_API const char* ScriptDudi();
