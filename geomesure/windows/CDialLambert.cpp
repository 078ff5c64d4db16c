/*
 * Every handler that changes the projection follows one cycle: updateData(true) reads all the
 * fields into the members, the constants are computed, and updateData(false) writes them back and
 * rebuilds the definition line. The members therefore hold what the fields show, at the displayed
 * precision, and a zero (an empty field) means "not given". Choosing an ellipsoid or a known
 * projection fills the members, while the tangent and secant buttons derive n, C, Xs and Ys from
 * them. The test conversion and the two save buttons then work on that same state.
 */
#include "geomesure/windows/CDialLambert.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fundal/console/console.h"
#include "fundal/geodesy/CtesProj.h"
#include "fundal/geodesy/Ellipsoide.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/strings/NumText.h"
#include "fundal/system/DOS.h"
#include "fundal/system/services.h"
#include "geomesure/params/VAdudParams.h"
#include "geomesure/windows/Ressources.h"
#include "platform/sys/files.h"
#include "widgal/chantier/Cchantier.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The npos test comes first because substr would throw on a text made only of blanks; such a text
// gives an empty string.
std::string sansBlancs(std::string s)
{
    const auto d = s.find_first_not_of(" \t");
    if (d == std::string::npos) return {};
    return s.substr(d, s.find_last_not_of(" \t") - d + 1);
}

}  // namespace

// m_Unite is set to radians per degree, and every angle field is multiplied by it when read and
// divided by it when shown.
CDialLambert::CDialLambert(CWnd* parent)
    : Dialog(geomesureTemplate(IDD_LAMBERT), parent ? parent->hwnd() : 0), m_Unite(kPi / 180)
{
    handleCommand(IDC_L_ELLIPSOIDE, ui::CBN_SELCHANGE, [this] { OnCbnSelchangeCellipseList(); });
    handleCommand(IDC_L_NOM, ui::CBN_SELENDOK, [this] { OnCbnSelendokCcurName(); });
    handleCommand(IDC_L_CALCUL, ui::BN_CLICKED, [this] { OnCalculEllipsoide(); });
    handleCommand(IDC_L_TANGENTE, ui::BN_CLICKED, [this] { OnBnClickedBCalculTangeante(); });
    handleCommand(IDC_L_SECANTE, ui::BN_CLICKED, [this] { OnBnClickedBCalculSequante(); });
    handleCommand(IDC_L_VERS, ui::BN_CLICKED, [this] { OnBnClickedBXyTo(); });
    handleCommand(IDC_L_DEPUIS, ui::BN_CLICKED, [this] { OnBnClickedBXyFrom(); });
    handleCommand(IDC_L_SAVE, ui::BN_CLICKED, [this] { OnBnClickedBcalculSave(); });
    handleCommand(IDC_L_SAVE_RESEAU, ui::BN_CLICKED, [this] { OnBnClickedBSaveNetwork(); });
    handleCommand(IDC_L_EDITER, ui::BN_CLICKED, [this] { OnBnClickedBEditNetwork(); });
}

// For example 6378137 prints as "6378137.000" and loses one zero, giving "6378137.00", because the
// '.' is then two places before the last character. 0.08181919106 prints with two trailing zeros
// and loses both.
std::string CDialLambert::FormatReel(double v)
{
    std::string t = v == 0 ? std::string() : fundal::formatC(std::fabs(v) > 10000 ? "%.3f" : "%.13f", v);
    // The cut drops digits without rounding them.
    if (t.size() > 15) t.resize(15);
    while (t.size() > 8 && t.back() == '0' && t[t.size() - 2] != '.' && t[t.size() - 3] != '.') t.pop_back();
    return t;
}

