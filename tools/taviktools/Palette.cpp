/*
 * Runs floating windows that show an HTML page and send the values clicked in it to an owner
 * window as commands. palette_charge and palettes_init_app create them; the constructor enters
 * each one in the shared list and the destructor saves its state and takes it out. A palette has a
 * folded and an open rectangle: mouse messages start a timer, its ticks reach Roule, and Roule
 * switches between the two through palette_repli. Deplacee brings the rectangles and the layout
 * back in line after a move or resize. Positions and the set of open palettes are kept in the
 * registry.
 */
#include "tools/taviktools/Palette.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "fundal/console/CMonitors.h"
#include "fundal/console/console.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/system/DOS.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/registry.h"
#include "platform/ui/Menu.h"
#include "platform/ui/metrics.h"
#include "platform/ui/Window.h"
#include "tools/taviktools/Echange.h"
#include "tools/taviktools/TavikTools.h"
#include "widgal/mfc/CFileDialog.h"
#include "widgal/mfc/ModuleState.h"

// Set by Roule to the palette it last unfolded under the mouse, and null once that one folds or is
// destroyed. The other palettes read it to decide whether to fold without delay.
CMenuPalet* palette_survol = nullptr;
int largeur_cadre = 0, hauteur_titre = 0;

namespace {

constexpr unsigned kWmNcHitTest = 0x0084, kWmWindowPosChanged = 0x0047;
// The timer runs every 30 ms, and compteur counts in these ticks, so a start at -60 stands for
// about 1.8 seconds before it reaches 0.
constexpr unsigned kMinuterie = 1, kPeriode = 30;
constexpr int kHtCaption = 2, kHtTopLeft = 13, kHtTopRight = 14, kHtBottomLeft = 16, kHtBottomRight = 17,
              kHtClose = 20;
constexpr unsigned kVkRButton = 2;
constexpr const char* kFiltre = "Fichiers Palette *.htm|*.htm|Tous|*.*||";
constexpr const char* kPageNulle = "Page_Null";
constexpr const char* kRacine = "TAVIK_32\\Palettes";
constexpr std::size_t kValeurMax = 2000, kNomMax = 100;
constexpr unsigned kAidesFlags = 258;
constexpr int kGrand = 20000;
// The platform's window-position flags.
constexpr unsigned kSwpNoSize = 0x0001, kSwpNoMove = 0x0002, kSwpNoRedraw = 0x0008;

int prochain_numero = 1;

// The empty page built in: the template of a palette page.
const char* kPageVide =
    "<html><head><title></title></head><body>\n"
    "<!-- function SendCommandArx(v){var e=document.getElementById('_CMDE_');e.value=v;"
    "e.dispatchEvent(new Event('change'));}\n"
    "     function ReceiveCommandArx(){return document.getElementById('_CMDE_').title;}\n"
    "     <input type=hidden id=_CMDE_ ondblclick=\"ReceiveCommandArx()\"> -->\n"
    "</body></html>";

// Answers only for the palette dialog and leaves t untouched for any other id. The caption asked
// for here is taken off again in OnInitDialog.
bool modele(int id, ui::DialogTemplate& t)
{
    if (id != static_cast<int>(IDD_TOOLS_PALETTE)) return false;
    t = {};
    t.id = id;
    t.title = "";
    t.cx = 100;
    t.cy = 80;
    t.style = sys::WS_POPUP | sys::WS_CAPTION | sys::WS_THICKFRAME;
    t.controls = {ui::label(IDC_TOOLS_TITRE, "Titre", 2, 0, 80, 10, ui::SS_LEFT),
                  ui::pushButton(IDC_TOOLS_FERME, "X", 86, 0, 12, 10)};
    return true;
}
const char* aucuneChaine(unsigned) { return nullptr; }
// The type is compared without regard to case, but the name must be exactly "#" followed by the
// decimal id of the built-in page. octets is written only on success.
bool ressource(std::string_view nom, std::string_view type, std::string& octets)
{
    auto egal = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
               });
    };
    if (!egal(type, "HTML") || nom != "#" + std::to_string(IDR_TOOLS_PAGE)) return false;
    octets = kPageVide;
    return true;
}
const AFX_MODULE_STATE g_EtatTools{"TavikTools", modele, aucuneChaine, ressource};

bool egal_sans_casse(const std::string& a, const char* b)
{
    const std::size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A null or empty subkey falls back to kRacine, so callers can pass on a palette's sous_cle
// without testing it.
std::string racine(const char* sous_cle)
{
    return sous_cle && *sous_cle ? std::string(sous_cle) : std::string(kRacine);
}

std::string dossier_ref() { return pvg ? std::string(pvg->DirRef) : std::string(); }

// The order bottom, left, right, top is the one palette_lit_etat reads back; changing it here
// alone would turn saved positions into wrong rectangles.
std::string bgdh(const sys::Rect& r)
{
    char t[64];
    std::snprintf(t, sizeof t, "%d,%d,%d,%d", r.bottom, r.left, r.right, r.top);
    return t;
}

sys::Rect fenetre_ecran(sys::Hwnd h)
{
    sys::Rect r;
    sys::getWindowRect(h, r);
    return r;
}

bool differe(const sys::Rect& a, const sys::Rect& b)
{
    return a.left != b.left || a.top != b.top || a.right != b.right || a.bottom != b.bottom;
}

void devant(sys::Hwnd h)
{
    if (h && sys::isWindow(h)) sys::setForegroundWindow(h);
}

// Whether the foreground window belongs to the owner's process or to ours.
bool premier_plan_nous(const CMenuPalet* p)
{
    // pid starts at 0 and is tested below, so a lookup that finds no process cannot match a
    // palette whose processus was not filled for want of an owner.
    int pid = 0;
    sys::getWindowThreadProcessId(sys::getForegroundWindow(), &pid);
    return pid != 0 && (pid == sys::getCurrentProcessId() || pid == p->processus);
}

bool adresse(const std::string& nom)
{
    return nom.find("://") != std::string::npos || nom.find("www.") != std::string::npos;
}

void introuvable(const std::string& nom, sys::Hwnd owner)
{
    char message[1200];
    std::snprintf(message, sizeof message, "Palette '%s' Introuvable (%s & %s)", nom.c_str(), pvg ? pvg->DirLocal : "",
                  dossier_ref().c_str());
    sys::messageBox(owner, message, "Palette", sys::MB_OK);
}

}  // namespace

