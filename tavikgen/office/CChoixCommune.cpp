#include "tavikgen/office/CChoixCommune.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fundal/console/Tavipad.h"
#include "fundal/console/console.h"
#include "tavikgen/frame/CTavikgenApp.h"
#include "fundal/geodesy/CtesProj.h"
#include "fundal/settings/settings.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/state/fVar.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Recordset.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/process.h"
#include "platform/sys/window.h"
#include "tavikgen/adresses/CDadresses.h"
#include "tavikgen/frame/CAcadFunctions.h"
#include "tavikgen/frame/Temporaires.h"
#include "tavikgen/office/CDialGesUlme.h"
#include "tavikgen/office/CGesUlme.h"
#include "tavikgen/office/GesUlme.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/mfc/CFileDialog.h"
#include "widgal/mfc/ModuleState.h"

namespace {

using namespace ui;

constexpr const char* kTitre = "GESULME";

// Module-wide: the default department and the last filters and code.
struct Memoire {
    bool lu = false;
    std::string departement = "45";
    std::string dernierDep, dernierNom, dernierCode;
};
Memoire& memoire()
{
    static Memoire m;
    return m;
}

std::string reglage(const char* cle, const char* defaut)
{
    char buf[300] = {};
    if (gets_ini("GESULME", "GESULME", "LR", cle, buf, sizeof buf) <= 0) return defaut;
    return buf;
}

std::string trim(std::string_view s)
{
    std::size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
    return std::string(s.substr(a, b - a));
}

DialogTemplate modele()
{
    const std::uint32_t liste = LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP;
    return dialogTemplate(IDD_CHOIXCOMMUNE, "Choix de la Commune et du No INSEE", 300, 220, kModalDialogStyle,
                          {label(-1, "Département :", 4, 6, 50, 9),
                           comboBox(IDC_CC_DEPARTEMENT, 56, 4, 60, 120, CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP),
                           label(-1, "Nom de Commune :", 120, 6, 60, 9),
                           editBox(IDC_CC_NOM, 182, 4, 112, 12, WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP),
                           pushButton(IDC_CC_FILTRER, "FILTRER COMMUNES", 4, 20, 80, 14),
                           pushButton(IDC_CC_ZOOM, "BZOOM", 88, 20, 30, 14),
                           pushButton(IDC_CC_SAISIR, "Saisir Commune", 122, 20, 60, 14),
                           pushButton(IDC_CC_IMPORTER, "Importer Communes", 186, 20, 70, 14),
                           listView(IDC_CC_LISTE, 4, 38, 292, 156, liste),
                           defPushButton(IDOK, "VALIDER", 80, 200, 50, 14),
                           pushButton(IDCANCEL, "Annuler", 170, 200, 50, 14)});
}

// A name no other import of any process uses, in the user's temporary
// folder. The path goes into a statement between brackets: no ']' in it.
std::string baseTemporaire()
{
    return temporaires::nomLibre(temporaires::dossierUtilisateur("]"), "~TmpGesulme", ".mdb");
}

}  // namespace

