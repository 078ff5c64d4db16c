/*
 * Holds the calculation settings of a survey, converts typed angles to radians and values to
 * display text, and saves the settings as text. Two text forms exist: a positional one, where
 * ToString and FromString must keep the same field order, and a keyed one, where the order is
 * free. The Format methods all go through formate, which edits one format held by the object, so
 * one object cannot format on two threads at once.
 */
#include "geomesure/params/VAdudParams.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "fundal/geodesy/CtesProj.h"
#include "fundal/geometry/angles.h"
#include "fundal/strings/NumText.h"
#include "geomesure/commun/nombres.h"
#include "geomesure/commun/reglages.h"
#include "widgal/chantier/Cchantier.h"

using namespace geomesure;

VAdudParams g_VAdudParams;
const double g_UnGrade = _50rd / 50;

VAdudParams::VAdudParams(CWnd*) { SetDefaultValues(); }

VAdudParams::~VAdudParams() = default;

void VAdudParams::SetDefaultValues()
{
    m_Texte.clear();
    // formate overwrites the character at index 2, so this text must keep its single digit there.
    std::strcpy(m_Format, "%.5f");
    m_NbHorsTolerance = 0;
    m_NiveauSource = 0;
    m_Titre.clear();
    m_Projection = "00-Non Définie";
    m_NbDecAngle = 5;
    m_NbDecDist = 4;
    m_NbDecXYZ = 4;
    m_FacteurArret = 200;
    m_TypeCalcul = 0;
    m_EmqXY = m_EmqZ = 0.005;
    m_EmqAH = m_EmqAV = 0.002;
    m_EmqDi = m_EmqDZ = 0.005;
    m_EmqPointe = 0.002;
    m_ZMoyen = 0.0;
    m_TolXY = m_TolZ = 0.005;
    m_DZparXYAV = 0;
    m_DevaliderRepetees = 0;
    m_SupprimerG0 = 1;
    m_ConvertirControle = 1;
    m_NomMethodeCoord.clear();
    m_NomMethodeTacheo.clear();
    m_iMethodeCoord = m_iMethodeTacheo = 0;
    m_EmqCoordPerso = m_EmqTacheoPerso = 0;
    for (EmqGeom& e : m_EmqGeom) e = EmqGeom{};
}

double VAdudParams::Gisement(const char* text)
{
    // A missing text gives _RVIDE, the mark for no value, which formate later shows as an empty
    // text.
    if (!text || !*text) return _RVIDE;
    // (100 - g) first, so that 100 grads is exactly 0.
    double a = (100 - fundal::atofC(text)) * -grade_en_radian;
    // One turn is enough for a bearing typed between 0 and 400 grads, as the subtraction leaves it
    // within 300 grads of zero.
    if (a < 0) a += _400rd;
    else if (a > _400rd) a -= _400rd;
    return a;
}

double VAdudParams::GisGrades(double a)
{
    double g = (a - _100rd) * radian_en_grade;
    // An infinite value would never come into range by steps of 400, so it is returned before the
    // loops.
    if (!std::isfinite(g)) return g;
    // The same as adding or taking 400 until in range, without the loop.
    if (g < -1e6 || g > 1e6) g = std::fmod(g, 400.0);
    while (g < 0) g += 400;
    while (g > 400) g -= 400;
    // Both 0 and 400 can come out, since neither loop moves a value lying exactly on a bound.
    return g;
}

double VAdudParams::Angle(const char* text, int reversed)
{
    if (!text || !*text) return _RVIDE;
    const double g = fundal::atofC(text);
    return reversed ? -g * grade_en_radian : g * grade_en_radian;
}

const char* VAdudParams::formate(double v, int decimales, CString* out)
{
    // Without out the text goes to m_Texte, and the next such call replaces it; a caller needing
    // two texts together must copy the first or pass its own out.
    CString& texte = out ? *out : m_Texte;
    if (v == _RVIDE || !std::isfinite(v)) {
        texte.clear();
        return texte.c_str();
    }
    // A digit of 3 turns "%.5f" into "%.3f".
    m_Format[2] = static_cast<char>('0' + chiffreDecimales(decimales));
    texte = fundal::formatC(m_Format, v);
    return texte.c_str();
}

const char* VAdudParams::FormatAngleElem(double a, int absolute)
{
    // Tested before the conversion, because _RVIDE multiplied by a factor would no longer be
    // recognised by formate.
    if (a == _RVIDE) return formate(a, 0, nullptr);
    double g = a * radian_en_grade;
    if (absolute && g < 0) g = -g;
    return formate(g, m_NbDecAngle, nullptr);
}

