/*
 * Opens, shows, drives and deletes the office window and the two map dialogs on behalf of callers
 * that hold no pointer to them. Existing windows are found through g_FirstCDialGesUlme and the
 * vfVar pointers, so a call made before a window exists either creates it or gives a neutral
 * result such as 0 or an empty text. Commands arrive as text in GesUlmeCmde, which answers them
 * itself or passes them to a window. For the office window that means CDialGesUlme::GesulmeCmde,
 * where shapes drawn on a map are converted and put into the open dialogs.
 */
#include "tavikgen/office/CGesUlme.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fundal/console/console.h"
#include "fundal/settings/settings.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/state/fVar.h"
#include "platform/sys/encoding.h"
#include "platform/sys/msgbox.h"
#include "platform/ui/Window.h"
#include "tavikgen/frame/CTavikgenApp.h"
#include "tavikgen/html/CGeolocDlg.h"
#include "tavikgen/html/CNavigateurExterne.h"
#include "tavikgen/office/CDialGesUlme.h"
#include "tavikgen/office/FormesCarte.h"
#include "tavikgen/office/GesUlme.h"
#include "widgal/chantier/Cchantier.h"

// 3 has bits 1 and 2 set and bit 4 clear: with neither a given mode nor an IEMODE setting, the map
// opens in its own dialog window.
int CGesUlme::m_InitGeoPortail = 3;
int CGesUlme::m_InitGeoFoncier = 3;

namespace {

// The modeless instance this API made (the one it may delete).
CDialGesUlme* s_pModeless = nullptr;

// The last "SELAFF" applied and when.
std::string s_DernierSelaff;
std::uint32_t s_TempsSelaff = 0;
// Kept beside the time so that the first selection of the process is never taken for a repeat,
// whatever the tick count is.
bool s_SelaffVu = false;

// The display mode of a map dialog: the given one, else IEMODE of its
// section, else the built-in default.
int modeCarte(int mode, const char* section, int defaut)
{
    // 0 counts as a given mode: the object is made without being shown, and the setting is not
    // read.
    if (mode >= 0) return mode;
    mode = defaut;
    char buf[201] = {};
    // An absent or empty entry keeps the default, while a text that is no number becomes 0 through
    // strtol, which means an object that is not shown.
    if (gets_ini("GESULME", section, "lr", "IEMODE", buf, sizeof buf) > 0 && buf[0])
        mode = static_cast<int>(std::strtol(buf, nullptr, 10));
    return mode;
}

// Brings the dialog into the state the mode asks for and can be called again on the same dialog to
// change it. Mode 3 gives the dialog window, 5 or 7 the external browser. Mode 4 alone does
// nothing, since bits 1 and 2 are tested first.
template <class Dlg>
Dlg* montreCarte(Dlg* d, HWND parent, int mode)
{
    if (!d || !(mode & 3)) return d;
    if (mode & 4) {
        // A browser already attached is kept as it is. Create is not called on this path, so
        // OnInitDialog is called directly once the browser is attached.
        if (!d->m_pExterne) {
            d->m_pExterne = new CNavigateurExterne();
            d->m_pExterne->Attache(d);
            d->OnInitDialog();
        }
        return d;
    }
    // Coming back from the external browser to the window: the browser is told to quit before its
    // object is deleted, and the pointer is cleared so that a later call with bit 4 makes a new
    // one.
    if (d->m_pExterne) {
        d->m_pExterne->Quitte();
        delete d->m_pExterne;
        d->m_pExterne = nullptr;
    }
    if (!d->isWindow()) d->Create(102, parent);
    if (d->isWindow() && !d->isVisible()) d->show(sys::SW_SHOW);
    return d;
}

// The map dialog of a kind: made when there is none (it registers itself in
// vfVar with this library's path), then shown by the mode.
template <class Dlg>
Dlg* creeCarte(Dlg* existant, HWND parent, int mode, const char* section, int defaut)
{
    RegTavikOcx(1);
    mode = modeCarte(mode, section, defaut);
    if (!parent) parent = sys::getDesktopWindow();
    Dlg* d = existant;
    if (!d) {
        d = new Dlg();
        d->setParentWindow(parent);
    }
    return montreCarte(d, parent, mode);
}

// Its destruction clears its vfVar field.
template <class Dlg>
void supprimeCarte(Dlg* d, const char* erreur)
{
    if (!d) return;
    try {
        delete d;
    } catch (...) {
        mprintf("%s", erreur);
    }
}

}  // namespace

