#include "tavikgen/adresses/CDadresses.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "fundal/settings/settings.h"
#include "platform/sys/encoding.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/process.h"
#include "platform/ui/Controls.h"
#include "tavikgen/adresses/CmodifAdresse.h"
#include "tavikgen/adresses/Modeles.h"
#include "tavikgen/frame/Ressources.h"
#include "widgal/net/CWSocket.h"

namespace {

ui::DialogTemplate modele()
{
    ui::DialogTemplate t;
    tavikgenTemplate(IDD_DADRESSES, t);
    return t;
}

std::string majuscules(std::string s)
{
    for (char& c : s) c = static_cast<char>(sys::upperCp1252(static_cast<unsigned char>(c)));
    return s;
}

// A positive whole number (digits only); 0 otherwise.
int entierPositif(const std::string& s)
{
    if (s.empty() || s.size() > 9) return 0;
    int n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

bool parmi(const std::string& nom, std::initializer_list<const char*> noms)
{
    for (const char* n : noms)
        if (nom == n) return true;
    return false;
}

std::string joint(const std::vector<std::string>& parts, const char* sep)
{
    std::string s;
    for (std::size_t i = 0; i < parts.size(); ++i) s += (i ? sep : "") + parts[i];
    return s;
}

// The condition of one search row on a list; empty when the row does not apply.
std::string condition(int liste, int rang, const std::string& valeur, const std::string& champSaisi,
                      std::vector<db::Value>& valeurs)
{
    const std::string champ = majuscules(champSaisi);
    const std::string contient = "*" + MotifLitteral(valeur) + "*";
    if (champ[0] == '*') {
        std::vector<std::string> parts;
        static const char* const kAdresses[] = {"CODE", "NOM", "ADR1", "ADR2", "MEMO"};
        static const char* const kPersonnes[] = {"CODE", "NOM", "PRENOM", "ADR1", "MEMO"};
        for (const char* n : liste == 0 ? kAdresses : kPersonnes) {
            parts.push_back(std::string("[") + n + "] LIKE ?");
            valeurs.emplace_back(contient);
        }
        const int numero = entierPositif(valeur);
        if (numero > 0 && liste == rang) {
            parts.push_back(liste == 0 ? "[AdrNo] = ?" : "[PersNo] = ?");
            valeurs.emplace_back(numero);
        }
        return "(" + joint(parts, " OR ") + ")";
    }
    const bool connu = parmi(champ, {"ADRNO", "PERSNO", "CODE", "NOM", "VILLE", "ADR1", "ADR2", "CP", "MEMO", "TEL",
                                     "FAX", "EMAIL", "TCLI", "TACTIV", "PRENOM", "BUREAU"});
    if (!connu) return {};
    if (liste == 1 && !parmi(champ, {"PERSNO", "CODE", "NOM", "PRENOM", "ADR1", "MEMO", "EMAIL", "TEL", "FAX"}))
        return {};
    if (liste == 0 && (champ == "PERSNO" || champ == "PRENOM")) return {};
    if ((rang == 0 && champ == "PERSNO") || (rang == 1 && champ == "ADRNO")) return {};
    const std::string nom = "[" + champ + "]";
    if (champ == "ADRNO" || champ == "PERSNO") {
        const int numero = entierPositif(valeur);
        if (numero <= 0 && valeur != "0") return "(0 = 1)";  // not a number: no record has it
        valeurs.emplace_back(numero);
        return nom + " = ?";
    }
    if (parmi(champ, {"TCLI", "TACTIV", "BUREAU"})) {
        valeurs.emplace_back(valeur);
        return nom + " = ?";
    }
    if (parmi(champ, {"CP", "TEL", "FAX"})) {
        valeurs.emplace_back(MotifLitteral(valeur) + "*");
        return nom + " LIKE ?";
    }
    valeurs.emplace_back(contient);
    return nom + " LIKE ?";
}

constexpr const char* kCleRegistre = "DATABASE";
constexpr const char* kSectionRegistre = "DATAGRID";

}  // namespace

std::string MotifLitteral(const std::string& texte)
{
    std::string m;
    m.reserve(texte.size() + 8);
    for (char c : texte) {
        if (std::strchr("[*%?_#", c) && c) m += std::string("[") + c + "]";
        else m += c;
    }
    return m;
}

std::string RequeteRecherche(int liste, const FiltresAdresses& f, std::vector<db::Value>& valeurs)
{
    std::vector<std::string> conditions;
    for (int rang = 0; rang < 2; ++rang) {
        const std::string& v = rang ? f.valeur2 : f.valeur1;
        const std::string& c = rang ? f.champ2 : f.champ1;
        if (v.empty() || c.empty()) continue;
        const std::string cond = condition(liste, rang, v, c, valeurs);
        if (!cond.empty()) conditions.push_back(cond);
    }
    std::vector<std::string> where;
    if (!conditions.empty()) where.push_back("(" + joint(conditions, f.et ? " AND " : " OR ") + ")");
    if (liste == 0 && !f.bureau.empty()) {
        where.push_back("[BUREAU] = ?");
        valeurs.emplace_back(f.bureau);
    }
    std::string sql = liste == 0 ? "SELECT * FROM ADRESSES" : "SELECT * FROM PERSONNES";
    if (!where.empty()) sql += " WHERE " + joint(where, " AND ");
    return sql;
}

// ------------------------------------------------------------------ lists

namespace {

// A current-row change of one of the two lists, then the linking: the
// list clicked last, the other list following its row.
int lie(CAdoListCtrl& liste, CDadresses* dialogue, int avant, int resultat, void (CDadresses::*suivre)(int))
{
    if (dialogue && !dialogue->m_Suspendu) {
        dialogue->m_pDerniereListe = &liste;
        if (liste.m_nCurItem != avant) (dialogue->*suivre)(liste.m_nCurItem);
    }
    return resultat;
}

// A stored in-place change, pushed to the head office; NotSync stored.
void pousse(MyRecordsetPtr* rs, int genre)
{
    if (rs && CDadresses::UpdateSynchroSiege(genre, rs) > 0) rs->Update(0);
}

}  // namespace

int CAdoListCtrlAdresse::SetCurrentSubItem(int item, int col, POINT* pt)
{
    const int avant = m_nCurItem;
    return lie(*this, m_pDadresses, avant, CAdoListCtrl::SetCurrentSubItem(item, col, pt), &CDadresses::AdresseChoisie);
}

int CAdoListCtrlAdresse::CurRecordSetIsUpdated()
{
    const int r = CAdoListCtrl::CurRecordSetIsUpdated();
    pousse(m_pRecordset, 'A');
    return r;
}

int CAdoListCtrlPersonnes::SetCurrentSubItem(int item, int col, POINT* pt)
{
    const int avant = m_nCurItem;
    return lie(*this, m_pDadresses, avant, CAdoListCtrl::SetCurrentSubItem(item, col, pt), &CDadresses::PersonneChoisie);
}

int CAdoListCtrlPersonnes::CurRecordSetIsUpdated()
{
    const int r = CAdoListCtrl::CurRecordSetIsUpdated();
    pousse(m_pRecordset, 'P');
    return r;
}

// ------------------------------------------------------------------ dialog

CDadresses::CDadresses(CWnd* parent) : Dialog(modele(), parent ? parent->hwnd() : 0)
{
    m_ListeAdresses.m_pDadresses = this;
    m_ListePersonnes.m_pDadresses = this;
    handleCommand(IDC_RECHERCHE, ui::BN_CLICKED, [this] { OnRecherche(); });
    handleCommand(IDC_OUET, ui::BN_CLICKED, [this] { OnOuEt(); });
    handleCommand(IDC_TOUT, ui::BN_CLICKED, [this] { OnAfficherTout(); });
    handleCommand(IDC_NOUVELLE, ui::BN_CLICKED, [this] { OnNouvelle(); });
    handleCommand(IDC_MODIFIER, ui::BN_CLICKED, [this] { OnModifierCourante(); });
    handleCommand(IDC_AUTORISER, ui::BN_CLICKED, [this] { OnModifications(); });
    handleCommand(IDC_SUPPRIMER, ui::BN_CLICKED, [this] { OnSupprimerCourante(); });
    handleCommand(IDC_EMAIL, ui::BN_CLICKED, [this] { OnEmail(); });
    handleCommand(IDC_VALIDER, ui::BN_CLICKED, [this] { OnValider(); });
    handleCommand(IDC_ANNULER, ui::BN_CLICKED, [this] { OnAnnuler(); });
}

CDadresses::~CDadresses()
{
    m_ListeAdresses.SetRecordSet(nullptr);
    m_ListePersonnes.SetRecordSet(nullptr);
    m_pAdresses.Close();
    m_pPersonnes.Close();
    if (m_pConnexion) {
        try {
            m_pConnexion->close();
        } catch (const db::Error&) {
        }
    }
}

void CDadresses::doDataExchange(ui::DataExchange& dx)
{
    ui::ddxControl(dx, IDC_LISTEADRESSES, m_ListeAdresses);
    ui::ddxControl(dx, IDC_LISTEPERSONNES, m_ListePersonnes);
    ui::ddxText(dx, IDC_VALEUR1, m_Valeur1);
    ui::ddxText(dx, IDC_VALEUR2, m_Valeur2);
}

int CDadresses::Querry(CAdoListCtrl* liste, const char* requete, const std::vector<db::Value>& valeurs)
{
    const bool adresses = liste == &m_ListeAdresses;
    MyRecordsetPtr& rs = adresses ? m_pAdresses : m_pPersonnes;
    const std::string sql = requete ? requete : adresses ? "SELECT * FROM ADRESSES" : "SELECT * FROM PERSONNES";
    MyRecordsetPtr nouveau;
    if (nouveau.Open(sql.c_str(), m_pConnexion, db::adCmdText, db::adOpenDynamic, db::adLockOptimistic, valeurs) != 0) {
        rs.Erreur(nouveau.m_Error.m_Description.c_str(), "CDadresses::Querry");
        return -1;
    }
    if (liste->GetRecordSet() == &rs && liste->SetRecordSet(nullptr) == &rs) return -1;  // an edit refused
    std::swap(rs.m_pRecordset, nouveau.m_pRecordset);
    rs.m_Position = -1;
    liste->SetRecordSet(&rs);
    return 1;
}

int CDadresses::AddComboAdresses(CComboBox* combo)
{
    MyRecordsetPtr rs;
    if (!combo || rs.Open("SELECT BurNo, BurNom FROM BUREAUX ORDER BY BurNo", m_pConnexion, db::adCmdText,
                          db::adOpenStatic, db::adLockReadOnly) != 0)
        return 0;
    combo->ResetContent();
    combo->AddString("");
    int lignes = 1;
    for (; !rs.Eof(); rs.MoveNext()) {
        int numero = 0;
        if (!rs.GetValue("BurNo", numero)) continue;
        CString nom;
        rs.GetValue("BurNom", nom);
        combo->AddString((std::to_string(numero) + ":" + nom).c_str());
        ++lignes;
    }
    combo->setDroppedWidth(200);
    return lignes;
}

int CDadresses::FindNo(CAdoListCtrl& liste, const char* champ, int numero)
{
    return liste.Find((std::string(champ) + "=" + std::to_string(numero)).c_str(), 0, 1);
}

int CDadresses::FindTexte(CAdoListCtrl& liste, const char* champ, const std::string& valeur)
{
    std::string v;
    for (char c : valeur) v += c == '\'' ? std::string("''") : std::string(1, c);
    return liste.Find((std::string(champ) + "='" + v + "'").c_str(), 0, 1);
}

int CDadresses::SavePosition(int retrouver)
{
    if (!retrouver) {
        m_AdrNoMemo = m_PersNoMemo = 0;
        if (m_ListeAdresses.m_nCurItem >= 0 && m_ListeAdresses.MoveRecordset(m_ListeAdresses.m_nCurItem) >= 0)
            m_pAdresses.GetValue("AdrNo", m_AdrNoMemo);
        if (m_ListePersonnes.m_nCurItem >= 0 && m_ListePersonnes.MoveRecordset(m_ListePersonnes.m_nCurItem) >= 0)
            m_pPersonnes.GetValue("PersNo", m_PersNoMemo);
        return 1;
    }
    if (m_AdrNoMemo > 0) FindNo(m_ListeAdresses, "AdrNo", m_AdrNoMemo);
    if (m_PersNoMemo > 0) FindNo(m_ListePersonnes, "PersNo", m_PersNoMemo);
    return 1;
}

void CDadresses::AdresseChoisie(int item)
{
    if (item < 0 || m_ListeAdresses.MoveRecordset(item) < 0) return;
    CString code;
    m_pAdresses.GetValue("CODE", code);
    m_Suspendu = 1;
    Querry(&m_ListePersonnes, "SELECT * FROM PERSONNES WHERE [CODE] = ?", {db::Value(code)});
    m_ListePersonnes.SetCurrentSubItem(-1, -1, nullptr);
    m_Suspendu = 0;
}

void CDadresses::PersonneChoisie(int item)
{
    if (item < 0 || m_ListePersonnes.MoveRecordset(item) < 0) return;
    CString code, codeAdresse;
    m_pPersonnes.GetValue("CODE", code);
    if (m_ListeAdresses.m_nCurItem >= 0 && m_ListeAdresses.MoveRecordset(m_ListeAdresses.m_nCurItem) >= 0)
        m_pAdresses.GetValue("CODE", codeAdresse);
    if (sys::equalsNoCase(code, codeAdresse)) return;
    m_Suspendu = 1;
    FindTexte(m_ListeAdresses, "CODE", code);
    CString lu;
    if (m_ListeAdresses.m_nCurItem >= 0 && m_ListeAdresses.MoveRecordset(m_ListeAdresses.m_nCurItem) >= 0)
        m_pAdresses.GetValue("CODE", lu);
    if (!sys::equalsNoCase(lu, code)) {
        // Not among the addresses shown: those of that code are.
        Querry(&m_ListeAdresses, "SELECT * FROM ADRESSES WHERE [CODE] = ?", {db::Value(code)});
        FindTexte(m_ListeAdresses, "CODE", code);
    }
    m_Suspendu = 0;
}

void CDadresses::Positionne(const std::string& personne)
{
    const std::string v1 = m_Valeur1, v2 = m_Valeur2;
    if (v1.empty() && v2.empty()) {
        if (m_AdrNoMemo > 0) FindNo(m_ListeAdresses, "AdrNo", m_AdrNoMemo);
        if (m_PersNoMemo > 0) FindNo(m_ListePersonnes, "PersNo", m_PersNoMemo);
        return;
    }
    if (v1.empty()) {
        FindTexte(m_ListeAdresses, "NOM", v2);
        FindTexte(m_ListePersonnes, "NOM", v2);
        return;
    }
    if (entierPositif(personne) > 0) FindNo(m_ListePersonnes, "PersNo", entierPositif(personne));
    if (entierPositif(v1) > 0) {
        FindNo(m_ListeAdresses, "AdrNo", entierPositif(v1));
    } else {
        FindTexte(m_ListeAdresses, "CODE", v1);
        if (personne.empty()) FindTexte(m_ListePersonnes, "CODE", v1);
    }
}

bool CDadresses::onInitDialog()
{
    Dialog::onInitDialog();
    m_ListeAdresses.Initialize(0);
    m_ListePersonnes.Initialize(0);
    if (!ADR::GetConnection(m_pConnexion, m_Societe.c_str())) return true;
    m_bConnecte = true;
    if (!m_Titre.empty()) setText(m_Titre);
    // "17:5": the address 17 and its person 5.
    std::string personne;
    const std::size_t deuxPoints = m_Valeur1.find(':', 1);
    if (deuxPoints != std::string::npos) {
        personne = m_Valeur1.substr(deuxPoints + 1);
        m_Valeur1.resize(deuxPoints);
        if (m_Valeur2.empty()) m_Valeur2 = personne;
    }
    char buf[2001] = {};
    if (gets_ini(kCleRegistre, kSectionRegistre, "B", "SIZE", buf, sizeof buf) > 5) {
        ui::Rect r;
        if (std::sscanf(buf, "%d,%d,%d,%d", &r.bottom, &r.left, &r.right, &r.top) == 4 && r.right > r.left &&
            r.bottom > r.top)
            move(r);
    }
    int sel1 = 0, sel2 = 0, zero = 0;
    std::string memoV1, memoV2;
    buf[0] = 0;
    if (gets_ini(kCleRegistre, kSectionRegistre, "B", "PARAM", buf, sizeof buf) >= 6) {
        std::sscanf(buf, "%d %d %d", &zero, &sel1, &sel2);
        std::vector<std::string> parts;
        std::string s = buf;
        std::size_t a = s.find('|');
        while (a != std::string::npos) {
            const std::size_t b = s.find('|', a + 1);
            parts.push_back(s.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1));
            a = b;
        }
        parts.resize(5);
        if (parts[0] == "ET" || parts[0] == "OU") m_BoutonOuEt = parts[0];
        m_AdrNoMemo = std::atoi(parts[1].c_str());
        m_PersNoMemo = std::atoi(parts[2].c_str());
        memoV1 = parts[3];
        memoV2 = parts[4];
    }
    const std::string v1 = m_Valeur1, v2 = m_Valeur2;
    std::string champ1 = !v1.empty() && sel1 == 0 ? v1 : !v2.empty() && sel1 == 1 ? v2 : memoV1;
    std::string champ2 = !v2.empty() && !personne.empty() ? v2
                         : !v1.empty() && sel2 == 0   ? v1
                         : !v2.empty() && sel2 == 1   ? v2
                                                      : memoV2;
    setItemText(IDC_VALEUR1, champ1);
    setItemText(IDC_VALEUR2, champ2);
    setItemText(IDC_OUET, m_BoutonOuEt);
    ui::ComboBox c1(item(IDC_CHAMP1)), c2(item(IDC_CHAMP2));
    c1.setDroppedWidth(200);
    c2.setDroppedWidth(200);
    c1.setCurSel(sel1);
    c2.setCurSel(sel2);
    CComboBox bureau;
    bureau.subclass(item(IDC_BUREAU));
    AddComboAdresses(&bureau);
    bureau.unsubclass();
    m_Suspendu = 1;
    if (Querry(&m_ListeAdresses, nullptr) != 1) {
        sys::messageBox(hwnd(), "Probleme d'ouverture de la table 'ADRESSE' \nde la base de données D'Adresse", "",
                        sys::MB_OK);
        return true;
    }
    m_ListeAdresses.SetColumns();
    m_ListeAdresses.LoadHeadFromReg("Dadresses_Adresses", -1, nullptr);
    m_ListeAdresses.SetItemHeight(18);
    m_ListeAdresses.m_nEditFlags = 0;
    if (VekListColum* c = m_ListeAdresses.GetMyListHeader(1)) c->ReadOnly |= 1;
    struct Editeur {
        CAdoComboBox*& combo;
        const char* table;
        const char* registre;
        const char* message;
    } const editeurs[] = {{m_ComboTCli, "TCLI", "Dadresses_TypeCli", "Probleme d'ouverture de la table 'TCLI'"},
                          {m_ComboTActiv, "TACTIV", "Dadresses_TypeActiv", "Probleme d'ouverture de la table 'TACTIV'"}};
    for (const Editeur& e : editeurs) {
        auto* combo = new CAdoComboBox;
        m_ListeAdresses.SetEditCombo(combo, e.table);  // the column owns it
        if (!combo->isWindow()) {
            delete combo;
            continue;
        }
        e.combo = combo;
        combo->Initialise();
        const std::string sql = std::string("SELECT CODE, LIBCOURT, LIBELLE FROM ") + e.table + " ORDER BY CODE";
        if (combo->OpenRecordSet(sql.c_str(), m_pConnexion, db::adCmdText, db::adOpenStatic, db::adLockReadOnly) != 0) {
            sys::messageBox(hwnd(), e.message, "", sys::MB_OK);
            continue;
        }
        combo->SetColumLink("CODE", "CODE");
        combo->LoadHeadFromReg(e.registre, -1);
        combo->SetItemHeight(18);
    }
    if (Querry(&m_ListePersonnes, nullptr) != 1) {
        sys::messageBox(hwnd(),
                        "Probleme d'ouverture de la table 'PERSONNES'\nde la base de données D'Adresse", "",
                        sys::MB_OK);
        return true;
    }
    m_ListePersonnes.SetColumns();
    m_ListePersonnes.LoadHeadFromReg("Dadresses_Personnes", -1, nullptr);
    m_ListePersonnes.SetItemHeight(18);
    m_ListePersonnes.m_nEditFlags = 0;
    if (VekListColum* c = m_ListePersonnes.GetMyListHeader(1)) c->ReadOnly |= 1;
    Positionne(personne);
    m_Suspendu = 0;
    return true;
}

