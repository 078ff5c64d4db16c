// Zone creation, the edition of one row of the zones dialog and the
// duplication mode.
#include "wyn/zones/EditionZones.h"

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "fundal/system/DOS.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/messages.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/channels/Canaux.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/zones/Dtitre.h"
#include "wyn/zones/EntreeZone.h"
#include "wyn/zones/GestionZone.h"

namespace {

std::string majuscules(std::string s)
{
    // The mapping goes through code page 1252, the encoding of these strings, and the unsigned
    // cast keeps bytes above 0x7F from turning negative.
    for (char& c : s) c = static_cast<char>(sys::upperCp1252(static_cast<unsigned char>(c)));
    return s;
}

bool commencePar(const std::string& texte, const std::string& debut)
{
    return texte.size() >= debut.size() && sys::equalsNoCase(texte.substr(0, debut.size()), debut);
}

int boite(const std::string& texte, unsigned type) { return sys::messageBox(0, texte, "Wyn", type); }

// The title's tail from ",E:" on, "" when none.
std::string finTitre(const std::string& titre)
{
    // NouvellesZones appends this tail to the title typed by the user:
    // "Plan,voirie,E:LOT,D:07/03/2025,N:PC1" gives ",E:LOT,D:07/03/2025,N:PC1". The edition hides
    // it and puts it back unchanged.
    const size_t p = titre.find(",E:");
    return p == std::string::npos ? std::string() : titre.substr(p);
}

ui::DialogTemplate modeleEdition()
{
    using namespace ui;
    DialogTemplate t = dialogTemplate(
        CEditZone::IDD, "Edition Modification des \xE9l\xE9ments d'une zone", 300, 150, kModalDialogStyle,
        {label(-1, "Nom et Directory du fichier:", 7, 7, 120, 8),
         editBox(CEditZone::IDC_FICHIER, 7, 17, 286, 12, WS_BORDER | ES_AUTOHSCROLL),
         label(-1, "Titre de ce fichier:", 7, 33, 120, 8),
         editBox(CEditZone::IDC_TITRE, 7, 43, 286, 12, WS_BORDER | ES_AUTOHSCROLL),
         label(-1, "Nom de ZONE :", 7, 61, 60, 8), editBox(CEditZone::IDC_ZONE, 70, 59, 80, 12, WS_BORDER),
         label(-1, "Type de ZONE :", 160, 61, 60, 8),
         comboBox(CEditZone::IDC_TYPE, 222, 59, 71, 60, CBS_DROPDOWNLIST | WS_VSCROLL),
         pushButton(CEditZone::IDC_CHANGE_DOSSIER, "Changer Directory Sur S\xE9lection", 7, 85, 140, 14),
         pushButton(CEditZone::IDC_CHANGE_TITRE, "ChangerTitre Sur S\xE9lection", 153, 85, 140, 14),
         defPushButton(IDOK, "OK", 7, 128, 50, 14), pushButton(IDCANCEL, "Cancel", 63, 128, 50, 14)});
    // Index 7 is the type combo box, counted from 0 in the list above, so a control inserted
    // before it shifts this number. The order of the three items must stay that of the letters
    // "LIC" in doDataExchange.
    t.controls[7].items = {"Lecture", "Interactif", "Creation"};
    return t;
}

struct Choix {
    int id, bit;
    const char* libelle;
};
// One bit per choice, set for the original zone; 16 belongs to no button, so the toggling leaves
// it as it came. Some literals are cut after \xE9 because a following a, c or e would be read as
// another hexadecimal digit of the escape.
constexpr Choix kChoix[6] = {
    {1032, 1, "Saisie Symbole en mode Substitution et Substitution/Rotation ............"},
    {1037, 2, "Poursuite de TAVIKPOLY ............"},
    {1033, 4, "Cr\xE9" "ation de 3dface le long de Plines (Commandes en TRAITE-F)"},
    {1034, 8, "Copie et Copie/Rotation (Acc\xE8s sur Menu de PALETTE lisp:(sci)) ............"},
    {1035, 32, "D\xE9" "caler/Dupliquer (Acc\xE8s Menu_D\xE9roulant TRAITE-S) ............"},
    {1036, 64, "Regrouper Textes (Acc\xE8s Menu_D\xE9roulant TRAITE-S) ............"},
};

ui::DialogTemplate modeleMode()
{
    using namespace ui;
    std::vector<ControlSpec> c;
    for (int i = 0; i < 6; ++i) {
        c.push_back(label(-1, kChoix[i].libelle, 7, 9 + i * 18, 250, 8));
        c.push_back(pushButton(kChoix[i].id, "", 262, 7 + i * 18, 60, 14));
    }
    c.push_back(defPushButton(IDOK, "OK", 7, 118, 50, 14));
    c.push_back(pushButton(IDCANCEL, "Annuler", 63, 118, 50, 14));
    return dialogTemplate(CModZon::IDD, "Mode de dpulication d'objets inter zone", 330, 140, kModalDialogStyle,
                          std::move(c));
}

}  // namespace

