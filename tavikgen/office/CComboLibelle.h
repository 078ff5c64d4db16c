// CComboLibelle: a database combo (CAdoComboBox) over a query of the office
// connection whose first column is both the value and the text shown, and
// a label window that shows the label (column INTILULE) of the chosen code.
//   Each time the combo's text changes (set by the program or the user) or
//   its value-changed message (359) comes, the label shows the INTILULE of
//   the list's row whose No equals the code, found as one quoted literal;
//   empty when no row has it or the code is empty.
//   CComboActivite and CAdoTypeClientComboBox are the combos of the
//   activity domains (GPARAM "DA"; drop-down size under
//   "GesUlmeCbActivite") and of the client types ("DO";
//   "GesUlmeCbDialTypeClient").
// Threads: the window's thread.
#pragma once

#include "tavikgen/api.h"
#include "widgal/dbwidgets/CAdoComboBox.h"

class TAVIKGEN_API CComboLibelle : public CAdoComboBox {
public:
    CComboLibelle() = default;
    ~CComboLibelle() override;

    // The base initialisation; with a query, the list opened on it (static,
    // read-only) and column "0" as link and display. The label may be null.
    int Initialise(CWnd* label, const char* query);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    std::string_view typeName() const override { return "CComboLibelle"; }

    // The label for the code now shown.
    void MajLibelle();

    CWnd* m_pLibelle = nullptr;  // not owned
};

class TAVIKGEN_API CComboActivite : public CComboLibelle {
public:
    int Initialise(CWnd* label);
};

class TAVIKGEN_API CAdoTypeClientComboBox : public CComboLibelle {
public:
    int Initialise(CWnd* label);
};
