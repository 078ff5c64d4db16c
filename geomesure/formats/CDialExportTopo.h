// CDialExportTopo: the ASCII line formats of points and field books, and
// the column list of the point import. One shared instance,
// g_DialExportTopo, carries them for the whole library: the record writers
// read their line format from it and the point import its column list.
//   Export format: characters copied, fields "%" code "(" width
//   ["." decimals] ")" (a negative width aligns to the right) or "%" and a
//   two-character code. Import list: "Nom=Code,Code,,,Code" (an empty code
//   skips its column). A text "key=format" is used after the "=".
//   The proposed formats are the entries of the settings "TOPO", sections
//   [EXPORT_POINT], [EXPORT_STATION], [EXPORT_VISEE] and [IMPORT_POINT]
//   (stores L then R); the chosen ones last as long as the instance.
//   Flags: bit 1 the formats were read back from the dialog at least once,
//   bit 2 the dialog is shown to confirm an export.
//   The dialog (template 135): the four format lists (editable, filled
//   from the settings), the separator list of the import, the action
//   buttons (disabled while confirming an export), a hint per control in
//   the title, F1 the help topic "DIAL_ExportTopo". The action buttons
//   work on the owner's pages; without an owner they do nothing.
//   Threads: one thread.
#pragma once

#include <cstdint>

#include "geomesure/api.h"
#include "widgal/mfc/CComboBox.h"
#include "widgal/mfc/afxtypes.h"
#include "widgal/widgets/uitypes.h"

#include "geomesure/formats/ProprietaireExport.h"

class GEOMESURE_API CDialExportTopo : public ui::Dialog {
public:
    explicit CDialExportTopo(CWnd* parent = nullptr);
    ~CDialExportTopo() override;

    // Shows the dialog modally: 1 (OK) or 2 (cancelled). Reading the
    // controls back sets flag bit 1.
    virtual int DoModal();
    // Before the first line of an ASCII export: unless the formats were
    // read back already, the dialog is shown marked as an export (bit 2).
    // 1 when confirmed, else 0.
    int ConfirmeExport();
    // Fills one list with the settings entries of the section ("key=value"
    // items; the current text first when the list is empty): the number of
    // items; 0 for a null list or section.
    int RemplirComboIni(CComboBox* combo, const char* section);
    // The separator chosen in the separator list's text: 0 (chosen from
    // the file) for an empty text or one beginning with "AUT" in any case,
    // the blank for "espace", else its first character.
    static char SeparateurDe(const char* text);
    int ToArray(CStringArray&) { return 1; }
    int FromArray(CStringArray&) { return 1; }

    void doDataExchange(ui::DataExchange& dx) override;
    bool onInitDialog() override;
    LRESULT windowProc(unsigned message, WPARAM wParam, LPARAM lParam) override;
    bool preTranslateMessage(sys::Msg& msg) override;
    int OnHelpInfo();
    void OnBnClickedBexportPoints();
    void OnBnClickedBexportCarnet();
    void OnBnClickedBimportPoints();
    void OnBnClickedOk();
    // The hint of a control.
    static const char* Aide(int id);
    std::string_view typeName() const override { return "CDialExportTopo"; }

    std::int32_t m_Flags = 0;
    ProprietaireExport* m_pOwner = nullptr;
    CString m_ExportPoint;
    CString m_ExportStation;
    CString m_ExportVisee;
    CString m_ImportPoint;

private:
    CComboBox m_Listes[4];
    CComboBox m_Separateur;
};

extern GEOMESURE_API CDialExportTopo g_DialExportTopo;
