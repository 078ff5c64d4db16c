/*
 * Runs a modal chooser over the GINTERVENANTS table and turns address-book records into labelled
 * text. Rafraichit opens m_Parties and lends it to m_Liste; when the current cell moves, the list
 * calls back LigneCourante, which copies the row into the dialog's members and rebuilds the
 * details. SelPersonne copies those members to its caller after OK. Because the list keeps using
 * m_Parties, it has to be detached before that recordset is reopened or closed.
 */
#include "tavikgen/office/CSelPersonne.h"

#include "platform/sys/window.h"
#include "tavikgen/adresses/ADR.h"
#include "tavikgen/adresses/CDadresses.h"
#include "tavikgen/adresses/Modeles.h"
#include "tavikgen/frame/CTavikgenApp.h"
#include "tavikgen/frame/Ressources.h"
#include "tavikgen/office/GesUlme.h"
#include "widgal/mfc/ModuleState.h"

namespace {

ui::DialogTemplate modele()
{
    ui::DialogTemplate t;
    tavikgenTemplate(IDD_SELPERSONNE, t);
    return t;
}

struct Libelle {
    const char* champ;
    const char* texte;
};

// The order here is the order in the text. The person labels start with P because both texts can
// end up in the same details field.
constexpr Libelle kAdresse[] = {{"NOM", "\r\nNOM:"},       {"TCLI", "\r\nT.Cli:"},   {"ADR1", "\r\nADR1:"},
                                {"ADR2", "\r\nADR2:"},     {"CP", "\r\nCP:"},        {"VILLE", "\r\nVILLE:"},
                                {"TEL", "\r\nTEL:"},       {"FAX", "\r\nFAX:"},      {"EMAIL", "\r\nEMAIL:"},
                                {"NoTVACLIENT", "\r\nNoTVACLIENT:"}, {"NoSIRETCLIENT", "\r\nNoSIRETCLIENT:"},
                                {"MEMO", "\r\nMEMO:"}};
constexpr Libelle kPersonne[] = {{"TITRE", "\r\nPTITRE:"}, {"NOM", "\r\nPNOM:"},   {"PRENOM", "\r\nPPRENOM:"},
                                 {"TEL", "\r\nPTEL:"},     {"TEL1", "\r\nPTEL1:"}, {"FAX", "\r\nPFAX:"},
                                 {"EMAIL", "\r\nPEMAIL:"}, {"ADR1", "\r\nPADR1:"}};

// A whole number, optionally signed; false otherwise.
bool nombre(const char* s, int& n)
{
    if (!s || !*s) return false;
    char* fin = nullptr;
    const long v = std::strtol(s, &fin, 10);
    // Anything left after the digits refuses the text: "12" gives 12, "12a" gives false and leaves
    // n alone.
    if (*fin || v < INT32_MIN || v > INT32_MAX) return false;
    n = static_cast<int>(v);
    return true;
}

// The query must hold one ?, which receives the number. The text grows in ajout and joins texte at
// the end, so a return of 0 leaves texte as it was. A record with CODE 12 and NOM Durand adds "
// CODE:12", then "NOM:Durand" on a new line.
template <std::size_t N>
int texteFiche(CString& texte, const char* numero, const char* sql, const Libelle (&libelles)[N])
{
    int n = 0;
    if (!nombre(numero, n)) return 0;
    _ConnectionPtr c;
    if (!ADR::GetConnection(c, nullptr)) return 0;
    MyRecordsetPtr rs;
    if (rs.Open(sql, c, db::adCmdText, db::adOpenStatic, db::adLockReadOnly, {db::Value(n)}) != 0 || rs.Eof()) return 0;
    CString v;
    rs.GetValue("CODE", v);
    CString ajout = "  CODE:" + v;
    for (const Libelle& l : libelles)
        if (rs.GetValue(l.champ, v) && !v.empty()) ajout += l.texte + v;
    texte += ajout;
    return 1;
}

}  // namespace

int TexteAdresse(CString& texte, const char* adrNo)
{
    return texteFiche(texte, adrNo, "SELECT * FROM ADRESSES WHERE [AdrNo] = ?", kAdresse);
}

int TextePersonne(CString& texte, const char* persNo)
{
    return texteFiche(texte, persNo, "SELECT * FROM PERSONNES WHERE [PersNo] = ?", kPersonne);
}

void CSelPersonneAdoListCtrl::onSubItemChanged(int prevItem, int prevColumn)
{
    CAdoListCtrl::onSubItemChanged(prevItem, prevColumn);
    // m_pDial stays null until a dialog's constructor sets it, hence the test.
    if (m_pDial) m_pDial->LigneCourante();
}

CSelPersonne::CSelPersonne(CWnd* parent) : Dialog(modele(), parent ? parent->hwnd() : 0)
{
    m_Liste.m_pDial = this;
    handleCommand(IDC_SP_FILTRER, ui::BN_CLICKED, [this] {
        // Brings the typed filter into m_Filtre, which Rafraichit reads.
        updateData(true);
        Rafraichit();
    });
}