void CDadresses::OnRecherche()
{
    if (!m_bConnecte) return;
    FiltresAdresses f;
    f.valeur1 = itemText(IDC_VALEUR1);
    f.valeur2 = itemText(IDC_VALEUR2);
    f.champ1 = itemText(IDC_CHAMP1);
    f.champ2 = itemText(IDC_CHAMP2);
    f.et = itemText(IDC_OUET) == "ET";
    f.bureau = itemText(IDC_BUREAU);
    f.bureau.resize(std::min(f.bureau.size(), f.bureau.find(':')));
    m_Suspendu = 1;
    for (CAdoListCtrl* liste : {static_cast<CAdoListCtrl*>(&m_ListeAdresses), static_cast<CAdoListCtrl*>(&m_ListePersonnes)}) {
        std::vector<db::Value> valeurs;
        const std::string sql = RequeteRecherche(liste == &m_ListeAdresses ? 0 : 1, f, valeurs);
        if (Querry(liste, sql.c_str(), valeurs) == 1) liste->SetCurrentSubItem(liste->itemCount() > 0 ? 0 : -1, -1, nullptr);
    }
    m_Suspendu = 0;
}

void CDadresses::OnOuEt()
{
    m_BoutonOuEt = itemText(IDC_OUET) == "OU" ? "ET" : "OU";
    setItemText(IDC_OUET, m_BoutonOuEt);
}

