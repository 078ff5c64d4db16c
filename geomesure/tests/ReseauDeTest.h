// Field books generated from known coordinates: the readings a perfect
// instrument would give at each station (horizontal circle reading from a
// chosen zero bearing, zenith, slope distance with the earth curvature and
// refraction of the survey's reduction), optionally with noise.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fundal/geometry/angles.h"
#include "fundal/strings/NumText.h"
#include "geomesure/calculs/CDataStation.h"
#include "geomesure/tables/CLinesCarnet.h"
#include "geomesure/tables/CLinesPoints.h"
#include "platform/sys/ini.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/screen.h"

// The message boxes shown while it lives ("title : text"), each answered
// with its default button.
class BoitesDeTest {
public:
    // The reports are not opened in a browser and no text window is
    // started during the tests.
    BoitesDeTest()
    {
        m_Avant = sys::setMessageBoxHandler(&BoitesDeTest::note);
        const std::string ini = sys::platformIni();
        for (int i = 0; i < 2; ++i) {
            m_Programmes[i] = sys::profileValue(ini, "PROGRAMMES", kProgrammes[i]);
            sys::writeProfileString("PROGRAMMES", kProgrammes[i], "true", ini);
        }
    }
    // The programs as they were: the tests after may need the text window.
    ~BoitesDeTest()
    {
        sys::setMessageBoxHandler(m_Avant);
        const std::string ini = sys::platformIni();
        for (int i = 0; i < 2; ++i)
            sys::writeProfileString("PROGRAMMES", kProgrammes[i], m_Programmes[i] ? m_Programmes[i]->c_str() : nullptr,
                                    ini);
    }
    static std::vector<std::string>& vues()
    {
        static std::vector<std::string> v;
        return v;
    }

private:
    static int note(sys::Hwnd, std::string_view text, std::string_view title, unsigned type)
    {
        vues().push_back(std::string(title) + " : " + std::string(text));
        return sys::defaultAnswer(type);
    }
    sys::MessageBoxHandler m_Avant;
    static constexpr const char* kProgrammes[2] = {"iexplore.exe", "tavikpad.exe"};
    std::optional<std::string> m_Programmes[2];
};

class ReseauDeTest {
public:
    CLinesPoints pts;
    CLinesCarnet carnet;
    std::map<std::string, CPoint3d> vrai;

    // A point of the network; put in the points table with its types and
    // the given coordinates (true ones moved by decalage), unless types is
    // null. An RMS of -2 leaves it empty.
    CLinePoint* point(const char* nom, double x, double y, double z, const char* types = nullptr,
                      double decalage = 0, double emq = -2)
    {
        vrai[nom] = CPoint3d(x, y, z);
        if (!types) return nullptr;
        CPoint3d p(x + decalage, y - decalage, z + decalage);
        CLinePoint* r = pts.Add(nom, &p, nullptr);
        std::snprintf(r->m_Type, sizeof r->m_Type, "%s", types);
        if (emq != -2) r->m_Emq = CPoint3d(emq, emq, emq);
        return r;
    }

    // A station line; zero is the bearing (grads) of the circle's zero.
    void station(const char* nom, double hi, double zero, const std::string& extra = "")
    {
        m_St = nom;
        m_Hi = hi;
        m_Zero = zero;
        carnet.Add(("TY=S;02=" + std::string(nom) + ";03=" + f(hi) + extra).c_str(), 1);
    }

    // A sight; quoi: 1 horizontal reading, 2 zenith, 4 distance; cd for
    // face right; bruit (grads, grads, metres) added to the readings.
    void visee(const char* nom, double hp, int quoi = 7, bool cd = false,
               const std::string& extra = "", double bruitAH = 0, double bruitV = 0,
               double bruitD = 0)
    {
        std::string l = "TY=V;05=" + std::string(nom) + ";06=" + f(hp);
        const Lecture m = lecture(nom, hp, cd);
        if (quoi & 1) l += ";07=" + f(m.ah + bruitAH);
        if (quoi & 2) l += ";08=" + f(m.z + bruitV);
        if (quoi & 4) l += ";09=" + f(m.di + bruitD);
        carnet.Add((l + extra).c_str(), 1);
    }

    struct Lecture {
        double ah, z, di, dh, dz;
    };
    // The readings from the current station to a point (grads, metres).
    Lecture lecture(const std::string& nom, double hp, bool cd) const
    {
        const CPoint3d s = vrai.at(m_St), t = vrai.at(nom);
        const double dh = std::hypot(t.x - s.x, t.y - s.y), dz = t.z - s.z;
        const double g = std::atan2(t.y - s.y, t.x - s.x);   // counter-clockwise from +X
        const double zero = (100 - m_Zero) * kGr;            // the zero, the same way
        double ah = std::fmod(-(g - zero) / kGr, 400.0);
        if (ah < 0) ah += 400;
        const double av = std::atan((dz - dh * dh / 15000000.0 - m_Hi + hp) / dh);
        double di = dh / std::cos(av);
        for (int k = 0; k < 8; ++k) di = dh / std::cos(av + std::cos(av) * di * 1e-5 * kGr);
        double z = 100 - av / kGr;
        if (cd) {
            ah = std::fmod(ah + 200, 400.0);
            z = 400 - z;
        }
        return {ah, z, di, dh, dz};
    }

