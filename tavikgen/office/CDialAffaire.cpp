#include "tavikgen/office/CDialAffaire.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fundal/console/console.h"
#include "fundal/settings/settings.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/state/fVar.h"
#include "fundal/strings/STR.h"
#include "platform/sys/keystate.h"
#include "platform/sys/msgbox.h"
#include "tavikgen/frame/CAcadFunctions.h"
#include "tavikgen/frame/ChampsFormulaire.h"
#include "tavikgen/office/CChoixCommune.h"
#include "tavikgen/office/CDialGesUlme.h"
#include "tavikgen/office/CGesUlme.h"
#include "tavikgen/office/Geofoncier.h"
#include "tavikgen/html/CGeolocDlg.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/dbwidgets/CDialEditBox.h"
#include "widgal/mfc/CFileDialog.h"
#include "fundal/console/Tavipad.h"
#include "platform/sys/encoding.h"
#include "tavikgen/office/GesUlme.h"
#include "tavikgen/office/OpCodes.h"
#include "tavikgen/office/Requetes.h"
#include "widgal/dbwidgets/Critere.h"

namespace {

using namespace ui;

constexpr const char* kTitre = "GESULME";
constexpr const char* kNouveau = "$NEW$";

std::vector<ControlSpec> controles()
{
    const std::uint32_t texte = WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP;
    const std::uint32_t lecture = WS_BORDER | ES_AUTOHSCROLL | ES_READONLY;
    const std::uint32_t liste = CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP;
    auto bouton = [](int id, const char* t, int x, int y, int cx) { return pushButton(id, t, x, y, cx, 14); };
    return {
        label(-1, "No Affaire :", 4, 6, 42, 9), editBox(IDC_AFF_NUMERO, 48, 4, 70, 12, texte),
        label(-1, "Titre:", 4, 20, 42, 9), editBox(IDC_AFF_TITRE, 48, 18, 208, 12, texte),
        label(-1, "Responsable:", 4, 34, 42, 9), comboBox(IDC_AFF_RESPONSABLE, 48, 32, 90, 100, liste),
        label(-1, "Activité:", 142, 34, 30, 9), comboBox(IDC_AFF_ACTIVITE, 174, 32, 30, 100, liste),
        editBox(IDC_AFF_LIBACTIVITE, 206, 32, 50, 12, lecture),
        bouton(IDC_AFF_BCOMMUNE, "INSEE Commune >>..:", 4, 46, 70),
        editBox(IDC_AFF_INSEE, 76, 46, 60, 12, texte), label(IDC_AFF_COMMUNE, "Comment", 140, 48, 116, 9),
        label(-1, "Note :", 4, 62, 42, 9), editBox(IDC_AFF_NOTE, 48, 60, 208, 12, texte),
        label(-1, "D Cmde:", 4, 76, 30, 9), comboBox(IDC_AFF_DCMDE, 36, 74, 56, 100, liste),
        label(-1, "Ouverture:", 96, 76, 36, 9), comboBox(IDC_AFF_OUVERT, 134, 74, 56, 100, liste),
        label(-1, "D.Clôture:", 4, 90, 30, 9), comboBox(IDC_AFF_CLOTURE, 36, 88, 56, 100, liste),
        label(-1, "Délais:", 96, 90, 36, 9), comboBox(IDC_AFF_DELAIS, 134, 88, 56, 100, liste),
        label(1100, "Lieu Archi.", 4, 104, 36, 9), comboBox(IDC_AFF_LIEU, 42, 102, 80, 100, liste),
        label(1135, "B.P.:", 126, 104, 20, 9), editBox(IDC_AFF_BUDGET, 148, 102, 42, 12, texte),
        label(-1, "Modif:", 194, 76, 24, 9), editBox(IDC_AFF_DERMOU, 194, 86, 62, 12, lecture),
        bouton(IDC_AFF_BOPCODES, "Opéra\ntion(s)>>", 4, 118, 40),
        editBox(IDC_AFF_OPCODES, 48, 118, 208, 30, lecture | sys::ES_MULTILINE | WS_VSCROLL),
        label(-1, "Dossier :", 4, 152, 40, 9), editBox(IDC_AFF_DOSSIER, 48, 150, 208, 12, texte),
        label(-1, "Liaison entités Autocad:", 4, 168, 80, 9), bouton(IDC_AFF_LIEN, "", 86, 166, 16),
        bouton(IDC_AFF_DELIEN, "", 104, 166, 16), bouton(IDC_AFF_INFOLIEN, "", 122, 166, 16),
        bouton(IDC_AFF_NOUVELLE, "Nouvelle Affaire", 4, 184, 60), bouton(IDC_AFF_DUPLIQUE, "Duplique Affaire", 66, 184, 60),
        bouton(IDC_AFF_SUPPRIMER, "Supprimer", 128, 184, 40), bouton(IDC_AFF_VALIDER, "Valider Saisie/Modif", 170, 184, 86),
        bouton(IDC_AFF_GEOF, ">Géofoncier", 4, 202, 60), bouton(IDC_AFF_VOIRGEOF, "? Géof.", 66, 202, 40),
        bouton(IDC_AFF_PDFGEOF, "Pdf>Géof.", 108, 202, 40), bouton(IDC_AFF_IEXPLORER, "IExplorer", 150, 202, 40),
    };
}

// The help text of a control hovered.
std::string aide(int id)
{
    switch (id) {
    case IDC_AFF_BOPCODES: return "Sélection des Codes Opérations/Famille (SHIFT si AJOUT)";
    case IDC_AFF_ACTIVITE: return "Permet de gérer l'envoi à AURIGE";
    case IDC_AFF_LIEN: return "Créer un lien entre les objets AUTOCAD à cliquer et l'Affaire Courant";
    case IDC_AFF_DELIEN: return "Supprimer le lien entre les objets AUTOCAD à cliquer et tout dossier";
    case IDC_AFF_INFOLIEN: return "Voir les liens entre une entité AUTOCAD et un dossier";
    case IDC_AFF_NUMERO:
        return "En mode Création Un no de la FORME : 05+ >> Fournis la derniere Affaire du service 05 Incrémentée de 1";
    case IDC_AFF_TITRE: return "Ce titre , Obligatoire doit renseigner le lieu de l'affaire (sauf la commune principale)";
    case IDC_AFF_NOTE:
        return "Mettez ici toute note Personnelle ; permettant de retrouver l'affaire ultérieurement. Ex: PVL_EnCours";
    case IDC_AFF_INSEE:
        return "Saisie/Recherche du No Insee de la commune principale du CHANTIER (5car[;5car;...] : Obligatoire ; 00000 "
               "si Plusieurs 00001 si indéterminée)";
    case IDC_AFF_DELAIS: return "Permet de suivre les délais et de prévenir par Email que le délais est dépassé";
    case IDC_AFF_CLOTURE:
    case 1089:
    case 1100: return "Permet d'assurer le suivi du lieu où se trouvent ce dossier";
    case IDC_AFF_NOUVELLE: return "Création d'une nouvelle AFFAIRE";
    case IDC_AFF_DUPLIQUE: return "Nouvelle affaire par Copie de l'affaire COURANTE";
    case IDC_AFF_VALIDER: return "Mise à jour des éventuelles Modifs en Cours";
    case IDC_AFF_GEOF: return "Envoi l'affaire dans Géofoncier (Base Géomètre)";
    case IDC_AFF_PDFGEOF: return "Ajout d'un PDF sur cette Affaire dans Géofoncier (Base Géomètre)";
    case IDC_AFF_VOIRGEOF: return "Voir le contenu de l'affaire dans Géofoncier (Base Géomètre)";
    case IDC_AFF_IEXPLORER: return "Lancer Géofoncier sur ce dossier (Base Géomètre)";
    case IDC_AFF_BUDGET: return "Budjet Prévisionel du Dossier (du Devis)";
    default: return std::string("DATABASE GESULME:'") + (pvg ? pvg->BaseGestion : "") + "'";
    }
}

std::string trim(const std::string& s)
{
    std::size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
    return s.substr(a, b - a);
}

bool existe(const std::string& numero)
{
    MyRecordsetPtr rs;
    if (rs.Open("SELECT REF_ARC FROM GAFFAIRES WHERE REF_ARC=?;", g_pConnGesUlme, db::adCmdText, db::adOpenStatic,
                db::adLockReadOnly, {db::Value(numero)}) != 0)
        return false;
    const bool r = !rs.Eof();
    rs.Close();
    return r;
}

int longueurAffaire()
{
    char buf[64] = {};
    if (gets_ini("TAVIK", "GENERAL", "LR", "LENAFFAIRE", buf, sizeof buf) <= 0 || !*trim(buf).c_str()) return 6;
    const int n = std::atoi(buf);
    return n > 0 ? n : 6;
}

void active(const Dialog& d, int id, bool on)
{
    if (const Hwnd h = d.item(id)) ui::Window(h).enable(on);
}

bool actif(const Dialog& d, int id)
{
    const Hwnd h = d.item(id);
    return h && ui::Window(h).isEnabled();
}

// A plain-form model incremented from its last character; a first
// character carried past '9' adds a digit in front (999999, 1000000).
std::string incremente(std::string m)
{
    for (std::size_t i = m.size(); i-- > 0;) {
        ++m[i];
        if (m[i] != '9' + 1) return m;
        if (i == 0) {
            m[0] = '0';
            return "1" + m;
        }
        m[i] = '0';
    }
    return m;
}

}  // namespace

