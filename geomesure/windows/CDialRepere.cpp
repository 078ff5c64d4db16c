/*
 * Runs a dialog that collects geometric constraints on points, lines and planes. The coefficients
 * come from a named point, a ".Geom" file or typed values, as m_Source says (1, 2 or 3), and all
 * three sources fill m_Coeffs. OnAjouter copies them with the type and role into a free slot of
 * m_Contraintes, and OnCalcul prints the filled slots on the console. Types are referred to by
 * pointers into m_Types, so these tables must live as long as the slots.
 */
#include "geomesure/windows/CDialRepere.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "fundal/console/console.h"
#include "fundal/strings/NumText.h"
#include "fundal/system/DOS.h"
#include "geomesure/ajustements/CDroite.h"
#include "geomesure/ajustements/CPlane.h"
#include "geomesure/commun/fichiers.h"
#include "geomesure/tables/CLinePoint.h"
#include "geomesure/tables/CLinesPoints.h"
#include "geomesure/windows/CDialGeometrie.h"
#include "geomesure/windows/CDialGeomesure.h"
#include "geomesure/windows/Survol.h"
#include "platform/sys/bus.h"
#include "platform/sys/edit.h"
#include "platform/ui/ListView.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/dbwidgets/CMyFileDialog.h"

using fundal::formatC;

ui::DialogTemplate repereTemplate()
{
    using namespace ui;
    std::vector<ControlSpec> c = {
        label(-1, "Type d'objet :", 4, 6, 50, 9),
        comboBox(IDC_REP_TYPE, 56, 4, 90, 80, CBS_DROPDOWNLIST | WS_VSCROLL),
        label(-1, "Rôle de l'objet :", 152, 6, 56, 9),
        comboBox(IDC_REP_ROLE, 210, 4, 150, 120, CBS_DROPDOWNLIST | WS_VSCROLL),
        radioButton(IDC_REP_MATRICULE, "Matricule :", 4, 22, 50, 10, WS_GROUP),
        editBox(IDC_REP_POINT, 56, 21, 90, 12, WS_BORDER | ES_AUTOHSCROLL),
        radioButton(IDC_REP_FICHIER, "Fichier :", 4, 38, 50, 10),
        editBox(IDC_REP_NOMFICHIER, 56, 37, 250, 12, WS_BORDER | ES_AUTOHSCROLL),
        pushButton(IDC_REP_PARCOURIR, "Parcourir", 310, 36, 50, 13),
        radioButton(IDC_REP_COEFFS, "Coefficients :", 4, 54, 50, 10),
    };
    // Lays out six label, field and unit groups in two rows of three. For i = 4, x is 56 + 1 * 100
    // = 156 and y is 54 + 1 * 16 = 70. The texts given here are provisional: MajType replaces them
    // for the current type.
    for (int i = 0; i < 6; ++i) {
        const int x = 56 + (i % 3) * 100, y = 54 + (i / 3) * 16;
        c.push_back(label(kRepNoms[i], "Xc =", x, y + 2, 20, 9));
        c.push_back(editBox(kRepEdits[i], x + 22, y, 56, 12, WS_BORDER | ES_AUTOHSCROLL));
        c.push_back(label(kRepUnites[i], "", x + 80, y + 2, 14, 9));
    }
    c.push_back(pushButton(IDC_REP_AJOUTER, "AJOUTER", 310, 86, 50, 14));
    c.push_back(listView(IDC_REP_LISTE, 4, 104, 356, 120, LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER));
    c.push_back(pushButton(IDC_REP_CALCUL, "CALCUL", 310, 228, 50, 14));
    c.push_back(editBox(IDC_REP_AUTRE, 4, 228, 300, 12, WS_BORDER | ES_AUTOHSCROLL));
    return dialogTemplate(IDD_REPERE, "Repère", 364, 246,
                          WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX, std::move(c));
}

namespace {

// The lists must fit the fixed arrays of the type, as no bound is checked. The unit list may be
// shorter than the coefficient list: the line type has six coefficients but three units, and its
// last three units stay empty.
void definit(sTypeContrainte& t, int id, const char* nom, std::initializer_list<const char*> coeffs,
             std::initializer_list<const char*> unites, std::initializer_list<const char*> roles)
{
    t.id = id;
    t.nom = nom;
    t.nbCoeffs = static_cast<std::int32_t>(coeffs.size());
    int i = 0;
    for (const char* s : coeffs) t.coeffs[i++] = s;
    i = 0;
    for (const char* s : unites) t.unites[i++] = s;
    i = 0;
    for (const char* s : roles) t.roles[i++] = s;
}

}  // namespace

