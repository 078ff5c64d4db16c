// Dtitre: the small modal dialog (template 153) that asks for one line of
// text (modes 0 and 2, edit field 1017) or for one choice of a list (modes
// 1 and 3, the sorted drop-down list 1018). Mode 2 is the zone creation:
// the OK button reads "CREER ZONES" and the static 1086 shows an example
// built on the project's name. The caller fills the members before DoModal
// (1 OK, 2 Annuler) and reads m_Texte or m_TexteCombo after OK.
//   Strings: Windows-1252. Threads: the host's main thread only.
#pragma once

#include <string>

#include "widgal/mfc/CComboBox.h"
#include "widgal/mfc/afxtypes.h"
#include "widgal/widgets/uitypes.h"

class Dtitre : public CDialog {
public:
    static constexpr int IDD = 153;
    static constexpr int IDC_TEXTE = 1017, IDC_CHOIX = 1018, IDC_EXEMPLE = 1086;

    explicit Dtitre(HWND parent = 0);
    ~Dtitre() override;

    int DoModal() { return static_cast<int>(doModal()); }
    bool onInitDialog() override;
    void doDataExchange(ui::DataExchange& dx) override;

    CComboBox m_Combo;
    std::string m_Texte;
    std::string m_TexteCombo;
    int m_Mode = 0;
    std::string m_Titre;
    CStringArray m_Items;
    std::string m_Defaut;
    int m_Deroule = 0;
};