int ImporteFichierCommunes(const std::string& fichier, std::vector<std::string>* rejets)
{
    std::string texte;
    if (!sys::readFile(fichier, texte)) return -1;
    if (!g_pConnGesUlme) return -2;
    const std::string temp = baseTemporaire();
    int stockes = -2;
    try {
        db::createDatabase(temp);
        {
            db::Connection c;
            c.open("Data Source=" + db::quoteConnectionValue(temp));
            // A scratch file, removed afterwards: no journal, no waiting for the disk.
            c.execute("PRAGMA journal_mode=OFF");
            c.execute("PRAGMA synchronous=OFF");
            c.execute("CREATE TABLE tempComm(TCOM_INSEE VARCHAR(5),VAL_ALP VARCHAR(30),COD_POS VARCHAR(5),"
                      "Z_LAMBERT INT,CO_X LONG,CO_Y LONG);");
            // Rows go in by packs of one statement each, in one transaction.
            constexpr int kPaquet = 1000;
            std::string paquet;
            std::vector<db::Value> valeurs;
            int lignes = 0;
            const auto ecrit = [&] {
                if (valeurs.empty()) return;
                c.execute("INSERT INTO tempComm VALUES " + paquet, nullptr, db::adCmdText, valeurs);
                paquet.clear();
                valeurs.clear();
            };
            c.beginTrans();
            LigneCommune l;
            for (std::size_t a = 0; a < texte.size();) {
                std::size_t b = texte.find('\n', a);
                if (b == std::string::npos) b = texte.size();
                const std::string_view ligne(texte.data() + a, b - a);
                a = b + 1;
                ++lignes;
                if (!LitLigneCommune(ligne, l)) {
                    std::string_view montre = ligne;
                    if (!montre.empty() && montre.back() == '\r') montre.remove_suffix(1);
                    if (montre.empty() && a >= texte.size()) break;  // the file's last line feed
                    const std::string rejet = "ligne " + std::to_string(lignes) + " : " + std::string(montre);
                    mprintf("\n Communes : %s", rejet.c_str());
                    if (rejets) rejets->push_back(rejet);
                    continue;
                }
                paquet += valeurs.empty() ? "(?,?,?,5,?,?)" : ",(?,?,?,5,?,?)";
                valeurs.insert(valeurs.end(), {db::Value(l.insee), db::Value(l.nom), db::Value(l.codePostal),
                                               db::Value(static_cast<int>(l.x)), db::Value(static_cast<int>(l.y))});
                if (valeurs.size() >= kPaquet * 5) ecrit();
            }
            ecrit();
            c.commitTrans();
            c.close();
        }
        long n = 0;
        g_pConnGesUlme->execute(
            "UPDATE [" + temp +
                "].tempComm as tComm LEFT JOIN GCommunes ON  (tComm.TCOM_INSEE=GCommunes.TCOM_INSEE) SET "
                "GCommunes.TCOM_INSEE = tComm.TCOM_INSEE, GCommunes.VAL_ALP = tComm.VAL_ALP, GCommunes.COD_POS = "
                "tComm.COD_POS, GCommunes.Z_LAMBERT = tComm.Z_LAMBERT, GCommunes.CO_X = tComm.CO_X, GCommunes.CO_Y "
                "= tComm.CO_Y;",
            &n);
        stockes = static_cast<int>(n);
    } catch (const db::Error& e) {
        mprintf("\n Erreur %s", e.description().c_str());
        stockes = -2;
    }
    // The office connection lets the temporary database go (a connection
    // holds few attached databases), then it is removed.
    try {
        const std::string hote = sys::hostPath(temp);
        std::string schema;
        db::Recordset r = g_pConnGesUlme->execute("PRAGMA database_list");
        for (; !r.eof(); r.moveNext())
            if (r.field("file").value().text() == hote) schema = r.field("name").value().text();
        r.close();
        if (schema.rfind("tavik_db", 0) == 0) g_pConnGesUlme->execute("DETACH DATABASE " + schema);
    } catch (const db::Error&) {
    }
    sys::deleteFile(temp);
    return stockes;
}

bool (*CChoixCommune::s_ChoixFichier)(const std::string&, std::string&) = nullptr;
bool (*CChoixCommune::s_Ouvre)(const std::string&) = nullptr;