// The list is in creation order. Destroying a palette removes its entry, so a loop that destroys
// palettes must walk a copy, as palettes_fin_app does.
std::vector<CMenuPalet*>& palettes_ouvertes()
{
    static std::vector<CMenuPalet*> liste;
    return liste;
}

// ------------------------------------------------------------ CMenuPalet

CMenuPalet::CMenuPalet(sys::Hwnd owner) : numero(prochain_numero++), proprietaire(owner)
{
    AFX_MANAGE_STATE(&g_EtatTools);
    ui::DialogTemplate t;
    if (AfxGetModuleState()->FindTemplate(static_cast<int>(IDD_TOOLS_PALETTE), t)) setTemplate(std::move(t));
    m_nHtmlResID = IDR_TOOLS_PAGE;
    if (owner) sys::getWindowThreadProcessId(owner, &processus);
    setParentWindow(owner);
    // The entry is made before the window exists, so code walking the list can meet a palette
    // whose hwnd() is still null; palette_detruit handles that case with a plain delete.
    palettes_ouvertes().push_back(this);
}

CMenuPalet::~CMenuPalet()
{
    // The state goes under the palette's own sous_cle and nom, so both must still be valid here. A
    // palette that was never given a name leaves nothing in the registry.
    palette_etat_sauve(this, sous_cle.c_str());
    auto& liste = palettes_ouvertes();
    liste.erase(std::remove(liste.begin(), liste.end(), this), liste.end());
    // Left in place, the pointer would make Roule in the other palettes believe this one is still
    // unfolded and fold them without their delay.
    if (palette_survol == this) palette_survol = nullptr;
}

std::string CMenuPalet::Racine() const { return racine(sous_cle.c_str()); }

// A folded rectangle of left 10, top 20, right 90, bottom 40 and an open one of 10, 20, 200, 300
// give "40,10,90,20,300,10,200,20|EtatTbl=" followed by etat_tbl.
std::string CMenuPalet::Etat() const { return bgdh(rect_plie) + "," + bgdh(rect_ouvert) + "|EtatTbl=" + etat_tbl; }

void CMenuPalet::Trace(const std::string& ligne) { mprintf("%s", ligne.c_str()); }

bool CMenuPalet::OnInitDialog()
{
    AFX_MANAGE_STATE(&g_EtatTools);
    const bool nulle = egal_sans_casse(nom, kPageNulle);
    // The start page must be set before the base class's OnInitDialog runs. For Page_Null it stays
    // unset, which leaves the built-in page named by m_nHtmlResID.
    if (!nulle) m_strStartPage = chemin;
    const bool resultat = CDHtmlDialog::OnInitDialog();
    if (!nulle) {
        // nom is also the name of the registry value, so two palettes on one page need different
        // names. With "menu=1" open, a new "menu" tries "menu=1" and then takes "menu=2". A name
        // that already has "=", such as one restored by palettes_init_app, is kept, and so finds
        // its saved state again. If all 99 are taken, nom stays without a suffix.
        if (nom.find('=') == std::string::npos) {
            const std::string base = nom;
            for (int n = 1; n < 100; ++n) {
                const std::string essai = base + "=" + std::to_string(n);
                const auto& liste = palettes_ouvertes();
                if (std::none_of(liste.begin(), liste.end(), [&](const CMenuPalet* p) { return p != this && p->nom == essai; })) {
                    nom = essai;
                    break;
                }
            }
        }
        titre = nom;
        setItemText(IDC_TOOLS_TITRE, titre);
        sys::RegKey cle;
        std::string texte;
        if (sys::RegKey::open(sys::RegRoot::CurrentUser, Racine() + "\\Vek DialPalettes", cle) == 0 &&
            cle.getString(nom, texte) == 0 && texte.size() < kValeurMax) {
            sys::Rect plie = rect_plie, ouvert = rect_ouvert;
            std::string tbl = etat_tbl;
            // A malformed value keeps the defaults.
            if (palette_lit_etat(texte, plie, ouvert, tbl)) {
                rect_plie = plie;
                rect_ouvert = ouvert;
                etat_tbl = tbl;
            }
        }
        // -1 selects the monitor the owner is on. Both rectangles are shifted by the same offset,
        // so the open one keeps its place relative to the folded one.
        rect_vers_moniteur(-1, proprietaire, &rect_plie, &rect_ouvert);
        int m = -1;
        rect_place_moniteur(&rect_plie, &m, &rect_ouvert);
    } else {
        rect_plie = {0, 0, 1, 1};
    }
    // These two sizes are shared by all palettes and used by Deplacee and the hit test, so they
    // must be measured before the first layout below.
    largeur_cadre = ui::getSystemMetrics(ui::SM_CXDLGFRAME);
    const sys::Rect t = ui::Window(item(IDC_TOOLS_TITRE)).windowRect();
    hauteur_titre = t.bottom - t.top;
    modifyStyle(sys::WS_CAPTION | sys::WS_BORDER | ui::WS_DLGFRAME, 0);
    // The window first appears at 2 by 2 pixels and is then moved to its folded rectangle. Until
    // placee is set, kWmWindowPosChanged does not call Deplacee, so these passing sizes are not
    // taken for the user's; one explicit call then does the whole layout.
    sys::moveWindow(hwnd(), sys::Rect{rect_plie.left, rect_plie.top, rect_plie.left + 2, rect_plie.top + 2});
    show(sys::SW_SHOWNOACTIVATE);
    // repli packs several things: the low three bits are the state, 1 folded and 2 or more open; 8
    // marks a palette unfolded by the mouse and watched by the timer; 0x10 marks a window large
    // enough to show its page; 0x20 is set by Deplacee and cleared after a fold or unfold.
    repli = 1;
    sys::moveWindow(hwnd(), rect_plie);
    placee = true;
    Deplacee(true);
    return resultat;
}

