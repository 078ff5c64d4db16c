/*
 * Finds a GPS receiver on a range of serial ports, averages the fixes it sends and turns the mean
 * into a point of the site's projection. Init builds the single receiver, loads its settings and
 * lets Open probe the ports with short calls of read. The same read serves single and continuous
 * measuring, and passes its mean to projette before it records a line. reading repeats read until
 * told to stop; the two share the recording file, the time origin and the running flag through
 * file-level variables. The lock is taken by each read and not by that loop, so other callers can
 * get in between two fixes.
 */
#include "geomesure/gps/VAdudGps.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "fundal/console/console.h"
#include "fundal/geodesy/CtesProj.h"
#include "fundal/geodesy/Ellipsoide.h"
#include "fundal/settings/settings.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/strings/NumText.h"
#include "fundal/system/DOS.h"
#include "geomesure/com/VAdudAcad.h"
#include "geomesure/gps/CDialTopoGps.h"
#include "platform/sys/bus.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/sys/serial.h"
#include "platform/ui/messages.h"
#include "widgal/chantier/CDialProjections.h"
#include "widgal/chantier/Cchantier.h"

VAdudGps* VAdudGps::m_pFirstVAdudGps = nullptr;
Ellipsoide* VAdudGps::m_pEllipsoideFrom = nullptr;
VAdudGps::Listener VAdudGps::m_PtrFuncToCall[32] = {};