    // A repeatable noise in [-1, 1].
    double bruit()
    {
        m_Graine = m_Graine * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(m_Graine >> 11) / static_cast<double>(1ULL << 52) - 1.0;
    }

    static std::string f(double v) { return fundal::formatC("%.10f", v); }
    static constexpr double kGr = 3.14159265358979323846 / 200;

private:
    std::string m_St;
    double m_Hi = 0, m_Zero = 0;
    std::uint64_t m_Graine = 12345;
};

// The observation rows of a block adjustment in XY and Z whose stations
// all have an unknown orientation (the k-th station line's is unknown k)
// and whose coordinate unknowns are numbered by indice(name, 0 1 2) (-1:
// none): direction, 3D distance and vertical angle of every sight, written
// from the rows the adjustment is to assemble. Each row goes to
// rangee(coef, idx, n, p, l) with the slots of the adjustment's rows.
template <class Indice, class Rangee>
void rangeesBloc(CLinesPoints& pts, CLinesCarnet& carnet, Indice indice, Rangee rangee)
{
    CDataStation st(&pts);
    int k = -1;
    CPoint3d s;
    std::string nomSt;
    auto poids = [](double sigma) { return sigma == 0 ? 1.0 : 0.0001 / (sigma * sigma); };
    for (int i = 0; i < carnet.GetSize(); ++i) {
        CLineCarnet* l = carnet.At(static_cast<unsigned>(i));
        if (st.ReadLine(l, 3) <= 0) continue;
        if (l->m_Type[0] == 'S') {
            ++k;
            s = st.pPtSt->m_Pt;
            nomSt = l->m_Nom;
            continue;
        }
        st.UpdateEmq(-1);
        const double pAH = poids(st.SigAH), pD = poids(st.SigD), pAV = poids(st.SigAV);
        st.UpdateEcarts(&s.x, &st.pPtVi->m_Pt.x);
        const CPoint3d t = st.pPtVi->m_Pt;
        const std::string cible = l->m_Nom;
        const double dx = t.x - s.x, dy = t.y - s.y, dc = st.DhCalc, d3 = st.D3Calc;
        const int idx[7] = {indice(nomSt, 0), indice(nomSt, 1), indice(nomSt, 2), indice(cible, 0),
                            indice(cible, 1),  indice(cible, 2), k};
        const double d2 = dc * dc;
        const double direction[7] = {-dy / d2, dx / d2, 0, dy / d2, -dx / d2, 0, 1};
        rangee(direction, idx, 7, pAH, st.eH);
        const double cz = st.DZ / d3;
        const double distance[6] = {dx / d3, dy / d3, cz, -dx / d3, -dy / d3, -cz};
        rangee(distance, idx, 6, pD, st.eD);
        const double kv = 1 / (d3 * d3), a = kv * st.DZ / dc;
        const double vertical[6] = {-dx * a, -dy * a, kv * dc, dx * a, dy * a, -kv * dc};
        rangee(vertical, idx, 6, pAV, st.eV);
    }
}

// The approximate-coordinates network of the benches: held stations 200 m
// apart, each oriented on its neighbour, each point seen from its own
// station and the three on either side (sights with (i + k) % 7 == 0 left
// out when clairseme); every point unknown.
inline std::unique_ptr<ReseauDeTest> reseauApproches(int stations, int parSt, bool clairseme)
{
    const int points = stations * parSt;
    auto r = std::make_unique<ReseauDeTest>();
    auto nomSt = [](int k) { return fundal::formatC("S%04d", k); };
    auto nomPt = [](int i) { return fundal::formatC("P%06d", i); };
    for (int k = 0; k < stations; ++k)
        r->point(nomSt(k).c_str(), 1000 + 200.0 * k, 1000 + 50.0 * (k % 3), 100, "FF", 0, 0);
    for (int i = 0; i < points; ++i) {
        const double a = 0.37 * i, d = 30 + (i * 7919 % 90);
        const CPoint3d c = r->vrai[nomSt(i / parSt)];
        r->point(nomPt(i).c_str(), c.x + d * std::cos(a), c.y + d * std::sin(a), 95 + (i % 11));
        CLinePoint* p = r->pts.Add(nomPt(i).c_str(), nullptr, nullptr);
        std::strcpy(p->m_Type, "II");
    }
    for (int k = 0; k < stations; ++k) {
        r->station(nomSt(k).c_str(), 1.5, 0);
        r->visee(nomSt(k > 0 ? k - 1 : 1).c_str(), 1.5);  // the orientation
        for (int kk = k - 3; kk <= k + 3; ++kk)
            if (kk != k && kk >= 0 && kk < stations)
                for (int i = kk * parSt; i < (kk + 1) * parSt; ++i)
                    if (!clairseme || (i + k) % 7 != 0) r->visee(nomPt(i).c_str(), 1.5);
    }
    return r;
}