void CDadresses::Recharge()
{
    Querry(&m_ListeAdresses, nullptr);
    Querry(&m_ListePersonnes, nullptr);
}

void CDadresses::OnAfficherTout()
{
    if (!m_bConnecte) return;
    SavePosition(0);
    m_Suspendu = 1;
    Recharge();
    SavePosition(1);
    m_Suspendu = 0;
}

void CDadresses::OnModifications()
{
    if (!m_bConnecte) return;
    if (!m_bEdition) {
        m_bEdition = true;
        m_ListeAdresses.m_nEditFlags |= 1;
        m_ListePersonnes.m_nEditFlags |= 1;
        setItemText(IDC_AUTORISER, "Activer LECTURE Seulle");
        m_Suspendu = 1;
        m_ListeAdresses.SetCurrentSubItem(m_ListeAdresses.m_nCurItem, 2, nullptr);
        m_ListePersonnes.SetCurrentSubItem(-1, -1, nullptr);
        m_Suspendu = 0;
        return;
    }
    if (!m_ListeAdresses.UpdateEdit(-1) || !m_ListePersonnes.UpdateEdit(-1)) return;
    m_bEdition = false;
    m_ListeAdresses.m_nEditFlags = 0;
    m_ListePersonnes.m_nEditFlags = 0;
    setItemText(IDC_AUTORISER, "Autoriser les Modification");
    m_Suspendu = 1;
    m_ListeAdresses.SetCurrentSubItem(-1, -1, nullptr);
    m_ListePersonnes.SetCurrentSubItem(-1, -1, nullptr);
    m_Suspendu = 0;
}