CChoixCommune::CChoixCommune(const char* code, CDialGesUlme* dialogue)
    : CDialog(modele()), m_Code(code ? code : ""), m_pDialGesUlme(dialogue)
{
    Memoire& m = memoire();
    if (!m.lu) {
        m.lu = true;
        std::string d = trim(reglage("DEPARTEMENT", "45"));
        if (d.size() > 3) d.resize(3);
        if (!d.empty()) m.departement = d;
    }
    handleCommand(IDC_CC_FILTRER, BN_CLICKED, [this] { Filtre(); });
    handleCommand(IDC_CC_DEPARTEMENT, CBN_SELENDOK, [this] { Filtre(); });
    handleCommand(IDC_CC_NOM, EN_KILLFOCUS, [this] { Filtre(); });
    handleCommand(IDC_CC_ZOOM, BN_CLICKED, [this] { Centre(); });
    handleCommand(IDC_CC_SAISIR, BN_CLICKED, [this] { Saisir(); });
    handleCommand(IDC_CC_IMPORTER, BN_CLICKED, [this] { ImportCommunes(); });
}

CChoixCommune::~CChoixCommune()
{
    m_Liste.SetRecordSet(nullptr);
    m_ComboDep.SetRecordSet(nullptr);
    if (m_pRsListe) {
        m_pRsListe->Close();
        delete m_pRsListe;
    }
}

void CChoixCommune::doDataExchange(DataExchange& dx)
{
    ddxControl(dx, IDC_CC_DEPARTEMENT, m_ComboDep);
    ddxControl(dx, IDC_CC_LISTE, m_Liste);
    ddxControl(dx, IDC_CC_NOM, m_EditNom);
    ddxText(dx, IDC_CC_NOM, m_FiltreNom);
    ddxText(dx, IDC_CC_DEPARTEMENT, m_FiltreDep);
}

bool CChoixCommune::onInitDialog()
{
    m_Prefixe.clear();
    const std::size_t pv = m_Code.rfind(';');
    if (pv != std::string::npos && pv > 0) {
        m_Prefixe = m_Code.substr(0, pv + 1);
        m_Code = m_Code.substr(pv + 1);
    }
    CDialog::onInitDialog();
    if (m_FiltreDep.empty()) m_FiltreDep = "+";
    Rafraichit();
    m_FiltreModifie = 0;
    return true;
}

void CChoixCommune::Prepare()
{
    onInitDialog();
}

void CChoixCommune::Filtre()
{
    m_FiltreModifie = 1;
    updateData(true);
    Rafraichit();
    invalidate();
}

void CChoixCommune::Rafraichit()
{
    Memoire& m = memoire();
    if (m_FiltreDep == "+") {
        m_FiltreNom.clear();
        m_FiltreDep.clear();
        if (m_Code.empty() || m_Code.compare(0, 2, m.departement.substr(0, 2)) == 0) m_FiltreDep = m.departement;
        if (m_Code.empty()) m_FiltreNom = m.dernierNom;
        updateData(false);
        m_FiltreModifie = 0;
    }
    if (m_pDialGesUlme) m_pDialGesUlme->InitAcadButton(this, IDC_CC_ZOOM, "BZOOM", 3);
    if (!g_pConnGesUlme || !(g_pConnGesUlme->state() & db::adStateOpen)) return;
    if (!m_bComboLie) {
        m_bComboLie = true;
        m_ComboDep.Initialise();
        if (m_ComboDep.OpenRecordSet("SELECT ABR as NoDep,VAL_ALP as NomDep FROM GPARAM WHERE FAM_PAR=\"DE\" ORDER BY "
                                     "NUM_PAR;",
                                     g_pConnGesUlme, db::adCmdText, db::adOpenStatic, db::adLockReadOnly) == 0) {
            m_ComboDep.SetColumns();
            m_ComboDep.SetColumLink("NoDep", "NoDep");
        }
        setItemText(IDC_CC_DEPARTEMENT, m_FiltreDep);
    }
    std::string sql =
        "SELECT GPARAM.VAL_ALP AS Nom_Depart, GCommunes.TCOM_INSEE AS No_Insee, GCommunes.VAL_ALP AS Nom_Commune, "
        "GCommunes.CO_X, GCommunes.CO_Y FROM GCommunes LEFT JOIN GPARAM ON (GPARAM.FAM_PAR='DE' AND "
        "GPARAM.NUM_PAR = Val(Left(GCommunes.TCOM_INSEE, 2)))";
    std::vector<db::Value> valeurs;
    std::string et = " WHERE ";
    if (!m_FiltreDep.empty()) {
        sql += et + "Left(GCommunes.TCOM_INSEE, 2) = ?";
        valeurs.push_back(db::Value(m_FiltreDep.substr(0, 2)));
        et = " AND ";
    }
    if (!m_FiltreNom.empty()) {
        sql += et + "GCommunes.VAL_ALP LIKE ?";
        valeurs.push_back(db::Value("%" + MotifLitteral(m_FiltreNom) + "%"));
    }
    sql += " ORDER BY GCommunes.TCOM_INSEE;";
    m_Liste.SetRecordSet(nullptr);
    if (!m_pRsListe) m_pRsListe = new MyRecordsetPtr();
    m_pRsListe->Close();
    if (m_pRsListe->Open(sql.c_str(), g_pConnGesUlme, db::adCmdText, db::adOpenStatic, db::adLockReadOnly, valeurs) != 0)
        return;
    m_Liste.SetRecordSet(m_pRsListe);
    m_Liste.SetColumns();
    if (!m_bDisposition) {
        m_bDisposition = true;
        m_Liste.LoadHeadFromReg("DialGesUlmeListNoInsee", -1, nullptr);
    }
    const std::string choisi = m_Code.empty() ? m.dernierCode : m_Code;
    if (!choisi.empty()) {
        std::string litteral;
        for (char c : choisi) litteral += c == '\'' ? std::string("''") : std::string(1, c);
        m_Liste.Find(("No_Insee='" + litteral + "'").c_str(), 0, 1);
    }
    m_Liste.redraw();
}