// ------------------------------------------------------------- office window

CDialGesUlme* CGesUlme::CDialGesUlme(HWND parent, int flags)
{
    // Makes this library's module state current until the function returns, so that resources are
    // looked up here and not in the host program.
    AFX_MANAGE_STATE(TavikgenModuleState());
    // An office window that exists already is reused, whoever made it. After the new below, the
    // pointer is read back from g_FirstCDialGesUlme, so this relies on the constructor having set
    // it.
    if (!g_FirstCDialGesUlme) {
        // The leading :: is needed because the static function of the same name hides the dialog
        // class inside CGesUlme.
        s_pModeless = new ::CDialGesUlme(nullptr);
        s_pModeless->setParentWindow(parent);
    }
    ::CDialGesUlme* d = g_FirstCDialGesUlme;
    // Without this flag the caller just gets the object, possibly without a window. With it, a
    // window that is already visible is left untouched.
    if (flags & 2) {
        if (!d->isWindow()) d->createModeless(parent, false);
        if (d->isWindow() && !d->isVisible()) {
            g_InitGesUlme();
            d->show(sys::SW_SHOW);
        }
    }
    return d;
}

std::intptr_t CGesUlme::CDialGesUlmeDoModal()
{
    AFX_MANAGE_STATE(TavikgenModuleState());
    ::CDialGesUlme d(nullptr);
    return d.doModal();
}

void CGesUlme::DeleteCDialGesUlme()
{
    // The office window may also be the local object of CDialGesUlmeDoModal, which must not be
    // deleted. Comparing with s_pModeless limits the delete to the instance allocated by
    // CDialGesUlme().
    if (g_FirstCDialGesUlme && g_FirstCDialGesUlme == s_pModeless) {
        delete s_pModeless;
        s_pModeless = nullptr;
    }
}

int CGesUlme::UpdateListAffaires()
{
    return g_FirstCDialGesUlme ? g_FirstCDialGesUlme->UpdateListAffaires() : 0;
}

int CGesUlme::DrawAffaires(int where, int what, double* box)
{
    return g_FirstCDialGesUlme ? g_FirstCDialGesUlme->DrawAffaires(where, what, box) : 0;
}

// ------------------------------------------------------------- map dialogs

CGeoPortailDlg* CGesUlme::CGeoPortailDlg(HWND parent, int mode)
{
    AFX_MANAGE_STATE(TavikgenModuleState());
    return creeCarte<::CGeoPortailDlg>(vfVar.pGeoportail, parent, mode, "GEOPORTAIL", m_InitGeoPortail);
}

CGeoFoncierDlg* CGesUlme::CGeoFoncierDlg(HWND parent, int mode)
{
    AFX_MANAGE_STATE(TavikgenModuleState());
    return creeCarte<::CGeoFoncierDlg>(vfVar.pGeofoncier, parent, mode, "GEOFONCIER", m_InitGeoFoncier);
}

std::intptr_t CGesUlme::CGeoPortailDlgDoModal()
{
    AFX_MANAGE_STATE(TavikgenModuleState());
    ::CGeoPortailDlg d;
    return d.DoModal();
}

void CGesUlme::DeleteCGeoPortailDlg()
{
    supprimeCarte(vfVar.pGeoportail, "\n**** Erreur sur CGesUlme::DeleteCGeoPortailDlg()");
}

void CGesUlme::DeleteCGeoFoncierDlg()
{
    supprimeCarte(vfVar.pGeofoncier, "\n**** Erreur sur CGesUlme::DeleteCGeoFoncierDlg()");
}