CDialAffaire::CDialAffaire() : CPageGesUlme(IDD_PAGE_AFFAIRE, "Affaire", controles()), m_Pseudo(1)
{
    CreeValeursChamps(g_ChampsAffaire);
    m_pRecord = new MyRecordsetPtr();
    handleCommand(IDC_AFF_NUMERO, EN_KILLFOCUS, [this] { OnKillFocusNumero(); });
    handleCommand(IDC_AFF_INSEE, EN_KILLFOCUS, [this] { OnKillFocusInsee(); });
    handleCommand(IDC_AFF_BCOMMUNE, BN_CLICKED, [this] { ChoisitCommune(); });
    handleCommand(IDC_AFF_BOPCODES, BN_CLICKED, [this] { OnOpCodes(); });
    handleCommand(IDC_AFF_NOUVELLE, BN_CLICKED, [this] { OnNouvelle(); });
    handleCommand(IDC_AFF_DUPLIQUE, BN_CLICKED, [this] { OnDuplique(); });
    handleCommand(IDC_AFF_SUPPRIMER, BN_CLICKED, [this] { OnSupprimer(); });
    handleCommand(IDC_AFF_VALIDER, BN_CLICKED, [this] { OnValider(); });
    handleCommand(IDC_AFF_GEOF, BN_CLICKED, [this] { OnGeofoncier(); });
    handleCommand(IDC_AFF_PDFGEOF, BN_CLICKED, [this] { OnPdfGeof(); });
    handleCommand(IDC_AFF_VOIRGEOF, BN_CLICKED, [this] { OnVoirGeof(true); });
    handleCommand(IDC_AFF_IEXPLORER, BN_CLICKED, [this] { OnVoirGeof(false); });
    for (int id : {IDC_AFF_LIEN, IDC_AFF_DELIEN, IDC_AFF_INFOLIEN})
        handleCommand(id, BN_CLICKED, [this, id] { OnLien(id); });
}