void CChoixCommune::onOK()
{
    const Hwnd focus = sys::getFocus();
    if (focus && (focus == item(IDC_CC_NOM) || focus == item(IDC_CC_DEPARTEMENT) ||
                  sys::getParent(focus) == item(IDC_CC_DEPARTEMENT))) {
        Filtre();
        return;
    }
    if (focus && focus != item(IDOK)) return;
    updateData(true);
    Memoire& m = memoire();
    if (m_FiltreModifie) {
        m.dernierNom = m_FiltreNom;
        m.dernierDep = m_FiltreDep;
    }
    if (m_pRsListe && m_Liste.m_nCurItem >= 0 && m_Liste.MoveRecordset(m_Liste.m_nCurItem) >= 0) {
        m_pRsListe->GetValue("Nom_Depart", m_NomDep);
        m_pRsListe->GetValue("Nom_Commune", m_NomCommune);
        m_pRsListe->GetValue("No_Insee", m_Code);
        m.dernierCode = m_Code;
    }
    m_Code = m_Prefixe + m_Code;
    m_Prefixe.clear();
    if (m_pReponse) {
        m_pReponse->send(WM_REPONSE_COMMUNE, 1, reinterpret_cast<LParam>(this));
        if (m_IdCode) sys::setWindowText(m_pReponse->item(m_IdCode), m_Code);
        if (m_IdNoms) {
            const Hwnd h = m_pReponse->item(m_IdNoms);
            const Rect r = ui::Window(h).windowRect();
            const char* saut = r.right - r.left > 300 ? " : " : "\n";
            sys::setWindowText(h, m_NomCommune + saut + m_NomDep);
        }
        MontreReponse();
    }
    if (isModal()) endDialog(IDOK);
    else show(sys::SW_HIDE);
}

void CChoixCommune::onCancel()
{
    if (m_pReponse) {
        m_pReponse->send(WM_REPONSE_COMMUNE, 2, reinterpret_cast<LParam>(this));
        MontreReponse();
    }
    m_Prefixe.clear();
    if (isModal()) endDialog(IDCANCEL);
    else show(sys::SW_HIDE);
}