int CGesUlme::ZoomCGeop(double* point)
{
    // The geoportal dialog has priority: when it exists its result is returned even if it is 0,
    // and the other map is not tried.
    if (::CGeoPortailDlg* d = vfVar.pGeoportail) return d->ZoomC(point, 1);
    if (::CGeoFoncierDlg* d = vfVar.pGeofoncier) return d->ZoomC(point, 1);
    return 0;
}

int CGesUlme::GesulmeDispatch(const char* key, web::Page* page)
{
    if (!key || std::strcmp(key, "GEOPORTAL") != 0) return 0;
    // 1 means that a geoportal dialog was there before the call. The call that attaches the page
    // returns 0 like the refusals do, so the result cannot tell those two apart.
    if (vfVar.pGeoportail) return 1;
    if (!page || !page->alive()) return 0;
    AFX_MANAGE_STATE(TavikgenModuleState());
    auto* d = new ::CGeoPortailDlg();  // registered in vfVar with this library's path
    d->setParentWindow(sys::getDesktopWindow());
    d->m_hWndExterne = CNavigateurExterne::FenetreDuProcessus();
    d->AttachPage(page);
    d->InitIHTML(0);
    return 0;
}

// ------------------------------------------------------------- facts

const char* CGesUlme::GetGesUlme(const char* letters, Cchantier* chantier)
{
    static std::string resultat;
    resultat.clear();
    // The result is an empty text and never a null pointer, also when there is no chantier.
    if (!chantier) return resultat.c_str();
    std::string ref;
    {
        CStringArray v;
        // The reference is the third INFOS value without its trailing blanks. With fewer than
        // three values, or a blank one, the folder name is used instead.
        if (chantier->Getvar("$GESULME", "INFOS", 0, v) > 0 && v.size() >= 3) ref = v[2];
        while (!ref.empty() && ref.back() == ' ') ref.pop_back();
    }
    if (ref.empty()) {
        // The name of the chantier's folder.
        std::string dossier = chantier->m_NomCht;
        // The first cut drops the file name and the second keeps the last folder:
        // "D:\Etudes\0301\plan" gives "D:\Etudes\0301", then "0301". A name without a separator
        // gives an empty reference, and no query is made.
        const std::size_t p = dossier.find_last_of("\\/");
        dossier = p == std::string::npos ? std::string() : dossier.substr(0, p);
        const std::size_t q = dossier.find_last_of("\\/");
        ref = q == std::string::npos ? dossier : dossier.substr(q + 1);
    }
    MyRecordsetPtr affaire;
    bool trouve = false, ouvert = false;
    if (!ref.empty() && pvg && pvg->EnLigne && pvg->BaseGestion[0]) {
        // Remembers that the connection was obtained, so that g_CloseGesUlme at the end is called
        // only to match a successful g_InitGesUlme.
        ouvert = g_InitGesUlme() != 0;
        if (ouvert && affaire.Open("SELECT * FROM GAFFAIRES WHERE REF_ARC = ?;", g_pConnGesUlme, db::adCmdText,
                                   db::adOpenStatic, db::adLockReadOnly, {db::Value(ref)}) == 0)
            trouve = !affaire.Eof();
    }
    // Letters are served in the order given and unknown ones are skipped. "TC" gives
    // "title;Commune(s):..." and "CT" the reverse.
    for (const char* l = letters ? letters : ""; *l; ++l) {
        if (*l == 'T') {
            CString titre;
            if (trouve) affaire.GetValue("ATITRE", titre);
            resultat += ";" + (titre.empty() ? chantier->m_Titre : titre);
        } else if (*l == 'C') {
            resultat += ";";
            CString codes;
            if (trouve && affaire.GetValue("TCOM_INSEE", codes) && !codes.empty()) {
                resultat += "Commune(s):";
                std::string reste = codes + ",";
                // The added comma ends the last code, so the loop needs no special case for it.
                // For "45001;;45002" the pieces are "45001", an empty one that is skipped, and
                // "45002".
                for (std::size_t p = 0, q; (q = reste.find_first_of(",;", p)) != std::string::npos; p = q + 1) {
                    const std::string code = reste.substr(p, q - p);
                    if (code.empty()) continue;
                    MyRecordsetPtr commune;
                    CString nom;
                    if (commune.Open("SELECT * FROM GCommunes WHERE TCOM_INSEE = ?;", g_pConnGesUlme, db::adCmdText,
                                     db::adOpenStatic, db::adLockReadOnly, {db::Value(code)}) == 0 &&
                        !commune.Eof())
                        commune.GetValue("VAL_ALP", nom);
                    resultat += (nom.empty() ? code : nom) + "/";
                }
            }
        }
    }
    if (!resultat.empty() && resultat[0] == ';') resultat.erase(0, 1);
    // The recordset is closed before the connection it was opened on.
    affaire.Close();
    if (ouvert) g_CloseGesUlme();
    return resultat.c_str();
}