// A leading letter is tested first, so "g50" gives 50 * pi / 200, about 0.7854, whatever the unit.
// A plain number is the one form that clears rewrite; even a "d" prefix leaves it set. Blank text
// takes the plain path.
double CDialLambert::LitAngle(const std::string& brut, double unit, bool* rewrite)
{
    const std::string t = sansBlancs(brut);
    if (rewrite) *rewrite = true;
    if (!t.empty()) {
        switch (t[0]) {
        case 'r': case 'R': return fundal::atofC(t.c_str() + 1);
        case 'd': case 'D': return fundal::atofC(t.c_str() + 1) * kPi / 180;
        case 'g': case 'G': return fundal::atofC(t.c_str() + 1) * kPi / 200;
        default: break;
        }
    }
    if (t.find(':') == std::string::npos) {
        if (rewrite) *rewrite = false;
        return fundal::atofC(t.c_str()) * unit;
    }
    const std::size_t a = t.find(':');
    const std::size_t b = t.find(':', a + 1);
    // The degrees are taken without sign and the sign is read from the first character at the end,
    // so "-0:30" gives minus half a degree although its degree part is zero. "-2:20:14.025"
    // becomes 2 + 20/60 + 14.025/3600 = 2.337229 degrees, negated, about -0.040792 radians.
    // Missing seconds count as 0.
    const double deg = std::fabs(fundal::atofC(t.substr(0, a).c_str()));
    const double min = fundal::atofC(t.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1).c_str());
    const double sec = b == std::string::npos ? 0 : fundal::atofC(t.c_str() + b + 1);
    const double d = deg + min / 60 + sec / 3600;
    return (t[0] == '-' ? -d : d) * kPi / 180;
}

// Computes ln(tan(phi/2 + pi/4) * ((1 - e sin phi)/(1 + e sin phi))^(e/2)). It is 0 at the equator
// and grows without bound towards the pole, so callers must keep phi away from 90 degrees.
double CDialLambert::LatitudeIsometrique(double phi, double e)
{
    const double s = e * std::sin(phi);
    return std::log(std::tan(phi / 2 + kPi / 4) * std::pow((1 - s) / (1 + s), e / 2));
}

// Gives a at the equator. Multiplied by cos(phi) it is the radius of the parallel, which is how
// the secant computation uses it.
double CDialLambert::GrandeNormale(double phi, double a, double e)
{
    const double s = std::sin(phi);
    return a / std::sqrt(1 - e * e * s * s);
}

bool CDialLambert::onInitDialog()
{
    ui::DataExchange attache(*this, false);
    ui::ddxControl(attache, IDC_L_ELLIPSOIDE, m_Ellipsoides);
    ui::ddxControl(attache, IDC_L_NOM, m_Noms);
    CtesProj::InitProjections(0);
    m_Ellipsoides.ResetContent();
    for (const Ellipsoide* e = Ellipsoide::g_pFirst; e; e = e->m_pNext) m_Ellipsoides.AddString(e->m_Nom);
    const bool r = Dialog::onInitDialog();
    // Selecting an entry from code sends no CBN_SELCHANGE, so the handler is called by hand; it
    // replaces the default a and e with those of the first ellipsoid.
    if (m_Ellipsoides.GetCount() > 0) {
        m_Ellipsoides.SetCurSel(0);
        OnCbnSelchangeCellipseList();
    }
    Cchantier::UpdateComboProjection("*", &m_Noms);
    m_Noms.SetWindowText(m_Nom.c_str());
    return r;
}

void CDialLambert::ddxReel(ui::DataExchange& dx, int id, double& v)
{
    if (dx.saving()) v = fundal::atofC(itemText(id).c_str());
    else setItemText(id, FormatReel(v));
}

// With reecrire false (the three latitudes) the typed form is kept, which the exact comparison
// allows because the same text parses to the same double. With reecrire true (the longitude)
// another form is rewritten in degrees as soon as it is read: "g3" becomes "2.700000".
void CDialLambert::ddxAngle(ui::DataExchange& dx, int id, double& v, bool reecrire)
{
    if (dx.saving()) {
        bool autre = false;
        v = LitAngle(itemText(id), m_Unite, &autre);
        if (reecrire && autre) setItemText(id, FormatReel(v / m_Unite));
        return;
    }
    // A latitude typed in another form stays as typed while it holds the
    // same value.
    const std::string t = itemText(id);
    if (!reecrire && !t.empty() && LitAngle(t, m_Unite) == v) return;
    setItemText(id, FormatReel(v / m_Unite));
}

