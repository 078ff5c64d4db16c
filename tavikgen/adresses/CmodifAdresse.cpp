/*
 * Edits one address and the persons attached to it, reading and writing two open recordsets,
 * m_Adresse and m_Personne. Ouvre opens both by number or by code, Affiche copies the current
 * records into the members and on to the controls, and Stocke takes the controls back and updates
 * the records. The buttons that move between persons or start a new person or address call Stocke
 * first, then move or reopen, then call Affiche. The drop-down lists hold a code, a separator and
 * a label; the address and person records receive only the code. The flag m_bEcrit marks text
 * written by the program, so that the code field's change handler ignores it.
 */
#include "tavikgen/adresses/CmodifAdresse.h"

#include <cstring>

#include "fundal/settings/settings.h"
#include "platform/sys/encoding.h"
#include "platform/sys/msgbox.h"
#include "platform/ui/Controls.h"
#include "tavikgen/adresses/ADR.h"
#include "tavikgen/adresses/CDadresses.h"
#include "tavikgen/adresses/Modeles.h"
#include "tavikgen/frame/Ressources.h"
#include "tavikgen/frame/Textes.h"
#include "widgal/mfc/CComboBox.h"

namespace {

ui::DialogTemplate modele()
{
    ui::DialogTemplate t;
    tavikgenTemplate(IDD_MODIFADRESSE, t);
    return t;
}

// The text in front of the first separator: "12|Label" gives "12". Without a separator find
// returns npos and the whole text comes back, so a bare code read from a record passes unchanged.
std::string avant(const std::string& s, char c)
{
    return s.substr(0, s.find(c));
}

std::string trim(const std::string& s) { return std::string(textes::sansBlancs(s, " ")); }

// A number that is missing or "0" counts as not yet assigned; Stocke then asks NouveauNumero for
// one.
bool vide(const std::string& numero)
{
    return numero.empty() || numero == "0";
}

// One row ties a member to its control and its column. doDataExchange, Affiche and Stocke all loop
// over these rows, so a plain text field added to a table is exchanged, shown and stored without
// further code.
struct Champ {
    CString CmodifAdresse::*membre;
    int id;
    const char* colonne;
    // Greatest number of characters accepted at data exchange; 0 means that no length is checked,
    // as for the two MEMO columns.
    int limite;
};

// CODE, VILLE, TCLI, TACTIV and BUREAU are left out because they need their own handling: a
// drop-down list, a code to cut out, or a write only on change.
const Champ kAdresse[] = {{&CmodifAdresse::m_ANom, IDC_A_NOM, "NOM", 70},
                          {&CmodifAdresse::m_AAdr1, IDC_A_ADR1, "ADR1", 80},
                          {&CmodifAdresse::m_AAdr2, IDC_A_ADR2, "ADR2", 80},
                          {&CmodifAdresse::m_ACp, IDC_A_CP, "CP", 5},
                          {&CmodifAdresse::m_AEmail, IDC_A_EMAIL, "EMAIL", 50},
                          {&CmodifAdresse::m_ATel, IDC_A_TEL, "TEL", 15},
                          {&CmodifAdresse::m_AFax, IDC_A_FAX, "FAX", 15},
                          {&CmodifAdresse::m_AMemo, IDC_A_MEMO, "MEMO", 0},
                          {&CmodifAdresse::m_ATva, IDC_A_TVA, "NOTVACLIENT", 13},
                          {&CmodifAdresse::m_ASiret, IDC_A_SIRET, "NOSIRETCLIENT", 15}};

const Champ kPersonne[] = {{&CmodifAdresse::m_PNom, IDC_P_NOM, "NOM", 50},
                           {&CmodifAdresse::m_PPrenom, IDC_P_PRENOM, "PRENOM", 50},
                           {&CmodifAdresse::m_PTel, IDC_P_TEL, "TEL", 15},
                           {&CmodifAdresse::m_PTel1, IDC_P_TEL1, "TEL1", 15},
                           {&CmodifAdresse::m_PFax, IDC_P_FAX, "FAX", 15},
                           {&CmodifAdresse::m_PEmail, IDC_P_EMAIL, "EMAIL", 50},
                           {&CmodifAdresse::m_PAdr1, IDC_P_ADR1, "ADR1", 80},
                           {&CmodifAdresse::m_PMemo, IDC_P_MEMO, "MEMO", 0}};

// The same five fields that Stocke reformats; keep the two lists in step.
constexpr int kTelephones[] = {IDC_A_TEL, IDC_A_FAX, IDC_P_TEL, IDC_P_TEL1, IDC_P_FAX};

// Fills a drop-down list with "CODE|LIBELLE" of a table.
void remplit(_ConnectionPtr c, ui::Hwnd h, const char* table, int largeur)
{
    ui::ComboBox combo(h);
    combo.resetContent();
    MyRecordsetPtr rs;
    const std::string sql = std::string("SELECT CODE, LIBELLE FROM ") + table + " ORDER BY CODE";
    // A result other than 0 skips the loop, which leaves the list empty.
    if (rs.Open(sql.c_str(), c, db::adCmdText, db::adOpenStatic, db::adLockReadOnly) == 0)
        for (; !rs.Eof(); rs.MoveNext()) {
            CString code, libelle;
            rs.GetValue("CODE", code);
            rs.GetValue("LIBELLE", libelle);
            combo.addString(code + "|" + libelle);
        }
    combo.setDroppedWidth(largeur);
}

// Selects the entry that begins with the code and its separator.
void choisit(ui::Hwnd h, const std::string& code, char separateur)
{
    ui::ComboBox combo(h);
    // The separator is part of the prefix searched for, so code "1" finds "1|..." and not
    // "12|...". An empty code, or one that is not in the list, gives -1, which clears the
    // selection.
    const int i = code.empty() ? -1 : combo.findString(-1, code + separateur);
    combo.setCurSel(i);
}

}  // namespace