void CMenuPalet::MontreTitre() { setItemText(IDC_TOOLS_TITRE, titre); }

// An empty value sends nothing, and neither does a page that PageLocale refuses. A palette not
// plainly folded is folded first and the owner brought to the front, so the command reaches the
// owner with the palette already out of the way.
void CMenuPalet::EnvoieValeur(const std::string& valeur)
{
    if (valeur.empty() || !PageLocale("clic")) return;
    if (repli != 1) {
        ui::setWindowRgn(hwnd(), {});
        repli = 1 | (repli & 0x10);
        sys::moveWindow(hwnd(), rect_plie);
        MontreTitre();
        devant(proprietaire);
        // With bit 8 gone, Roule needs 60 ticks with the cursor well inside before it unfolds
        // again, so the palette does not spring back open under the mouse that just clicked.
        if (minuterie) compteur = -60;
        // Cleared after the move, since Deplacee sets this bit when the move reaches it.
        repli &= ~0x20;
    }
    SendMenuCommand(proprietaire, valeur.c_str());
}

HRESULT CMenuPalet::OnOverTitre(IHTMLElement* e)
{
    setItemText(IDC_TOOLS_TITRE, e->get_title());
    return com::S_OK;
}

namespace {
// The parent's attribute of an element of the page.
std::string parent_de(CDHtmlDialog* d, const std::string& id, const char* quoi)
{
    // For "value" the parent's property is tried first and its attribute only when the property is
    // undefined. A missing element, a missing parent or a failed script gives empty text, which
    // EnvoieValeur ignores.
    com::Variant v;
    std::string s = "(function(){var e=document.getElementById('" + id +
                    "');var p=e&&e.parentElement;if(!p)return '';";
    s += std::strcmp(quoi, "value") == 0 ? "return p.value!==undefined?String(p.value):(p.getAttribute('value')||'');})()"
                                        : "return p.getAttribute('title')||'';})()";
    if (com::failed(d->ExecScript(s, &v))) return "";
    return v.narrow();
}
}  // namespace

HRESULT CMenuPalet::OnOverCArxI(IHTMLElement* e)
{
    setItemText(IDC_TOOLS_TITRE, parent_de(this, e->id(), "title"));
    return com::S_OK;
}

HRESULT CMenuPalet::OnClickCArx(IHTMLElement* e)
{
    EnvoieValeur(e->get_value());
    return com::S_OK;
}

HRESULT CMenuPalet::OnClickCArxI(IHTMLElement* e)
{
    EnvoieValeur(parent_de(this, e->id(), "value"));
    return com::S_OK;
}

// A click on the arrow only opens the list; a click on the rest sends the option already chosen.
// With left 100 and width 80 the arrow begins at x 158, so 157 still sends and 158 does not.
HRESULT CMenuPalet::OnClickSelect(IHTMLElement* e)
{
    web::Page* p = GetPage();
    web::Rect r;
    if (!p || com::failed(p->clientRect(e->id(), r))) return com::S_FALSE;
    const web::Event& ev = e->event();
    // Its drop-down arrow: the last 22 pixels on the right.
    if (ev.x >= r.left + r.width - 22 || ev.y < r.top || ev.y >= r.top + r.height) return com::S_FALSE;
    int index = -1;
    std::vector<web::Option> options;
    // Index and options come from two separate calls, so the index is checked against the list
    // really returned before it is used.
    if (com::failed(p->selectedIndex(e->id(), index)) || index < 0 || com::failed(p->options(e->id(), options)) ||
        index >= static_cast<int>(options.size()))
        return com::S_FALSE;
    EnvoieValeur(options[static_cast<std::size_t>(index)].value);
    return com::S_OK;
}

namespace {
// Gives the inner HTML of the chosen option, not its value attribute. Without a page or a
// selection, or when the script fails, it returns false and leaves html as it was.
bool option_choisie(CDHtmlDialog* d, const std::string& id, std::string& html)
{
    web::Page* p = d->GetPage();
    int index = -1;
    if (!p || com::failed(p->selectedIndex(id, index)) || index < 0) return false;
    com::Variant v;
    if (com::failed(d->ExecScript("(function(){var e=document.getElementById('" + id + "');return e.options[" +
                                      std::to_string(index) + "].innerHTML;})()",
                                  &v)))
        return false;
    html = v.narrow();
    return true;
}
}  // namespace

HRESULT CMenuPalet::OnDblClickProjets(IHTMLElement* e)
{
    std::string html;
    if (!PageLocale("ChangeProjet") || !option_choisie(this, e->id(), html)) return com::S_FALSE;
    // The byte 0x02 parts the command's word from its value, the same separator echange_decoupe
    // splits on. A positive answer means the lists have to be fetched again.
    if (SendMenuCommand(proprietaire, ("#*#ChangeProjet\x02" + html).c_str()) > 0) MajListes(-1);
    return com::S_OK;
}

HRESULT CMenuPalet::OnDblClickApplis(IHTMLElement* e)
{
    std::string html;
    if (!PageLocale("OnChangeApplis") || !option_choisie(this, e->id(), html)) return com::S_FALSE;
    SendMenuCommand(proprietaire, ("#*#OnChangeApplis\x02" + html).c_str());
    return com::S_OK;
}

HRESULT CMenuPalet::OnDblClickNomWau(IHTMLElement* e)
{
    std::string texte;
    if (e->get_tagName() == "INPUT") texte = e->get_value();
    else option_choisie(this, e->id(), texte);
    sys::messageBox(hwnd(), texte, "", sys::MB_OK);
    return com::S_OK;
}

