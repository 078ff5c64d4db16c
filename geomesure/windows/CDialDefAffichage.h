// CDialDefAffichage: a table window's display configuration (template 132):
// its column layout, its line filters (point number and code limits,
// hidden record types, smart filter), its display mode (bit 0: quality
// records "Q" shown whole; bit 1: stations too) and its page length. The
// owning windows apply the filters; this class holds, shows and stores them.
//   Configuration text: "Nmin;Nmax;Cmin;Cmax;hidden types;layout;smart
//   filter;display mode;lines per page".
//   Layout: one piece per column, "codes joined by ','[:width]!".
//   Stored configurations: settings "TOPO", section = the family
//   ("VIEW_STANDARD" by default), key = the name, value = the description
//   (";" as blanks) ";" the configuration text; written to the local store,
//   read from the local store then the reference one. "LASTCONFIG" holds
//   the last one used, "DEFAULT" the default one.
//   Messages: "Pas de NOM ni de Titre" (a button with an empty name).
//   Threads: the user-interface thread.
#pragma once

#include <string>

#include "geomesure/api.h"
#include "widgal/widgets/uitypes.h"

class CVekListCtrl;

class GEOMESURE_API CDialDefAffichage : public ui::Dialog {
public:
    explicit CDialDefAffichage(CWnd* parent = nullptr);

    std::intptr_t DoModal();
    CString GetConfigString() const;
    // Fewer than six fields change nothing.
    void SetConfigString(const char* text);
    // 1 when a stored configuration was loaded; name "*" the last used.
    int ConfigLoad(const char* family, const char* name);
    int ConfigSave(const char* family, const char* name, const char* description);
    // The list's columns (display order, from its first data column) as
    // the layout, which it also becomes.
    CString ListColumnsToASCII(CVekListCtrl* list);
    // Rebuilds the list's columns from the layout; the number of columns.
    int ListColumnsFromASCII(CVekListCtrl* list);
    // A short description of the filters, "" without any.
    CString getStringFiltres() const;

    // ---- dialog
    bool onInitDialog() override;
    void doDataExchange(ui::DataExchange& dx) override;
    bool preTranslateMessage(sys::Msg& msg) override;
    LRESULT windowProc(unsigned message, WPARAM wParam, LPARAM lParam) override;
    std::string_view typeName() const override { return "CDialDefAffichage"; }
    void OnCharger();
    void OnSauver();
    void OnSupprimer();
    void OnDefaut();
    void OnListeConfigs();
    void OnChoixConfig();
    void OnMenuTypes();
    // The hint of a control, shown in the title.
    static const char* Aide(int id);

    CString m_Famille = "VIEW_STANDARD";
    CString m_Nom;
    CString m_Description;
    CString m_Affichage;
    CString m_AffichageStandard;
    CString m_NoMin, m_NoMax, m_CodeMin, m_CodeMax;
    CString m_TypesCaches;
    CString m_LignesPage;
    int m_FiltreIntelligent = 0;
    int m_ModeAffichage = 0;

private:
    // The name typed or chosen; false (with the message) when empty.
    bool nomLu();
    ui::ListView m_Types;
    bool m_TypesRemplis = false;
};

// The record types of the type list, "letter:description".
GEOMESURE_API extern const char* const g_TypesEnregistrement[15];
