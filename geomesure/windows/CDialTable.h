// CDialTable: what the points page and the field-book page share: the
// page's main window, file, file date, reloading flag and refresh state;
// its display configuration; the save question; the reload of a file
// changed on disk; the display and cell-edit buttons; the hints in the
// main window's title; the configuration saved as "LASTCONFIG" when the
// page is destroyed.
//   Threads: the user-interface thread.
#pragma once

#include <cstdint>

#include "geomesure/api.h"
#include "geomesure/windows/CDialDefAffichage.h"
#include "widgal/widgets/uitypes.h"

class CDialGeomesure;
class CLinesBuf;
class VAdudListCtrl;

class CLineBuf;

// The filters of a display configuration that both lists share: type,
// devalidation, hidden letters, last computation (mode 1), beyond
// tolerance (mode 4), name range (when a name is given), code range.
bool FiltreCommun(CLineBuf* record, const CDialDefAffichage& config, const char* name);
// The type set of a filter mode: 2 "FCA", 3 "FCAI", else null.
const char* TypesDuMode(int mode);

class GEOMESURE_API CDialTable : public ui::Dialog {
public:
    CDialTable(int templateId, CWnd* parent);

    // The page's table and list, the list's control id.
    virtual CLinesBuf* Table() const = 0;
    virtual VAdudListCtrl& Liste() = 0;
    virtual int ListId() const = 0;
    // Reopens the page's file (no path, no flags).
    virtual int Recharge() = 0;
    virtual int UpdateDialog(int flags) = 0;
    // The hint of a control of the page.
    virtual CString Aide(int id) const = 0;

    int TestModifDate();
    void OnBnClickedBAffichage();
    void OnBnClickedCheckModif();
    // Shows the data again (the controls from the members).
    void Affiche() { if (isWindow()) updateData(false); }
    // The file's date remembered.
    void NoteDate();

    // "Sauver les modifications <quoi>[en "path"] ? ": 1 yes, 0 no, -1 cancel.
    int QuestionSauver(const char* quoi) const;
    // The proposed name: the chantier's folder + "VADUD\" + its name (or
    // "*" when asked and it has none) + ext.
    static CString NomChantier(const char* ext, bool etoile);
    // Where a converted file goes: its folder (+ "VAdud\" when that is the
    // chantier's folder), its name, ext.
    static CString CibleConversion(const CString& source, const char* ext);
    // The path without its extension.
    static CString SansExtension(const CString& path);
    static bool MemeTexte(const CString& a, const CString& b);
    static CString Extension(const CString& path);

    int m_nRefresh = -1;
    CDialGeomesure* m_pDialGeomesure = nullptr;
    CString m_FilePath;
    int m_nFlags = 0;
    std::int64_t m_FileDate = 0;
    CDialDefAffichage m_DefAffichage;

protected:
    // The page's own file read: it becomes the page's file, its display
    // line replaces the configuration (unless reloading), the table is
    // not modified and the date taken.
    void FichierPropreLu(const CString& path);
    // A converted table written to its target (question: asked when the
    // target exists, with the target and the source; No: no file).
    void EcritConversion(const CString& source, const char* ext, const char* question);
    // The table's display line for a save to path: the configuration for
    // the page's own extension (true), else none.
    bool LigneAffichage(const CString& path, const char* ext);
    // The cell-edit box and the window title, the list's styles.
    void EchangeCommun(ui::DataExchange& dx);
    void PrepareListe();
    // The list bound and its columns made, then the data shown.
    bool onInitDialog() override;
    void ConfigInitiale(const char* nom, const char* affichage);
    LRESULT windowProc(unsigned message, WPARAM wParam, LPARAM lParam) override;
    void onOK() override {}
    void onCancel() override;
    HWND* m_pDernierSurvol = nullptr;  // the class's process-wide memory
};