CDialAffaire::~CDialAffaire()
{
    if (m_pRecord) {
        m_pRecord->Close();
        delete m_pRecord;
        m_pRecord = nullptr;
    }
}

void CDialAffaire::doDataExchange(ui::DataExchange& dx)
{
    ddxControl(dx, IDC_AFF_ACTIVITE, m_ComboActivite);
    ddxControl(dx, IDC_AFF_DCMDE, m_DateCmde);
    ddxControl(dx, IDC_AFF_OUVERT, m_DateOuvert);
    ddxControl(dx, IDC_AFF_CLOTURE, m_DateCloture);
    ddxControl(dx, IDC_AFF_DELAIS, m_DateDelais);
    ddxControl(dx, IDC_AFF_LIEU, m_ComboLieu);
    ddxControl(dx, IDC_AFF_NUMERO, m_EditNumero);
    ddxControl(dx, IDC_AFF_VALIDER, m_BValider);
    ddxControl(dx, IDC_AFF_GEOF, m_BGeof);
    ddxControl(dx, IDC_AFF_PDFGEOF, m_BPdf);
    ddxControl(dx, IDC_AFF_SUPPRIMER, m_BSupprimer);
    ddxControl(dx, IDC_AFF_LIBACTIVITE, m_EditLibelle);
    ddxControl(dx, IDC_AFF_RESPONSABLE, m_ComboResponsable);
}

bool CDialAffaire::onInitDialog()
{
    CPageGesUlme::onInitDialog();
    if (m_pDialGesUlme) {
        m_pDialGesUlme->InitAcadButton(this, IDC_AFF_LIEN, "IACAD_LINK", 1);
        m_pDialGesUlme->InitAcadButton(this, IDC_AFF_DELIEN, "IACAD_UNLINK", 1);
        m_pDialGesUlme->InitAcadButton(this, IDC_AFF_INFOLIEN, "IACAD_LINK_INFO", 1);
        m_pDialGesUlme->InitButton(this, IDC_AFF_SUPPRIMER, "DELETE_ROW");
    }
    return true;
}

int CDialAffaire::Initialise()
{
    CPageGesUlme::Initialise();
    if (!isWindow()) return 1;
    m_ComboActivite.Initialise(&m_EditLibelle);
    RemplirCombo(&m_ComboResponsable, "SELECT * FROM Responsables WHERE Actif <>0 ORDER BY NomRes;", 1);
    m_ComboResponsable.send(CB_SETDROPPEDWIDTH, 300);
    m_ComboLieu.Initialise();
    if (m_ComboLieu.OpenRecordSet("SELECT LieuArchi, DescriptionLieu FROM LieuArchive;", g_pConnGesUlme,
                                  db::adCmdText, db::adOpenDynamic, db::adLockOptimistic) == 0) {
        m_ComboLieu.SetColumns();
        m_ComboLieu.SetColumLink("0", "0");
    }
    m_ComboLieu.LoadHeadFromReg("GesUlmeCbLieuStockageDos", -1);
    return 1;
}

// ------------------------------------------------------------- fields

CString CDialAffaire::Champ(int index) const
{
    return ValeurChamp(g_ChampsAffaire[index], m_Pseudo, [this](int id) { return itemText(id); });
}

void CDialAffaire::PoseChamp(int index, const CString& valeur)
{
    const ChampFormulaire& c = g_ChampsAffaire[index];
    if (c.id >= 1 && c.id <= static_cast<int>(m_Pseudo.size())) {
        m_Pseudo[static_cast<std::size_t>(c.id - 1)] = valeur;
        return;
    }
    if (!isWindow()) return;
    if (c.id == IDC_AFF_ACTIVITE) {
        m_ComboActivite.SetValue(valeur.c_str());
        m_ComboActivite.MajLibelle();
        return;
    }
    setItemText(c.id, valeur);
}

void CDialAffaire::Defauts()
{
    const int n = NombreChamps(g_ChampsAffaire);
    for (int i = 0; i < n; ++i) {
        CString v;
        if (g_ChampsAffaire[i].id == IDC_AFF_OUVERT) {
            const char* d = STR::StrDate("*", 0, nullptr);
            v = d ? d : "";
        }
        *g_ChampsAffaire[i].valeur = v;
        PoseChamp(i, v);  // controls only when the page has a window
    }
}

void CDialAffaire::MajBoutonGeof()
{
    if (!isWindow()) return;
    const bool codes = !m_Pseudo.empty() && m_Pseudo[0].compare("A") >= 0;
    const bool modif = m_pDialGesUlme && m_pDialGesUlme->m_ModifAffaire != 0;
    active(*this, IDC_AFF_GEOF, codes && modif);
}

void CDialAffaire::AssigneModif(const COleDateTime& dermou, bool dermouOk, const COleDateTime& aurige,
                                bool aurigeOk)
{
    if (!m_pDialGesUlme) return;
    std::uint32_t m;
    if (!aurigeOk) m = 1;
    else if (!dermouOk) m = 0;
    else m = dermou.m_dt > aurige.m_dt ? 1 : 0;
    m_pDialGesUlme->m_ModifAffaire = m;
}