void CDadresses::OnNouvelle()
{
    if (!m_bConnecte) return;
    CmodifAdresse editeur(this);
    if (editeur.doModal() != ui::IDOK) return;
    m_Suspendu = 1;
    m_ListeAdresses.SetDataSource(nullptr);
    m_ListePersonnes.SetDataSource(nullptr);
    Recharge();
    FindTexte(m_ListeAdresses, "CODE", editeur.m_Code);
    FindTexte(m_ListePersonnes, "CODE", editeur.m_Code);
    m_Suspendu = 0;
    if (!editeur.m_PNom.empty()) FindTexte(m_ListePersonnes, "NOM", editeur.m_PNom);
}

void CDadresses::OnModifierCourante()
{
    if (!m_bConnecte || m_ListeAdresses.m_nCurItem < 0 || m_ListeAdresses.MoveRecordset(m_ListeAdresses.m_nCurItem) < 0)
        return;
    CmodifAdresse editeur(this);
    m_pAdresses.GetValue("AdrNo", editeur.m_AdrNo);
    m_pAdresses.GetValue("CODE", editeur.m_Code);
    if (m_ListePersonnes.m_nCurItem >= 0 && m_ListePersonnes.MoveRecordset(m_ListePersonnes.m_nCurItem) >= 0) {
        CString code;
        m_pPersonnes.GetValue("CODE", code);
        if (code == editeur.m_Code) m_pPersonnes.GetValue("PersNo", editeur.m_PersNo);
    }
    if (editeur.doModal() != ui::IDOK) return;
    SavePosition(0);
    m_Suspendu = 1;
    Recharge();
    SavePosition(1);
    m_Suspendu = 0;
}