void CDialLambert::doDataExchange(ui::DataExchange& dx)
{
    ddxAngle(dx, IDC_L_PHI0, m_Phi0, false);
    ddxAngle(dx, IDC_L_PHI1, m_Phi1, false);
    ddxAngle(dx, IDC_L_PHI2, m_Phi2, false);
    ddxAngle(dx, IDC_L_LON0, m_Lon0, true);
    const std::pair<int, double*> reels[] = {
        {IDC_L_A, &m_a}, {IDC_L_B, &m_b}, {IDC_L_E, &m_e}, {IDC_L_INVF, &m_InvF}, {IDC_L_X0, &m_X0},
        {IDC_L_Y0, &m_Y0}, {IDC_L_K0, &m_K0}, {IDC_L_N, &m_n}, {IDC_L_C, &m_C}, {IDC_L_XS, &m_Xs},
        {IDC_L_YS, &m_Ys}, {IDC_L_X1, &m_x1}, {IDC_L_Y1, &m_y1}, {IDC_L_X2, &m_x2}, {IDC_L_Y2, &m_y2}};
    for (const auto& [id, v] : reels) ddxReel(dx, id, *v);
    if (dx.saving()) m_Nom = itemText(IDC_L_NOM);
    else setItemText(IDC_L_NOM, m_Nom);
    // The line is assembled from the texts of the fields, not from the members, in both directions
    // of the exchange. It must come after the exchanges above, which turn the longitude into plain
    // degrees; otherwise a form such as "g3" would enter the definition.
    std::string ligne = itemText(IDC_L_NOM) + "=" + itemText(IDC_L_ELLIPSOIDE);
    for (int id : {IDC_L_LON0, IDC_L_N, IDC_L_C, IDC_L_XS, IDC_L_YS}) ligne += "," + itemText(id);
    setItemText(IDC_L_DEFINITION, ligne);
}

void CDialLambert::OnCbnSelchangeCellipseList()
{
    const int i = m_Ellipsoides.GetCurSel();
    std::string nom;
    if (i >= 0) m_Ellipsoides.GetLBText(i, nom);
    else m_Ellipsoides.GetWindowText(nom);
    if (const Ellipsoide* e = Ellipsoide::Find(nom.c_str())) {
        // The fields are read before the ellipsoid's values are set, so that values typed
        // elsewhere survive the updateData(false) below. A name Find does not know leaves a and e
        // alone.
        updateData(true);
        m_a = e->m_a;
        m_e = e->m_e;
        m_dx = e->m_Tx;
        m_dy = e->m_Ty;
        m_dz = e->m_Tz;
        m_Systeme = e->m_Nom;
        // completeEllipsoide fills only zeros, so b and 1/f of the previous ellipsoid would stay
        // if they were not cleared.
        m_b = m_InvF = 0;
        updateData(false);
    }
    OnCalculEllipsoide();
}

void CDialLambert::OnCbnSelendokCcurName()
{
    const int i = m_Noms.GetCurSel();
    if (i < 0) return;
    std::string nom;
    m_Noms.GetLBText(i, nom);
    const CtesProj* p = CtesProj::GetProjection(nom.c_str());
    if (!p) return;
    updateData(true);
    m_Lon0 = p->m_Lon0;
    m_n = p->m_N;
    m_C = p->m_C;
    m_Xs = p->m_Xs;
    m_Ys = p->m_Ys;
    // A loaded projection brings only its final constants. With these inputs at zero the tangent
    // and secant buttons skip their computation and keep the loaded constants until a new
    // definition is typed.
    m_K0 = m_Y0 = m_Phi0 = m_Phi1 = m_Phi2 = 0;
    m_X0 = m_Xs;
    m_Nom = nom;
    // The members must reach the fields before the ellipsoid handler below runs, since that
    // handler starts by reading the fields back and would restore the old constants.
    updateData(false);
    if (p->m_pEllipsoide && strcasecmp(p->m_pEllipsoide->m_Nom, itemText(IDC_L_ELLIPSOIDE).c_str()) != 0) {
        const int j = m_Ellipsoides.FindStringExact(-1, p->m_pEllipsoide->m_Nom);
        if (j >= 0) {
            m_Ellipsoides.SetCurSel(j);
            OnCbnSelchangeCellipseList();
        }
    }
}