CDialRepere::CDialRepere(CDialGeomesure* owner)
    : Dialog(repereTemplate(), owner && owner->isWindow() ? owner->hwnd() : 0), m_pOwner(owner)
{
    // _RVIDE marks a coefficient without a value; OnAjouter refuses a constraint that needs one.
    for (double& v : m_Coeffs) v = _RVIDE;
    // Each id equals the position in m_Types. The data exchange relies on this, using the id as
    // the combo box index and the index to find the type.
    definit(m_Types[0], 0, "Point", {"X", "Y", "Z"}, {"m", "m", "m"},
            {"coincide avec l'origine", "coordonnée X>0", "coordonnée Y>0", "coordonnée Z>0", "coordonnée X<0",
             "coordonnée Y<0", "coordonnée Z<0", "coordonnée X=0", "coordonnée Y=0", "coordonnée Z=0"});
    definit(m_Types[1], 1, "Droite", {"X", "Y", "Z", "a", "b", "c"}, {"m", "m", "m"},
            {"intersecte l'origine", "parallèle à l'axe des X", "parallèle à l'axe des Y",
             "parallèle à l'axe des Z"});
    definit(m_Types[2], 2, "Plan", {"a", "b", "c", "d"}, {},
            {"intersecte l'origine", "parallèle à XY", "parallèle à YZ", "parallèle à XZ"});
    InitContraintes();
}

CDialRepere::~CDialRepere()
{
    // Cleared before destroy(), because postNcDestroy would otherwise delete the object a second
    // time from inside its own destructor.
    m_bAutoDelete = false;
    if (isWindow()) destroy();
}

// The dialog is allocated on the heap and frees itself when its window goes, so the returned
// pointer is valid only until then. Null means that the window could not be created, and the
// object is then deleted here.
CDialRepere* CDialRepere::Ouvre(CDialGeomesure* owner)
{
    auto* r = new CDialRepere(owner);
    r->m_bAutoDelete = true;
    if (!r->createModeless(owner && owner->isWindow() ? owner->hwnd() : 0, true)) {
        delete r;
        return nullptr;
    }
    r->setText("Repère");
    return r;
}

void CDialGeomesure::OnFuncOpenRepere() { CDialRepere::Ouvre(this); }

void CDialRepere::postNcDestroy()
{
    // Nothing may touch the object after this line.
    if (m_bAutoDelete) delete this;
}

// Posted rather than sent, so the window closes after the current message has been handled.
void CDialRepere::onCancel() { sys::postMessage(hwnd_, ui::WM_CLOSE, 0, 0); }

void CDialRepere::InitContraintes()
{
    // A slot whose type is null counts as free, both for OnAjouter and for the listing.
    for (sContrainte& c : m_Contraintes) c = sContrainte();
}

bool CDialRepere::onInitDialog()
{
    for (const sTypeContrainte& t : m_Types)
        sys::sendMessage(item(IDC_REP_TYPE), ui::CB_ADDSTRING, 0,
                         reinterpret_cast<LPARAM>(formatC("%d-%s", t.id + 1, t.nom.c_str()).c_str()));
    m_pType = &m_Types[0];
    MajType();
    ui::ListView l(item(IDC_REP_LISTE));
    l.setExtendedStyle(ui::LVS_EX_FULLROWSELECT | ui::LVS_EX_GRIDLINES);
    l.insertColumn(0, "Type d'objet", ui::LVCFMT_LEFT, 100);
    l.insertColumn(1, "Rôle de l'objet", ui::LVCFMT_LEFT, 150);
    l.insertColumn(2, "Coefficients", ui::LVCFMT_LEFT, 330);
    Dialog::onInitDialog();
    return true;
}