// ------------------------------------------------------------- commands

CString CGesUlme::GesUlmeCmde(const char* commande, const char* argument, long flags)
{
    const std::string cmd = commande ? commande : "";
    const std::string arg = argument ? argument : "";
    if (pvg && pvg->DebugFlags)
        mprintf("\n %s : CGesUlme::GesUlmeCmde(%s,%s,%ld)", g_szTavikgenModule, cmd.c_str(), arg.c_str(), flags);
    CString resultat;
    // Any of the low four bits sends the command to the windows and ends the call here. With flags
    // 3 both windows receive it, and the geoportal's answer replaces the office window's if that
    // dialog exists.
    if (flags & 0xF) {
        if ((flags & 1) && g_FirstCDialGesUlme) resultat = g_FirstCDialGesUlme->GesulmeCmde(cmd.c_str(), arg.c_str());
        if (flags & 2) {
            if (::CGeoPortailDlg* d = vfVar.pGeoportail) resultat = d->CGeolocCmde(cmd.c_str(), arg.c_str());
        }
        return resultat;
    }
    if (cmd == "EXE") {
        bool obtenu = false;
        // Inside the class these names are the static functions, not the dialog types. The 3
        // contains the bit that shows the window, and as a given mode it keeps IEMODE from being
        // read for the map.
        if (arg == "GESULME") obtenu = CDialGesUlme(0, 3) != nullptr;
        else if (arg == "GEOPORTALULME") obtenu = CGeoPortailDlg(0, 3) != nullptr;
        if (obtenu) resultat = arg + ":OK";
    } else if (cmd == "GEOPORTAL_VER") {
        // One byte longer than the field and zeroed, so the copy is terminated even when the path
        // fills the whole field.
        char module[sizeof vfVar.PageGeoportail + 1] = {};
        std::memcpy(module, vfVar.PageGeoportail, sizeof vfVar.PageGeoportail);
        if (sys::equalsNoCase(module, g_szTavikgenModule)) {
            const double v = premierNombre(arg);
            // 0 counts as no version: the stored one stays and the pages are not initialised
            // again.
            if (v != 0) {
                vfVar.VersionGeoportail = v;
                if (::CGeoPortailDlg* d = vfVar.pGeoportail) d->InitIHTML(1);
                if (::CGeoFoncierDlg* d = vfVar.pGeofoncier) d->InitIHTML(1);
            }
        }
    }
    return resultat;
}