void CDialAffaire::MarqueModifie()
{
    if (!Ecrivable()) return;
    active(*this, IDC_AFF_VALIDER, true);
    if (m_pDialGesUlme) m_pDialGesUlme->m_ModifAffaire |= 1;
    MajBoutonGeof();
    if (m_EtatEdition == -1) m_EtatEdition = 0;
}

// ------------------------------------------------------------- showing

int CDialAffaire::UpdateDialog(const char* ref, int flags)
{
    m_AffaireVue = ref ? ref : "";
    m_Visible = flags;
    m_NoCourant = m_AffaireVue;
    if (!isWindow()) {
        Defauts();
        AssigneModif(COleDateTime(), true, COleDateTime(), true);
        return 0;
    }
    active(*this, IDC_AFF_NUMERO, false);
    m_EtatEdition = -1;
    if (!(flags & 1) && !isVisible()) return 0;
    const bool ecrit = Ecrivable();
    active(*this, IDC_AFF_NOUVELLE, ecrit);
    active(*this, IDC_AFF_DUPLIQUE, false);
    CString lire;
    bool duplique = false;
    if (m_NoCourant == kNouveau) {
        m_Mode = 1;
        active(*this, IDC_AFF_NUMERO, true);
        if (!m_SourceCopie.empty()) {
            lire = m_SourceCopie;
            duplique = true;
        }
    } else if (!m_NoCourant.empty()) {
        m_SourceCopie.clear();
        active(*this, IDC_AFF_DUPLIQUE, ecrit);
        m_Mode = 2;
        lire = m_NoCourant;
    }
    int n = 0;
    COleDateTime dermou, aurige;
    bool dermouOk = true, aurigeOk = true;
    if (!lire.empty() &&
        m_pRecord->Open("SELECT * FROM GAFFAIRES WHERE REF_ARC=?;", g_pConnGesUlme, db::adCmdText, db::adOpenDynamic,
                        db::adLockOptimistic, {db::Value(lire)}) == 0 &&
        !m_pRecord->Eof()) {
        const int champs = NombreChamps(g_ChampsAffaire);
        for (int i = 0; i < champs; ++i) {
            const ChampFormulaire& c = g_ChampsAffaire[i];
            CString v;
            m_pRecord->GetValue(c.colonne, v);
            ++n;
            if (duplique && (c.id == IDC_AFF_CLOTURE || c.id == IDC_AFF_BUDGET || c.id == IDC_AFF_LIEU)) {
                *c.valeur = "";
                PoseChamp(i, "");
                continue;
            }
            if (c.id > 100) {
                try {
                    const db::Field f = m_pRecord->m_pRecordset->field(c.colonne);
                    const long taille = f.definedSize();
                    const bool texte = f.type() == 202 || f.type() == 203;
                    const Hwnd h = item(c.id);
                    if (h && taille > 1 && (taille >= 10 || texte) &&
                        sys::equalsNoCase(sys::getClassName(h), kEditClass))
                        sys::sendMessage(h, sys::EM_SETLIMITTEXT, static_cast<WParam>(taille), 0);
                } catch (const db::Error&) {
                    // A column this database lacks: no limit.
                }
            }
            PoseChamp(i, v);
            *c.valeur = Champ(i);
        }
        MajCommune();
        if (duplique) setItemText(IDC_AFF_NUMERO, itemText(IDC_AFF_NUMERO).substr(0, 8) + "?");
        dermouOk = m_pRecord->GetValue("DAT_DERMOU", dermou);
        aurigeOk = m_pRecord->GetValue("DAT_AURIGE", aurige);
        m_EtatEdition = 0;
        m_pRecord->Close();
    } else {
        m_pRecord->Close();
    }
    if (n == 0) {
        Defauts();
        MajCommune();
    }
    MajOpCodes();
    active(*this, IDC_AFF_VALIDER, false);
    AssigneModif(dermou, dermouOk, aurige, aurigeOk);
    MajBoutonGeof();
    return n;
}

// ------------------------------------------------------------- leaving

int CDialAffaire::ModifEnCoursOk()
{
    if (!isWindow() || !g_pConnGesUlme) return 0;
    if (m_Mode == 0) return 1;
    if (m_Mode == 1 && trim(itemText(IDC_AFF_NUMERO)).empty()) return 1;
    if (!Ecrivable()) return 1;
    bool difference = false;
    const int n = NombreChamps(g_ChampsAffaire);
    for (int i = 0; i < n && !difference; ++i) difference = Champ(i) != *g_ChampsAffaire[i].valeur;
    if (!difference || m_EtatEdition != 0) return 1;
    if (sys::messageBox(hwnd(), "Ignorer les modifications du AFFAIRE en cours ", kTitre, sys::MB_YESNO) ==
        sys::IDYES) {
        m_EtatEdition = 1;
        return 1;
    }
    active(*this, IDC_AFF_VALIDER, true);
    return 0;
}

// ------------------------------------------------------------- saving