// Members go to the controls in the first branch and come back in the rest. _RVIDE is shown as an
// empty field, and an empty field is read back as _RVIDE.
void CDialRepere::doDataExchange(ui::DataExchange& dx)
{
    if (!dx.saving()) {
        checkButton(IDC_REP_MATRICULE, m_Source == 1);
        checkButton(IDC_REP_FICHIER, m_Source == 2);
        checkButton(IDC_REP_COEFFS, m_Source == 3);
        setItemText(IDC_REP_NOMFICHIER, m_Fichier);
        m_bMaj = true;
        for (int i = 0; i < 6; ++i)
            setItemText(kRepEdits[i], m_Coeffs[i] == _RVIDE ? CString() : formatC("%f", m_Coeffs[i]));
        m_bMaj = false;
        int type = m_pType ? m_pType->id : -1;
        ui::ddxCBIndex(dx, IDC_REP_TYPE, type);
        ui::ddxCBIndex(dx, IDC_REP_ROLE, m_Role);
        return;
    }
    ui::ddxCBIndex(dx, IDC_REP_ROLE, m_Role);
    m_Fichier = itemText(IDC_REP_NOMFICHIER);
    // Coefficients are read back only when the user types them. The fields show six decimals, so
    // reading them for a point or a file would round the values: 1.23456789 would come back as
    // 1.234568.
    if (m_Source == 3)
        for (int i = 0; i < 6; ++i) {
            const std::string t = itemText(kRepEdits[i]);
            m_Coeffs[i] = t.empty() ? _RVIDE : fundal::atofC(t.c_str());
        }
    int type = -1;
    ui::ddxCBIndex(dx, IDC_REP_TYPE, type);
    // With no valid selection the previous type is kept.
    if (type >= 0 && type < 3) m_pType = &m_Types[type];
}

// Adapts the role list, labels, units and fields to m_pType and m_Source. It leaves m_Coeffs alone
// but puts the role back to the first one, so a caller that wants the controls' latest type must
// run updateData(true) before it.
void CDialRepere::MajType()
{
    if (!isWindow() || !m_pType) return;
    const HWND roles = item(IDC_REP_ROLE);
    sys::sendMessage(roles, ui::CB_RESETCONTENT, 0, 0);
    for (const CString& r : m_pType->roles)
        if (!r.empty()) sys::sendMessage(roles, ui::CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(r.c_str()));
    sys::sendMessage(roles, ui::CB_SETCURSEL, 0, 0);
    // Kept in step with the selection just made in the combo box, without a data exchange.
    m_Role = 0;
    for (int i = 0; i < 6; ++i) {
        const CString& nom = m_pType->coeffs[i];
        setItemText(kRepNoms[i], nom.empty() ? CString() : nom + " =");
        CWnd edit(item(kRepEdits[i]));
        // A field without a coefficient name is hidden: a point shows three fields, a plane four
        // and a line six. Those shown accept typing only when m_Source is 3, which matches what
        // the data exchange reads back.
        edit.show(nom.empty() ? sys::SW_HIDE : sys::SW_SHOW);
        sys::sendMessage(edit.hwnd(), sys::EM_SETREADONLY, m_Source != 3, 0);
        setItemText(kRepUnites[i], m_pType->unites[i]);
    }
}

// The first three coefficients are emptied before the search, so an unknown name or a missing main
// window leaves them empty instead of keeping the previous point's coordinates. The other three
// are not touched.
void CDialRepere::LitMatricule()
{
    for (int i = 0; i < 3; ++i) m_Coeffs[i] = _RVIDE;
    CLinesPoints* t = m_pOwner ? m_pOwner->m_DialPoints.m_pLinesPoints : nullptr;
    const std::string nom = isWindow() ? itemText(IDC_REP_POINT) : std::string();
    if (CLinePoint* p = t && !nom.empty() ? t->Find(nom.c_str()) : nullptr) {
        m_Coeffs[0] = p->m_Pt.x;
        m_Coeffs[1] = p->m_Pt.y;
        m_Coeffs[2] = p->m_Pt.z;
    }
    if (isWindow()) updateData(false);
}