void CDadresses::OnSupprimerCourante()
{
    if (!m_bConnecte || !m_pDerniereListe) return;
    const bool adresse = m_pDerniereListe == &m_ListeAdresses;
    CAdoListCtrl& liste = *m_pDerniereListe;
    MyRecordsetPtr& rs = adresse ? m_pAdresses : m_pPersonnes;
    if (liste.m_nCurItem < 0 || liste.MoveRecordset(liste.m_nCurItem) < 0) return;
    CString code, nom;
    rs.GetValue("CODE", code);
    rs.GetValue("NOM", nom);
    std::string question;
    bool cascade = false;
    if (adresse) {
        int memeCode = 0;
        try {
            db::Recordset n = m_pConnexion->execute("SELECT Count(*) FROM ADRESSES WHERE [CODE] = ?", nullptr,
                                                    db::adCmdText, {db::Value(code)});
            memeCode = static_cast<int>(n.field(0).value().integer());
        } catch (const db::Error& e) {
            rs.Erreur(e, "CDadresses::Supprimer");
            return;
        }
        cascade = !code.empty() && memeCode == 1;
        question = "Effacer l'Adresse de Code :" + code + "\n et de Nom :" + nom +
                   (cascade ? "\n Ainsi que TOUTES les PERSONNES ASSOCIEES" : "");
    } else {
        question = "Effacer la personne de Code :" + code + "\net de Nom :" + nom;
    }
    if (sys::messageBox(hwnd(), question, "", sys::MB_YESNO | sys::MB_ICONQUESTION) != sys::IDYES) return;
    try {
        rs.m_pRecordset->remove();
        if (cascade)
            m_pConnexion->execute("DELETE FROM PERSONNES WHERE [CODE] = ?", nullptr, db::adCmdText, {db::Value(code)});
    } catch (const db::Error& e) {
        rs.Erreur(e, "CDadresses::Supprimer");
    }
    m_Suspendu = 1;
    SavePosition(0);
    Querry(&m_ListeAdresses, nullptr);
    Querry(&m_ListePersonnes, nullptr);
    m_Suspendu = 0;
}