// Groups a telephone number in pairs from the right. "0123456789" loses 89, 67, 45 and 23 in turn
// and becomes "01 23 45 67 89"; with nine digits the loop stops at three, so "123456789" becomes
// "123 45 67 89". Texts under 5 characters come back untouched.
std::string FormatTelephone(const std::string& texte)
{
    if (texte.size() < 5) return texte;
    std::string s = texte;
    for (char& c : s)
        if (c == '.') c = ' ';
    s = trim(s);
    // A blank before the last two characters means that the number is already grouped, so the
    // user's own grouping is kept: "01.23.45.67.89" only has its dots turned into blanks. The size
    // is tested again because trimming may have shortened the text.
    if (s.size() >= 3 && s[s.size() - 3] == ' ') return s;
    std::string reste;
    for (char c : s)
        if (c != ' ') reste += c;
    std::string groupes;
    while (reste.size() > 3) {
        groupes = " " + reste.substr(reste.size() - 2) + groupes;
        reste.resize(reste.size() - 2);
    }
    return reste + groupes;
}

CmodifAdresse::CmodifAdresse(CDadresses* parent)
    : Dialog(modele(), parent ? parent->hwnd() : 0), m_pParent(parent)
{
    if (parent) {
        m_pConnexion = parent->m_pConnexion;
        m_Societe = parent->m_Societe;
    }
    char lieu[101] = {};
    // Default office for a new address; Affiche keeps it as long as the new record has no office
    // of its own.
    if (gets_ini("VB", "FACTURATION", "LR", "LIEU", lieu, sizeof lieu) > 0) m_ABureau = lieu;
    handleCommand(IDC_PRECEDENTE, ui::BN_CLICKED, [this] { OnPrecedente(); });
    handleCommand(IDC_SUIVANTE, ui::BN_CLICKED, [this] { OnSuivante(); });
    handleCommand(IDC_NOUVELLEPERSONNE, ui::BN_CLICKED, [this] { OnNouvellePersonne(); });
    handleCommand(IDC_EFFACERPERSONNE, ui::BN_CLICKED, [this] { OnEffacerPersonne(); });
    handleCommand(IDC_NOUVELLEADRESSE, ui::BN_CLICKED, [this] { OnNouvelleAdresse(); });
    handleCommand(IDC_A_CODE, ui::EN_CHANGE, [this] { OnCodeChange(); });
    handleCommand(IDC_A_VILLE, ui::CBN_DROPDOWN, [this] { OnVilles(); });
    handleCommand(IDC_A_VILLE, ui::CBN_SELENDOK, [this] { OnVilleChoisie(); });
    handleCommand(IDC_A_BUREAU, ui::CBN_DROPDOWN, [this] { OnBureaux(); });
    // The id is captured by value because the handler outlives the loop. The control is rewritten
    // only when formatting changes the text.
    for (int id : kTelephones)
        handleCommand(id, ui::EN_KILLFOCUS, [this, id] {
            const std::string t = itemText(id), f = FormatTelephone(t);
            if (f != t) setItemText(id, f);
        });
}