// --- CEditZone

CEditZone::CEditZone(GestionZone* gestion) : CDialog(modeleEdition()), m_pGestion(gestion)
{
    handleCommand(IDC_CHANGE_DOSSIER, ui::BN_CLICKED, [this] { ChangeDossierSelection(); });
    handleCommand(IDC_CHANGE_TITRE, ui::BN_CLICKED, [this] { ChangeTitreSelection(); });
}

void CEditZone::doDataExchange(ui::DataExchange& dx)
{
    CVekListCtrl& l = m_pGestion->m_Liste;
    ui::ComboBox type(item(IDC_TYPE));
    if (!dx.saving()) {
        // The dialog edits the row that has the focus, not the selected ones; without such a row
        // it closes itself with -1 before anything is filled.
        m_Ligne = l.nextItem(-1, ui::LVNI_FOCUSED);
        if (m_Ligne < 0) {
            endDialog(-1);
            return;
        }
        const std::string t = l.itemText(m_Ligne, 5);
        // The first letter of column 5 gives the index in the combo box: "Interactif" gives 1. An
        // empty cell or another letter falls back on 0, "Lecture".
        const size_t k = t.empty() ? std::string::npos : std::string("LIC").find(t[0]);
        type.setCurSel(k == std::string::npos ? 0 : static_cast<int>(k));
        m_Fichier = l.itemText(m_Ligne, 0);
        m_Zone = l.itemText(m_Ligne, 1);
        m_Titre = l.itemText(m_Ligne, 9);
        // Filled once: a later refresh of the dialog changes m_Fichier but keeps the first file
        // name here.
        if (m_FichierInitial.empty()) m_FichierInitial = m_Fichier;
        m_FinTitre = finTitre(m_Titre);
        if (!m_FinTitre.empty()) m_Titre.resize(m_Titre.size() - m_FinTitre.size());
    }
    ui::ddxText(dx, IDC_ZONE, m_Zone);
    ui::ddxText(dx, IDC_TITRE, m_Titre);
    ui::ddxText(dx, IDC_FICHIER, m_Fichier);
    if (!dx.saving() || m_Ligne < 0) return;
    const int choisi = type.curSel();
    // Type, file and title go into the row before the zone name is checked, so they are kept even
    // when the new name is refused below.
    l.setItemText(m_Ligne, 5, choisi >= 0 ? type.lbText(choisi) : std::string("Interactif"));
    l.setItemText(m_Ligne, 0, m_Fichier);
    l.setItemText(m_Ligne, 9, m_Titre + m_FinTitre);
    const std::string ancien = l.itemText(m_Ligne, 1);
    // A name that differs only in case counts as unchanged and is not written. The test also makes
    // sure that the loop below cannot match the edited row itself.
    if (sys::equalsNoCase(m_Zone, ancien)) return;
    bool pris = false;
    for (int i = 0; i < l.itemCount(); ++i)
        if (sys::equalsNoCase(l.itemText(i, 1), m_Zone)) {
            boite("Le Nom de zone :'" + m_Zone + "' est d\xE9ja utilis\xE9 ; Changement Impossible ",
                  sys::MB_OK | sys::MB_ICONWARNING);
            pris = true;
        }
    if (pris) {
        m_Zone = ancien;
        return;
    }
    m_Zone = majuscules(m_Zone);
    // The drawing is renamed while the old name is still known; the cell in column 1 takes the new
    // name last.
    zone_prefixe_renomme(m_Zone.c_str(), m_pGestion->Dessin(), 0, ancien.c_str(), nullptr);
    l.setItemText(m_Ligne, 1, m_Zone);
}