void CDadresses::OnEmail()
{
    if (!m_bConnecte) return;
    CString mail, personne;
    if (m_ListeAdresses.m_nCurItem >= 0 && m_ListeAdresses.MoveRecordset(m_ListeAdresses.m_nCurItem) >= 0)
        m_pAdresses.GetValue("EMAIL", mail);
    if (m_ListePersonnes.m_nCurItem >= 0 && m_ListePersonnes.MoveRecordset(m_ListePersonnes.m_nCurItem) >= 0)
        m_pPersonnes.GetValue("EMAIL", personne);
    if (!personne.empty()) mail = personne;
    if (mail.empty()) {
        sys::messageBox(hwnd(),
                        "Vous devez saisir une adresse EMAIL au niveau de la PERSONNE ou de l'ADRESSE pour que cette "
                        "fonction soit valide",
                        "", sys::MB_OK);
        return;
    }
    sys::openDocument("mailto:" + mail);
}

void CDadresses::EcritReglages()
{
    const ui::Rect r = windowRect();
    char size[80];
    std::snprintf(size, sizeof size, "%d,%d,%d,%d", r.bottom, r.left, r.right, r.top);
    sets_ini(kCleRegistre, kSectionRegistre, "B", "SIZE", size);
    SavePosition(0);
    const int sel1 = ui::ComboBox(item(IDC_CHAMP1)).curSel(), sel2 = ui::ComboBox(item(IDC_CHAMP2)).curSel();
    const std::string param = std::to_string(0) + " " + std::to_string(sel1) + " " + std::to_string(sel2) + "|" +
                              itemText(IDC_OUET) + "|" + std::to_string(m_AdrNoMemo) + "|" +
                              std::to_string(m_PersNoMemo) + "|" + itemText(IDC_VALEUR1) + "|" + itemText(IDC_VALEUR2);
    sets_ini(kCleRegistre, kSectionRegistre, "B", "PARAM", param.c_str());
}