CmodifAdresse::~CmodifAdresse()
{
    m_Adresse.Close();
    m_Personne.Close();
}

// Saving takes the whole "CODE|LIBELLE" entry into the member and Stocke cuts the code out later.
// Loading selects by code alone, so a member may hold either form.
void CmodifAdresse::doDataExchange(ui::DataExchange& dx)
{
    ui::ddxText(dx, IDC_A_CODE, m_ACode);
    ui::ddvMaxChars(dx, m_ACode, 17);
    for (const Champ& c : kAdresse) {
        ui::ddxText(dx, c.id, this->*c.membre);
        if (c.limite) ui::ddvMaxChars(dx, this->*c.membre, c.limite);
    }
    ui::ddxCBString(dx, IDC_A_VILLE, m_AVille);
    ui::ddvMaxChars(dx, m_AVille, 50);
    if (dx.saving()) {
        m_ATcli = ui::ComboBox(item(IDC_A_TCLI)).curSel() >= 0 ? itemText(IDC_A_TCLI) : "";
        m_ATactiv = ui::ComboBox(item(IDC_A_TACTIV)).curSel() >= 0 ? itemText(IDC_A_TACTIV) : "";
        // With nothing selected the previous office is kept, unlike the other lists, which become
        // empty. An office that is absent from the list is therefore not erased by saving.
        m_ABureau = ui::ComboBox(item(IDC_A_BUREAU)).curSel() >= 0 ? itemText(IDC_A_BUREAU) : m_ABureau;
        m_PTitre = ui::ComboBox(item(IDC_P_TITRE)).curSel() >= 0 ? itemText(IDC_P_TITRE) : "";
    } else {
        choisit(item(IDC_A_TCLI), avant(m_ATcli, '|'), '|');
        choisit(item(IDC_A_TACTIV), avant(m_ATactiv, '|'), '|');
        choisit(item(IDC_A_BUREAU), avant(m_ABureau, ':'), ':');
        choisit(item(IDC_P_TITRE), avant(m_PTitre, '|'), '|');
    }
    for (const Champ& c : kPersonne) {
        ui::ddxText(dx, c.id, this->*c.membre);
        if (c.limite) ui::ddvMaxChars(dx, this->*c.membre, c.limite);
    }
}

// A positive m_AdrNo selects by number; otherwise m_Code is used, and if no address matches it a
// new record is begun. An empty code with no number is thus the way to ask for a blank address.
void CmodifAdresse::Ouvre()
{
    m_Adresse.Close();
    m_Personne.Close();
    m_bPersonne = false;
    if (m_AdrNo > 0) {
        m_Adresse.Open("SELECT * FROM ADRESSES WHERE [AdrNo] = ?", m_pConnexion, db::adCmdText, db::adOpenDynamic,
                       db::adLockOptimistic, {db::Value(m_AdrNo)});
        m_Personne.Open("SELECT * FROM PERSONNES WHERE [AdrNo] = ?", m_pConnexion, db::adCmdText, db::adOpenDynamic,
                        db::adLockOptimistic, {db::Value(m_AdrNo)});
    } else {
        // An empty code matches nothing.
        const char* a = m_Code.empty() ? "SELECT * FROM ADRESSES WHERE 1 = 0" : "SELECT * FROM ADRESSES WHERE [CODE] = ?";
        const char* p = m_Code.empty() ? "SELECT * FROM PERSONNES WHERE 1 = 0" : "SELECT * FROM PERSONNES WHERE [CODE] = ?";
        // The values must match the '?' marks of the query chosen above: none for "1 = 0", one for
        // the search by code.
        const std::vector<db::Value> v = m_Code.empty() ? std::vector<db::Value>{} : std::vector<db::Value>{db::Value(m_Code)};
        m_Adresse.Open(a, m_pConnexion, db::adCmdText, db::adOpenDynamic, db::adLockOptimistic, v);
        m_Personne.Open(p, m_pConnexion, db::adCmdText, db::adOpenDynamic, db::adLockOptimistic, v);
        // The open state is tested before Eof, so that Eof is not asked of a recordset that failed
        // to open.
        if (m_Adresse.m_pRecordset && m_Adresse.m_pRecordset->state() && m_Adresse.Eof()) m_Adresse.AddNew();
    }
    if (m_Personne.m_pRecordset && m_Personne.m_pRecordset->state() && !m_Personne.Eof()) {
        m_bPersonne = true;
        // Go to the requested person; the search starts at the first record, and if it runs off
        // the end the first person is shown instead.
        if (m_PersNo > 0) {
            const std::string critere = "PersNo=" + std::to_string(m_PersNo);
            m_Personne.Find(critere.c_str(), 0, 1);
            if (m_Personne.Eof()) m_Personne.MoveFirst();
        }
    }
}