// Zero marks an unknown. A given e is kept; otherwise it comes from b, else from 1/f:
// 298.257223563 gives f = 0.00335281, e squared = 2f - f * f = 0.00669438 and e = 0.0818192. Then
// b and 1/f are filled if still zero, never overwritten.
void CDialLambert::completeEllipsoide()
{
    if (m_e == 0) {
        if (m_b != 0) {
            m_e = std::sqrt((m_a * m_a - m_b * m_b) / (m_a * m_a));
        } else if (m_InvF != 0) {
            const double f = 1 / m_InvF;
            m_e = std::sqrt(2 * f - f * f);
        }
    }
    // With e still zero, 1 - sqrt(1 - e * e) is zero and the division for 1/f would fail.
    if (m_e == 0) return;
    if (m_b == 0) m_b = std::sqrt((1 - m_e * m_e) * m_a * m_a);
    if (m_InvF == 0) m_InvF = 1 / (1 - std::sqrt(1 - m_e * m_e));
}

void CDialLambert::OnCalculEllipsoide()
{
    updateData(true);
    if (m_a == 0) return;
    completeEllipsoide();
    updateData(false);
}

// n is sin(phi0), for example 0.5 at 30 degrees, and r0 is the radius of the projected origin
// parallel, scaled by K0. C is chosen so that C * exp(-n * L) gives r0 back at phi0, L being the
// isometric latitude, and the parallels' centre lies r0 above Y0. Without phi0 or K0 only the
// ellipsoid is completed; a zero phi0 would divide by tan(0).
void CDialLambert::OnBnClickedBCalculTangeante()
{
    updateData(true);
    if (m_a == 0) return;
    completeEllipsoide();
    if (m_Phi0 != 0 && m_K0 != 0) {
        m_n = std::sin(m_Phi0);
        const double r0 = m_K0 * GrandeNormale(m_Phi0, m_a, m_e) / std::tan(m_Phi0);
        m_C = r0 * std::exp(m_n * LatitudeIsometrique(m_Phi0, m_e));
        m_Xs = m_X0;
        m_Ys = m_Y0 + r0;
    }
    updateData(false);
}

void CDialLambert::OnBnClickedBCalculSequante()
{
    updateData(true);
    if (m_a == 0) return;
    completeEllipsoide();
    if (m_Phi1 != 0 && m_Phi2 != 0) {
        const double n1 = GrandeNormale(m_Phi1, m_a, m_e) * std::cos(m_Phi1);
        const double n2 = GrandeNormale(m_Phi2, m_a, m_e) * std::cos(m_Phi2);
        const double l1 = LatitudeIsometrique(m_Phi1, m_e);
        m_n = std::log(n2 / n1) / (l1 - LatitudeIsometrique(m_Phi2, m_e));
        m_C = n1 / m_n * std::exp(m_n * l1);
        m_Xs = m_X0;
        m_Ys = m_Y0;
        // At the pole the isometric latitude is infinite and the radius zero, so Ys stays Y0; the
        // tolerance absorbs the rounding of a typed 90 degrees. An empty phi0 counts as the
        // equator, giving Ys = Y0 + C.
        if (std::fabs(m_Phi0 - kPi / 2) > 1e-8) m_Ys = m_Y0 + m_C * std::exp(-m_n * LatitudeIsometrique(m_Phi0, m_e));
    }
    updateData(false);
}

// True converts x1, y1 from the current projection into x2, y2 of the edited one; false goes the
// other way. Missing constants or a failed step return early and leave the result fields as they
// were.
void CDialLambert::convertit(bool versNouvelle)
{
    updateData(true);
    CtesProj* courante = CtesProj::GetProjection(g_VAdudParams.m_Projection.c_str());
    if (!courante || !courante->m_pEllipsoide || m_a == 0 || m_e == 0 || m_n == 0 || m_Ys == 0) return;
    // The edited projection points to this local ellipsoid, so both must live until the last
    // conversion below.
    Ellipsoide ellipsoide(m_a, m_e, m_dx, m_dy, m_dz);
    std::strncpy(ellipsoide.m_Nom, m_Systeme.c_str(), sizeof ellipsoide.m_Nom - 1);
    CtesProj nouvelle;
    std::strcpy(nouvelle.m_Nom, "L");  // the type letter of a Lambert projection
    nouvelle.m_pEllipsoide = &ellipsoide;
    nouvelle.m_Lon0 = m_Lon0;
    nouvelle.m_N = m_n;
    nouvelle.m_C = m_C;
    nouvelle.m_Xs = m_Xs;
    nouvelle.m_Ys = m_Ys;
    const CtesProj& de = versNouvelle ? *courante : nouvelle;
    const CtesProj& vers = versNouvelle ? nouvelle : *courante;
    double xy[3] = {versNouvelle ? m_x1 : m_x2, versNouvelle ? m_y1 : m_y2, 0};
    double geo[3] = {0, 0, 0};
    if (!de.XyToGeo(xy, geo)) return;
    chtdef.DatumShift(geo, de.m_pEllipsoide, vers.m_pEllipsoide);
    double sortie[3] = {0, 0, 0};
    if (!vers.GeoToXy(geo, sortie)) return;
    (versNouvelle ? m_x2 : m_x1) = sortie[0];
    (versNouvelle ? m_y2 : m_y1) = sortie[1];
    updateData(false);
}

