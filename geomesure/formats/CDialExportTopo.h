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
//   The dialog itself (its controls, buttons, hints and help) comes with
//   the windows; until then a showing takes its default button, OK, as
//   batch runs do.
//   Threads: one thread.
#pragma once

#include <cstdint>

#include "geomesure/api.h"
#include "widgal/mfc/afxtypes.h"

class CComboBox;
class CDialGeomesure;
namespace ui {
class Window;
}
using CWnd = ui::Window;  // the widget library's window

class GEOMESURE_API CDialExportTopo {
public:
    explicit CDialExportTopo(CWnd* parent = nullptr);
    virtual ~CDialExportTopo();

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

    std::int32_t m_Flags = 0;
    CDialGeomesure* m_pOwner = nullptr;
    CString m_ExportPoint;
    CString m_ExportStation;
    CString m_ExportVisee;
    CString m_ImportPoint;
};

extern GEOMESURE_API CDialExportTopo g_DialExportTopo;