void CDadresses::OnValider()
{
    if (m_pAdr && m_bConnecte && m_ListeAdresses.m_nCurItem >= 0 &&
        m_ListeAdresses.MoveRecordset(m_ListeAdresses.m_nCurItem) >= 0) {
        ADR& a = *m_pAdr;
        a.m_NbAdresse = m_pAdresses.GetString(a.m_Adresse, 'A');
        m_pAdresses.GetValue("CODE", a.m_Code);
        m_pAdresses.GetValue("AdrNo", a.m_AdrNo);
        if (m_ListePersonnes.m_nCurItem >= 0 && m_ListePersonnes.MoveRecordset(m_ListePersonnes.m_nCurItem) >= 0) {
            m_pPersonnes.GetValue("PersNo", a.m_PersNo);
            a.m_NbPersonne = m_pPersonnes.GetString(a.m_Personne, 'P');
        }
    }
    if (m_bConnecte) EcritReglages();
    endDialog(1);
}

void CDadresses::OnAnnuler()
{
    if (m_bConnecte) EcritReglages();
    endDialog(ui::IDCANCEL);
}

void CDadresses::onOK()
{
    // Enter: a search from a search field, else the next control.
    const ui::Hwnd focus = sys::getFocus();
    if (focus == item(IDC_VALEUR1) || focus == item(IDC_VALEUR2)) OnRecherche();
    else nextControl();
}