CSelPersonne::~CSelPersonne()
{
    // m_Parties is declared after m_Liste and so is destroyed before it; the list must let go of
    // it first.
    m_Liste.SetRecordSet(nullptr);
    m_Parties.Close();
}

void CSelPersonne::doDataExchange(ui::DataExchange& dx)
{
    ui::ddxControl(dx, IDC_SP_LISTE, m_Liste);
    ui::ddxText(dx, IDC_SP_FILTRE, m_Filtre);
}

bool CSelPersonne::onInitDialog()
{
    Dialog::onInitDialog();
    m_Liste.Initialize(0);
    Rafraichit();
    return true;
}

void CSelPersonne::Rafraichit()
{
    if (!g_pConnGesUlme || !(g_pConnGesUlme->state() & db::adStateOpen)) return;
    std::string sql = "SELECT GI_INDEX, NOM, NOM2, GAdrNo, GPersNo FROM GINTERVENANTS";
    std::vector<db::Value> valeurs;
    if (!m_Filtre.empty()) {
        sql += " WHERE NOM LIKE ? OR NOM2 LIKE ?";
        // Wildcards on both sides find the text anywhere in a name: "dur" gives "*dur*". The
        // pattern is bound twice, once for each ?.
        const std::string motif = "*" + MotifLitteral(m_Filtre) + "*";
        valeurs = {db::Value(motif), db::Value(motif)};
    }
    // Kept aside because LigneCourante overwrites m_GI_INDEX if the current cell changes while the
    // list is being refilled.
    const int preselection = m_GI_INDEX;
    m_Liste.SetRecordSet(nullptr);
    if (m_Parties.Open(sql.c_str(), g_pConnGesUlme, db::adCmdText, db::adOpenStatic, db::adLockReadOnly, valeurs) != 0)
        return;
    m_Liste.SetRecordSet(&m_Parties);
    m_Liste.SetColumns();
    // The saved layout is loaded at the first successful opening; later filterings skip it.
    if (!m_bDisposition) {
        m_bDisposition = true;
        m_Liste.LoadHeadFromReg("DialGesUlmeListClients", -1, nullptr);
    }
    if (preselection > 0) m_Liste.Find(("GI_INDEX=" + std::to_string(preselection)).c_str(), 0, 1);
    m_Liste.redraw();
}

void CSelPersonne::LigneCourante()
{
    // Moves m_Parties itself to the list's row, so the GetValue calls below read that row. With no
    // current row, the members keep their earlier values.
    if (m_Liste.m_nCurItem < 0 || m_Liste.MoveRecordset(m_Liste.m_nCurItem) < 0) return;
    m_Parties.GetValue("GI_INDEX", m_GI_INDEX);
    m_Parties.GetValue("NOM", m_NOM);
    m_Parties.GetValue("NOM2", m_NOM2);
    m_Parties.GetValue("GAdrNo", m_GAdrNo);
    m_Parties.GetValue("GPersNo", m_GPersNo);
    CString details = "NOM:" + m_NOM + "\n" + "NOM2:" + m_NOM2 + "\n";
    MyRecordsetPtr fiche;
    // m_Parties is a static snapshot, so the two address-book numbers are read again from the
    // table; if this fails, those of the row stand.
    if (fiche.Open("SELECT * From GINTERVENANTS WHERE GI_INDEX=?;", g_pConnGesUlme, db::adCmdText, db::adOpenStatic,
                   db::adLockReadOnly, {db::Value(m_GI_INDEX)}) == 0 && !fiche.Eof()) {
        fiche.GetValue("GAdrNo", m_GAdrNo);
        fiche.GetValue("GPersNo", m_GPersNo);
    }
    if (!m_GAdrNo.empty()) {
        details += "\r\nNo ADR:" + m_GAdrNo;
        // The result is ignored: the number's own line remains even when no record is found.
        TexteAdresse(details, m_GAdrNo.c_str());
    }
    if (!m_GPersNo.empty()) {
        details += "\r\nNo PERS:" + m_GPersNo;
        TextePersonne(details, m_GPersNo.c_str());
    }
    setItemText(IDC_SP_DETAILS, details);
}

void CSelPersonne::onOK()
{
    // Enter in an edit field reaches the dialog as OK, so the focus tells filtering from
    // accepting.
    if (sys::getFocus() == item(IDC_SP_FILTRE)) {
        updateData(true);
        Rafraichit();
        invalidate();
        return;
    }
    Dialog::onOK();
}

int SelPersonne(CString& nom, CString& nom2, int* numero, CString* adrNo, CString* persNo)
{
    // Has to precede the dialog: it makes this module's MFC state current until the function
    // returns.
    AFX_MANAGE_STATE(TavikgenModuleState());
    CSelPersonne d;
    d.m_GI_INDEX = numero ? *numero : 0;
    const int r = static_cast<int>(d.doModal());
    // On any other result the caller's variables stay untouched; the pointers may be null.
    if (r == ui::IDOK) {
        if (numero) *numero = d.m_GI_INDEX;
        nom = d.m_NOM;
        nom2 = d.m_NOM2;
        if (adrNo) *adrNo = d.m_GAdrNo;
        if (persNo) *persNo = d.m_GPersNo;
    }
    return r;
}