void CmodifAdresse::Affiche()
{
    auto lit = [](MyRecordsetPtr& rs, const char* colonne) {
        CString v;
        rs.GetValue(colonne, v);
        return v;
    };
    // A record being added counts as present even if the recordset reports Eof, so that a new
    // address is displayed too.
    const bool adresse = m_Adresse.m_pRecordset && m_Adresse.m_pRecordset->state() &&
                         (!m_Adresse.Eof() || m_Adresse.m_pRecordset->editMode() == db::adEditAdd);
    for (const Champ& c : kAdresse) this->*c.membre = adresse ? lit(m_Adresse, c.colonne) : "";
    if (adresse) {
        m_ACode = lit(m_Adresse, "CODE");
        m_AVille = lit(m_Adresse, "VILLE");
        m_ATcli = lit(m_Adresse, "TCLI");
        m_ATactiv = lit(m_Adresse, "TACTIV");
        const CString bureau = lit(m_Adresse, "BUREAU");
        // An empty office replaces the member only for an existing record; on a new one the
        // default or last used office stays.
        if (!bureau.empty() || m_Adresse.m_pRecordset->editMode() != db::adEditAdd) m_ABureau = bureau;
    }
    // Worked out again at each display, since moves, additions and deletions change whether there
    // is a current person. Stocke relies on it to decide whether to write one.
    m_bPersonne = m_Personne.m_pRecordset && m_Personne.m_pRecordset->state() &&
                  (!m_Personne.Eof() || m_Personne.m_pRecordset->editMode() == db::adEditAdd);
    for (const Champ& c : kPersonne) this->*c.membre = m_bPersonne ? lit(m_Personne, c.colonne) : "";
    m_PTitre = m_bPersonne ? lit(m_Personne, "TITRE") : "";
    // Filling the controls changes the code field, whose EN_CHANGE would otherwise make
    // OnCodeChange rework a stored code.
    m_bEcrit = true;
    updateData(false);
    m_bEcrit = false;
    // Without a current person the fields are locked, because Stocke would not save what is typed
    // there.
    for (const Champ& c : kPersonne) ui::Edit(item(c.id)).setReadOnly(!m_bPersonne);
    ui::Window(item(IDC_P_TITRE)).enable(m_bPersonne);
}

// The lists are filled before Affiche runs, since choisit can only select entries that already
// exist.
bool CmodifAdresse::onInitDialog()
{
    Dialog::onInitDialog();
    remplit(m_pConnexion, item(IDC_P_TITRE), "TITRE", 200);
    remplit(m_pConnexion, item(IDC_A_TCLI), "TCLI", 300);
    remplit(m_pConnexion, item(IDC_A_TACTIV), "TACTIV", 300);
    OnBureaux();
    Ouvre();
    Affiche();
    return true;
}

// Removes blanks and puts the code in capitals while it is typed. The caret moves back by the
// number of blanks removed before it: "ab c" with the caret at 4 becomes "ABC" with the caret at
// 3.
void CmodifAdresse::OnCodeChange()
{
    if (m_bEcrit) return;
    ui::Edit e(item(IDC_A_CODE));
    const std::string t = e.text();
    std::string u;
    int debut = 0, fin = 0;
    e.getSel(debut, fin);
    int retires = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == ' ') {
            if (static_cast<int>(i) < debut) ++retires;
            continue;
        }
        u += static_cast<char>(sys::upperCp1252(static_cast<unsigned char>(t[i])));
    }
    // Nothing to correct: leaving the control alone keeps its caret and selection.
    if (u == t) return;
    // setText triggers EN_CHANGE again; the flag stops that nested call.
    m_bEcrit = true;
    e.setText(u);
    e.setSel(debut - retires, debut - retires);
    m_bEcrit = false;
}

