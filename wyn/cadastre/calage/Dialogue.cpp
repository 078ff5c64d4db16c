// The calibration dialog's entry points that work on the sheets list: the
// current sheet, the selection of a sheet by name, the sheet of the current
// zone, the refresh, and the commands of the dialog that work on the
// records. The window itself is in Fenetre.cpp.
#include <string>

#include "fundal/system/DOS.h"
#include "platform/sys/encoding.h"
#include "platform/sys/msgbox.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/cadastre/calage/CalPlani.h"
#include "wyn/cadastre/calage/Fenetre.h"
#include "wyn/host/Invites.h"
#include "wyn/zones/DListFich.h"
#include "wyn/zones/GestionZone.h"

// Ties the calibration records held by g_pCalPlani to a dialog window that may be hidden or
// absent. Each sheet carries a selection flag, and m_pFeuille and m_pMesure point to the current
// sheet and measure; the window's LitChamps brings the flags in step with the lists, after which
// the commands here work on the flagged sheets and end with a refresh that does nothing without a
// window. The loading commands read a file, carry the coordinates over, recompute when Calcul Auto
// is on, and refresh.
CCalPlani* g_pCalPlani = nullptr;

void cal_plani_supprime()
{
    delete g_pCalPlani;
    g_pCalPlani = nullptr;
    cal_action_pendante = 0;
}

// Compares addresses and never reads through f, so it can be asked about a pointer whose sheet may
// already have been removed. Null gives false.
bool CCalPlani::Existe(const CFeuille* f) const
{
    if (!f) return false;
    for (const auto& p : m_Feuilles)
        if (p.get() == f) return true;
    return false;
}

CCalPlani::CFeuille* CCalPlani::FeuilleCourante(int bAssocie)
{
    CFeuille* f = nullptr;
    // With a window the focused row decides, and no focused row gives null, without falling back
    // on m_pFeuille. The stored pointer serves only when there is no window, and is checked with
    // Existe first.
    if (CCalPlaniFenetre* w = cal_fenetre(*this)) f = w->FeuilleFocus();
    else if (Existe(m_pFeuille)) f = m_pFeuille;
    if (f && bAssocie) f->AssocieImage();
    return f;
}

CCalPlani::CFeuille* CCalPlani::SelectionneFeuille(const char* nom)
{
    CCalPlaniFenetre* w = cal_fenetre(*this);
    if (w) w->LitChamps();
    const std::string cherche = nom ? nom : "";
    CFeuille* dernier = nullptr;
    // When several sheets bear the name, all are flagged and the last one becomes current. When
    // none does, every flag is cleared, the current sheet stays as it was and null is returned.
    for (const auto& f : m_Feuilles) {
        f->m_Selection = sys::equalsNoCase(f->NomFichier(), cherche) ? 1 : 0;
        if (f->m_Selection) dernier = f.get();
    }
    if (dernier) {
        // The current measure belongs to the former sheet, so it is dropped when the sheet
        // changes.
        if (m_pFeuille != dernier) m_pMesure = nullptr;
        m_pFeuille = dernier;
    }
    if (w) w->MarqueLignesFeuilles();
    return dernier;
}

void CCalPlani::Rafraichit(int portee)
{
    if (CCalPlaniFenetre* w = cal_fenetre(*this)) w->Rafraichit(portee);
}

CCalPlani::CFeuille* CCalPlani::CalageZoneCourante()
{
    CCalPlaniFenetre* w = cal_fenetre(*this);
    if (w) w->LitChamps();
    std::string fichier, zone, drapeaux, titre, date;
    if (!gestionZone || !gestionZone->LitZone("", fichier, zone, drapeaux, titre, date) || fichier.empty())
        return nullptr;
    CFeuille* f = LitCal(fichier.c_str(), 0);
    if (!f) return nullptr;
    f->AssocieImage();
    // The zone's sheet becomes the sole selection before the refresh, because the measures list is
    // filled from the selected rows.
    for (const auto& g : m_Feuilles) g->m_Selection = g.get() == f ? 1 : 0;
    m_pFeuille = f;
    m_pMesure = nullptr;
    Rafraichit(7);
    return f;
}

// --- The dialog's commands on the records.

void CCalPlani::CalculeSelection()
{
    for (const auto& f : m_Feuilles)
        if (f->m_Selection) {
            CalculeFeuille(f.get(), 0);
            ControleProximite(f.get());
        }
    Rafraichit(7);
}

namespace {

bool imageValide(const CCalPlani::CFeuille& f) { return !f.m_Image.isNull() && f.m_Image.isValid(); }

}  // namespace