void CEditZone::ChangeDossierSelection()
{
    // The folder is copied into a string before the loop, because the calls on each row reuse the
    // buffer of GetPName. The selected rows take this folder and keep their own name and
    // extension.
    const std::string dossier = DOS::GetPName(itemText(IDC_FICHIER).c_str(), "UR");
    CVekListCtrl& l = m_pGestion->m_Liste;
    for (int i = l.nextItem(-1, ui::LVNI_SELECTED); i >= 0; i = l.nextItem(i, ui::LVNI_SELECTED))
        l.setItemText(i, 0, dossier + DOS::GetPName(l.itemText(i, 0).c_str(), "NE"));
    m_pGestion->MajListe(1);
    m_pGestion->MajListe(0);
}

void CEditZone::ChangeTitreSelection()
{
    const std::string titre = itemText(IDC_TITRE);
    CVekListCtrl& l = m_pGestion->m_Liste;
    // Only the part before ",E:" is replaced; the tail of each selected row is read from that row
    // and kept.
    for (int i = l.nextItem(-1, ui::LVNI_SELECTED); i >= 0; i = l.nextItem(i, ui::LVNI_SELECTED))
        l.setItemText(i, 9, titre + finTitre(l.itemText(i, 9)));
    m_pGestion->MajListe(1);
    m_pGestion->MajListe(0);
}

// --- CModZon

CModZon::CModZon() : CDialog(modeleMode())
{
    for (const Choix& c : kChoix)
        handleCommand(c.id, ui::BN_CLICKED, [this, c] {
            // The button flips its own bit, then the six captions are rewritten from m_Mode: 5
            // clicked on bit 4 gives 1, and that button goes from ORIGINE to COURANTE.
            m_Mode ^= c.bit;
            for (const Choix& k : kChoix) setItemText(k.id, (m_Mode & k.bit) ? "ORIGINE" : "COURANTE");
        });
}

void CModZon::doDataExchange(ui::DataExchange& dx)
{
    if (!dx.saving())
        for (const Choix& k : kChoix) setItemText(k.id, (m_Mode & k.bit) ? "ORIGINE" : "COURANTE");
}

// --- The manager's actions.