CString CDialGesUlme::GesulmeCmde(const char* commande, const char* argument)
{
    AFX_MANAGE_STATE(TavikgenModuleState());
    const std::string cmd = commande ? commande : "";
    const std::string arg = argument ? argument : "";
    CString resultat;
    if (cmd == "ENDFORME") {
        // Set before the shape is read, so the sender gets "OK" even for a shape that cannot be
        // read or converted.
        resultat = "OK";
        FormeCarte f;
        switch (litForme(arg, f)) {
        case FormeCarte::Cercle: {
            double c[3] = {f.x1, f.y1, 0};
            CarteToXY(c);
            if (f.y1 == 0 || c[1] == 0) break;  // no point read, or not converted
            const int x = tronque(c[0]), y = tronque(c[1]), r = tronque(f.rayon);
            // Type 1 fills the search's point, another non-zero type its circle, and 0 the parcels
            // dialog. When the dialog concerned has no window, the shape is dropped.
            if (CGeolocDlg::m_TypeForme != 0) {
                if (m_pRecherche && m_pRecherche->isWindow()) {
                    if (CGeolocDlg::m_TypeForme == 1) {
                        m_pRecherche->setItemInt(IDC_RECH_PX, x);
                        m_pRecherche->setItemInt(IDC_RECH_PY, y);
                    } else {
                        m_pRecherche->setItemInt(IDC_RECH_CX, x);
                        m_pRecherche->setItemInt(IDC_RECH_CY, y);
                        m_pRecherche->setItemInt(IDC_RECH_RAYON, r);
                    }
                }
            } else if (m_DialParcelles.isWindow()) {
                m_DialParcelles.ProjectionParDefaut();
                m_DialParcelles.setItemInt(IDC_PAR_X, x);
                m_DialParcelles.setItemInt(IDC_PAR_Y, y);
                m_DialParcelles.setItemInt(IDC_PAR_RAYON, r);
            }
            break;
        }
        case FormeCarte::Rectangle: {
            double a[3] = {f.x1, f.y1, 0}, b[3] = {f.x2, f.y2, 0};
            CarteToXY(a);
            CarteToXY(b);
            if (f.y2 != 0 && b[1] != 0) {
                m_DialCentros.SetBox(a, b);
                m_DialCentros.DrawContours();
            }
            break;
        }
        case FormeCarte::Polygone: {
            // PolyCarteToXY converts the list of points in place, and only then is the contour's
            // header put in front of it.
            CString points = f.points;
            PolyCarteToXY(points);
            m_DialCentros.StoreContour(("C,_TL_,0;" + points).c_str(), 2);
            m_DialCentros.DrawContours();
            break;
        }
        default: break;
        }
        if (isWindow()) sys::setForegroundWindow(hwnd());
    } else if (cmd == "DrawAffaires") {
        DessinCarte d;
        if (litDessin(arg, d) && d.y2 != 0) {
            double a[3] = {d.x1, d.y1, 0}, b[3] = {d.x2, d.y2, 0};
            CarteToXY(a);
            CarteToXY(b);
            double boite[4] = {a[0], a[1], b[0], b[1]};
            const int n = DrawAffaires(2, d.quoi, boite);
            CGeolocDlg* carte = CGeolocDlg::Courante();
            // The call above has already prepared the drawing: 20 objects go through without a
            // question, 21 ask for confirmation. Answering no empties the map's buffer, and
            // DrawBuffer still runs, with nothing left from this drawing.
            if (n > 20) {
                char q[200];
                std::snprintf(q, sizeof q,
                              "Dessin de %d Objets (l'Attente risque d'ètre importante)\nDESSINNER QUAND MEME ?", n);
                if (sys::messageBox(hwnd(), q, "GESULME", sys::MB_YESNO) == sys::IDNO && carte) carte->m_Dessin.clear();
            }
            if (carte) carte->DrawBuffer(nullptr);
        }
    } else if (cmd == "SELAFF") {
        const std::uint32_t maintenant = ui::getTickCount();
        // The same selection is ignored up to 500 ms after it was last applied and accepted again
        // from 501 ms. The unsigned subtraction stays right when the tick counter wraps round to
        // 0.
        if (s_SelaffVu && arg == s_DernierSelaff && maintenant - s_TempsSelaff < 501) return resultat;
        if (!arg.empty() && isWindow() && isVisible()) {
            s_DernierSelaff = arg;
            s_SelaffVu = true;
            sys::setForegroundWindow(hwnd());
            if (ModifEnCoursOk()) {
                m_Filtre = filtreSelaff(arg);
                UpdateListAffaires();
                // Read again after the update, so that a slow refresh of the list does not use up
                // the delay during which repeats are ignored.
                s_TempsSelaff = ui::getTickCount();
            }
        }
    } else if (cmd == "CHTINFOS") {
        // Only the first letter counts, so "N" and "NOM" give the same answer; any other letter
        // gives an empty text.
        if (!arg.empty() && arg[0] == 'N') resultat = chtdef.m_NomCht;
        else if (!arg.empty() && arg[0] == 'T') resultat = chtdef.m_Titre;
    }
    return resultat;
}
