#include "geomesure/gps/CDialTopoGps.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "fundal/console/console.h"
#include "fundal/geometry/angles.h"
#include "fundal/settings/settings.h"
#include "fundal/strings/NumText.h"
#include "fundal/system/DOS.h"
#include "geomesure/gps/VAdudGps.h"
#include "geomesure/windows/CDialGeomesure.h"
#include "geomesure/windows/Survol.h"
#include "platform/sys/bus.h"
#include "platform/sys/edit.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/dbwidgets/CMyFileDialog.h"

using fundal::formatC;

CDialTopoGps* CDialTopoGps::m_pFirstCDialTopoGps = nullptr;

namespace {
constexpr int kLimiteLog = 5000;
}

ui::DialogTemplate topoGpsTemplate()
{
    using namespace ui;
    return dialogTemplate(
        0, "CONFIGURATION GPS", 300, 230, kModalDialogStyle | WS_THICKFRAME,
        {comboBox(IDC_GPS_NOM, 4, 4, 120, 100, CBS_DROPDOWN | WS_VSCROLL),
         comboBox(IDC_GPS_SYSTEME, 130, 4, 80, 100, CBS_DROPDOWN | WS_VSCROLL),
         label(-1, "No Port COM:", 4, 22, 50, 9), comboBox(IDC_GPS_PORT, 56, 20, 60, 100, CBS_DROPDOWN | WS_VSCROLL),
         label(-1, "BEEP Octave :", 4, 38, 50, 9), editBox(IDC_GPS_BIP1, 56, 36, 30, 12, WS_BORDER),
         label(-1, "Time (ms) :", 90, 38, 40, 9), editBox(IDC_GPS_BIP2, 132, 36, 30, 12, WS_BORDER),
         label(-1, "Time2 (ms) :", 166, 38, 40, 9), editBox(IDC_GPS_BIP3, 208, 36, 30, 12, WS_BORDER),
         label(-1, "Temp Mesure (Sec)  Court:", 4, 54, 90, 9), editBox(IDC_GPS_TCOURT, 96, 52, 30, 12, WS_BORDER),
         label(-1, "Long:", 130, 54, 20, 9), editBox(IDC_GPS_TLONG, 152, 52, 30, 12, WS_BORDER),
         label(-1, "Fichier d'export :", 4, 70, 60, 9), editBox(IDC_GPS_FICHIER, 66, 68, 180, 12, WS_BORDER),
         pushButton(IDC_GPS_PARCOURIR, "Parcourir", 250, 67, 46, 13),
         checkBox(IDC_GPS_ECRIRE, "Ecrire dans le fichier", 4, 84, 90, 10, BS_AUTOCHECKBOX),
         pushButton(IDC_GPS_CONNECT, "CONNECT", 4, 98, 50, 14), pushButton(IDC_GPS_COURT, "Lis Court", 58, 98, 50, 14),
         pushButton(IDC_GPS_LONG, "Lis Long", 112, 98, 50, 14),
         checkBox(IDC_GPS_CONTINU, " Lecture Continue", 166, 98, 70, 14, BS_AUTOCHECKBOX | BS_PUSHLIKE),
         pushButton(IDC_GPS_SAUVE, "SAUVE>Fichier", 4, 116, 60, 14),
         pushButton(IDC_GPS_LOAD, "LOAD Fichier+Reinit", 68, 116, 80, 14),
         pushButton(IDC_GPS_EFFACE, "Efface", 152, 116, 40, 14),
         checkBox(IDC_GPS_DETAIL, "Detail", 196, 116, 40, 14, BS_AUTOCHECKBOX),
         defPushButton(ui::IDOK, "OK", 246, 116, 50, 14),
         editBox(IDC_GPS_LOG, 4, 134, 292, 92, WS_BORDER | ES_MULTILINE | ES_READONLY | WS_VSCROLL)});
}

CDialTopoGps::CDialTopoGps() : Dialog(topoGpsTemplate(), 0) {}

CDialTopoGps::~CDialTopoGps()
{
    if (m_pFirstCDialTopoGps == this) m_pFirstCDialTopoGps = nullptr;
}