void CDadresses::onCancel() {}

LRESULT CDadresses::windowProc(unsigned message, WPARAM wParam, LPARAM lParam)
{
    const LRESULT r = Dialog::windowProc(message, wParam, lParam);
    if (message == ui::WM_SIZE && m_ListeAdresses.isWindow()) {
        ui::setWindowRgn(hwnd(), {});
        const ui::Rect c = clientRect();
        const int troisQuarts = c.bottom * 3 / 4;
        ui::Rect a = screenToClient(m_ListeAdresses.screenRect());
        a.right = c.right;
        a.bottom = troisQuarts;
        m_ListeAdresses.move(a);
        m_ListePersonnes.move(ui::Rect{0, troisQuarts, c.right, c.bottom});
    }
    return r;
}

int CDadresses::UpdateSynchroSiege(int genre, MyRecordsetPtr* rs)
{
    if (!rs) return 0;
    const char lettre = genre == 0 ? 'A' : static_cast<char>(genre);
    char serveur[301] = {};
    if (gets_ini("VB", "FACTURATION", "LR", "SERVEUR_SIEGE", serveur, sizeof serveur) <= 5 || std::strlen(serveur) <= 5)
        return 0;
    CString texte;
    const int champs = rs->GetString(texte, lettre);
    if (champs < 5) return 0;
    const std::string requete = std::string("MAJADRESSE=") + lettre + ";" + texte;
    const char* reponse = CWSocket::ServeurCommand(serveur, requete.c_str(), static_cast<int>(requete.size()), 0);
    rs->SetValue("NotSync", reponse && *reponse && *reponse != '$' ? 0 : 1);
    return champs;
}