// Receives what the page reports: evenement names the action, valeur carries its text, and a null
// pointer for either counts as empty. 1 means handled and 0 an unknown event, while FUNCALTI
// passes on the result of its command.
int CMenuPalet::OnPageEvent(const char* evenement, const char* valeur, IHTMLElement* source)
{
    const std::string ev = evenement ? evenement : "";
    const std::string v = valeur ? valeur : "";
    // A folded palette starts at -2, so the second counted tick unfolds it. For one already
    // unfolded, the long wait left at -60 is cut to 0: the mouse has now arrived, and the palette
    // may fold soon after it leaves.
    if (ev == "mouseover") {
        if (premier_plan_nous(this)) {
            if (!minuterie) {
                minuterie = true;
                compteur = -2;
                setTimer(kMinuterie, kPeriode);
            } else if ((repli & 8) && compteur < 0) {
                compteur = 0;
            }
        }
        return 1;
    }
    if (ev == "Loaded") {
        web::Page::Batch lot(GetPage());
        rect_fenetre = fenetre_ecran(hwnd());
        Deplacee(true);
        if (!v.empty()) titre = v;
        MontreTitre();
        if (source) {
            // The saved text is handed over in the element's title, and the double click tells the
            // page to read it, as the built-in template does with ReceiveCommandArx. The title
            // must therefore be set before the event is fired.
            source->put_title("EtatTbl=" + etat_tbl);
            source->FireEvent("dblclick");
        }
        return 1;
    }
    if (ev == "EtatTbl") {
        etat_tbl = v;
        web::Page* p = GetPage();
        web::Rect fin;
        if (p && p->offsetRect("_FINDOC_", fin) == com::S_OK) {
            // The open height follows the end marker of the page: with a frame of 3, a title of 13
            // and the marker at 200, it is 6 + 13 + 200 + 10 = 229. A palette now open is resized
            // at once; a folded one uses it at its next unfolding.
            rect_ouvert.bottom = rect_ouvert.top + 2 * largeur_cadre + hauteur_titre + fin.top + 10;
            if ((repli & 7) == 2) sys::moveWindow(hwnd(), rect_ouvert);
        }
        return 1;
    }
    if (ev == "SENDMENU") {
        if (PageLocale("SENDMENU")) SendMenuCommand(proprietaire, v.c_str());
        return 1;
    }
    if (egal_sans_casse(ev, "HELP")) {
        if (!PageLocale("HELP")) return 1;
        std::string fichier, sujet;
        aide_sujet(v, fichier, sujet);
        DOS::Aide(fichier.empty() ? nullptr : fichier.c_str(), sujet.c_str(), kAidesFlags);
        return 1;
    }
    if (ev == "WUser") {
        if (!PageLocale("WUser")) return 1;
        SendMenuCommand(proprietaire, ("#*#WUser\x02" + v).c_str());
        // Sent without waiting: the page's next call runs it first.
        web::Page::Batch lot(GetPage());
        if (source) source->put_title(reponse_commande);
        return 1;
    }
    if (ev == "FUNCALTI") {
        if (!PageLocale("FUNCALTI")) return 0;
        char t[40];
        // The palette's number goes in front, so palette 3 with "abc" sends "3;abc", the "n;id"
        // form that lit_entier_id accepts.
        std::snprintf(t, sizeof t, "%d;", numero);
        return SendMenuCommand(proprietaire, (std::string("#*#FUNCALTI\x02") + t + v).c_str());
    }
    return 0;
}

// Returns how many lists were found and refilled, and records them in listes: 1 for Projets, 2 for
// Applis. A page without one of these elements just leaves its bit at 0.
int CMenuPalet::MajListes(int)
{
    listes = 0;
    int n = 0;
    web::Page* p = GetPage();
    if (!p || !PageLocale("listes")) return 0;
    std::string echelle;
    if (p->value("ECHELLE", echelle) == com::S_OK) {
        // An unset scale is asked of the owner and falls back to "500". The value is written
        // before "change" is fired, so that the page's handler already sees it.
        if (echelle.empty() || echelle == "0") {
            if (SendMenuCommand(proprietaire, "#*#ECHELLE") > 0) echelle = reponse_commande;
            if (echelle.empty()) echelle = "500";
            p->setValue("ECHELLE", echelle);
            p->fire("ECHELLE", "change");
        }
    }
    auto remplit = [&](const char* id, const char* requete, bool deux) {
        std::string html;
        if (com::failed(p->outerHtml(id, html))) return false;
        // Everything up to the first '>' is the opening tag. It is kept so that the id and
        // attributes of the list survive, and only the options behind it are replaced by the
        // owner's answer.
        const std::size_t fin = html.find('>');
        if (fin == std::string::npos) return false;
        const std::string tete = html.substr(0, fin + 1);
        int r = SendMenuCommand(proprietaire, requete);
        // With deux set, a failed or empty answer is asked for once more; the second answer is
        // used whatever it is.
        if (deux && (r <= 0 || reponse_commande.empty())) r = SendMenuCommand(proprietaire, requete);
        p->setProperty(id, "outerHTML", com::Variant::text(tete + reponse_commande + "</SELECT>"));
        return true;
    };
    if (remplit("Projets", "#*#GetProjets", true)) {
        listes |= 1;
        ++n;
    }
    if (remplit("Applis", "#*#GetApplis", false)) {
        listes |= 2;
        ++n;
    }
    return n;
}