CString CDialTopoGps::TextePorts(int debut, int fin)
{
    if (debut <= 0 || debut >= 20) return "NONE";
    return debut < fin ? formatC("%d-%d", debut, fin) : formatC("%d", debut);
}

bool CDialTopoGps::onInitDialog()
{
    m_pFirstCDialTopoGps = this;
    {
        std::lock_guard<std::recursive_mutex> v(VAdudGps::Verrou());
        if (!VAdudGps::m_pFirstVAdudGps) VAdudGps::m_pFirstVAdudGps = new VAdudGps;
    }
    return Dialog::onInitDialog();
}

void CDialTopoGps::doDataExchange(ui::DataExchange& dx)
{
    std::lock_guard<std::recursive_mutex> v(VAdudGps::Verrou());
    VAdudGps* g = VAdudGps::m_pFirstVAdudGps;
    if (!g) return;
    if (!dx.saving()) {
        setItemText(IDC_GPS_PORT, TextePorts(g->m_ComDebut, g->m_ComFin));
        setItemInt(IDC_GPS_BIP1, g->m_Bip[0]);
        setItemInt(IDC_GPS_BIP2, g->m_Bip[1]);
        setItemInt(IDC_GPS_BIP3, g->m_Bip[2]);
        setItemText(IDC_GPS_NOM, g->m_Nom);
        setItemText(IDC_GPS_TCOURT, formatC("%.2f", g->m_TempsCourt / 1000.0));
        setItemText(IDC_GPS_TLONG, formatC("%.2f", g->m_TempsLong / 1000.0));
        checkButton(IDC_GPS_ECRIRE, g->m_bEcritFichier ? 1 : 0);
        setItemText(IDC_GPS_FICHIER, g->m_Fichier);
        setItemText(IDC_GPS_SYSTEME, "");
    } else {
        const std::string port = itemText(IDC_GPS_PORT);
        const int n = std::atoi(port.c_str());
        g->m_ComDebut = g->m_ComFin = g->m_ComOuvert = n;
        std::size_t sep = port.find('-', 1);
        if (sep == std::string::npos) sep = port.find("à", 1);
        if (sep != std::string::npos) g->m_ComFin = std::atoi(port.c_str() + sep + 1);
        g->m_Bip[0] = itemInt(IDC_GPS_BIP1);
        g->m_Bip[1] = itemInt(IDC_GPS_BIP2);
        g->m_Bip[2] = itemInt(IDC_GPS_BIP3);
        g->m_TempsCourt = static_cast<std::int32_t>(fundal::atofC(itemText(IDC_GPS_TCOURT).c_str()) * 1000);
        g->m_TempsLong = static_cast<std::int32_t>(fundal::atofC(itemText(IDC_GPS_TLONG).c_str()) * 1000);
        std::snprintf(g->m_Nom, sizeof g->m_Nom, "%s", itemText(IDC_GPS_NOM).c_str());
        g->m_bEcritFichier = isButtonChecked(IDC_GPS_ECRIRE) ? 1 : 0;
        std::snprintf(g->m_Fichier, sizeof g->m_Fichier, "%s", itemText(IDC_GPS_FICHIER).c_str());
    }
    setItemText(IDC_GPS_CONNECT, g->m_hCom ? "CLOS Com" : "CONNECT");
}

int CDialTopoGps::AjouteLog(const char* text, bool vider)
{
    const HWND log = item(IDC_GPS_LOG);
    if (!log) return 0;
    std::string t = vider ? std::string() : itemText(IDC_GPS_LOG);
    const std::size_t n = std::strlen(text);
    if (t.size() + n > static_cast<std::size_t>(kLimiteLog)) {
        const long garde = static_cast<long>(t.size()) - static_cast<long>(n) - 500;
        t = garde > 0 ? t.substr(t.size() - static_cast<std::size_t>(garde)) : std::string();
    }
    if (!t.empty()) t += "\r\n";
    t += text;
    setItemText(IDC_GPS_LOG, t);
    sys::sendMessage(log, sys::EM_SETSEL, t.size(), t.size());
    return static_cast<int>(t.size());
}