// Reads the file line by line and lets a hidden FenetreGeom interpret the values into a temporary
// plane or line. On a false answer neither m_pType nor m_Coeffs has changed, since the type is set
// only together with an object and the coefficients are copied at the end.
bool CDialRepere::LitGeom(const char* path)
{
    std::string texte;
    if (!path || !geomesure::litTexte(path, texte)) return false;
    FenetreGeom cachee(nullptr);  // a receiver of the header readers, never shown
    cachee.m_TypeObjet = 0;
    std::unique_ptr<CObjetGeom> objet;
    std::size_t debut = 0;
    while (debut < texte.size()) {
        // Either end-of-line character closes a line, so "A\r\nB" gives "A", an empty line and
        // "B"; the empty one matches no key.
        std::size_t fin = texte.find_first_of("\r\n", debut);
        if (fin == std::string::npos) fin = texte.size();
        const std::string ligne = texte.substr(debut, fin - debut);
        debut = fin + 1;
        // Answers the text after the key when the line starts with it, otherwise null. The pointer
        // leads into ligne and is valid only during this turn of the loop.
        auto reste = [&](const char* cle) -> const char* {
            const std::size_t n = std::strlen(cle);
            return ligne.compare(0, n, cle) == 0 ? ligne.c_str() + n : nullptr;
        };
        if (const char* r = reste("PARAM_GEOM=")) {
            cachee.SetParamGeom(r);
            // Object type 1 gives a plane and 7 a line; for another type no object is created.
            // Result lines are ignored until an object exists, so PARAM_GEOM has to come before
            // them in the file.
            if (cachee.m_TypeObjet == 1) {
                m_pType = &m_Types[2];
                objet = std::make_unique<CPlane>();
            } else if (cachee.m_TypeObjet == 7) {
                m_pType = &m_Types[1];
                auto d = std::make_unique<CDroite>();
                d->SetDirection(CPoint3d(0, 0, 1));
                objet = std::move(d);
            }
            cachee.m_pObjet = objet.get();
        } else if (const char* r2 = reste("RESULTAT=")) {
            if (objet) cachee.SetResultat(r2);
        } else if (const char* r3 = reste("RES_EMQ=")) {
            if (objet) cachee.SetResEmq(r3);
        }
    }
    // objet is declared after cachee and is therefore destroyed first. Without this line cachee
    // would still hold the address of a freed object while it is destroyed itself.
    cachee.m_pObjet = nullptr;
    if (!objet || !m_pType || m_pType->id == 0) return false;
    const double* P = objet->m_Param;
    if (m_pType->id == 2) {
        // A plane's four coefficients are consecutive, from P[9] to P[12].
        for (int i = 0; i < 4; ++i) m_Coeffs[i] = P[9 + i];
    } else {
        for (int i = 0; i < 3; ++i) {
            // A line is stored the other way round from the dialog: its point starts at P[12] and
            // its direction at P[9]. For i = 0, X takes P[12] and a takes P[9].
            m_Coeffs[i] = P[12 + i];
            m_Coeffs[3 + i] = P[9 + i];
        }
    }
    return true;
}

void CDialRepere::OnParcourir()
{
    CMyFileDialog d(1, "Geom", m_Fichier.c_str(), OFN_ENABLESIZING | OFN_EXPLORER | OFN_HIDEREADONLY,
                    "Geometrie(*.Geom)|*.Geom||", this);
    d.m_ofn.lpstrTitle = "Fichier géométrie dont on veut exploiter les données";
    if (d.DoModal() != ui::IDOK) return;
    // Runs while m_Source still has its old value, so coefficients typed by hand are kept. It also
    // reloads m_Fichier from its field, which is why the chosen path is stored only afterwards.
    updateData(true);
    m_Source = 2;
    MajType();
    updateData(false);
    m_Fichier = d.GetPathName();
    setItemText(IDC_REP_NOMFICHIER, m_Fichier);
    LitGeom(m_Fichier.c_str());
    // LitGeom may have changed the type. This call shows the new type and values, then MajType
    // rebuilds the roles and labels to match.
    updateData(false);
    MajType();
}

// Writes the coefficients the type uses, with three decimals and a space after each: a point at
// 1.5, 2, 0 gives "X=1.500m Y=2.000m Z=0.000m ". A free slot gives an empty text.
CString CDialRepere::TexteCoeffs(const sContrainte& c)
{
    CString s;
    if (!c.type) return s;
    for (int i = 0; i < c.type->nbCoeffs; ++i)
        s += formatC("%s=%.3f%s ", c.type->coeffs[i].c_str(), c.coeffs[i], c.type->unites[i].c_str());
    return s;
}

bool CDialRepere::OnAjouter()
{
    // Brings in the role and any typed coefficients before they are checked.
    updateData(true);
    if (!m_pType) return false;
    // Only the coefficients of the current type must be filled: for a plane, indexes 4 and 5 may
    // be empty.
    for (int i = 0; i < m_pType->nbCoeffs; ++i)
        if (m_Coeffs[i] == _RVIDE) {
            mMessageBox(0, "!Repère", "%s", "Impossible d'ajouter la contrainte : un des coefficient est vide");
            return false;
        }
    sContrainte* libre = nullptr;
    for (sContrainte& c : m_Contraintes)
        if (!c.type) {
            libre = &c;
            break;
        }
    if (!libre) {
        mMessageBox(0, "!Repère", "%s", "Impossible d'ajouter la contrainte : la liste en compte déjà 20");
        return false;
    }
    // Setting the type is what marks the slot as taken. All six coefficients are copied, but
    // TexteCoeffs reads no further than the type's own count.
    libre->type = m_pType;
    libre->role = m_Role;
    for (int i = 0; i < 6; ++i) libre->coeffs[i] = m_Coeffs[i];
    ui::ListView l(item(IDC_REP_LISTE));
    const int row = l.insertItem(l.itemCount(), m_pType->nom);
    l.setItemText(row, 1, m_Role >= 0 && m_Role < 20 ? m_pType->roles[m_Role] : CString());
    l.setItemText(row, 2, TexteCoeffs(*libre));
    return true;
}

