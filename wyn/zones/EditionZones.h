// The two small dialogs of the zones dialog: the edition of one row
// (template 169: file, title, zone name and type, and two bulk changes
// over the selected rows) and the duplication mode (template 168: six
// choices between the original zone and the current one, one bit each).
//   Strings: Windows-1252. Threads: the host's main thread only.
#pragma once

#include <string>

#include "widgal/widgets/uitypes.h"

class GestionZone;

class CEditZone : public CDialog {
public:
    static constexpr int IDD = 169;
    static constexpr int IDC_FICHIER = 1033, IDC_TITRE = 1034, IDC_ZONE = 1035, IDC_TYPE = 1036,
                         IDC_CHANGE_DOSSIER = 1148, IDC_CHANGE_TITRE = 1149;

    explicit CEditZone(GestionZone* gestion);
    int DoModal() { return static_cast<int>(doModal()); }
    void doDataExchange(ui::DataExchange& dx) override;
    void ChangeDossierSelection();
    void ChangeTitreSelection();

    int m_Ligne = -1;
    GestionZone* m_pGestion;
    std::string m_Zone, m_Titre, m_Fichier, m_FichierInitial, m_FinTitre;
};

class CModZon : public CDialog {
public:
    static constexpr int IDD = 168;

    CModZon();
    int DoModal() { return static_cast<int>(doModal()); }
    void doDataExchange(ui::DataExchange& dx) override;

    int m_Mode = 0;
};