// Offers the communes whose postcode begins with the typed one and whose name contains the typed
// town: "38" and "gren" search for "38*" and "*gren*". Empty fields therefore restrict nothing.
void CmodifAdresse::OnVilles()
{
    ui::ComboBox combo(item(IDC_A_VILLE));
    const std::string cp = itemText(IDC_A_CP), ville = combo.text();
    char chemin[1001] = {};
    std::string base = gets_ini("GESULME", "GESULME", "LR", "COMMUNES", chemin, sizeof chemin) >= 10 ? chemin : "";
    // A configured path shorter than 10 characters is taken as not set, and the default database
    // is used.
    if (base.size() < 10) base = "G:\\GESTION\\GENERAL\\COMMUNES.mdb";
    try {
        db::Connection c;
        c.setCursorLocation(db::adUseClient);
        c.open("Provider = Microsoft.Jet.OLEDB.4.0;Data Source=" + db::quoteConnectionValue(base));
        db::Recordset rs;
        rs.open("SELECT CP, NOM FROM COMMUNES WHERE CP LIKE ? AND NOM LIKE ? ORDER BY NOM", c, db::adOpenForwardOnly,
                db::adLockReadOnly, db::adCmdText,
                {db::Value(MotifLitteral(cp) + "*"), db::Value("*" + MotifLitteral(ville) + "*")});
        // Cleared only after the query has succeeded, so a failed connection keeps the former
        // entries. The typed town is put back at the end because clearing the list also empties
        // the edit part.
        combo.resetContent();
        for (; !rs.eof(); rs.moveNext())
            combo.addString(rs.field("CP").value().text() + "|" + rs.field("NOM").value().text());
        combo.setText(ville);
    } catch (const db::Error& e) {
        sys::messageBox(hwnd(), e.description(), "", sys::MB_OK);
    }
}

// Splits the chosen entry over two controls: "38000|GRENOBLE" puts 38000 in the postcode and
// GRENOBLE in the town.
void CmodifAdresse::OnVilleChoisie()
{
    ui::ComboBox combo(item(IDC_A_VILLE));
    const int i = combo.curSel();
    if (i < 0) return;
    const std::string ligne = combo.lbText(i);
    const std::size_t barre = ligne.find('|');
    if (barre == std::string::npos) return;
    setItemText(IDC_A_CP, ligne.substr(0, barre));
    combo.setText(ligne.substr(barre + 1));
}

void CmodifAdresse::OnBureaux()
{
    if (!m_pParent) return;
    CComboBox combo;
    // AddComboAdresses expects a CComboBox, so the dialog's control is attached to a local one for
    // the call and detached before that object goes away.
    combo.subclass(item(IDC_A_BUREAU));
    const std::string avantChoix = m_ABureau;
    m_pParent->AddComboAdresses(&combo);
    combo.unsubclass();
    choisit(item(IDC_A_BUREAU), avant(avantChoix, ':'), ':');
}

