// The launcher's window (CDorovevorDlg.h).
#include "tools/dorovevor/CDorovevorDlg.h"

#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "fundal/console/console.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/state/fVar.h"
#include "fundal/strings/MyPCharArray.h"
#include "fundal/strings/STR.h"
#include "fundal/system/DOS.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "platform/ui/Controls.h"
#include "tavikgen/adresses/ADR.h"
#include "tavikgen/chantier/CDchantier.h"
#include "tavikgen/frame/CTavikgenApp.h"
#include "tavikgen/html/CGeolocDlg.h"
#include "tavikgen/office/CDialGesUlme.h"
#include "tavikgen/office/CGesUlme.h"
#include "tools/dorovevor/CAboutDlg.h"
#include "tools/dorovevor/Outils.h"
#include "widgal/chantier/Cchantier.h"

namespace dorovevor {

namespace {

constexpr int kMaxAffaires = 20;
constexpr int kLargeurListe = 300;
constexpr int kMarge = 20;

std::string reglage(const char* nom, const char* section, const char* lettres, const char* cle)
{
    char buf[2000] = {};
    return DOS::Gets_ini(nom, section, lettres, cle, buf, sizeof buf) > 0 ? std::string(buf) : std::string();
}

int modeNavigateur(const char* section)
{
    const std::string v = reglage("GESULME", section, "LR", "IEMODE");
    if (v.empty()) return -1;
    int n = 0;
    std::sscanf(v.c_str(), "%d", &n);
    return n;
}

// The folder of an affaire's text: a path's folder, or the service folder
// of an affaire number; empty when there is none or the user declines its
// creation.
std::string dossierAffaire(ui::Hwnd fenetre, const std::string& texte)
{
    if (texte.find_first_of(".\\") != std::string::npos) return DOS::GetPName(texte.c_str(), "UR");
    char dossier[300] = {};
    if (Cchantier::Serv_dir(texte.c_str(), dossier) <= 0) return {};
    if (!sys::isDirectory(dossier)) {
        char question[600];
        std::snprintf(question, sizeof question, "CREER le dossier \"%s\" qui n'EXISTE PAS", dossier);
        if (sys::messageBox(fenetre, question, "dorovevor", sys::MB_YESNO | sys::MB_DEFBUTTON2) != sys::IDYES)
            return {};
        DOS::CreateDir(dossier, 3);
    }
    return dossier;
}

// The worker threads' dialogs, under the business library's resources.
void filChantiers(std::string)
{
    Cchantier* chantier = new Cchantier();
    CDchantier::Dial_cht(chantier, 11, "Gestion de Chantier", nullptr);
    delete chantier;
}

void filAdresses(std::string societe)
{
    ADR adresse;
    adresse.GetAdresse("", "", "", societe.c_str());
}

bool visible(const ui::Window* w) { return w && w->isWindow() && w->isVisible(); }

// The program's icon (32 x 32 pixels).
ui::Icon icone()
{
    static const char kPng[] =
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x20\x00\x00\x00\x20"
    "\x08\x06\x00\x00\x00\x73\x7a\x7a\xf4\x00\x00\x00\x46\x49\x44\x41\x54\x78\xda\x63\x10\xb1\xe9\xf9"
    "\x3f\x90\x98\x01\x44\xfc\xfa\xf5\x6b\x40\xf0\xa8\x03\x46\x1d\x30\xea\x00\xa2\x1c\xf0\x6c\x8b\x06"
    "\x45\x78\xd4\x01\xa3\x0e\x18\x75\xc0\xa8\x03\x46\x1d\x30\xea\x80\x51\x07\x0c\x7d\x07\x8c\xb6\x88"
    "\x46\x1d\x30\xea\x00\xba\x38\x60\x20\x31\x00\x78\x8c\x88\x0c\x64\x8d\xba\x28\x00\x00\x00\x00\x49"
    "\x45\x4e\x44\xae\x42\x60\x82";
    return ui::createIcon(std::string_view(kPng, sizeof kPng - 1), ui::kIconSize);
}

}  // namespace

ui::DialogTemplate modeleDorovevor()
{
    ui::DialogTemplate t = ui::dialogTemplate(IDD_DOROVEVOR_DIALOG, "(dorovevor)", 87, 95,
                                              ui::kModalDialogStyle | ui::WS_MINIMIZEBOX,
                                              {
                                                  ui::groupBox(-1, "AFFAIRE", 2, 1, 83, 33),
                                                  ui::label(-1, "verrouillé:", 6, 10, 36, 8),
                                                  ui::checkBox(IDC_VERROUILLE, "", 44, 9, 10, 10),
                                                  ui::comboBox(IDC_AFFAIRE, 6, 20, 58, 100,
                                                               ui::CBS_DROPDOWN | ui::CBS_AUTOHSCROLL),
                                                  ui::pushButton(IDC_GO, "GO", 66, 19, 17, 13),
                                                  ui::pushButton(IDC_GESULME, "GESULME", 2, 36, 41, 12),
                                                  ui::pushButton(IDC_GULMEGEOF, "Gulme+Geof", 44, 36, 41, 12),
                                                  ui::pushButton(IDC_GEOFONCIER, "Géofoncier", 2, 49, 41, 12),
                                                  ui::pushButton(IDC_GEOPORTAIL, "Géoportail", 44, 49, 41, 12),
                                                  ui::pushButton(IDC_CHANTIERS, "Chantiers", 2, 62, 41, 12),
                                                  ui::pushButton(IDC_ADRESSES, "Adresses", 44, 62, 41, 12),
                                                  ui::comboBox(IDC_SOCIETE, 2, 75, 83, 100,
                                                               ui::CBS_DROPDOWN | ui::CBS_SORT | ui::CBS_AUTOHSCROLL),
                                                  ui::pushButton(IDC_MENUGENERAL, "MENU GENERAL", 2, 82 + 1, 62, 11),
                                                  ui::pushButton(IDC_OUTILS, "M>", 66, 83, 19, 11, ui::WS_DISABLED),
                                              });
    t.className = kClasse;
    return t;
}

CDorovevorDlg::CDorovevorDlg(ui::Hwnd parent) : Dialog(modeleDorovevor(), parent)
{
    handleCommand(IDC_GO, ui::BN_CLICKED, [this] { OnGo(false); });
    handleCommand(IDC_GESULME, ui::BN_CLICKED, [this] { OnGesulme(); });
    handleCommand(IDC_GULMEGEOF, ui::BN_CLICKED, [this] { OnGulmeGeof(); });
    handleCommand(IDC_GEOFONCIER, ui::BN_CLICKED, [this] { OnGeofoncier(); });
    handleCommand(IDC_GEOPORTAIL, ui::BN_CLICKED, [this] { OnGeoportail(); });
    handleCommand(IDC_CHANTIERS, ui::BN_CLICKED, [this] { OnChantiers(); });
    handleCommand(IDC_ADRESSES, ui::BN_CLICKED, [this] { OnAdresses(); });
    handleCommand(IDC_VERROUILLE, ui::BN_CLICKED, [this] { OnVerrouille(); });
    handleCommand(IDC_SOCIETE, ui::CBN_KILLFOCUS, [this] { OnSocieteQuitte(); });
    handleCommand(IDC_MENUGENERAL, ui::BN_CLICKED, [this] { OnMenuGeneral(); });
    handleCommand(IDC_OUTILS, ui::BN_CLICKED, [this] { OnOutils(); });
}

CDorovevorDlg::~CDorovevorDlg() = default;

std::string CDorovevorDlg::Affaire() const { return itemText(IDC_AFFAIRE); }

bool CDorovevorDlg::onInitDialog()
{
    Dialog::onInitDialog();
    {
        std::lock_guard<std::mutex> garde(m_Verrou);
        for (Fil& f : m_Fils) f = Fil{};
    }
    *m_Etat = static_cast<std::uint32_t>(std::atoi(reglage("TAVIK", "GENERAL", "B", "VERROUILLE_OP").c_str()));
    checkButton(IDC_VERROUILLE, (etat() & kVerrouille) ? 1 : 0);

    ui::ComboBox affaires(item(IDC_AFFAIRE));
    affaires.setDroppedWidth(kLargeurListe);
    std::string dernieres = reglage("TAVIK", "GENERAL", "B", "LAST_SERV");
    MyPCharArray champs;
    const int n = STR::Separe(dernieres.data(), ';', champs, kMaxAffaires);
    bool premiere = true;
    for (int k = 0; k < n && k < kMaxAffaires; ++k) {
        const char* a = champs[static_cast<unsigned>(k)];
        if (!a || std::strlen(a) <= 1) continue;
        affaires.addString(a);
        if (premiere) setItemText(IDC_AFFAIRE, a);
        premiere = false;
    }

    std::string societe = reglage("VB", "GESTION", "B", "STE_DER");
    if (societe.empty()) societe = "ULME";
    const std::string disque = reglage("VB", "GESTION", "LR", "DISQUE");
    ui::ComboBox societes(item(IDC_SOCIETE));
    if (disque.size() > 1) {
        std::string d = disque;
        if (d.back() != '\\') d += '\\';
        for (const sys::DirEntry& e : sys::findFiles(d + "*."))
            if (e.isDirectory && !e.name.empty() && e.name[0] != '.') societes.addString(e.name);
    }
    societes.selectString(-1, societe);
    setItemText(IDC_SOCIETE, societe);

    if (pvg && (pvg->EnLigne & 2)) ui::Window(item(IDC_OUTILS)).enable(true);
    show(sys::SW_SHOW);
    PlaceFenetre();
    systemMenu().appendItem(ui::MF_SEPARATOR);
    systemMenu().appendItem(ui::MF_STRING, IDM_ABOUTBOX, "&A propos de dorovevor...");
    setIcon(icone(), true);
    setIcon(icone(), false);
    gotoControl(item(IDC_AFFAIRE));
    return false;
}

void CDorovevorDlg::PlaceFenetre()
{
    const std::string p = reglage("TAVIK", "DOROVEVOR", "B", "PMOVE");
    int x = 0, y = 0, l = 0, h = 0;
    if (std::sscanf(p.c_str(), "%d,%d,%d,%d", &x, &y, &l, &h) != 4 || !g_pSystemVar) return;
    CSystemVar::Rectangle e = g_pSystemVar->Ecran;
    if (e.right <= e.left) {
        g_pSystemVar->ReadVarSystem();
        e = g_pSystemVar->Ecran;
    }
    if (x > e.left + kMarge && y > e.top + kMarge && x + l < e.right && y + h < e.bottom)
        move(ui::Rect{x, y, x + l, y + h});
}

void CDorovevorDlg::onOK()
{
    // Enter: in the affaire box only.
    if (ui::isDescendant(item(IDC_AFFAIRE), sys::getFocus())) OnGo(true);
}

void CDorovevorDlg::OnGo(bool entree)
{
    const std::string texte = Affaire();
    if (texte.empty()) return;
    *m_Etat |= kEnCours;
    const std::string dossier = dossierAffaire(hwnd(), texte);
    if (!dossier.empty()) {
        ui::ComboBox affaires(item(IDC_AFFAIRE));
        std::string liste = texte + ";";
        for (int k = affaires.count() - 1; k >= 0; --k) {
            const std::string a = affaires.lbText(k);
            if (a.empty() || sys::equalsNoCase(a, texte)) affaires.deleteString(k);
        }
        for (int k = 0; k < affaires.count(); ++k) liste += affaires.lbText(k) + ";";
        DOS::Sets_ini("TAVIK", "GENERAL", "B", "LAST_SERV", liste.c_str());
        affaires.insertString(0, texte);
        setItemText(IDC_AFFAIRE, texte);
        if (dossier.find('"') != std::string::npos) {
            mprintf("\ndorovevor : dossier refusé (guillemet dans le nom) : %s", dossier.c_str());
        } else {
            // One argument: the backslashes before its closing quote doubled,
            // as the command line's rules read them.
            std::string argument = dossier;
            for (std::size_t n = argument.size(); n > 0 && argument[n - 1] == '\\'; --n) argument += '\\';
            DOS::Shell(("explorer.exe \"" + argument + "\"").c_str(), 0);
        }
    }
    *m_Etat &= ~kEnCours;
    if (entree && etat() == 0) Ferme(ui::IDOK);
}

void CDorovevorDlg::onCancel() { Ferme(ui::IDCANCEL); }

void CDorovevorDlg::Ferme(std::intptr_t resultat)
{
    endDialog(resultat);
    if (!isModal()) destroy();
}

void CDorovevorDlg::OnGesulme()
{
    *m_Etat |= kEnCours;
    {
        AFX_MANAGE_STATE(TavikgenModuleState());
        CGesUlme::DeleteCDialGesUlme();
        if (CDialGesUlme* d = CGesUlme::CDialGesUlme(hwnd(), 3)) {
            std::string ref = chtdef.m_RefAffaire, cite;
            for (char c : ref) cite += c == '"' ? std::string("\"\"") : std::string(1, c);
            d->m_Filtre = "WHERE REF_ARC=\"" + cite + "\"";
            d->UpdateListAffaires();
        }
    }
    *m_Etat &= ~kEnCours;
}

void CDorovevorDlg::OnGeoportail()
{
    *m_Etat |= kEnCours;
    {
        AFX_MANAGE_STATE(TavikgenModuleState());
        CGesUlme::DeleteCGeoPortailDlg();
        CGesUlme::CGeoPortailDlg(hwnd(), modeNavigateur("GEOPORTAIL"));
    }
    *m_Etat &= ~kEnCours;
    *m_Etat |= kGeoportail;
}

void CDorovevorDlg::OnGeofoncier()
{
    *m_Etat |= kEnCours;
    {
        AFX_MANAGE_STATE(TavikgenModuleState());
        CGesUlme::DeleteCGeoFoncierDlg();
        CGesUlme::CGeoFoncierDlg(hwnd(), modeNavigateur("GEOFONCIER"));
    }
    *m_Etat &= ~kEnCours;
    *m_Etat |= kGeofoncier;
}

void CDorovevorDlg::OnGulmeGeof()
{
    OnGeofoncier();
    OnGesulme();
}

void CDorovevorDlg::LanceFil(void (*fn)(std::string), std::string argument)
{
    const Etat etat = m_Etat;
    auto vivant = std::make_shared<std::atomic<bool>>(true);
    std::lock_guard<std::mutex> garde(m_Verrou);
    Fil* place = nullptr;
    for (Fil& f : m_Fils)
        if (f.id == 0) {
            place = &f;
            break;
        }
    if (!place) return;
    static std::atomic<int> numero{0};
    place->id = ++numero;
    place->vivant = vivant;
    std::thread([fn, argument, etat, vivant] {
        {
            AFX_MANAGE_STATE(TavikgenModuleState());
            *etat |= kEnCours;
            fn(argument);
            *etat &= ~kEnCours;
            *etat |= kFils;
        }
        *vivant = false;
    }).detach();
}

void CDorovevorDlg::OnChantiers() { LanceFil(filChantiers, {}); }

void CDorovevorDlg::OnAdresses() { LanceFil(filAdresses, itemText(IDC_SOCIETE)); }

int CDorovevorDlg::FilsVivants()
{
    std::lock_guard<std::mutex> garde(m_Verrou);
    int n = 0;
    for (const Fil& f : m_Fils)
        if (f.id && f.vivant && *f.vivant) ++n;
    return n;
}

void CDorovevorDlg::OnVerrouille()
{
    const int coche = isButtonChecked(IDC_VERROUILLE) ? 1 : 0;
    *m_Etat = static_cast<std::uint32_t>(coche);
    char texte[16];
    std::snprintf(texte, sizeof texte, "%d", coche);
    DOS::Sets_ini("TAVIK", "GENERAL", "B", "VERROUILLE_OP", texte);
}

void CDorovevorDlg::OnSocieteQuitte()
{
    DOS::Sets_ini("VB", "GESTION", "B", "STE_DER", itemText(IDC_SOCIETE).c_str());
}

void CDorovevorDlg::OnMenuGeneral()
{
    *m_Etat |= kEnCours;
    DOS::popmenu("S_MENU", "LCTRL_R", nullptr);
    *m_Etat &= ~kEnCours;
}

void CDorovevorDlg::OnOutils() { MenuOutils(*this); }

void CDorovevorDlg::Activation(unsigned etatActivation)
{
    if ((etat() & kGeofoncier) && !(vfVar.pGeofoncier && vfVar.pGeofoncier->isWindow())) *m_Etat &= ~kGeofoncier;
    if ((etat() & kGeoportail) && !(vfVar.pGeoportail && vfVar.pGeoportail->isWindow())) *m_Etat &= ~kGeoportail;
    if (etat() & kFils) {
        std::lock_guard<std::mutex> garde(m_Verrou);
        bool reste = false;
        for (Fil& f : m_Fils) {
            if (!f.id) continue;
            if (f.vivant && *f.vivant) {
                reste = true;
                break;
            }
            f = Fil{};
        }
        if (!reste) *m_Etat &= ~kFils;
    }
    if ((etatActivation & 0xFFFF) == ui::WA_INACTIVE && etat() == 0 && !sys::isIconic(hwnd()) &&
        !visible(g_FirstCDialGesUlme) && !visible(vfVar.pGeoportail))
        sys::postMessage(hwnd(), sys::WM_QUIT, 0, 0);
}

void CDorovevorDlg::Aide(int controle)
{
    const char* fichier = "Bureautique.chm";
    const char* sujet = "GESULME.htm";
    switch (controle) {
    case IDC_ADRESSES: sujet = "Adresses.htm"; break;
    case IDC_CHANTIERS:
        fichier = "vek.chm";
        sujet = "AffaireEtChantier.htm#AFFCHT_OPEN";
        break;
    case IDC_GESULME:
    case IDC_GULMEGEOF: sujet = "GESULME.htm#GESULME_RUN"; break;
    case IDC_GEOPORTAIL: sujet = "GESULME.htm#GESULMEPORTAIL"; break;
    default: break;
    }
    DOS::Aide(fichier, sujet, 0);
}

ui::LResult CDorovevorDlg::windowProc(unsigned message, ui::WParam wParam, ui::LParam lParam)
{
    if (message == wm_Tavik && wm_Tavik) {
        sys::showWindow(hwnd(), sys::SW_SHOWNORMAL);
        MyForegroundWindow(hwnd());
        return 0;
    }
    switch (message) {
    case ui::WM_ACTIVATE: {
        const ui::LResult r = Dialog::windowProc(message, wParam, lParam);
        Activation(static_cast<unsigned>(wParam));
        return r;
    }
    case ui::WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == IDM_ABOUTBOX) {
            // The box takes the activation: the launcher is not left for
            // another program.
            *m_Etat |= kEnCours;
            CAboutDlg a(hwnd());
            a.doModal();
            *m_Etat &= ~kEnCours;
            return 0;
        }
        break;
    case ui::WM_HELP: {
        const auto* info = reinterpret_cast<const ui::HelpInfo*>(lParam);
        Aide(info ? info->ctrlId : 0);
        return 1;
    }
    case ui::WM_QUERYDRAGICON: return static_cast<ui::LResult>(icone());
    case ui::WM_PAINT:
        if (sys::isIconic(hwnd())) {
            ui::Canvas& c = ui::beginPaint(hwnd());
            const ui::Rect r = clientRect();
            ui::drawIcon(c, ui::Point{(r.right - ui::kIconSize) / 2, (r.bottom - ui::kIconSize) / 2}, icone());
            return 0;
        }
        break;
    case ui::WM_DESTROY: {
        {
            AFX_MANAGE_STATE(TavikgenModuleState());
            CGesUlme::DeleteCDialGesUlme();
            CGesUlme::DeleteCGeoPortailDlg();
        }
        if (!sys::isIconic(hwnd())) {
            const ui::Rect r = screenRect();
            char texte[64];
            std::snprintf(texte, sizeof texte, "%d,%d,%d,%d", r.left, r.top, r.right - r.left, r.bottom - r.top);
            DOS::Sets_ini("TAVIK", "DOROVEVOR", "B", "PMOVE", texte);
        }
        if (!isModal()) sys::postQuitMessage(0);
        break;
    }
    default: break;
    }
    return Dialog::windowProc(message, wParam, lParam);
}

}  // namespace dorovevor