const char* VAdudParams::FormatGisElem(double a)
{
    return formate(a == _RVIDE ? a : GisGrades(a), m_NbDecAngle, nullptr);
}

const char* VAdudParams::FormatDist(double d, CString* out)
{
    return formate(d, m_NbDecDist, out);
}

const char* VAdudParams::FormatXYZ(double d, CString* out)
{
    return formate(d, m_NbDecXYZ, out);
}

double VAdudParams::GetKProjection(const double* point) const
{
    if (!point || point[0] == _RVIDE || m_Projection == "_") return 1.0;
    CtesProj* proj = CtesProj::GetProjection(m_Projection.c_str());
    if (!proj) return 1.0;
    // A copy in which m_ZMoyen replaces a missing height, so that the caller's point is not
    // changed.
    double p[3] = {point[0], point[1], point[2] == _RVIDE ? m_ZMoyen : point[2]};
    const double k = Cchantier::LambertScale(p, proj);
    // Written as a negation so that a NaN is rejected too. A factor of 1.0004 is kept, while 1.01
    // is replaced by 1.
    if (!(k <= 1.003 && k >= 0.997)) return 1.0;
    return k;
}

const char* VAdudParams::GetCurDate()
{
    // One static buffer, overwritten by the next call; the text ends with a line feed.
    static char date[64];
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    std::snprintf(date, sizeof date, "%02d/%02d/%d %02d:%02d:%02d\n", t.tm_mday,
                  t.tm_mon + 1, t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
    return date;
}

void VAdudParams::UpdateTitle(CString& titleLine)
{
    // Fills whichever of the two is empty from the other; when both are set, neither changes.
    if (titleLine.empty()) {
        titleLine = "TITLE=" + m_Titre;
    } else if (m_Titre.empty()) {
        m_Titre = titleLine.compare(0, 6, "TITLE=") == 0 ? titleLine.substr(6) : titleLine;
    }
}

void VAdudParams::ToString(CString& out) const
{
    out = m_Projection;
    out += fundal::formatC(";%d;%d;%d;%d;%d", m_DZparXYAV, m_NbDecAngle, m_NbDecDist,
                           m_NbDecXYZ, m_FacteurArret);
    out += fundal::formatC(";%.6lf;%.6f;%.6f;%.6f;%.6f;%.6f;%.6f", fini(m_EmqDZ),
                           fini(m_EmqDi), fini(m_EmqXY), fini(m_EmqZ), fini(m_EmqAH),
                           fini(m_EmqAV), fini(m_EmqPointe));
    // A method index of -1 stands for a custom selection. The constant 0 holds the place that
    // FromString reads into lu19, so dropping it would shift the fields after it.
    out += fundal::formatC(";%d;%d;%.2f;%d;%d;%d;%d;%d;%.5f;%.5f", m_TypeCalcul,
                           m_DevaliderRepetees, fini(m_ZMoyen),
                           m_EmqCoordPerso ? -1 : m_iMethodeCoord,
                           m_EmqTacheoPerso ? -1 : m_iMethodeTacheo, 0, m_SupprimerG0,
                           m_ConvertirControle, fini(m_TolXY), fini(m_TolZ));
}

void VAdudParams::FromString(const char* text)
{
    if (!text || !*text) return;
    const char* p = std::strchr(text, ';');
    // A text without a separator is a projection name alone, and the other settings keep their
    // values.
    if (!p) {
        m_Projection = text;
        return;
    }
    m_Projection.assign(text, p);
    ChampsTexte champs(p + 1, ';');
    champs.entier(m_DZparXYAV);
    champs.entier(m_NbDecAngle);
    champs.entier(m_NbDecDist);
    champs.entier(m_NbDecXYZ);
    champs.entier(m_FacteurArret);
    for (double* r : {&m_EmqDZ, &m_EmqDi, &m_EmqXY, &m_EmqZ, &m_EmqAH, &m_EmqAV, &m_EmqPointe})
        champs.reel(*r);
    champs.entier(m_TypeCalcul);
    champs.entier(m_DevaliderRepetees);
    champs.reel(m_ZMoyen);
    champs.entier(m_iMethodeCoord);
    champs.entier(m_iMethodeTacheo);
    int lu19 = 0;
    champs.entier(lu19);
    champs.entier(m_SupprimerG0);
    champs.entier(m_ConvertirControle);
    champs.reel(m_TolXY);
    champs.reel(m_TolZ);
    // The method selections are never restored from this form.
    m_iMethodeCoord = m_iMethodeTacheo = 0;
    m_EmqCoordPerso = m_EmqTacheoPerso = 0;
}

namespace {

// A ";" inside a value would end it early when FromStringSepar cuts the text. The comma is not
// turned back on reading.
CString sansPointVirgule(CString s)
{
    for (char& c : s)
        if (c == ';') c = ',';
    return s;
}

}  // namespace

void VAdudParams::ToStringSepar(CString& out) const
{
    out = fundal::formatC("nA=%d;nD=%d;nC=%d;nE=%d;", m_NbDecAngle, m_NbDecDist, m_NbDecXYZ,
                          m_FacteurArret);
    out += fundal::formatC("mX=%.5f;mZ=%.5f;mH=%.5f;mV=%.5f;mD=%.5f;mM=%.5f;mP=%.5f;",
                           fini(m_EmqXY), fini(m_EmqZ), fini(m_EmqAH), fini(m_EmqAV),
                           fini(m_EmqDi), fini(m_EmqDZ), fini(m_EmqPointe));
    out += fundal::formatC("fX=%d;vR=%d;XZ=%d;ZM=%.2f;", m_DZparXYAV, m_DevaliderRepetees,
                           m_TypeCalcul, fini(m_ZMoyen));
    out += "PR=" + sansPointVirgule(m_Projection) + ";";
    out += "TI=" + sansPointVirgule(m_Titre) + ";";
    out += fundal::formatC("iC=%d;iT=%d;Dg=%d;C1=%d;TX=%.5f;TZ=%.5f;",
                           m_EmqCoordPerso ? -1 : m_iMethodeCoord,
                           m_EmqTacheoPerso ? -1 : m_iMethodeTacheo, m_SupprimerG0,
                           m_ConvertirControle, fini(m_TolXY), fini(m_TolZ));
}

void VAdudParams::FromStringSepar(const CString& text)
{
    // Both selections count as custom until the text says otherwise: "iC=2" selects index 2 and
    // clears its flag, while "iC=-1" or no iC at all leaves the flag at 1.
    m_EmqCoordPerso = m_EmqTacheoPerso = 1;
    struct Entier { const char* cle; int* champ; };
    struct Reel { const char* cle; double* champ; };
    const Entier entiers[] = {
        {"nA", &m_NbDecAngle}, {"nD", &m_NbDecDist}, {"nC", &m_NbDecXYZ},
        {"nE", &m_FacteurArret}, {"fX", &m_DZparXYAV}, {"vR", &m_DevaliderRepetees},
        {"XZ", &m_TypeCalcul}, {"Dg", &m_SupprimerG0}, {"C1", &m_ConvertirControle}};
    const Reel reels[] = {
        {"mX", &m_EmqXY}, {"mZ", &m_EmqZ}, {"mH", &m_EmqAH}, {"mV", &m_EmqAV},
        {"mD", &m_EmqDi}, {"mM", &m_EmqDZ}, {"mP", &m_EmqPointe}, {"ZM", &m_ZMoyen},
        {"TX", &m_TolXY}, {"TZ", &m_TolZ}};
    for (const CString& morceau : decoupe(text, ';')) {
        // A key has exactly two characters, so the value starts at index 3 and may itself contain
        // "=". Pieces of another shape are skipped, and a number or name whose key is absent keeps
        // its present value.
        if (morceau.size() < 3 || morceau[2] != '=') continue;
        const CString cle = morceau.substr(0, 2);
        const CString valeur = morceau.substr(3);
        for (const Entier& e : entiers)
            if (cle == e.cle) *e.champ = std::atoi(valeur.c_str());
        for (const Reel& r : reels)
            if (cle == r.cle) litReel(valeur.c_str(), *r.champ);
        if (cle == "PR") m_Projection = valeur;
        if (cle == "TI") m_Titre = valeur;
        if (cle == "iC" || cle == "iT") {
            const int i = std::atoi(valeur.c_str());
            (cle == "iC" ? m_iMethodeCoord : m_iMethodeTacheo) = i;
            if (i != -1) (cle == "iC" ? m_EmqCoordPerso : m_EmqTacheoPerso) = 0;
        }
    }
}

int VAdudParams::LoadEmqGeom()
{
    // Resets the entries first, so that those beyond the keys found do not keep figures from an
    // earlier load.
    for (EmqGeom& e : m_EmqGeom) e = EmqGeom{};
    int n = 0;
    for (const CString& cle : clesSection("TOPO", "EMQ_GEOMETRIE")) {
        // Keys after the tenth are ignored.
        if (n == 10) break;
        EmqGeom& e = m_EmqGeom[n++];
        e.type = 0;
        // The key itself is the number stored as type; its value lists the figures of emq in
        // order.
        litReel(cle.c_str(), e.type);
        ChampsTexte champs(valeurReglage("TOPO", "EMQ_GEOMETRIE", cle.c_str()), ';');
        for (double& r : e.emq) champs.reel(r);
    }
    return 1;
}