void CDialRepere::ListeContrainte(const sContrainte& c) const
{
    if (!c.type) return;
    // A role outside 0 to 19, such as -1 for no selection, is printed as an empty text instead of
    // being used as an index.
    const CString role = c.role >= 0 && c.role < 20 ? c.type->roles[c.role] : CString();
    mprintf("\ntype : %10s, Action : %30s, Coeffs : %s ", c.type->nom.c_str(), role.c_str(), TexteCoeffs(c).c_str());
}

int CDialRepere::OnCalcul()
{
    // Without a window the slots are listed just as they are in memory.
    if (isWindow()) updateData(true);
    mprintf("$L$");
    const std::string egal(29, '=');
    mprintf("\n%s\nCALCUL Repere Moindres Carrés\n%s\n", egal.c_str(), egal.c_str());
    mprintf("\nListing des éléments utilisés pour le calcul :");
    for (const sContrainte& c : m_Contraintes)
        if (c.type) ListeContrainte(c);
    return 1;
}

bool CDialRepere::onCommand(int id, unsigned code, HWND control)
{
    switch (id) {
    case IDC_REP_TYPE:
        if (code == ui::CBN_SELCHANGE) {
            // The new type must be read from the combo box before MajType rebuilds the fields from
            // m_pType.
            updateData(true);
            MajType();
            return true;
        }
        break;
    case IDC_REP_ROLE:
        if (code == ui::CBN_SELCHANGE) {
            updateData(true);
            return true;
        }
        break;
    case IDC_REP_MATRICULE:
    case IDC_REP_FICHIER:
    case IDC_REP_COEFFS:
        if (code == ui::BN_CLICKED) {
            // Must come before m_Source changes. Leaving source 3 then keeps the typed values, and
            // entering it does not read back the rounded texts shown for a point or a file.
            updateData(true);
            m_Source = id == IDC_REP_MATRICULE ? 1 : id == IDC_REP_FICHIER ? 2 : 3;
            if (m_Source == 1) LitMatricule();
            MajType();
            updateData(false);
            return true;
        }
        break;
    case IDC_REP_POINT:
        // Typing a name selects source 1 and looks the point up at each change. LitMatricule ends
        // by refreshing the controls, which also checks the matching radio button; that refresh
        // does not write this field, so it cannot set off the same notification again.
        if (code == ui::EN_CHANGE && !m_bMaj) {
            m_Source = 1;
            MajType();
            LitMatricule();
            return true;
        }
        break;
    case IDC_REP_PARCOURIR:
        if (code == ui::BN_CLICKED) OnParcourir();
        return true;
    case IDC_REP_AJOUTER:
        if (code == ui::BN_CLICKED) OnAjouter();
        return true;
    case IDC_REP_CALCUL:
        if (code == ui::BN_CLICKED) OnCalcul();
        return true;
    default: break;
    }
    return Dialog::onCommand(id, code, control);
}

void CDialRepere::place()
{
    const HWND l = item(IDC_REP_LISTE);
    // A size message may arrive before the list exists.
    if (!l) return;
    const ui::Rect client = clientRect();
    const ui::Rect r = CWnd(l).windowRect();  // in this window's client area
    const ui::Point haut{r.left, r.top};
    const int marge = haut.x;
    // The list keeps its top left corner and stretches to the window's edges, using its left
    // offset as margin. With a client area of 700 by 500 and the list at (8, 200), its far corner
    // goes to (692, 492). The two maxima prevent an inverted rectangle in a very small window.
    CWnd(l).move({haut.x, haut.y, std::max(haut.x, client.right - marge), std::max(haut.y, client.bottom - marge)});
}

LRESULT CDialRepere::windowProc(unsigned message, WPARAM wParam, LPARAM lParam)
{
    if (message == ui::WM_SIZE) place();
    // The title bar serves as the help line and changes only when ControleSurvole answers
    // something other than -1. Both messages still go on to the base class.
    if (message == ui::WM_SETCURSOR && ControleSurvole(hwnd_, wParam, m_DernierSurvol) != -1) setText(TeteSurvol());
    return Dialog::windowProc(message, wParam, lParam);
}