LRESULT CChoixCommune::windowProc(unsigned message, WPARAM wParam, LPARAM lParam)
{
    if (message == ui::WM_ACTIVATE && m_pDialGesUlme) m_pDialGesUlme->OnActivate(static_cast<unsigned>(wParam & 0xFFFF));
    return CDialog::windowProc(message, wParam, lParam);
}

void CChoixCommune::MontreReponse()
{
    for (Hwnd h = m_pReponse ? m_pReponse->hwnd() : 0; h; h = sys::getParent(h)) sys::showWindow(h, sys::SW_SHOW);
    m_pReponse = nullptr;
}

void CChoixCommune::Centre()
{
    if (!m_pRsListe || m_Liste.m_nCurItem < 0 || m_Liste.MoveRecordset(m_Liste.m_nCurItem) < 0) return;
    double x = 0, y = 0;
    m_pRsListe->GetValue("CO_X", x);
    m_pRsListe->GetValue("CO_Y", y);
    if (x == 0 || y == 0) return;
    double p[3] = {x, y, 0};
    if (y > 1500000 && y < 3000000) {
        if (CtesProj* etendu = CtesProj::GetProjection("L-IIE:")) {
            Cchantier c;
            c.Lambert(p, etendu, CtesProj::g_pProjDefGesulme, nullptr);
        }
    }
    if (vfVar.pAcadFunctions) vfVar.pAcadFunctions->GAcadZoomC(p, CtesProj::g_PROJDefGesulme, 0);
    CGesUlme::ZoomCGeop(p);
    if (m_pDialGesUlme && m_pDialGesUlme->isWindow()) sys::setForegroundWindow(m_pDialGesUlme->hwnd());
}

void CChoixCommune::Saisir()
{
    const std::string fichier = reglage("SAISIE_MDB", "G:\\GESULME\\datas.mdb");
    const bool ok = s_Ouvre ? s_Ouvre(fichier) : sys::openDocument(fichier);
    if (!ok) sys::messageBox(hwnd(), "Programme standard de saisie ('ACCESS') non installé", kTitre, sys::MB_OK);
}

int CChoixCommune::ImportCommunes()
{
    const std::string initial = reglage("COMMUNES_TXT", "G:\\GESULME\\COMMUNES\\*.*");
    std::string choisi;
    bool ok = false;
    if (s_ChoixFichier) {
        ok = s_ChoixFichier(initial, choisi);
    } else {
        CFileDialog d(1, "TXT", initial.c_str(), OFN_HIDEREADONLY, "Fichiers Communes GESULME(*.TXT)|*.TXT|Tous|*.*||",
                      this);
        ok = d.DoModal() == IDOK;
        if (ok) choisi = d.GetPathName();
    }
    int n = 0;
    if (ok) {
        n = ImporteFichierCommunes(choisi);
        if (n == -1) {
            sys::messageBox(hwnd(), "Impossible d'ouvrir ce fichier", kTitre, sys::MB_OK);
            return 0;
        }
        if (n < 0) n = 0;
    }
    char m[128];
    std::snprintf(m, sizeof m, "%d Communes ont été Ajoutées/Modifées", n);
    sys::messageBox(hwnd(), m, kTitre, sys::MB_OK);
    Rafraichit();
    return n;
}

int ChoixCommune(CString& code, CString* commune, CString* departement, CDialGesUlme* dialogue)
{
    AFX_MANAGE_STATE(TavikgenModuleState());
    const bool ouvre = !g_pConnGesUlme;
    if (ouvre && !g_InitGesUlme()) {
        g_CloseGesUlme();
        return 0;
    }
    int r = 0;
    {
        CChoixCommune d(code.c_str(), dialogue);
        r = static_cast<int>(d.doModal());
        if (r == IDOK) {
            code = d.m_Code;
            if (departement) *departement = d.m_NomDep;
            if (commune) *commune = d.m_NomCommune;
        }
    }
    if (ouvre) g_CloseGesUlme();
    return r;
}