int CDialAffaire::CopieIntervenants(const CString& numero)
{
    MyRecordsetPtr source;
    if (source.Open("SELECT * FROM GINTERVENANTS WHERE REF_ARC=?;", g_pConnGesUlme, db::adCmdText, db::adOpenStatic,
                    db::adLockReadOnly, {db::Value(m_SourceCopie)}) != 0)
        return 0;
    int copies = 0;
    for (; !source.Eof(); source.MoveNext()) {
        MyRecordsetPtr nouveau;
        if (NouvelIndex(nouveau, "GINTERVENANTS", "GI_INDEX") == 0) break;
        const int colonnes = nouveau.GetFieldCount();
        for (int k = 0; k < colonnes; ++k) {
            const std::string nom = nouveau.GetFieldName(k);
            if (sys::equalsNoCase(nom, "GI_INDEX")) continue;
            if (sys::equalsNoCase(nom, "REF_ARC")) {
                nouveau.SetValue(k, numero.c_str());
                continue;
            }
            CString v;
            if (k < source.GetFieldCount() && source.GetValue(k, v)) nouveau.SetValue(k, v.c_str());
        }
        if (nouveau.Update(0) != 0) {
            nouveau.Erreur(nouveau.m_Error.m_Description.c_str(), "CDialAffaire::UpdateDatabase");
            break;
        }
        ++copies;
        nouveau.Close();
    }
    source.Close();
    return copies;
}

int CDialAffaire::UpdateDatabase()
{
    if (!isWindow()) return 0;
    // A refused save keeps the edits pending, so that leaving still asks.
    const int etat = m_EtatEdition;
    const auto refuse = [this, etat] {
        m_EtatEdition = etat;
        return 0;
    };
    m_EtatEdition = -1;
    if (m_Mode == 0) return 1;  // nothing shown, nothing to save
    const CString numero = trim(itemText(IDC_AFF_NUMERO));
    if (m_Mode == 1 && numero.empty()) return 1;
    if (numero.find_first_of("?*") != std::string::npos) {
        sys::messageBox(hwnd(), "No D'affaire incompatible avec la Base de données!!!", kTitre, sys::MB_OK);
        return refuse();
    }
    if (itemText(IDC_AFF_TITRE).size() < 10 || itemText(IDC_AFF_INSEE).size() < 5) {
        sys::messageBox(hwnd(),
                        "Vous devez saisir un TITRE correct (10 car minimum)\nEt un No de commune Principale "
                        "(5car[;5car;...]) : 00000 si Plusieurs 00001 si indéterminée\nRAPEL:Les cases Jaunes sont "
                        "obligatoires",
                        kTitre, sys::MB_OK);
        return refuse();
    }
    if (trim(itemText(IDC_AFF_BUDGET)).empty()) {
        sys::messageBox(hwnd(), "Vous devez saisir un Budjet Prévisionel", kTitre, sys::MB_OK);
        if (const Hwnd h = item(IDC_AFF_BUDGET)) gotoControl(h);
        return refuse();
    }
    int r = m_Mode == 1 ? m_pRecord->Open("GAFFAIRES", g_pConnGesUlme, db::adCmdTable, db::adOpenDynamic,
                                          db::adLockOptimistic)
                        : m_pRecord->Open("SELECT * FROM GAFFAIRES WHERE REF_ARC=?;", g_pConnGesUlme, db::adCmdText,
                                          db::adOpenDynamic, db::adLockOptimistic, {db::Value(m_NoCourant)});
    if (r == 0 && m_Mode == 1) r = m_pRecord->AddNew();
    if (r == 0 && (m_Mode == 1 || !m_pRecord->Eof())) {
        int changes = 0;
        const int n = NombreChamps(g_ChampsAffaire);
        for (int i = 0; i < n; ++i) {
            const ChampFormulaire& c = g_ChampsAffaire[i];
            CString stocke;
            m_pRecord->GetValue(c.colonne, stocke);
            CString v = Champ(i);
            *c.valeur = v;
            if (c.id == IDC_AFF_OUVERT && trim(v).empty()) {
                v = stocke;
                if (trim(stocke).empty()) {
                    m_pRecord->SetValue(c.colonne, COleDateTime::GetCurrentTime());
                    ++changes;
                    continue;
                }
            }
            if (v == stocke) continue;
            ++changes;
            if (!m_pRecord->SetValue(c.colonne, v.c_str())) {
                char m[300];
                std::snprintf(m, sizeof m, "Probleme de valeur sur le Champ :'%s'", c.colonne);
                sys::messageBox(hwnd(), m, kTitre, sys::MB_OK);
            }
        }
        if (changes == 0) {
            m_SourceCopie.clear();
            if (m_Mode == 1) m_pRecord->CancelUpdate();
        } else {
            m_pRecord->SetValue("DAT_DERMOU", COleDateTime::GetCurrentTime());
            if (m_pDialGesUlme) m_pDialGesUlme->m_ModifAffaire |= 1;
            if (m_pRecord->Update(0) != 0) {
                m_pRecord->Erreur(m_pRecord->m_Error.m_Description.c_str(), "CDialAffaire::UpdateDatabase");
                m_pRecord->CancelUpdate();
                m_pRecord->Close();
                return 0;
            }
            // The parties follow only an affair that was written.
            if (m_Mode == 1 && !m_SourceCopie.empty()) CopieIntervenants(numero);
            m_SourceCopie.clear();
        }
    }
    if (!numero.empty()) {
        m_pRecord->Close();
        if (m_pDialGesUlme) {
            m_pDialGesUlme->UpdateListAffaires();
            m_pDialGesUlme->UpdateDialog(numero.c_str());
        }
    }
    active(*this, IDC_AFF_VALIDER, false);
    return 1;
}

void CDialAffaire::OnValider()
{
    UpdateDatabase();
}

// ------------------------------------------------------------- numbering