// Takes the window's real position into the rectangle of the current state: below 2 the folded
// one, at 2 with bit 0x10 the open one. With taille set it also lays out the title, the close
// button and the page pane again. It does nothing before the window exists.
void CMenuPalet::Deplacee(bool taille)
{
    if (!hwnd()) return;
    const sys::Rect r = fenetre_ecran(hwnd());
    rect_fenetre = r;
    repli |= 0x20;
    if ((repli & 7) < 2) {
        rect_plie = r;
        int m = -1;
        // When the placement answers with bit 1, the window has to follow the corrected rectangle.
        // rect_fenetre is then read again, because windowProc compares against it to detect the
        // next move.
        if (rect_place_moniteur(&rect_plie, &m, &rect_ouvert) & 1) {
            sys::moveWindow(hwnd(), rect_plie);
            rect_fenetre = fenetre_ecran(hwnd());
        }
    } else if ((repli & 7) == 2 && (repli & 0x10)) {
        rect_ouvert = r;
        int m = -1;
        rect_place_moniteur(&rect_ouvert, &m, g_Monitors.Update() > 1 ? &rect_plie : nullptr);
    }
    if (taille) {
        const sys::Rect client = clientRect();
        const int w = client.right - client.left, h = client.bottom - client.top;
        if (const sys::Hwnd pane = item(AFX_IDC_BROWSER))
            sys::moveWindow(pane, sys::Rect{0, hauteur_titre, w, hauteur_titre + std::max(h, 1)});
        // At 120 pixels or less there is no room for title and button. At width 200, with a title
        // height of 13 and a frame of 3, the title spans 3 to 184 and the button 187 to 200.
        const bool montre = w > 120;
        if (const sys::Hwnd t = item(IDC_TOOLS_TITRE)) {
            sys::moveWindow(t, sys::Rect{largeur_cadre, 0, std::max(w - hauteur_titre - largeur_cadre, largeur_cadre),
                                         hauteur_titre});
            sys::showWindow(t, montre ? sys::SW_SHOW : sys::SW_HIDE);
        }
        if (const sys::Hwnd b = item(IDC_TOOLS_FERME)) {
            sys::moveWindow(b, sys::Rect{std::max(w - hauteur_titre, 0), 0, w, hauteur_titre});
            sys::showWindow(b, montre ? sys::SW_SHOW : sys::SW_HIDE);
        }
        const sys::Rect f = fenetre_ecran(hwnd());
        const int fw = f.right - f.left, fh = f.bottom - f.top;
        web::Page* p = GetPage();
        // A folded palette may be large enough to show its page as it is: 150 by 140 is 21000,
        // above kGrand, so the Closed element is hidden. At 100 by 100 it is 10000, and Closed is
        // shown at about the window's size. Roule relies on bit 0x10 to choose how to unfold.
        if ((repli & 7) >= 2 || fw * fh > kGrand) {
            repli |= 0x10;
            std::string d;
            if (p && p->style("Closed", "display", d) == com::S_OK && d != "none") p->setStyle("Closed", "display", "none");
        } else {
            repli &= ~0x10;
            if (p)
                p->setStyles("Closed", {{"display", ""},
                                        {"width", std::to_string(fw - 10) + "px"},
                                        {"height", std::to_string(fh) + "px"}});
        }
    }
}

// Handles one timer tick. prof is the distance from the cursor to the nearest edge, negative
// outside: in a window from 100 to 300, x 110 gives 10 and x 95 gives -5. A palette with bit 8
// counts ticks outside until it folds; one without it counts ticks inside until it unfolds.
void CMenuPalet::Roule()
{
    const sys::Point c = ui::getCursorPos();
    const sys::Rect r = fenetre_ecran(hwnd());
    int horiz = std::min(c.x - r.left, r.right - c.x);
    const int vert = std::min(c.y - r.top, r.bottom - c.y);
    // The two top corners, 20 by 20 pixels, count as just outside. A folded palette stops its
    // timer there, while an unfolded one, which tolerates down to -4, stays open so its close
    // button can be reached.
    if (c.y - r.top < 20 && horiz < 20) horiz = -1;
    const int prof = std::min(horiz, vert);
    auto arrete = [&] {
        killTimer(kMinuterie);
        minuterie = false;
    };
    if (repli & 8) {
        if (prof >= -4) return;
        ++compteur;
        // If another palette has been unfolded since, this one folds on the first tick outside.
        // Otherwise compteur must pass 2: three ticks from 0, about 90 ms, or 63 ticks from -60,
        // about 1.9 seconds, when the mouse never really entered.
        const bool autre = palette_survol && palette_survol != this;
        if (!autre && compteur <= 2) return;
        // Stopped before palette_repli, which would otherwise set compteur to -60 for a running
        // timer. The next hover then starts its own timer at -2.
        arrete();
        if (palette_survol == this) palette_survol = nullptr;
        palette_repli(1, this);
        devant(proprietaire);
        return;
    }
    if (prof < 0) {
        arrete();
        return;
    }
    const int w = r.right - r.left, h = r.bottom - r.top;
    // The cursor has to be more than 8 pixels inside, or more than a quarter of the size in a tiny
    // window: a palette 20 wide needs more than 5. Brushing along the edge does not unfold it.
    if (horiz > std::min(w / 4, 8) && vert > std::min(h / 4, 8)) ++compteur;
    if (compteur < 0) return;
    palette_survol = this;
    // A folded palette that already shows its page keeps state 1 and only gains the watch bit, 1 |
    // 8 = 9, so it stays on its folded rectangle. A small one goes to 2 | 8 = 10, which selects
    // the open rectangle.
    const int etat = ((repli & 0x10) && (repli & 7) <= 1) ? ((repli & 7) | 8) : (std::max(2, repli & 7) | 8);
    palette_repli(etat, this);
    compteur = -60;
}

void CMenuPalet::Menu(sys::Point ecran)
{
    ui::Menu menu;
    char recharger[400];
    std::snprintf(recharger, sizeof recharger, "Recharger '%s'", GetCurrentUrl().c_str());
    menu.appendItem(ui::MF_STRING, 5, "Aide sur l'utilisation des Palette");
    menu.appendItem(ui::MF_STRING, 1, recharger);
    menu.appendItem(ui::MF_STRING, 2, "Charger un autre fichier dans cette Palette ");
    menu.appendItem(ui::MF_STRING, 3, "Nouvelle Palette ");
    menu.appendItem(ui::MF_STRING, 4, "Sauver cette palette dans un Fichier");
    menu.appendItem(ui::MF_SEPARATOR);
    menu.appendItem(ui::MF_STRING, 10, "Clore Cette Palette");
    // TPM_RETURNCMD hands back the chosen id instead of sending a command message; a menu closed
    // without a choice falls to default. Items 2 and 3 differ only in the palette passed: this one
    // is reloaded, while null creates a new one.
    switch (ui::trackPopupMenu(menu, ui::TPM_RETURNCMD, ecran.x, ecran.y, hwnd())) {
    case 5: DOS::Aide(nullptr, "PAL_PALETTES", kAidesFlags); break;
    case 1: Navigate(GetCurrentUrl()); break;
    case 2: palette_charge(nullptr, this, proprietaire); break;
    case 3: palette_charge(nullptr, nullptr, proprietaire); break;
    case 4: {
        if (!GetPage()) break;
        CFileDialog dlg(0, ".Htm", GetCurrentUrl().c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kFiltre);
        if (dlg.DoModal() == ui::IDOK) SauvePage(dlg.GetPathName(), chemin);
        break;
    }
    // Posted rather than closed directly, because destroying the window deletes this object while
    // Menu and its callers are still running on it.
    case 10: post(sys::WM_CLOSE); break;
    default: break;
    }
}