namespace {

std::FILE* g_Enregistrement = nullptr;
// The origin belongs to the process and not to the receiver: a new Init leaves it as it is, and
// OublieOrigine clears it.
bool g_OrigineLue = false;
double g_Origine = 0;   // time of day of the first fix, seconds
double g_Relatif = 0;   // the last fix's time from it
// Raised by reading around its loop. read looks at m_bStop only while it is up, and Init waits a
// limited time for it to fall before deleting the receiver.
std::atomic<bool> g_EnLecture{false};
std::atomic<std::thread::id> g_FilLecture{};

// Uses the steady clock, so that a change of the system's time neither shortens nor lengthens a
// reading.
std::int64_t horloge()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// ddmm.mmmm to degrees.
double degres(const std::string& champ)
{
    // For 4530.5 the hundreds give d = 45 and the remaining 30.5 minutes add 30.5 / 60, which
    // makes 45.50833. The sign is applied later by read, from the S and W letters.
    const double v = fundal::atofC(champ.c_str());
    const double d = std::trunc(v / 100);
    return d + (v - d * 100) / 60;
}

int hex(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The sentences of the buffer whose checksum holds, cut into fields.
std::vector<std::vector<std::string>> phrases(const char* texte)
{
    std::vector<std::vector<std::string>> r;
    for (const char* p = std::strstr(texte, "$GP"); p; p = std::strstr(p + 1, "$GP")) {
        std::vector<std::string> champs(1);
        unsigned x = 0;
        const char* q = p + 1;
        for (; *q && *q != '*' && *q != '$'; ++q) {
            // The checksum is the exclusive or of the characters between "$" and "*", commas
            // included, so it is updated before the character is sorted into a field.
            x ^= static_cast<unsigned char>(*q);
            if (*q == ',') champs.emplace_back();
            else champs.back() += *q;
        }
        if (*q != '*') continue;  // not whole in this read
        // The second digit is looked at only when the first is valid, which keeps the test from
        // running past the end of a text cut just after "*".
        const int h = hex(q[1]), l = h < 0 ? -1 : hex(q[2]);
        if (h < 0 || l < 0 || static_cast<unsigned>(h * 16 + l) != x) continue;
        r.push_back(std::move(champs));
    }
    return r;
}

// Compares addresses and never follows p, because p may point to a projection that has already
// been freed.
bool listeContient(const CtesProj* p)
{
    for (const CtesProj* c = CtesProj::g_pFirstCtesProj; c; c = c->m_pNext)
        if (c == p) return true;
    return false;
}

bool listeContient(const Ellipsoide* e)
{
    for (const Ellipsoide* c = Ellipsoide::g_pFirst; c; c = c->m_pNext)
        if (c == e) return true;
    return false;
}

// Dispatching a message can run a handler that calls Init in the middle of a reading, which is why
// Init has a branch for its own thread.
void pompe(bool* echap)
{
    sys::Msg m;
    while (sys::peekMessage(m)) {
        if (echap) *echap = m.message == ui::WM_KEYDOWN && m.wParam == ui::VK_ESCAPE;
        sys::dispatchMessage(m);
    }
}

bool arrete(const VAdudGps& g)
{
    // The flag is a plain byte in a layout the host reads, so it is reached through atomic_ref
    // here and in Init instead of being declared atomic.
    return std::atomic_ref<const unsigned char>(g.m_bStop).load() != 0;
}

}  // namespace

std::recursive_mutex& VAdudGps::Verrou()
{
    // It has to be recursive: Init, Open, OpenCom, read and CloseCom each take it while calling
    // one another.
    static std::recursive_mutex m;
    return m;
}

// Sets the defaults that ReadInitFile may replace: ports 3 to 10, measuring times of 400 and 2000
// ms. No port is opened, so read answers -1 until OpenCom succeeds.
VAdudGps::VAdudGps()
{
    std::memset(m_Nom, 0, sizeof m_Nom);
    m_ComDebut = 3;
    m_ComFin = 10;
    m_ComOuvert = 0;
    m_TempsCourt = 400;
    m_TempsLong = 2000;
    m_Bip[0] = 100;
    m_Bip[1] = 33;
    m_Bip[2] = 10;
    m_hCom = nullptr;
    std::memset(m_Buffer, 0, sizeof m_Buffer);
    m_NbMesures = 0;
    m_NbSat = 0;
    m_Rereriion = 0;
    std::memset(m_Heure, 0, sizeof m_Heure);
    m_FinLecture = 0;
    m_pProjection = nullptr;
    m_bEcritFichier = 0;
    std::memset(m_Fichier, 0, sizeof m_Fichier);
    m_bStop = 0;
    m_ModeLecture = 0;
    m_Qualite = 0;
}

VAdudGps::~VAdudGps()
{
    std::lock_guard<std::recursive_mutex> v(Verrou());
    CloseCom();
    if (m_pFirstVAdudGps == this) m_pFirstVAdudGps = nullptr;
}

bool VAdudGps::EnLecture() { return g_EnLecture.load(); }

int VAdudGps::Init(int flags)
{
    // A continuous reading ends before its receiver goes (bounded wait).
    if (VAdudGps* g = m_pFirstVAdudGps) {
        // The stop is asked for before the lock is taken, because read holds the lock for its
        // whole run and a continuous reading checks this flag on each turn of its loop.
        std::atomic_ref<unsigned char>(g->m_bStop).store(1);
        // Asked from inside the reading (a message it dispatched): the
        // reading still uses the receiver; it stops, the receiver stays.
        if (g_EnLecture.load() && g_FilLecture.load() == std::this_thread::get_id()) return 0;
        // 500 turns of 10 ms give the reading about 5 seconds to end; the lock below then still
        // waits for a read in progress.
        for (int i = 0; i < 500 && g_EnLecture.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::lock_guard<std::recursive_mutex> v(Verrou());
    // The destructor closes the port, which must be free again before the new receiver probes it.
    delete m_pFirstVAdudGps;
    m_pFirstVAdudGps = nullptr;
    char nom[200] = {};
    gets_ini("MAT_TOPO", "CONFIG", "L", "TOPO_GPS01", nom, sizeof nom);
    CString n = nom;
    while (!n.empty() && (n.back() == ' ' || n.back() == '\t')) n.pop_back();
    while (!n.empty() && (n.front() == ' ' || n.front() == '\t')) n.erase(0, 1);
    if (n.empty()) {
        if (!(flags & 1)) return 0;
        m_pFirstVAdudGps = new VAdudGps;
        return 2;
    }
    auto* g = new VAdudGps;
    m_pFirstVAdudGps = g;
    std::snprintf(g->m_Nom, sizeof g->m_Nom, "%s", n.c_str());
    g->ReadInitFile();
    // Init answers 1 whether or not a port was found; m_ComOuvert tells, as Open leaves it at 0
    // after a vain search.
    g->Open();
    return 1;
}

int VAdudGps::ReadInitFile()
{
    if (!m_Nom[0]) return 0;
    char v[200];
    // A key without a value leaves the default in place, and a TBIP with fewer than three numbers
    // changes only the first ones.
    if (gets_ini("MAT_TOPO", m_Nom, "LR", "TBIP", v, sizeof v) > 0)
        std::sscanf(v, "%d,%d,%d", &m_Bip[0], &m_Bip[1], &m_Bip[2]);
    if (gets_ini("MAT_TOPO", m_Nom, "LR", "NO_COM", v, sizeof v) > 0) {
        char* fin = nullptr;
        // A lone "5" gives the range 5 to 5. With "4-8" or "4,8" strtol stops at the separator and
        // the second call reads 8 as the last port.
        m_ComDebut = static_cast<std::int32_t>(std::strtol(v, &fin, 10));
        m_ComFin = m_ComDebut;
        if (fin && (*fin == '-' || *fin == ',')) m_ComFin = static_cast<std::int32_t>(std::strtol(fin + 1, nullptr, 10));
    }
    for (int i = 1; i <= 2; ++i) {
        char cle[20];
        std::snprintf(cle, sizeof cle, "TEMPMESURE%02d", i);
        // The settings are in seconds and the members in milliseconds: 2.5 is stored as 2500.
        if (gets_ini("MAT_TOPO", m_Nom, "LR", cle, v, sizeof v) > 0)
            (i == 1 ? m_TempsCourt : m_TempsLong) = static_cast<std::int32_t>(fundal::atofC(v) * 1000);
    }
    mprintf("\nGPS INIT de '%s' Com:%d à %d Temps=%.3f et %.3f Seconds", m_Nom, m_ComDebut, m_ComFin,
            m_TempsCourt / 1000.0, m_TempsLong / 1000.0);
    return 1;
}

int VAdudGps::OpenCom(int port)
{
    std::lock_guard<std::recursive_mutex> v(Verrou());
    CloseCom();
    if (port <= 0) return 0;
    m_hCom = sys::openSerialPort(fundal::formatC("COM%d:", port));
    if (!m_hCom) {
        mprintf("\nProbleme : le port série No %d pour le GPS est désactivé (Err=%d)", port, sys::getLastError());
        return 0;
    }
    return 1;
}

int VAdudGps::Open()
{
    std::lock_guard<std::recursive_mutex> v(Verrou());
    CloseCom();
    m_ComOuvert = 0;
    for (int port = m_ComDebut; port <= m_ComFin && port > 0; ++port) {
        if (!OpenCom(port)) continue;
        // A result of 0 is accepted too: the receiver speaks but has no usable fix yet, while -1
        // means no valid GGA came within two seconds. With ports 3 to 10 a silent search can take
        // about 16 seconds. A fix obtained here already fills the results and sets the time
        // origin.
        if (read(2000, 1) >= 0) {
            m_ComOuvert = port;
            AddInfos(fundal::formatC("GPS Ouvert en Com%d:", port).c_str(), 0);
            return m_ComOuvert;
        }
    }
    CloseCom();
    m_ComOuvert = 0;
    AddInfos("**** Pas Trouvé de GPS *****", 0);
    return 0;
}

int VAdudGps::CloseCom()
{
    std::lock_guard<std::recursive_mutex> v(Verrou());
    if (m_hCom) {
        sys::closeSerialPort(m_hCom);
        m_hCom = nullptr;
        AddInfos("Le Port GPS est Clos", 0);
    }
    return 1;
}

double VAdudGps::TempsRelatif() { return g_Relatif; }

void VAdudGps::OublieOrigine()
{
    g_OrigineLue = false;
    g_Origine = 0;
    g_Relatif = 0;
}

// Each turn of the loop handles messages, reads a block of bytes and adds its fixes to weighted
// sums; the divisions come after the loop. Position, quality and time are written only when at
// least one fix was kept, so a vain call leaves the last ones in place.
int VAdudGps::read(int time, int maxFixes)
{
    std::lock_guard<std::recursive_mutex> v(Verrou());
    const bool detail = CDialTopoGps::m_pFirstCDialTopoGps || mprintEnabled;
    // Stays -1 until a valid GGA is seen, becomes 0 when one came without a usable fix, then
    // counts the fixes kept.
    m_NbMesures = -1;
    const std::int64_t fin = horloge() + time;
    m_FinLecture = static_cast<std::int32_t>(fin);
    if (!m_hCom) return -1;
    sys::purgeSerialPort(m_hCom);
    double sLat = 0, sLon = 0, sAlt = 0, sHdop = 0, sPoids = 0;
    long sSat = 0;
    int qualite = 0;
    std::string heure;
    const bool continu = g_EnLecture.load();
    while (horloge() < fin) {
        pompe(nullptr);
        if (continu && arrete(*this)) break;
        // The wait is held between 1 and 1000 ms, so that a long reading comes back regularly to
        // the messages and the stop flag.
        const int reste = static_cast<int>(std::max<std::int64_t>(1, std::min<std::int64_t>(1000, fin - horloge())));
        const int n = sys::readSerialPort(m_hCom, m_Buffer, 999, 2, reste);
        // At most 999 bytes are asked for in a buffer of 1000, which leaves room for this
        // terminator; a failed read gives an empty text.
        m_Buffer[n > 0 ? n : 0] = 0;
        if (n <= 0) continue;
        if (pvg && (pvg->DebugFlags & 2)) AddInfos(m_Buffer, 2);
        bool assez = false;
        for (const std::vector<std::string>& f : phrases(m_Buffer)) {
            if (f[0] != "GPGGA") continue;
            m_NbMesures = std::max(m_NbMesures, 0);
            if (f.size() <= 9 || f[2].empty()) continue;
            const int q = std::atoi(f[6].c_str());
            if (q == 0) continue;  // no fix: its position means nothing
            double lat = degres(f[2]), lon = degres(f[4]);
            if (f[3] == "S") lat = -lat;
            if (f[5] == "W") lon = -lon;
            const double alt = fundal::atofC(f[9].c_str());
            const double hdop = fundal::atofC(f[8].c_str());
            const int sat = std::atoi(f[7].c_str());
            if (detail)
                AddInfos(fundal::formatC("Time=%s Lat = %.7f Longitude=%.7f Z=%.4f NSat=%d Rereri=%.2f",
                                         f[1].c_str(), lat, lon, alt, sat, hdop)
                             .c_str(),
                         2);
            // A smaller HDOP weighs more: fixes of HDOP 1 and 2 get weights 1 and 0.5, so the
            // second counts for a third of the mean.
            const double w = hdop == 0 ? 0.1 : 1 / hdop;
            sLat += w * lat;
            sLon += w * lon;
            sAlt += w * alt;
            sHdop += w * hdop;
            sPoids += w;
            sSat += sat;
            qualite = q;
            heure = f[1];
            ++m_NbMesures;
            if (maxFixes && m_NbMesures >= maxFixes) {
                assez = true;
                break;
            }
        }
        if (assez) break;
    }
    if (m_NbMesures > 0) {
        // x is the longitude and y the latitude; the sums are in degrees and turn to radians only
        // here.
        m_Geo = CPoint3d(sLon / sPoids * degre_en_radian, sLat / sPoids * degre_en_radian, sAlt / sPoids);
        // With a weight of 1/HDOP each term of sHdop is 1, so this is the number of fixes over the
        // sum of the weights: HDOP 1 and 2 give 2 / 1.5 = 1.33.
        m_Rereriion = sHdop / sPoids;
        m_NbSat = static_cast<std::int32_t>(sSat / m_NbMesures);
        m_Qualite = qualite;
        std::snprintf(m_Heure, sizeof m_Heure, "%s", heure.c_str());
        if (detail)
            AddInfos(fundal::formatC("**Moyenne sur %d mesures  Time=%s Lat = %.7f Longitude=%.7f Z=%.4f NSat=%d "
                                     "Rereri=%.2f",
                                     m_NbMesures, m_Heure, m_Geo.y * radian_en_degre, m_Geo.x * radian_en_degre,
                                     m_Geo.z, m_NbSat, m_Rereriion)
                         .c_str(),
                     0);
        projette(detail);
        // The text is hhmmss with optional decimals: "123519" gives 12 * 3600 + 35 * 60 + 19 =
        // 45319. The length tests keep substr within a short text.
        const double h = std::atof(std::string(heure, 0, 2).c_str()) * 3600 +
                         std::atof(std::string(heure.size() > 2 ? heure.substr(2, 2) : "").c_str()) * 60 +
                         fundal::atofC(heure.size() > 4 ? heure.substr(4).c_str() : "0");
        if (!g_OrigineLue) {
            g_OrigineLue = true;
            g_Origine = h;
        }
        g_Relatif = h - g_Origine;
        CDialTopoGps* d = CDialTopoGps::m_pFirstCDialTopoGps;
        if (d && d->isWindow() && d->isButtonChecked(IDC_GPS_ECRIRE) && g_Enregistrement) {
            std::fputs(fundal::formatC("\n%.3f; X=%.2f ; Y=%.2f ; Z=%.2f ; Sat=%d ; Prec=%.2f", g_Relatif, m_Point.x,
                                       m_Point.y, m_Point.z, m_NbSat, m_Rereriion)
                           .c_str(),
                       g_Enregistrement);
            std::fflush(g_Enregistrement);
        }
    }
    return m_NbMesures;
}

// Shifts the datum, projects to the plane, then adds m_Offset. The projection is kept between
// calls and looked up again only when its pointer is null. If it or the ellipsoid is missing,
// m_Point keeps its former value although read still reports its fixes.
void VAdudGps::projette(bool)
{
    CtesProj::InitProjections(0);
    // A reload of the projections frees the ones we held.
    if (m_pProjection && !listeContient(m_pProjection)) m_pProjection = nullptr;
    if (m_pEllipsoideFrom && !listeContient(m_pEllipsoideFrom)) m_pEllipsoideFrom = nullptr;
    if (!m_pProjection) {
        m_pProjection = CtesProj::GetProjection(chtdef.m_Projection.c_str());
        if (!m_pProjection) {
            // The user's choice is written back to chtdef, so that later lookups use it. If
            // nothing is chosen the pointer stays null and the question returns at the next
            // averaged reading.
            CDialProjections d(nullptr);
            d.m_ProjOrigine = chtdef.m_Projection;
            d.m_TitreDial = "Projection du chantier pour le GPS";
            if (d.Choose(1) == 1) {
                chtdef.m_Projection = !d.m_ProjFinale.empty() ? d.m_ProjFinale : d.m_ProjOrigine;
                m_pProjection = CtesProj::GetProjection(chtdef.m_Projection.c_str());
            }
        }
    }
    if (!m_pEllipsoideFrom) m_pEllipsoideFrom = Ellipsoide::Find("WGS84");
    if (!m_pProjection || !m_pEllipsoideFrom) {
        AddInfos("Ellipsoide/Projection non définie ; Ouvrir un Chantier", 0);
        return;
    }
    // Works on a copy, so that m_Geo stays in WGS84. The height of m_Point is taken from this copy
    // and not from xy.
    double geo[3] = {m_Geo.x, m_Geo.y, m_Geo.z};
    chtdef.DatumShift(geo, m_pEllipsoideFrom, m_pProjection->m_pEllipsoide);
    double xy[3] = {0, 0, 0};
    m_pProjection->GeoToXy(geo, xy);
    m_Point = CPoint3d(xy[0], xy[1], geo[2]) + m_Offset;
    AddInfos(fundal::formatC("**Moyenne sur %d mesures  Coordonnées X=%.2f Y=%.2f Z=%.2f", m_NbMesures, m_Point.x,
                             m_Point.y, m_Point.z)
                 .c_str(),
             0);
}

// Does not clear m_bStop: if it is still set from an earlier stop, the loop ends at once and the
// answer is 1.
int VAdudGps::reading(int)
{
    CDialTopoGps* d = CDialTopoGps::m_pFirstCDialTopoGps;
    bool fichier = false;
    if (d && m_bEcritFichier) {
        DOS::CreateDir(DOS::GetPName(m_Fichier, "UR"), 1);
        g_Enregistrement = std::fopen(sys::hostPath(m_Fichier).c_str(), "w");
        if (!g_Enregistrement) {
            mMessageBox(0, "!GPS", "%s", "impossible d'ouvrir le fichier");
            return 0;
        }
        fichier = true;
        std::fputs(fundal::formatC("VERSION:100;OFFSET:300;TAILLE:20;DATE:%s;TITRE:%s;CHANTIER:%s;SYSTEME:%s;"
                                   "POINT:%s;X:%d;Y:%d;Z:%d",
                                   local_time(), chtdef.m_Titre.c_str(),
                                   DOS::GetPName(chtdef.m_NomCht.c_str(), "NE"), chtdef.m_Projection.c_str(),
                                   "Point", 0, 0, 0)
                       .c_str(),
                   g_Enregistrement);
    }
    // Stored before the flag is raised, so that whoever sees g_EnLecture true also sees the right
    // thread.
    g_FilLecture = std::this_thread::get_id();
    g_EnLecture = true;
    bool precedent = false;
    double px = 0, py = 0, pt = 0;
    bool echap = false;
    while (!arrete(*this) && !echap) {
        if (read(20000, 1) > 0) {
            const double x = m_Point.x, y = m_Point.y, t = g_Relatif / 60;
            if (g_pVAdudAcad && precedent) {
                // Time in minutes serves as height. Between fixes at minutes 1 and 2, a to b rises
                // from 1 to 2 at the old position, and b to c crosses to the new position at
                // height 2.
                double a[3] = {px, py, pt}, b[3] = {px, py, t}, c[3] = {x, y, t};
                g_pVAdudAcad->DrawVisee(a, b, 1);
                g_pVAdudAcad->DrawVisee(b, c, 1);
            }
            precedent = true;
            px = x;
            py = y;
            pt = t;
        }
        pompe(&echap);
    }
    // From here on Init may delete the receiver, so the lines below touch none of its members.
    g_EnLecture = false;
    if (fichier) {
        std::fclose(g_Enregistrement);
        g_Enregistrement = nullptr;
    }
    if (d && d->isWindow()) d->checkButton(IDC_GPS_CONTINU, 0);
    return 1;
}

// The console gets the text in every case; flag 2 holds it back only from the dialog's log, when
// the detail box is off. Flag 1 clears the console and is passed on to the log.
int VAdudGps::AddInfos(const char* text, int flags)
{
    if (flags & 1) mcls();
    if (text && *text) {
        mprint("\n");
        mprint(text);
    }
    CDialTopoGps* d = CDialTopoGps::m_pFirstCDialTopoGps;
    if (!d || !d->isWindow()) return 0;
    if ((flags & 2) && !d->isButtonChecked(IDC_GPS_DETAIL)) return 0;
    return d->AjouteLog(text ? text : "", flags & 1);
}

int VAdudGps::AddCall(Listener f)
{
    // Removing f first keeps it in the table only once and moves it to the end. If 32 others are
    // already there, f is not added and the answer is 32.
    RemoveCall(f);
    int n = 0;
    while (n < 32 && m_PtrFuncToCall[n]) ++n;
    if (n < 32) m_PtrFuncToCall[n++] = f;
    return n;
}

int VAdudGps::RemoveCall(Listener f)
{
    int retires = 0;
    // Runs from the end, so that the shift moves only entries already examined. Removing B from A,
    // B, C leaves A, C without a gap, and AddCall relies on this when it takes the first null as
    // the end.
    for (int i = 31; i >= 0; --i)
        if (!m_PtrFuncToCall[i] || m_PtrFuncToCall[i] == f) {
            if (m_PtrFuncToCall[i]) ++retires;
            for (int j = i; j < 31; ++j) m_PtrFuncToCall[j] = m_PtrFuncToCall[j + 1];
            m_PtrFuncToCall[31] = nullptr;
        }
    return retires;
}

int VAdudGps::CallAll()
{
    int n = 0;
    for (Listener f : m_PtrFuncToCall)
        if (f) {
            f(this);
            ++n;
        }
    return n;
}

// Returns one static buffer that the next call overwrites, so a caller must copy a text it wants
// to keep. The English names do not depend on the locale.
char* VAdudGps::local_time()
{
    static char texte[32];
    const std::time_t t = std::time(nullptr);
    std::tm l{};
    localtime_r(&t, &l);
    static const char* jours[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* mois[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::snprintf(texte, sizeof texte, "%s %s %2d %02d:%02d:%02d %d", jours[l.tm_wday], mois[l.tm_mon], l.tm_mday,
                  l.tm_hour, l.tm_min, l.tm_sec, l.tm_year + 1900);
    return texte;
}