bool CDialAffaire::NumeroPropose(const CString& tape, CString& propose)
{
    propose = tape;
    if (tape.find_first_of("+*") == std::string::npos) return true;
    std::string t;
    const char retire = tape.find('+') != std::string::npos ? '+' : '*';
    for (char c : tape)
        if (c != retire) t += c;
    int n = longueurAffaire();
    const std::size_t tiret = t.find('-');
    const bool formeTiret = tiret != std::string::npos && tiret >= 1;
    if (formeTiret) {
        n = static_cast<int>(tiret);
    } else if (static_cast<int>(t.size()) < n) {
        t += "_________";
        t.resize(static_cast<std::size_t>(n));
    }
    const std::string motif = t + "%";
    for (char& c : t)
        if (c == '_') c = '0';
    std::string modele = t;
    MyRecordsetPtr rs;
    if (rs.Open("SELECT REF_ARC FROM GAFFAIRES WHERE REF_ARC LIKE ? ORDER BY REF_ARC DESC;", g_pConnGesUlme,
                db::adCmdText, db::adOpenDynamic, db::adLockOptimistic, {db::Value(motif)}) != 0) {
        propose = t;
        return false;
    }
    for (; !rs.Eof(); rs.MoveNext()) {
        CString ref;
        rs.GetValue("REF_ARC", ref);
        const std::size_t p = ref.find('-');
        const bool tiretOk = p == std::string::npos || p == 0 || static_cast<int>(p) == n;
        if (tiretOk && static_cast<int>(ref.size()) >= n && STR::Num(ref.c_str(), 0) >= n) {
            modele = ref;
            break;
        }
    }
    rs.Close();
    if (formeTiret) {
        const int suivant = static_cast<int>(modele.size()) > n + 1 ? std::atoi(modele.c_str() + n + 1) + 1 : 1;
        char suffixe[32];
        std::snprintf(suffixe, sizeof suffixe, "-%02d", suivant);
        propose = t.substr(0, static_cast<std::size_t>(n)) + suffixe;
    } else {
        propose = incremente(modele.substr(0, static_cast<std::size_t>(n)));
    }
    return true;
}

void CDialAffaire::OnKillFocusNumero()
{
    const CString tape = trim(itemText(IDC_AFF_NUMERO));
    if (tape.empty()) {
        if (actif(*this, IDC_AFF_VALIDER))
            sys::messageBox(hwnd(), "No d'affaire Vide impossible", kTitre, sys::MB_OK);
        return;
    }
    CString propose;
    const bool lu = NumeroPropose(tape, propose);
    if (lu && propose != tape) setItemText(IDC_AFF_NUMERO, propose);
    if (existe(propose)) {
        sys::messageBox(hwnd(), "Cette Affaire EXISTE DEJA\nEn prendre une AUTRE", kTitre, sys::MB_OK);
        if (const Hwnd h = item(IDC_AFF_NUMERO)) gotoControl(h);
    }
}

// ------------------------------------------------------------- commune

void CDialAffaire::MajCommune()
{
    if (!isWindow()) return;
    const CString code = trim(itemText(IDC_AFF_INSEE));
    CString commune, departement;
    if (!NomCommune(code.c_str(), &commune, &departement)) commune.clear(), departement.clear();
    setItemText(IDC_AFF_COMMUNE, commune + " : " + departement);
    if (!code.empty() && m_pDialGesUlme) m_pDialGesUlme->m_CommuneCourante = code;
}

void CDialAffaire::ChoisitCommune()
{
    CString code = trim(itemText(IDC_AFF_INSEE));
    if (!vfVar.pAcadFunctions || !m_pDialGesUlme) {
        CString commune, departement;
        if (ChoixCommune(code, &commune, &departement, m_pDialGesUlme) == sys::IDOK) {
            setItemText(IDC_AFF_INSEE, code);
            setItemText(IDC_AFF_COMMUNE, commune + " : " + departement);
            show(sys::SW_SHOW);
        }
        return;
    }
    m_pDialGesUlme->show(sys::SW_HIDE);
    m_pDialGesUlme->GetCommune(code.c_str(), this, IDC_AFF_INSEE, IDC_AFF_COMMUNE);
}

void CDialAffaire::OnKillFocusInsee()
{
    const CString code = trim(itemText(IDC_AFF_INSEE));
    CString commune, departement;
    if (!code.empty() && !NomCommune(code.c_str(), &commune, &departement)) {
        // Going to the chooser's button is no error.
        const Hwnd vers = sys::getFocus();
        if (vers && vers == item(IDC_AFF_BCOMMUNE)) return;
        sys::messageBox(hwnd(), "Vous devez saisir un No INSEE de commune figurant dans votre liste", kTitre,
                        sys::MB_OK);
        ChoisitCommune();
        return;
    }
    MajCommune();
}

// ------------------------------------------------------------- operation codes

void CDialAffaire::MajOpCodes()
{
    if (!isWindow()) return;
    std::string texte;
    const std::string codes = m_Pseudo.empty() ? std::string() : m_Pseudo[0];
    std::size_t p = 0;
    while (p <= codes.size()) {
        std::size_t q = codes.find(';', p);
        if (q == std::string::npos) q = codes.size();
        const std::string morceau = trim(codes.substr(p, q - p));
        if (morceau.size() >= 2) texte += GetOpCodeLabel(morceau.c_str()) + "\r\n";
        p = q + 1;
    }
    // The same text again is no change of the page.
    if (itemText(IDC_AFF_OPCODES) != texte) setItemText(IDC_AFF_OPCODES, texte);
}