void CDialTopoGps::listeNoms()
{
    const HWND combo = item(IDC_GPS_NOM);
    sys::sendMessage(combo, ui::CB_RESETCONTENT, 0, 0);
    sys::sendMessage(combo, ui::CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(""));
    char sections[4000] = {};
    gets_ini("MAT_TOPO", nullptr, "LR+", nullptr, sections, sizeof sections);
    std::string s = sections;
    std::size_t debut = 0;
    while (debut <= s.size()) {
        std::size_t fin = s.find(';', debut);
        if (fin == std::string::npos) fin = s.size();
        const std::string nom = s.substr(debut, fin - debut);
        if (nom.size() >= 4 && (nom[0] | 0x20) == 'g' && (nom[1] | 0x20) == 'p' && (nom[2] | 0x20) == 's' &&
            nom[3] == '_')
            sys::sendMessage(combo, ui::CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(nom.c_str()));
        debut = fin + 1;
    }
}

void CDialTopoGps::OnSauve()
{
    VAdudGps* g = VAdudGps::m_pFirstVAdudGps;
    if (!g) {
        endDialog(ui::IDOK);
        return;
    }
    updateData(true);
    const std::string cle = itemText(IDC_GPS_SYSTEME);
    CString nom = g->m_Nom;
    while (!nom.empty() && nom.back() == ' ') nom.pop_back();
    sets_ini("MAT_TOPO", "CONFIG", "L", cle.empty() ? "TOPO_GPS01" : cle.c_str(), nom.c_str());
    sets_ini("MAT_TOPO", g->m_Nom, "L", "TBIP", formatC("%d,%d,%d", g->m_Bip[0], g->m_Bip[1], g->m_Bip[2]).c_str());
    sets_ini("MAT_TOPO", g->m_Nom, "L", "NO_COM", itemText(IDC_GPS_PORT).c_str());
    sets_ini("MAT_TOPO", g->m_Nom, "L", "TEMPMESURE01", formatC("%.3f", g->m_TempsCourt / 1000.0).c_str());
    sets_ini("MAT_TOPO", g->m_Nom, "L", "TEMPMESURE02", formatC("%.3f", g->m_TempsLong / 1000.0).c_str());
}

void CDialTopoGps::OnConnect()
{
    updateData(true);
    VAdudGps* g = VAdudGps::m_pFirstVAdudGps;
    if (!g) {
        endDialog(ui::IDOK);
        return;
    }
    if (g->m_hCom) g->CloseCom();
    else g->Open();
    updateData(false);
}

int CDialTopoGps::ReadGps(int time)
{
    VAdudGps* g = VAdudGps::m_pFirstVAdudGps;
    if (!g) return -1;
    if (!g->m_hCom) g->Open();
    const int r = g->read(time, 0);
    if (r != 0) g->CallAll();
    return r;
}

void CDialTopoGps::OnParcourir()
{
    CMyFileDialog d(0, "txt", "mesures_gps", OFN_ENABLESIZING | OFN_EXPLORER | OFN_HIDEREADONLY,
                    "Fichier ASCII(*.TXT)|*.TXT||", this);
    d.m_ofn.lpstrTitle = "Fichier dans lequel enregistrer les mesures";
    if (d.DoModal() != ui::IDOK) return;
    setItemText(IDC_GPS_FICHIER, d.GetPathName());
    updateData(true);
}