bool CMenuPalet::onCommand(int id, unsigned code, ui::Hwnd control)
{
    if (id == IDC_TOOLS_FERME) {
        post(sys::WM_CLOSE);
        return true;
    }
    return CMenuPaletCommun::onCommand(id, code, control);
}

ui::LResult CMenuPalet::windowProc(unsigned message, ui::WParam wParam, ui::LParam lParam)
{
    switch (message) {
    case sys::WM_DESTROY:
        if (minuterie) killTimer(kMinuterie);
        minuterie = false;
        break;
    case ui::WM_GETMINMAXINFO:
        if (lParam) {
            reinterpret_cast<sys::MinMaxInfo*>(lParam)->minTrackSize = {20, 25};
            return 0;
        }
        break;
    case ui::WM_SETCURSOR: {
        if (!premier_plan_nous(this)) break;
        // The low word is the hit-test code. Corners and the close button do not start the timer,
        // so a folded palette stays as it is while it is being resized or closed.
        const int code = static_cast<int>(lParam & 0xFFFF);
        if (!minuterie && code != kHtTopLeft && code != kHtTopRight && code != kHtBottomLeft && code != kHtBottomRight &&
            code != kHtClose) {
            minuterie = true;
            compteur = -2;
            setTimer(kMinuterie, kPeriode);
        }
        if (minuterie && (repli & 8) && compteur < 0) compteur = 0;
        break;
    }
    case kWmWindowPosChanged: {
        const ui::LResult res = CMenuPaletCommun::windowProc(message, wParam, lParam);
        const auto* wp = reinterpret_cast<const sys::WindowPos*>(lParam);
        if (!placee || (wp && (wp->flags & kSwpNoRedraw))) return res;
        // rect_fenetre still holds the last known place, so comparing with it tells a resize,
        // which needs a new layout, from a mere move. Deplacee updates it first, so a nested
        // message for an unchanged rectangle ends here instead of looping.
        const sys::Rect avant = rect_fenetre;
        const sys::Rect r = fenetre_ecran(hwnd());
        const bool taille = r.right - r.left != avant.right - avant.left || r.bottom - r.top != avant.bottom - avant.top;
        if (wp && (wp->flags & kSwpNoMove) && (wp->flags & kSwpNoSize)) return res;
        if (differe(r, avant)) Deplacee(taille);
        return res;
    }
    case sys::WM_TIMER:
        if (wParam == kMinuterie) {
            // While the window holds the mouse capture, ticks are dropped so that the palette does
            // not fold or unfold in the middle of a drag.
            if (ui::getCapture() != hwnd()) Roule();
            return 0;
        }
        break;
    case ui::WM_CONTEXTMENU:
        // The casts to short keep the sign: on a monitor left of the main one, a low word of
        // 0xFFF6 means x -10, not 65526.
        Menu({static_cast<short>(lParam & 0xFFFF), static_cast<short>((lParam >> 16) & 0xFFFF)});
        return 0;
    // With the caption style removed, the window itself must say which part is title or border, or
    // it could not be dragged or sized. Code 0 from cadre_zone becomes 1, the client area. Points
    // farther out than the frame keep the base answer, and the right button held over the title
    // opens the menu.
    case kWmNcHitTest: {
        const ui::LResult normal = CMenuPaletCommun::windowProc(message, wParam, lParam);
        const sys::Point p{static_cast<short>(lParam & 0xFFFF), static_cast<short>((lParam >> 16) & 0xFFFF)};
        const sys::Rect r = fenetre_ecran(hwnd());
        if (p.x < r.left - largeur_cadre || p.x >= r.right + largeur_cadre || p.y < r.top - largeur_cadre ||
            p.y >= r.bottom + largeur_cadre)
            return normal;
        const int code = cadre_zone(r, p, largeur_cadre, hauteur_titre);
        const int resultat = code ? code : 1;
        if (resultat == kHtCaption && (ui::getKeyState(kVkRButton) & 0x8000)) Menu(p);
        return resultat;
    }
    default: break;
    }
    return CMenuPaletCommun::windowProc(message, wParam, lParam);
}

// "aide;PAL" gives the file "aide" and the subject "PAL". Without ";", or with it in first place,
// the file is empty and the whole text, a leading ";" included, is the subject.
void aide_sujet(const std::string& v, std::string& fichier, std::string& sujet)
{
    const std::size_t pv = v.find(';');
    const bool coupe = pv != std::string::npos && pv != 0;
    fichier = coupe ? v.substr(0, pv) : std::string();
    sujet = coupe ? v.substr(pv + 1) : v;
}

// ------------------------------------------------------------ set operations

void palette_detruit(CMenuPalet* p)
{
    if (!p) return;
    // After either branch p is no longer valid, and the destructor has saved its state and taken
    // it off the list.
    if (p->hwnd()) p->destroy();  // deletes it
    else delete p;
}

void palette_etat_sauve(CMenuPalet* p, const char* sous_cle)
{
    if (!p || egal_sans_casse(p->nom, kPageNulle) || p->nom.find("www.") != std::string::npos || p->nom.empty()) return;
    sys::RegKey cle;
    if (sys::RegKey::create(sys::RegRoot::CurrentUser, racine(sous_cle) + "\\Vek DialPalettes", cle) != 0) return;
    cle.setString(p->nom, p->Etat());
}