void GestionZone::NouvellesZones()
{
    const std::string projet = chtdef.m_NomCht;
    Dtitre d;
    for (;;) {
        d.m_Mode = 2;
        d.m_Titre = "Zones \xE0 CREER en :" + projet;
        if (d.DoModal() != 1) return;
        // The comma is absent from this list because it separates the names. The dialog object
        // lives outside the loop, so the same object is shown again after a refusal.
        const size_t p = d.m_Texte.find_first_of("*+-$ ");
        if (p == std::string::npos) break;
        char m[100];
        std::snprintf(m, sizeof m, "Les caract\xE8res '%c' ne sont pas autoris\xE9s", d.m_Texte[p]);
        boite(m, sys::MB_OK | sys::MB_ICONWARNING);
    }
    std::vector<std::string> noms;
    for (size_t debut = 0;;) {
        const size_t v = d.m_Texte.find(',', debut);
        // Empty pieces are dropped, so "VOI,,EAU," gives VOI and EAU.
        const std::string n = d.m_Texte.substr(debut, v == std::string::npos ? std::string::npos : v - debut);
        if (!n.empty()) noms.push_back(n);
        if (v == std::string::npos) break;
        debut = v + 1;
    }
    // GetPName answers in one buffer of its own: one call per statement.
    const std::string dossier = DOS::GetPName(projet.c_str(), "UR");
    const std::string nomProjet = DOS::GetPName(projet.c_str(), "N");
    const std::string base = dossier + nomProjet;
    MajListe(1);
    for (const std::string& nom : noms) {
        // With a project file LOT, the name VOI gives the file LOTVOI, while /PLAN gives PLAN in
        // the same folder, without the project's name.
        std::string fichier = nom[0] == '/' || nom[0] == '\\' ? dossier + nom.substr(1) : base + nom;
        std::string zone = nom[0] == '/' || nom[0] == '\\' ? nom.substr(1) : nom;
        // The search starts at index 1, so a leading dot does not count as an extension. PLAN.VOI
        // keeps its file name as typed and names the zone VOI; a name without a dot receives the
        // default extension.
        const size_t point = zone.find('.', 1);
        if (point != std::string::npos) zone = zone.substr(point + 1);
        else fichier += d_ext_defaut() ? d_ext_defaut() : "";
        fichier = majuscules(fichier);
        zone = majuscules(zone);
        bool refus = false;
        for (const std::string& e : m_Zones) {
            zone_champs c;
            if (!zone_decoupe(e, c)) continue;
            // Both tests compare beginnings, without case: an existing zone VOIRIE refuses a new
            // zone VOI. A refusal skips this name only and the loop goes on with the next one.
            if (commencePar(c.fichier, fichier)) {
                boite("Fichier :'" + fichier + "' D\xE9ja charg\xE9 ", sys::MB_OK | sys::MB_ICONWARNING);
                refus = true;
                break;
            }
            if (commencePar(c.zone, zone)) {
                boite("Zone  :'" + zone + "' D\xE9ja utilis\xE9" "e ", sys::MB_OK | sys::MB_ICONWARNING);
                refus = true;
                break;
            }
        }
        if (refus) continue;
        if (sys::fileExists(fichier) &&
            boite("DETRUIRE le Fichier :'" + fichier + "' Existant",
                  sys::MB_YESNO | sys::MB_ICONERROR | sys::MB_DEFBUTTON2) != sys::IDYES)
            continue;
        Dtitre t;
        t.m_Mode = 0;
        t.m_Texte = m_TitreDefaut;
        t.m_Titre = "Titre pour le Fichier :'" + fichier + "' ; Zone :'" + zone + "'";
        bool annule = false;
        for (;;) {
            if (t.DoModal() != 1) {
                annule = true;
                break;
            }
            // The title must hold a comma and must not hold the placeholder DOROVEVOR, which
            // zones_etat_lit puts in a title without a comma; otherwise the dialog comes back.
            // Cancelling gives up this one zone.
            if (t.m_Texte.find(',') != std::string::npos && t.m_Texte.find("DOROVEVOR") == std::string::npos) break;
        }
        if (annule) continue;
        // The accepted title becomes the proposal for the next zone.
        m_TitreDefaut = t.m_Texte;
        char date[20];
        const std::time_t maintenant = std::time(nullptr);
        std::tm l{};
        localtime_r(&maintenant, &l);
        // The century is literal text and %y gives two digits, as in 07/03/2025.
        std::strftime(date, sizeof date, "%d/%m/20%y", &l);
        std::string poste = DOS::ComputerName() ? DOS::ComputerName() : "";
        if (poste.empty()) poste = "INCONNU";
        poste = poste.substr(0, 200);
        m_Zones.push_back(zone_entree(fichier, zone, "ALC0000",
                                      t.m_Texte + ",E:" + nomProjet + ",D:" + date + ",N:" + poste, "", true));
        MajEtat(1);
    }
    EcritTable();
    MajListe(0);
}

void GestionZone::EditeLigne()
{
    MajListe(1);
    CEditZone d(this);
    d.DoModal();
    MajListe(1);
    MajListe(0);
    m_Liste.invalidate();
}

void GestionZone::ModeDuplication()
{
    CModZon d;
    // The dialog works on its own copy of the mode, which comes back only when it ends with 1.
    d.m_Mode = m_ModeDuplication;
    if (d.DoModal() == 1) m_ModeDuplication = d.m_Mode;
    MajEtat(1);
}