void CDialAffaire::OnOpCodes()
{
    ConstruitMenuOpCodes();
    const bool ajout = (ui::getKeyState(VK_SHIFT) & 0x8000) != 0;
    const Point p = ui::getCursorPos();
    const int choix = ui::trackPopupMenu(MenuOpCodes(), TPM_RETURNCMD, p.x, p.y, hwnd());
    if (choix > 0) {
        const CString code = CodeOpCodeChoisi(choix);
        CString& codes = m_Pseudo[0];
        const CString avant = codes;
        if (!ajout) codes = code;
        else codes = codes.empty() ? code : codes + ";" + code;
        if (codes != avant) active(*this, IDC_AFF_VALIDER, true);
    }
    MajOpCodes();
}

// ------------------------------------------------------------- new, duplicate, delete

void CDialAffaire::OnNouvelle()
{
    if (ModifEnCoursOk() && m_pDialGesUlme) m_pDialGesUlme->UpdateDialog(kNouveau);
}

void CDialAffaire::OnDuplique()
{
    if (!ModifEnCoursOk() || !m_pDialGesUlme) return;
    m_SourceCopie = m_NoCourant;
    m_pDialGesUlme->UpdateDialog(kNouveau);
}

void CDialAffaire::OnSupprimer()
{
    if (m_NoCourant.empty()) return;
    if (m_Mode == 1 || m_NoCourant == kNouveau) {
        UpdateDialog("", 1);
        return;
    }
    char q[300];
    std::snprintf(q, sizeof q, "Voulez vous EFFACER l'affaire : '%s'", m_NoCourant.c_str());
    if (sys::messageBox(hwnd(), q, kTitre, sys::MB_YESNO | sys::MB_DEFBUTTON2) != sys::IDYES) return;
    try {
        g_pConnGesUlme->execute("DELETE FROM GAFFAIRES WHERE REF_ARC=?;", nullptr, db::adCmdText,
                                {db::Value(m_NoCourant)});
    } catch (const db::Error& e) {
        mprintf("\n ***Erreur CDialAffaire::OnSupprimer %s", e.what());
        return;
    }
    if (!m_pDialGesUlme) return;
    CAdoListGesUlme& liste = m_pDialGesUlme->m_ListAffaires;
    const int ligne = liste.m_nCurItem;
    MyRecordsetPtr* rs = m_pDialGesUlme->m_pRsListe;
    if (rs && rs->m_pRecordset) {
        try {
            rs->m_pRecordset->requery();
        } catch (const db::Error& e) {
            mprintf("\n ***Erreur CDialAffaire::OnSupprimer %s", e.what());
        }
    }
    liste.SetRecordSet(nullptr);
    liste.SetRecordSet(rs);
    const int n = liste.itemCount();
    const int vers = n == 0 ? -1 : (ligne < n ? ligne : n - 1);
    liste.SetCurrentSubItem(vers, -1, nullptr);
    CString ref;
    if (vers >= 0) liste.GetValue(vers, 1, ref);
    m_pDialGesUlme->UpdateDialog(ref.c_str());
}

// ------------------------------------------------------------- CAD links

void CDialAffaire::OnLien(int id)
{
    CAcadFunctions* acad = vfVar.pAcadFunctions;
    if (!acad) return;
    if (id == IDC_AFF_LIEN) {
        if (!m_NoCourant.empty()) acad->GAcadLinkEntity(m_NoCourant.c_str());
    } else if (id == IDC_AFF_DELIEN) {
        acad->GAcadUnLinkEntity();
    } else {
        acad->GAcadLinkInfo();
    }
}

// ------------------------------------------------------------- window

std::string CDialAffaire::AideSurvol(int id)
{
    std::string texte;
    if (id == IDC_AFF_ACTIVITE) {
        m_ComboActivite.MajLibelle();
        texte = aide(id);
    } else if (id == IDC_AFF_LIEU) {
        const std::string lieu = m_ComboLieu.GetValue() ? m_ComboLieu.GetValue() : "";
        MyRecordsetPtr* rs = m_ComboLieu.m_pRecordset;
        if (!lieu.empty() && rs && rs->m_pRecordset) {
            const std::string c = widgal::critere(*rs, "LieuArchi", "=", lieu);
            if (rs->MoveFirst() == 0 && rs->Find(c.c_str(), 0, 1) >= 0 && !rs->Eof())
                texte = rs->GetStrValue("DescriptionLieu");
        }
    } else if (id == IDC_AFF_SUPPRIMER) {
        texte = "SUPRESSION de CETTE AFFAIRE :" + m_NoCourant;
    } else {
        texte = aide(id);
    }
    return texte;
}

LRESULT CDialAffaire::windowProc(unsigned message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND: {
        const unsigned code = hiWord(wParam);
        if (lParam && (code == 1 || code == 5 || code == 9 || code == 1024)) MarqueModifie();
        break;
    }
    case WM_SETCURSOR:
        if (SurvolAide(wParam)) return 1;
        break;
    case WM_SHOWWINDOW:
        if (wParam && m_EtatEdition == -1) return Reaffiche(wParam, lParam, m_NoCourant);
        break;
    case WM_REPONSE_COMMUNE:
        // The office window was hidden while the commune was chosen.
        if (m_pDialGesUlme) m_pDialGesUlme->show(sys::SW_SHOW);
        return 1;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
        return Couleurs(wParam, lParam, {IDC_AFF_TITRE, IDC_AFF_INSEE, IDC_AFF_BUDGET},
                        {IDC_AFF_LIBACTIVITE, IDC_AFF_COMMUNE});
    default:
        break;
    }
    return CPageGesUlme::windowProc(message, wParam, lParam);
}