int palette_repli(int etat, CMenuPalet* p)
{
    if (!p) return 0;
    if (etat == p->repli) return etat;
    ui::setWindowRgn(p->hwnd(), {});
    // Set before the move, because Deplacee reads the state to know which rectangle the new
    // position belongs to. Only the low four bits come from etat: 10 on a repli of 0x31 gives
    // 0x1A.
    p->repli = (etat & 0x0F) | (p->repli & 0x10);
    sys::moveWindow(p->hwnd(), (p->repli & 7) >= 2 ? p->rect_ouvert : p->rect_plie);
    if (p->repli & 8) {
        // The palette is raised first and the owner then takes the foreground back, so the user's
        // typing goes on in the owner. A running timer is needed here, since only its ticks fold
        // the palette again.
        sys::setForegroundWindow(p->hwnd());
        devant(p->proprietaire);
        if (!p->minuterie) {
            p->minuterie = true;
            p->setTimer(kMinuterie, kPeriode);
            p->compteur = -60;
        }
    } else {
        p->setItemText(IDC_TOOLS_TITRE, p->titre);
        devant(p->proprietaire);
        if (etat == 1 && p->minuterie) p->compteur = -60;
    }
    p->repli &= ~0x20;
    return p->repli;
}

CMenuPalet* palette_charge(const char* nomDonne, CMenuPalet* palette, sys::Hwnd owner)
{
    AFX_MANAGE_STATE(&g_EtatTools);
    tools_occupe |= kOccupeCharge;
    // The busy flag is cleared by a destructor, so that each early return below, such as a
    // cancelled dialog or a missing file, also resets it.
    struct Fin {
        ~Fin() { tools_occupe &= ~kOccupeCharge; }
    } fin;
    std::string nom = nomDonne ? nomDonne : "";
    std::string sous_cle;
    // The name can carry a registry subkey: "plan;Essai" loads "plan" and keeps its state under
    // "Essai". It has to be cut off before the name is tested or used as a path.
    if (const std::size_t pv = nom.find(';'); pv != std::string::npos) {
        sous_cle = nom.substr(pv + 1);
        nom.resize(pv);
    }
    std::string chemin;
    const std::string menus = dossier_ref() + "MENUS\\";
    if (nom.empty() || nom[0] == '?') {
        CFileDialog dlg(1, ".Htm", (menus + "p*.htm*").c_str(), OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kFiltre);
        if (dlg.DoModal() != ui::IDOK) return nullptr;
        chemin = dlg.GetPathName();
        nom = DOS::GetPName(chemin.c_str(), "N");
    }
    // Only the suite's local pages: an address is no palette file.
    if (adresse(nom) || adresse(chemin)) {
        introuvable(nom, owner);
        return nullptr;
    }
    if (egal_sans_casse(nom, kPageNulle)) {
        chemin = nom;
    } else if (chemin.empty()) {
        const std::size_t barre = nom.find_last_of("\\/");
        // The dot is looked for after the last separator only, so that one in a folder name does
        // not count as an extension: "C:\v1.2\menu" still gets ".HTM".
        if (nom.find('.', barre == std::string::npos ? 0 : barre + 1) == std::string::npos) nom += ".HTM";
        if (barre != std::string::npos) {
            chemin = nom;
            nom = DOS::GetPName(chemin.c_str(), "N");
        } else {
            // A bare name is looked up in MENUS, first with ".htm" added. That serves a name whose
            // dot is not an extension: "plan.2" finds "plan.2.htm" before "plan.2".
            const std::string a = menus + nom + ".htm", b = menus + nom;
            if (sys::fileExists(a)) chemin = a;
            else if (sys::fileExists(b)) chemin = b;
            else {
                introuvable(nom, owner);
                return nullptr;
            }
        }
    }
    std::string nomPage = DOS::GetPName(chemin.c_str(), "N");
    if (nomPage.empty()) nomPage = chemin;
    if (!palette) {
        palette = new CMenuPalet(owner);
        // sous_cle, nom and chemin must be set before Create, since OnInitDialog uses them to find
        // the page and the saved state. If Create fails, the object is deleted here.
        if (!sous_cle.empty()) palette->sous_cle = sous_cle;
        palette->nom = nomPage;
        palette->chemin = chemin;
        if (!palette->Create(IDD_TOOLS_PALETTE, owner)) {
            delete palette;
            return nullptr;
        }
    } else {
        if (!sous_cle.empty()) palette->sous_cle = sous_cle;
        // A palette reused for another page keeps its window and rectangles, and from now on its
        // state is saved under the new name.
        palette->nom = nomPage;
        palette->chemin = chemin;
        palette->Navigate(chemin);
    }
    devant(owner);
    proprietaire_ajoute(owner);
    return palette;
}

// Returns -2 for an owner that is not registered, -1 when the registry fails, and otherwise the
// number of palettes saved, but at least 1.
int palettes_sauve_app(sys::Hwnd owner, const char* sous_cle)
{
    if (!proprietaire_present(owner)) return -2;
    sys::RegKey base;
    const std::string r = racine(sous_cle);
    if (sys::RegKey::create(sys::RegRoot::CurrentUser, r, base) != 0) return -1;
    // The old list goes first, or palettes closed since the last save would come back at the next
    // start.
    base.deleteTree("Vek DialPalettesIni");
    sys::RegKey cle;
    if (sys::RegKey::create(sys::RegRoot::CurrentUser, r + "\\Vek DialPalettesIni", cle) != 0) return -1;
    auto& liste = palettes_ouvertes();
    sys::Hwnd qui = owner;
    int n = 0;
    for (auto it = liste.rbegin(); it != liste.rend(); ++it) {
        CMenuPalet* p = *it;
        // With a null owner, the most recently created palette decides: its owner is taken, and
        // only palettes of that owner are saved.
        if (!qui) qui = p->proprietaire;
        if (p->proprietaire != qui) continue;
        palette_etat_sauve(p, sous_cle);
        cle.setString(p->nom, p->chemin);
        ++n;
    }
    return n ? n : 1;
}

