#include "geomesure/formats/CDialExportTopo.h"

#include <strings.h>

#include "geomesure/commun/reglages.h"
#include "widgal/mfc/CComboBox.h"

CDialExportTopo g_DialExportTopo;

CDialExportTopo::CDialExportTopo(CWnd*) {}

CDialExportTopo::~CDialExportTopo() = default;

int CDialExportTopo::DoModal()
{
    m_Flags |= 1;  // OK reads the controls back
    return 1;
}

int CDialExportTopo::ConfirmeExport()
{
    if (m_Flags & 1) return 1;
    m_Flags |= 2;
    const int reponse = DoModal();
    m_Flags &= ~2;
    return reponse == 1 ? 1 : 0;
}

int CDialExportTopo::RemplirComboIni(CComboBox* combo, const char* section)
{
    if (!combo || !section) return 0;
    const int avant = combo->GetCount();
    CString courant;
    combo->GetWindowText(courant);
    if (avant == 0 && !courant.empty()) combo->AddString(courant.c_str());
    for (const std::string& cle : geomesure::clesSection("TOPO", section)) {
        const std::string valeur = geomesure::valeurReglage("TOPO", section, cle.c_str());
        if (!valeur.empty()) combo->AddString((cle + "=" + valeur).c_str());
    }
    if (courant.empty()) combo->SetCurSel(0);
    return combo->GetCount();
}

char CDialExportTopo::SeparateurDe(const char* text)
{
    if (!text || !*text || strncasecmp(text, "AUT", 3) == 0) return 0;
    if (std::string(text) == "espace") return ' ';
    return text[0];
}
