// CDialAdoList: the drop-down of a database combo box (CAdoComboBox): a
// borderless, resizable pop-up (template 137) holding a database-bound
// list. One per combo box, made on first use, hidden between uses.
//   Escape hides it; losing the focus hides it and tells its owner when; a
//   click on a row or Enter picks the row: the owner shows the record,
//   hears onSelChange, and its parent gets CBN_SELCHANGE then CBN_SELENDOK
//   (posted). The mouse moving over the rows makes the row under it current.
#pragma once

#include "widgal/api.h"
#include "widgal/dbwidgets/CAdoListCtrl.h"

class CAdoComboBox;

class WIDGAL_API CDialAdoList : public ui::Dialog {
public:
    explicit CDialAdoList(CWnd* parent = nullptr);
    static CDialAdoList* CreateObject() { return new CDialAdoList(nullptr); }

    void doDataExchange(ui::DataExchange& dx) override;
    bool onInitDialog() override;
    void onOK() override;
    void onCancel() override;
    LRESULT windowProc(unsigned message, WPARAM wParam, LPARAM lParam) override;
    void OnWindowPosChanged();
    std::string_view typeName() const override { return "CDialAdoList"; }

    CAdoListCtrl m_List;
    CAdoComboBox* m_pOwner = nullptr;  // the box served, null while hidden
};
