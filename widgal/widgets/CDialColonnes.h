// CDialColonnes: the column chooser of the header menu ("Choisir les
// colonnes"): a check box per column of a list from m_nFirstCol on,
// ticked for the columns shown; OK hides the unticked columns (their width
// kept) and shows the ticked ones (at least 20 pixels), then saves the
// list's layout. Cancel changes nothing. Dialog template 243.
#pragma once

#include "widgal/api.h"
#include "widgal/widgets/CVekListCtrl.h"

class WIDGAL_API CDialColonnes : public ui::Dialog {
public:
    explicit CDialColonnes(CWnd* parent = nullptr);

    std::intptr_t DoModal() { return doModal(); }
    void doDataExchange(ui::DataExchange& dx) override;
    void onOK() override;
    std::string_view typeName() const override { return "CDialColonnes"; }

    CVekListCtrl m_List;
    CVekListCtrl* m_pList = nullptr;  // not owned
    int m_nFirstCol = 1;
};