// Stores the address first and then the person, because the person takes over the CODE and AdrNo
// of the stored address.
bool CmodifAdresse::Stocke()
{
    if (!updateData(true)) return false;
    // Done here as well, since a field that still has the focus has not yet been through its
    // EN_KILLFOCUS handler.
    for (CString* t : {&m_ATel, &m_AFax, &m_PTel, &m_PTel1, &m_PFax}) *t = FormatTelephone(*t);
    CString codeAdresse;
    int adrNo = 0;
    try {
        const bool adresse = m_Adresse.m_pRecordset && m_Adresse.m_pRecordset->state() &&
                             (!m_Adresse.Eof() || m_Adresse.m_pRecordset->editMode() == db::adEditAdd);
        if (adresse) {
            CString numero;
            m_Adresse.GetValue("AdrNo", numero);
            // A number is given only once; a record that already has one keeps it.
            if (vide(numero)) m_Adresse.SetValue("AdrNo", NouveauNumero(m_pConnexion, m_Societe.c_str(), 0));
            for (const Champ& c : kAdresse) m_Adresse.SetValue(c.colonne, (this->*c.membre).c_str());
            CString ancien;
            m_Adresse.GetValue("CODE", ancien);
            if (ancien != m_ACode) m_Adresse.SetValue("CODE", m_ACode.c_str());
            m_Adresse.SetValue("VILLE", m_AVille.c_str());
            m_Adresse.SetValue("TCLI", avant(m_ATcli, '|').c_str());
            m_Adresse.SetValue("TACTIV", avant(m_ATactiv, '|').c_str());
            m_Adresse.SetValue("BUREAU", avant(m_ABureau, ':').c_str());
            m_Adresse.SetValue("DATE", COleDateTime::GetCurrentTime());
            if (m_Adresse.m_pRecordset->editMode() != db::adEditNone) m_Adresse.m_pRecordset->update();
            // Called after the first update; it leaves NotSync set in the record, and the second
            // update stores it.
            CDadresses::UpdateSynchroSiege('A', &m_Adresse);
            if (m_Adresse.m_pRecordset->editMode() != db::adEditNone) m_Adresse.m_pRecordset->update();
            // Read back from the record, so that the person below is linked with the values the
            // address really holds.
            m_Adresse.GetValue("CODE", codeAdresse);
            m_Adresse.GetValue("AdrNo", adrNo);
            m_Code = codeAdresse;
            m_AdrNo = adrNo;
        }
        if (m_bPersonne) {
            CString numero;
            m_Personne.GetValue("PersNo", numero);
            if (vide(numero)) m_Personne.SetValue("PersNo", NouveauNumero(m_pConnexion, m_Societe.c_str(), 1));
            CString code;
            m_Personne.GetValue("CODE", code);
            if (adresse && code != codeAdresse) m_Personne.SetValue("CODE", codeAdresse.c_str());
            int sonAdresse = 0;
            // Links a newly added person, which has no AdrNo yet, and realigns one whose number
            // differs from the address.
            if (adresse && (!m_Personne.GetValue("AdrNo", sonAdresse) || sonAdresse != adrNo))
                m_Personne.SetValue("AdrNo", adrNo);
            for (const Champ& c : kPersonne) m_Personne.SetValue(c.colonne, (this->*c.membre).c_str());
            m_Personne.SetValue("TITRE", avant(m_PTitre, '|').c_str());
            m_Personne.SetValue("DATE", COleDateTime::GetCurrentTime());
            if (m_Personne.m_pRecordset->editMode() != db::adEditNone) m_Personne.m_pRecordset->update();
            m_Personne.GetValue("PersNo", m_PersNo);
            CDadresses::UpdateSynchroSiege('P', &m_Personne);
            // NotSync is stored now, not at some later move.
            if (m_Personne.m_pRecordset->editMode() != db::adEditNone) m_Personne.m_pRecordset->update();
        }
    } catch (const db::Error& e) {
        sys::messageBox(hwnd(), e.description(), "", sys::MB_OK);
    }
    return true;
}

void CmodifAdresse::onOK()
{
    if (!Stocke()) return;
    endDialog(ui::IDOK);
}

// Saves before moving, so that the edits go to the person they were typed for. Stepping back from
// the first person returns to the first.
void CmodifAdresse::OnPrecedente()
{
    if (!Stocke() || !m_bPersonne) return;
    m_Personne.m_pRecordset->movePrevious();
    if (m_Personne.Bof()) m_Personne.MoveFirst();
    Affiche();
}

void CmodifAdresse::OnSuivante()
{
    if (!Stocke() || !m_bPersonne) return;
    m_Personne.MoveNext();
    if (m_Personne.Eof()) m_Personne.MoveLast();
    Affiche();
}

// Only begins the record: Affiche unlocks the fields for it, and the next Stocke gives it its
// number, its link to the address and its contents.
void CmodifAdresse::OnNouvellePersonne()
{
    if (!Stocke()) return;
    if (m_Adresse.m_pRecordset && m_Adresse.m_pRecordset->state() && !m_Adresse.Eof() && m_Personne.m_pRecordset &&
        m_Personne.m_pRecordset->state())
        m_Personne.AddNew();
    Affiche();
}

void CmodifAdresse::OnEffacerPersonne()
{
    if (!m_bPersonne) return;
    try {
        // A person still being added is not in the table yet, so the addition is cancelled instead
        // of a row being deleted.
        if (m_Personne.m_pRecordset->editMode() == db::adEditAdd) m_Personne.CancelUpdate();
        else m_Personne.m_pRecordset->remove();
        // ADO keeps a deleted record current until the next move, so step on to the following
        // person, or to the last one if there is none after it.
        m_Personne.MoveNext();
        if (m_Personne.Eof()) m_Personne.MoveLast();
    } catch (const db::Error& e) {
        sys::messageBox(hwnd(), e.description(), "", sys::MB_OK);
    }
    Affiche();
}

void CmodifAdresse::OnNouvelleAdresse()
{
    if (!Stocke()) return;
    // Reset only after Stocke, which sets all three from the records just saved. An empty code and
    // a negative number then make Ouvre begin a new address.
    m_Code.clear();
    m_PersNo = 0;
    m_AdrNo = -1;
    Ouvre();
    Affiche();
}
