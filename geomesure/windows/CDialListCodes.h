// CDialListCodes: the code-column chooser (template 133). It lists the
// code table's entries of the chosen group (and, when asked, only those
// the target list's table uses) and inserts the selected codes as new
// columns before the target column, adds them after the last one, or
// (a negative target column) merges them into that column. The target
// list's layout goes through its display definition and the columns are
// rebuilt from it; the dialog ends with OK when the layout changed.
//   Threads: the user-interface thread.
#pragma once

#include <vector>

#include "geomesure/api.h"
#include "widgal/widgets/uitypes.h"

class VAdudListCtrl;

class GEOMESURE_API CDialListCodes : public ui::Dialog {
public:
    explicit CDialListCodes(CWnd* parent = nullptr);

    std::intptr_t DoModal() { return doModal(); }
    bool onInitDialog() override;
    // Refills the code list from the group and the used-only box.
    void Remplir();
    void OnValider();
    // Puts the codes (in order) into the target list's layout and rebuilds
    // its columns: true when the layout changed.
    bool Applique(const std::vector<int>& codes);
    std::string_view typeName() const override { return "CDialListCodes"; }

    VAdudListCtrl* m_pList = nullptr;
    int m_Colonne = 0;                // target column; negative: merge into -m_Colonne
    std::vector<int> m_Affiches;      // the codes of the rows shown

private:
    ui::ListView m_Codes;
};