int palettes_init_app(sys::Hwnd owner, const char* sous_cle)
{
    // A registered owner has had its palettes already, so a second call does not open them twice.
    if (proprietaire_present(owner)) return 1;
    AFX_MANAGE_STATE(&g_EtatTools);
    tools_occupe |= kOccupeRestaure;
    struct Fin {
        ~Fin() { tools_occupe &= ~kOccupeRestaure; }
    } fin;
    sys::RegKey cle;
    int restaurees = 0;
    if (sys::RegKey::create(sys::RegRoot::CurrentUser, racine(sous_cle) + "\\Vek DialPalettesIni", cle) == 0) {
        // The values are all read before the first window is created, so the key is not being
        // enumerated while palettes start up. Entries that are too long are skipped, and at most
        // 1000 are read.
        std::vector<std::pair<std::string, std::string>> valeurs;
        for (std::uint32_t i = 0; i < 1000; ++i) {
            std::string nom, donnees;
            std::uint32_t type = 0;
            if (cle.enumValue(i, nom, type, donnees) != 0) break;
            if (nom.size() > kNomMax || donnees.size() > kValeurMax) continue;
            // Registry text may carry its terminating zero in the data; cut there, the path
            // compares and opens like any other.
            donnees.resize(::strnlen(donnees.c_str(), donnees.size()));
            valeurs.emplace_back(nom, donnees);
        }
        for (const auto& [nom, page] : valeurs) {
            // A page that is an address is not shown.
            if (adresse(page)) {
                introuvable(nom, owner);
                continue;
            }
            auto* p = new CMenuPalet(owner);
            p->nom = nom;
            p->chemin = page;
            if (sous_cle) p->sous_cle = sous_cle;
            if (!p->Create(IDD_TOOLS_PALETTE, owner)) {
                delete p;
                continue;
            }
            ++restaurees;
        }
    }
    if (!restaurees) {
        char base[261] = "";
        // With nothing restored, a first palette comes from the ini file: a failed read gives
        // "Page_base.htm", an entry that is present but empty gives none. The save works because
        // palette_charge has just registered the owner.
        if (DOS::Gets_ini("TAVIK", "ACAD", "LR", "BASEPALET", base, sizeof base) < 0) std::strcpy(base, "Page_base.htm");
        if (!base[0]) return 1;
        if (palette_charge(base, nullptr, owner)) palettes_sauve_app(owner, sous_cle);
    }
    proprietaire_ajoute(owner);
    return 1;
}

int palettes_fin_app(sys::Hwnd owner, const char* sous_cle)
{
    if (!proprietaire_present(owner)) return -1;
    // Saved before the owner is removed, since palettes_sauve_app refuses an unregistered owner,
    // and before the palettes are destroyed, since it reads them from the list.
    palettes_sauve_app(owner, sous_cle);
    proprietaire_retire(owner);
    const std::vector<CMenuPalet*> liste = palettes_ouvertes();
    int n = 0;
    for (auto it = liste.rbegin(); it != liste.rend(); ++it) {
        // A null owner matches every palette, so all of them are destroyed.
        if (owner && (*it)->proprietaire != owner) continue;
        palette_detruit(*it);
        ++n;
    }
    return n ? n : 1;
}

// Returns the monitor moved to, or -1 when nothing was moved: a null rectangle, a single monitor,
// an index too high, no usable window, or a rectangle already there.
int rect_vers_moniteur(int moniteur, sys::Hwnd fenetre, sys::Rect* rect, sys::Rect* second)
{
    if (!rect) return -1;
    const int nombre = g_Monitors.Update();
    if (nombre < 2 || moniteur >= nombre) return -1;
    if (moniteur < 0) {
        sys::Rect f;
        if (!fenetre || !sys::getWindowRect(fenetre, f)) return -1;
        moniteur = g_Monitors.GetBestMonitor(f, nullptr);
    }
    const sys::Point centre{(rect->left + rect->right) / 2, (rect->top + rect->bottom) / 2};
    const int actuel = g_Monitors.GetBestMonitor(centre, nullptr);
    if (actuel == moniteur) return -1;
    const sys::Rect de = g_Monitors.GetWorkArea(actuel), vers = g_Monitors.GetWorkArea(moniteur);
    // The distance to the nearer edge is kept. From a work area 0 to 1000 to one from 1000 to
    // 2200, a rectangle 800 to 900 lies in the right half and moves by 1200 to 2000 to 2100, still
    // 100 short of the edge.
    const int dx = centre.x < (de.left + de.right) / 2 ? vers.left - de.left : vers.right - de.right;
    const int dy = centre.y < (de.top + de.bottom) / 2 ? vers.top - de.top : vers.bottom - de.bottom;
    for (sys::Rect* r : {rect, second}) {
        if (!r) continue;
        r->left += dx, r->right += dx, r->top += dy, r->bottom += dy;
    }
    return moniteur;
}

// owner only helps to choose the target monitor; the palettes of all owners are moved there. The
// result counts those that changed monitor.
int palettes_ecran_app(sys::Hwnd owner, const char* comment)
{
    auto& liste = palettes_ouvertes();
    if (liste.empty()) return 0;
    int cible = -1;
    if (comment && (*comment == 'S' || *comment == 's')) {
        const int nombre = std::max(1, g_Monitors.Update());
        // "S" steps on from the first palette's monitor and wraps round: with two monitors, a
        // palette on 1 gives (1 + 1) % 2 = 0.
        cible = (g_Monitors.GetBestMonitor(liste.front()->rect_plie, nullptr) + 1) % nombre;
    } else {
        sys::Rect f;
        if (owner && sys::getWindowRect(owner, f)) cible = g_Monitors.GetBestMonitor(f, nullptr);
        else return 0;
    }
    int n = 0;
    for (CMenuPalet* p : std::vector<CMenuPalet*>(liste)) {
        if (rect_vers_moniteur(cible, p->proprietaire, &p->rect_plie, &p->rect_ouvert) < 0) continue;
        int m = -1;
        rect_place_moniteur(&p->rect_plie, &m, &p->rect_ouvert);
        sys::moveWindow(p->hwnd(), p->rect_plie);
        p->rect_fenetre = fenetre_ecran(p->hwnd());
        ++n;
    }
    return n;
}