void CDialLambert::OnBnClickedBcalculSave()
{
    updateData(true);
    if (m_a != 0) completeEllipsoide();
    updateData(false);
    const std::string nom = itemText(IDC_L_ELLIPSOIDE);
    if (nom.empty() || m_a == 0 || m_e == 0) return;
    // The default a and e, for instance, give "6378137.000,0.081819191060".
    std::string valeur = fundal::formatC("%.3f,%.12f", m_a, m_e);
    // The shifts come from the ellipsoid already known under this name, not from the members. The
    // system name is added only behind them, since its place in the list depends on the three
    // values before it.
    if (const Ellipsoide* e = Ellipsoide::Find(nom.c_str()); e && e->m_Tx != 0) {
        valeur += fundal::formatC(",%.3f,%.3f,%.3f", e->m_Tx, e->m_Ty, e->m_Tz);
        if (!m_Systeme.empty()) valeur += "," + m_Systeme;
    }
    DOS::Sets_ini("ProjectionsN", "ELLIPSOIDES", "L", nom.c_str(), valeur.c_str());
}

void CDialLambert::OnBnClickedBSaveNetwork()
{
    // This also rebuilds the definition line, so the text read next matches the current fields.
    updateData(true);
    std::string ligne = itemText(IDC_L_DEFINITION);
    const std::size_t virgule = ligne.find(',');
    // A comma within the first six characters would fall inside the shortest key compared below,
    // so such a line is refused.
    if (virgule == std::string::npos || virgule <= 5) return;
    ligne += "\n";
    const std::string fichier = std::string(pvg->DirLocal) + "INI\\ProjectionsN.DEF";
    std::string ancien;
    sys::readFile(fichier, ancien);
    // The key length counts the ':' itself. In "MAZONE:Essai" the ':' is at index 6, so 7
    // characters are compared; in "NOM :Nom" it is at 4, and the 5 is raised to 6.
    const std::size_t deuxPoints = m_Nom.find(':');
    std::size_t k = deuxPoints == std::string::npos ? 0 : deuxPoints + 1;
    if (k < 6) k = 6;
    std::string nouveau;
    bool remplace = false;
    // Each line keeps its newline, so unmatched lines are copied back unchanged. Only the first
    // match is replaced, and the comparison is case-sensitive.
    for (std::size_t p = 0; p < ancien.size();) {
        std::size_t fin = ancien.find('\n', p);
        fin = fin == std::string::npos ? ancien.size() : fin + 1;
        std::string l = ancien.substr(p, fin - p);
        p = fin;
        if (!remplace && l.size() >= k && ligne.size() >= k && l.compare(0, k, ligne, 0, k) == 0) {
            l = ligne;
            remplace = true;
        }
        nouveau += l;
    }
    if (!remplace) {
        // A last line without a newline gets one, otherwise the new definition would be glued to
        // it.
        if (!nouveau.empty() && nouveau.back() != '\n') nouveau += "\n";
        nouveau += ligne;
    }
    sys::createDirectories(std::string(pvg->DirLocal) + "INI");
    if (!sys::replaceFile(fichier, nouveau)) {
        mMessageBox(0, "!", "Impossible d'écrire le fichier '%s'", fichier.c_str());
        return;
    }
    mMessageBox(0, "", "Projection '%s' Enregistrée", m_Nom.c_str());
}

void CDialLambert::OnBnClickedBEditNetwork()
{
    // This is the reference file under DirRef, not the local one that OnBnClickedBSaveNetwork
    // writes.
    const std::string fichier = std::string(pvg->DirRef) + "INI\\Projections.DEF";
    EditIniFile(fichier.c_str(), nullptr, 0);
}