bool CDialTopoGps::onCommand(int id, unsigned code, HWND control)
{
    VAdudGps* g = VAdudGps::m_pFirstVAdudGps;
    switch (id) {
    case IDC_GPS_PORT:
        if (code == ui::CBN_SELCHANGE && g) g->CloseCom();
        return true;
    case IDC_GPS_NOM:
        if (code == ui::CBN_DROPDOWN) listeNoms();
        if ((code == ui::CBN_SELCHANGE || code == ui::CBN_KILLFOCUS) && g) {
            updateData(true);
            g->ReadInitFile();
            updateData(false);
        }
        return true;
    case IDC_GPS_ECRIRE:
        if (code == ui::BN_CLICKED) updateData(true);
        return true;
    case IDC_GPS_CONNECT:
        if (code == ui::BN_CLICKED) OnConnect();
        return true;
    case IDC_GPS_COURT:
    case IDC_GPS_LONG:
        if (code == ui::BN_CLICKED && g) {
            g->m_ModeLecture = id == IDC_GPS_COURT ? 1 : 2;
            updateData(true);
            ReadGps(id == IDC_GPS_COURT ? g->m_TempsCourt : g->m_TempsLong);
        }
        return true;
    case IDC_GPS_CONTINU:
        if (code == ui::BN_CLICKED && g) {
            if (isButtonChecked(IDC_GPS_CONTINU)) {
                g->m_bStop = 0;
                g->reading(0);
            } else {
                g->m_bStop = 1;
            }
        }
        return true;
    case IDC_GPS_SAUVE:
        if (code == ui::BN_CLICKED) OnSauve();
        return true;
    case IDC_GPS_LOAD:
        if (code == ui::BN_CLICKED) {
            VAdudGps::Init(0);
            updateData(false);
        }
        return true;
    case IDC_GPS_EFFACE:
        if (code == ui::BN_CLICKED) setItemText(IDC_GPS_LOG, "");
        return true;
    case IDC_GPS_PARCOURIR:
        if (code == ui::BN_CLICKED) OnParcourir();
        return true;
    default: break;
    }
    return Dialog::onCommand(id, code, control);
}

LRESULT CDialTopoGps::windowProc(unsigned message, WPARAM wParam, LPARAM lParam)
{
    if (message == ui::WM_DESTROY && m_pFirstCDialTopoGps == this) m_pFirstCDialTopoGps = nullptr;
    if (message == ui::WM_SIZE) {
        if (const HWND log = item(IDC_GPS_LOG)) {
            const ui::Rect r = CWnd(log).windowRect();
            const ui::Rect c = clientRect();
            CWnd(log).move({r.left, r.top, std::max(r.left, c.right - 5), std::max(r.top, c.bottom - 5)});
        }
    }
    if (message == ui::WM_SETCURSOR) {
        if (const int id = ControleSurvole(hwnd_, wParam, m_DernierSurvol); id != -1) {
            const char* aide = "CONFIGURATION GPS";
            switch (id) {
            case IDC_GPS_CONNECT: aide = "Trouve le Port COM + Réinit de l'interface"; break;
            case IDC_GPS_PORT: aide = "No de Port COM (Ex:1 ou 4-20)"; break;
            case IDC_GPS_COURT:
            case IDC_GPS_LONG: aide = "Lecture du GPS >> Récupère les coordonnées géographiques"; break;
            case IDC_GPS_TCOURT:
            case IDC_GPS_TLONG:
                aide = "Temp (Court et Long)de Lecture du GPS pour lire un Point>> Recupere les coordonnées "
                       "géographiques";
                break;
            case IDC_GPS_BIP1:
            case IDC_GPS_BIP2:
            case IDC_GPS_BIP3:
                aide = "Son Généré par l'appuis sur une touche:Octave,Temps en millisecondes,temp Bip "
                       "Suivant(Double Bip)";
                break;
            case IDC_GPS_LOAD:
            case IDC_GPS_SAUVE: aide = "Sauve ou Relis les paramètres à partir du fichier VELDORIX.[INI/DEF]"; break;
            default: break;
            }
            setText(TeteSurvol() + aide);
        }
    }
    return Dialog::windowProc(message, wParam, lParam);
}

int VAdudGps::ShowParam()
{
    if (CDialTopoGps::m_pFirstCDialTopoGps) return 1;
    std::thread([] {
        CDialTopoGps d;
        d.doModal();
    }).detach();
    return 1;
}

namespace {

int ecouteFenetre(VAdudGps* g)
{
    return CDialGeomesure::EcouteGps(g->m_Qualite, g->m_Geo.y * radian_en_degre, g->m_Geo.x * radian_en_degre);
}

}  // namespace

void CDialGeomesure::OnFuncOpenTopoGps()
{
    if (!VAdudGps::m_pFirstVAdudGps) VAdudGps::Init(1);
    VAdudGps::ShowParam();
    VAdudGps::AddCall(&ecouteFenetre);
}