// ------------------------------------------------------------- portal

CString CDialAffaire::ScriptRechercheDossier(const char* numero)
{
    // One text argument whatever the number holds.
    std::string a;
    for (const char* c = numero ? numero : ""; *c; ++c) {
        switch (*c) {
        case '\\': a += "\\\\"; break;
        case '\'': a += "\\'"; break;
        case '"': a += "\\\""; break;
        case '\n': a += "\\n"; break;
        case '\r': a += "\\r"; break;
        default: a += *c; break;
        }
    }
    return "searchDossier('" + a + "');";
}

void CDialAffaire::OnGeofoncier()
{
    UpdateDatabase();
    const CString numero = trim(itemText(IDC_AFF_NUMERO));
    CDialGesUlme::SendGeofoncier(numero.c_str(), 1);
    if (!CDialGesUlme::m_GeofError.empty()) return;
    if (m_pDialGesUlme) m_pDialGesUlme->m_ModifAffaire = 0;
    active(*this, IDC_AFF_GEOF, false);
    if (m_pDialGesUlme) m_pDialGesUlme->UpdateDialog(numero.c_str());
    sys::messageBox(hwnd(), "Mise à Jour réussie", kTitre, sys::MB_OK);
}

void CDialAffaire::OnPdfGeof()
{
    UpdateDatabase();
    const CString numero = trim(itemText(IDC_AFF_NUMERO));
    GeofConnexion connexion(1);
    CString dossier;
    connexion.CheminDossier(dossier, numero.c_str());
    if (dossier.size() < 10) {
        sys::messageBox(hwnd(), "Affaire non Accessible dans Geofoncier", kTitre, sys::MB_OK);
        return;
    }
    CString rep = numero, vide;
    Cchantier::GetPathCht(rep, vide);
    const std::string initial = rep + "*.PDF";
    std::string fichier;
    if (CDialGesUlme::s_ChoixFichier) {
        if (!CDialGesUlme::s_ChoixFichier(initial, fichier)) return;
    } else {
        CFileDialog d(1, "PDF", initial.c_str(), OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                      "Fichiers PDF(*.pdf)|*.pdf|Tous|*.*||", this);
        d.m_ofn.lpstrTitle = "Fichier Pdf a envoyer à GéoFoncier";
        if (d.DoModal() != IDOK) return;
        fichier = d.GetPathName();
    }
    const int visible = sys::messageBox(hwnd(), "Dossier Visible ?", kTitre, sys::MB_YESNO) == sys::IDYES ? 1 : 0;
    CString description = fichier.substr(fichier.find_last_of("\\/") == std::string::npos ? 0 : fichier.find_last_of("\\/") + 1);
    for (char& c : description)
        if (c == '.') c = ' ';
    if (CDialEditBox::EditStringBox(description, 255, "Description du Fichier", 0, nullptr, nullptr, this) < 0) return;
    CString type = "PV";
    for (;;) {
        if (CDialEditBox::EditStringBox(type, 10, "Type de Document : (PB , PV ou AM ", 0, nullptr, nullptr, this) < 0)
            return;
        for (char& c : type) c = static_cast<char>(sys::upperCp1252(static_cast<unsigned char>(c)));
        if (type.empty() || type == "PV" || type == "PB" || type == "AM" || type == "AD") break;
    }
    CString reponse;
    connexion.EnvoiPdf(reponse, dossier.c_str(), fichier.c_str(), description.c_str(), type.c_str(), visible);
    if (CDialGesUlme::m_GeofError.empty()) sys::messageBox(hwnd(), "Envoi Pdf Réussi", kTitre, sys::MB_OK);
}

void CDialAffaire::OnVoirGeof(bool carte)
{
    UpdateDatabase();
    const CString numero = trim(itemText(IDC_AFF_NUMERO));
    mcls();
    mprintf("$G$\nRésultat GEOFONCIER de l'Affaire : %s ", numero.c_str());
    const CString resultat = CDialGesUlme::ReadGeofoncier(numero.c_str(), 1);
    CString& erreur = CDialGesUlme::m_GeofError;
    mprintf("\n%s\n%s", erreur.c_str(), resultat.c_str());
    if (resultat.empty() && erreur.empty()) erreur = "Affaire '" + numero + "' Non Trouvée en Géofoncier";
    if (!erreur.empty()) {
        sys::messageBox(hwnd(), erreur, kTitre, sys::MB_OK);
        return;
    }
    if (resultat.empty()) return;
    if (!carte) {
        sys::messageBox(hwnd(), resultat, kTitre, sys::MB_OK);
        return;
    }
    if (g_pSpadG && g_pSpadG->m_hWnd && sys::isWindow(static_cast<sys::Hwnd>(g_pSpadG->m_hWnd)))
        MyForegroundWindow(static_cast<sys::Hwnd>(g_pSpadG->m_hWnd));
    else
        sys::messageBox(hwnd(), resultat, kTitre, sys::MB_OK);
    const CString script = ScriptRechercheDossier(numero.c_str());
    ::CGeoFoncierDlg* dlg = vfVar.pGeofoncier;
    if (dlg && dlg->isWindow()) {
        dlg->ExecScript(script.c_str());
    } else {
        dlg = CGesUlme::CGeoFoncierDlg(hwnd(), -1);
        if (dlg) dlg->m_ScriptVue = script;
    }
    if (dlg && dlg->isWindow()) MyForegroundWindow(dlg->hwnd());
}