void CCalPlani::SauveTout()
{
    bool images = false;
    for (const auto& f : m_Feuilles) {
        EcritCal(f.get());
        images = images || imageValide(*f);
    }
    // One question covers all the sheets, and it is skipped when none has a valid image. The CAL
    // files are already written by then, so answering no leaves only the images untouched.
    if (images &&
        sys::messageBox(0, "Appliquer ces calages aux IMAGES associées", "Wyn", sys::MB_YESNO) == sys::IDYES)
        for (const auto& f : m_Feuilles)
            if (imageValide(*f)) f->AppliqueAImage();
}

void CCalPlani::SauveSelection()
{
    bool images = false;
    for (size_t i = m_Feuilles.size(); i-- > 0;) {
        CFeuille* f = m_Feuilles[i].get();
        if (!f->m_Selection) continue;
        EcritCal(f);
        images = images || imageValide(*f);
    }
    if (images &&
        sys::messageBox(0, "Appliquer ces calages aux IMAGES associées", "Wyn", sys::MB_YESNO) == sys::IDYES)
        for (size_t i = m_Feuilles.size(); i-- > 0;)
            if (m_Feuilles[i]->m_Selection && imageValide(*m_Feuilles[i])) m_Feuilles[i]->AppliqueAImage();
}

void CCalPlani::AppliqueAuxImages()
{
    for (size_t i = m_Feuilles.size(); i-- > 0;)
        if (m_Feuilles[i]->m_Selection) m_Feuilles[i]->AppliqueAImage();
}

void CCalPlani::ChargeCal()
{
    DListFich liste("Liste des fichiers à Charger", "Fichiers de calage|*.cal|Zones DXF/DWG|*.dxf;*.dwg|Tous|*.*||",
                    nullptr, nullptr);
    liste.m_TypeCharge = 0;
    std::intptr_t r = liste.DoModal();
    // While m_Mode is set the dialog has closed to let SelectionMep run, and the same object is
    // then opened again. Only the last return value decides whether files are loaded.
    while (liste.m_Mode) {
        liste.SelectionMep();
        r = liste.DoModal();
    }
    if (r == 1) {
        liste.Rembobine();
        std::string chemin;
        while (const int k = liste.FichierSuivant(chemin))
            if (k == 'F') LitCal(chemin.c_str(), 1);
    }
    Rafraichit(7);
}

namespace {

// The current project's drive, folder and name with the extension.
std::string defautProjet(const char* extension)
{
    return std::string(DOS::GetPName(chtdef.m_NomCht.c_str(), "URN")) + extension;
}

// The file chosen in an open (ouvrir 1) or save dialog; empty when none.
std::string choisit(int ouvrir, const char* titre, const char* filtre, const char* extension, const std::string& defaut)
{
    CACADFileDialog d(ouvrir, extension, defaut.c_str(),
                      ouvrir ? OFN_HIDEREADONLY | OFN_FILEMUSTEXIST : OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filtre);
    d.m_ofn.lpstrTitle = titre;
    if (d.DoModal() != 1) return {};
    return d.GetPathName();
}

}  // namespace

void CCalPlani::ChargePointsXYZ()
{
    const std::string f = choisit(1, "Fichier de Coordonnées Terrain à Charger", "Fichiers XYZ|*.XYZ|Tous|*.*||",
                                  "XYZ", defautProjet(".XYZ"));
    // An empty name or a negative read result stops here, before any sheet is recomputed.
    if (f.empty() || LitPointsXYZ(f) < 0) return;
    ReporteCoordonnees();
    // Every sheet is recomputed, selected or not, since several sheets can share a ground point.
    if (m_bCalculAuto)
        for (const auto& s : m_Feuilles) CalculeFeuille(s.get(), 0);
    Rafraichit(7);
}

void CCalPlani::SauvePointsXYZ()
{
    const std::string f =
        choisit(0, "Sauver les Coordonnées Terrain sous", "Fichiers XYZ|*.XYZ|Tous|*.*||", "XYZ", defautProjet(".XYZ"));
    if (f.empty()) return;
    MoyennePoints(false);
    EcritPointsXYZ(f);
}

void CCalPlani::ChargeLiensTXT()
{
    // The links go to the first selected sheet, or to the first sheet in memory when none is
    // selected.
    CFeuille* f = nullptr;
    for (const auto& s : m_Feuilles)
        if (s->m_Selection) {
            f = s.get();
            break;
        }
    if (!f && !m_Feuilles.empty()) f = m_Feuilles.front().get();
    if (!f) {
        sys::messageBox(0, "Vous devez avoir une Feuille sélectionnée", "Wyn", sys::MB_OK);
        return;
    }
    f->AssocieImage();
    const std::string fichier = choisit(1, "Fichier de Coordonnées No x y z X Y Z à charger",
                                        "Fichiers TXT|*.txt|Tous|*.*||", "TXT", defautProjet(".TXT"));
    if (fichier.empty() || LitLiensTXT(f, fichier) < 0) return;
    ReporteCoordonnees();
    if (m_bCalculAuto)
        for (const auto& s : m_Feuilles) CalculeFeuille(s.get(), 0);
    Rafraichit(7);
}
