/*
 * Turns field-book lines into reduced survey measurements: ReadLine sends an 'S' line to
 * litStation and a 'V' line to litVisee, which leave their values in the object's fields. A
 * station must be read before its sights, because their reduction and coordinates use its G0, Hi,
 * Flags, KProj and instrument constants. UpdateEmq and GetPoids then derive standard deviations
 * and weights from the current sight, UpdateEcarts compares it with point coordinates, and
 * UpdateComptage counts what it adds to both points. The optional m_pCache gives back lines
 * already read and reductions made under the same station values.
 */
#include "geomesure/calculs/CDataStation.h"
#include "geomesure/calculs/CacheLignes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "fundal/console/console.h"
#include "fundal/geometry/angles.h"
#include "fundal/strings/NumText.h"
#include "geomesure/commun/reglages.h"
#include "geomesure/params/VAdudParams.h"
#include "geomesure/tables/CLineCarnet.h"
#include "geomesure/tables/CLinePoint.h"
#include "geomesure/tables/CLinesBuf.h"
#include "geomesure/tables/CLinesPoints.h"
#include "geomesure/tables/CodeChamp.h"

namespace {

// Marks an unknown value and is recognised by exact equality, so a field must pass connu() before
// any arithmetic: V plus a correction would no longer look unknown.
const double V = _RVIDE;
const char kTolerance[] = "FCAR";

bool connu(double v) { return v != _RVIDE; }
// c is one of the letters (a list known here: a few compares, no call).
template <std::size_t N>
bool dans(const char (&lettres)[N], char c)
{
    // The bound i + 1 < N leaves out the literal's closing NUL.
    for (std::size_t i = 0; i + 1 < N; ++i)
        if (lettres[i] == c) return c != 0;
    return false;
}
bool dans(const std::string& lettres, char c) { return c && lettres.find(c) != std::string::npos; }
double reel(const char* texte) { return fundal::atofC(texte); }
double angle(const char* texte) { return *texte ? reel(texte) * grade_en_radian : V; }
double emqAngle(const char* texte) { return *texte ? std::fabs(reel(texte) * grade_en_radian) : V; }
// Rounding can push a cosine slightly past 1, for example 1.0000000002, and std::acos would then
// return NaN.
double acosBorne(double c) { return std::acos(std::clamp(c, -1.0, 1.0)); }

// A name that can only name a file inside its folder.
bool nomSimple(const std::string& nom)
{
    if (nom.empty() || nom.find("..") != std::string::npos) return false;
    // The unsigned type keeps bytes from 0x80 up positive, as std::isalnum requires and as the
    // comparison with 0xC0 needs.
    for (unsigned char c : nom)
        if (!(std::isalnum(c) || c >= 0xC0 || c == ' ' || c == '-' || c == '_' || c == '.' ||
              c == '+'))
            return false;
    return true;
}

}  // namespace

// Holds its own address: a non-null value that equals no point's address. In pRefG0 it says the
// orientation came with the station, so UpdateComptage counts even the first sight to a known
// point.
const void* const CDataStation::kRefG0Emq = &CDataStation::kRefG0Emq;

CDataStation::CDataStation(CLinesPoints* points) : pPoints(points) { Init(-1); }

CDataStation::~CDataStation()
{
    while (pEtalonnages) {
        sEtalonnage* suivant = pEtalonnages->pSuivant;
        delete pEtalonnages;
        pEtalonnages = suivant;
    }
}

// Bit 2 clears the station and bit 1 the sight; the derived values below are cleared whatever the
// bits. Init(1) therefore starts a new sight under the same station. Appareil is left alone
// because litStation sets it before it calls Init(-1).
void CDataStation::Init(int parts)
{
    if (parts & 2) {
        pLigneSt = nullptr;
        pPtSt = nullptr;
        pXYZSt = pEmqSt = nullptr;
        G0 = EmqG0 = Z0 = Hi = V;
        ConstDi = CorrAV = 0;
        CodeSt.clear();
        EchelleDi = KProj = 1.0;
        // A Cle of 0 marks a free slot, so zeroing the array empties it.
        std::memset(Mires, 0, sizeof Mires);
        pRefG0 = nullptr;
        Flags = 0;
    }
    if (parts & 1) {
        pLigneVi = nullptr;
        pPtVi = nullptr;
        CodeVi.clear();
        Remarque.clear();
        DecalDi = 0;
        AH = EmqAH = AV = EmqAV = Di = EmqDi = Hp = EmqDZ = V;
    }
    Dh = DiMes = AHr = AVr = DZcalc = DZ = DZinstr = GisMes = V;
    XYZVi[0] = XYZVi[1] = XYZVi[2] = V;
    SigAH = SigD = SigAV = SigDZ = V;
    DcXp = DcYp = DcZp = DcXm = DcYm = DcZm = V;
    // FlagsEcarts at 0 tells UpdateEcarts that its next call is the first for this sight.
    FlagsEcarts = FlagsTol = 0;
    RapportMax = 0;
    GisCalc = DhCalc = D3Calc = D3Mes = eH = eD = eV = edZ = eNorme = V;
}

// The caller keeps station from line to line: an 'S' line sets it to its own validity, and a valid
// 'V' line is kept only while it is true. After an invalid station, its valid sights are refused
// too, while lines of other types depend on their own validity alone.
bool CDataStation::Retenue(const CLineCarnet* line, bool& station)
{
    if (!line) return false;
    if (line->m_Type[0] == 'S') station = line->EstValide();
    return line->EstValide() && (station || line->m_Type[0] != 'V');
}

int CDataStation::ReadLine(CLineCarnet* line, int what) { return ReadLine(line, what, -1); }

// Bits of what: 1 reads the line's values, 2 reduces a sight or fetches a station's projection
// factor, 4 saves the result to the target point, 8 skips the plan coordinates of a sight without
// a remark. Lines with flag 1 set, and types other than 'S' and 'V', return 0.
int CDataStation::ReadLine(CLineCarnet* line, int what, int position)
{
    if (!line || (line->m_Flags & 1)) return 0;
    if (line->m_Type[0] == 'S') return litStation(line, what, position);
    if (line->m_Type[0] == 'V') return litVisee(line, what, position);
    return 0;
}

CLinePoint* CDataStation::PointDe(const CLineCarnet* line) { return PointDe(line, -1); }

CLinePoint* CDataStation::PointDe(const CLineCarnet* line, int position)
{
    if (m_pCache) return m_pCache->point(line, pPoints, position);
    return pPoints ? pPoints->Find(line->m_Nom) : nullptr;
}

// Needs a current station point and a non-null target, as both are dereferenced. The cached
// bearing is keyed by the current sight's line and position, hence the test on pLigneVi.
double CDataStation::GisementVers(const CLinePoint* cible)
{
    if (m_pCache && pLigneVi) return m_pCache->gisement(pLigneVi, m_PositionVi, pPtSt->m_Pt, cible->m_Pt);
    return pPtSt->m_Pt.gisTo(cible->m_Pt);
}

// Short path for callers that need just the direction: it succeeds only from a cached reduction.
// On false nothing has been changed, so the caller can still use ReadLine. On true Init has not
// run, so fields not assigned here, such as AV, Dh and XYZVi, keep their previous contents.
bool CDataStation::LitAngle(CLineCarnet* line, int position)
{
    if (!m_pCache || !line || (line->m_Flags & 1) || line->m_Type[0] != 'V') return false;
    const CacheLignes::Visee* r = m_pCache->trouve(line, position);
    // The reduced values depend on these four station values, so a reduction made under others
    // cannot be reused.
    if (!r || !r->Remarque.empty() || !r->reduite || r->CorrAV != CorrAV || r->EchelleDi != EchelleDi ||
        r->ConstDi != ConstDi || r->Appareil != Appareil)
        return false;
    pLigneVi = line;
    m_PositionVi = position;
    pPtVi = r->pPtVi;
    AH = r->AH;
    EmqAH = r->EmqAH;
    AHr = r->AHr;
    DiMes = r->DiMes;
    GisMes = (Flags & 4) && connu(AH) ? G0 + AHr : V;
    return true;
}

int CDataStation::litStation(CLineCarnet* line, int what, int position)
{
    const CacheLignes::Station* lue = m_pCache ? m_pCache->trouveStation(line, position) : nullptr;
    // Read even when bit 1 is absent from what.
    Appareil = lue ? lue->Appareil : std::string(line->GetValuePtr(CODE("APP")));
    if (what & 1) {
        Init(-1);
        pLigneSt = line;
        pPtSt = lue ? lue->pPtSt : PointDe(line, position);
        if (pPtSt) {
            pXYZSt = &pPtSt->m_Pt.x;
            const CPoint3d& e = pPtSt->m_Emq;
            // Stays null unless at least one of the point's three standard deviations is known.
            pEmqSt = (connu(e.x) || connu(e.y) || connu(e.z)) ? &pPtSt->m_Emq.x : nullptr;
        }
        if (lue) {
            G0 = lue->G0;
            EmqG0 = lue->EmqG0;
            if (lue->mG) pRefG0 = kRefG0Emq;
            Z0 = lue->Z0;
            Hi = lue->Hi;
            CodeSt = lue->CodeSt;
            EchelleDi = lue->EchelleDi;
            ConstDi = lue->ConstDi;
            CorrAV = lue->CorrAV;
        } else {
            for (const char* e = line->GetNextElement(nullptr); e; e = line->GetNextElement(e)) {
                const char* v = CLineBuf::ValeurElement(e);
                switch (__Code(e)) {
                case CODE("13"): G0 = VAdudParams::Gisement(v); break;
                case CODE("mG"): EmqG0 = emqAngle(v); pRefG0 = kRefG0Emq; break;
                case CODE("Z0"): Z0 = *v ? reel(v) : V; break;
                case CODE("03"): Hi = reel(v); break;
                case CODE("04"): CodeSt = v; break;
                // The line holds the scale as a departure from 1: 0.0002 gives a factor of 1.0002.
                case CODE("28"): EchelleDi = reel(v) + 1; break;
                case CODE("25"): ConstDi = reel(v); break;
                // This correction is added to each known vertical angle without a test, so an
                // empty value has to become 0 and not V.
                case CODE("22"): CorrAV = angle(v); if (!connu(CorrAV)) CorrAV = 0; break;
                default: break;
                }
            }
            if (m_pCache) {
                CacheLignes::Station& c = m_pCache->gardeStation(line, position);
                c.pPtSt = pPtSt;
                c.Appareil = Appareil;
                c.CodeSt = CodeSt;
                c.mG = pRefG0 != nullptr;
                c.G0 = G0;
                c.EmqG0 = EmqG0;
                c.Z0 = Z0;
                c.Hi = Hi;
                c.EchelleDi = EchelleDi;
                c.ConstDi = ConstDi;
                c.CorrAV = CorrAV;
            }
        }
        // Done after both the cached and the direct path, so the cache keeps the height as it was
        // read and either path ends with the same default.
        if (!connu(Hi)) Hi = 0;
        // Flags tell the sights what the station can give: 1 for known plan coordinates, 4 for an
        // orientation as well, 2 for a known height, 8 for a height taken from Z0 when the second
        // type letter is 'X'.
        if (pPtSt) {
            const CPoint3d& p = pPtSt->m_Pt;
            if (connu(p.x) && connu(p.y) && dans(TypesXY, pPtSt->m_Type[0])) {
                Flags |= 1;
                if (connu(G0)) Flags |= 4;
            }
            if (connu(p.z) && (connu(Hi) || connu(DZ)) && dans(TypesZ, pPtSt->m_Type[1]))
                Flags |= 2;
            if (connu(Z0) && pPtSt->m_Type[1] == 'X') Flags |= 8;
        }
    }
    if ((what & 2) && pPtSt) KProj = g_VAdudParams.GetKProjection(pXYZSt);
    return 1;
}

// Reads the sight, reduces it to the first face and to a horizontal distance, then derives the
// height difference and the target's coordinates from the station fields. Returns 0 only when a
// "calcul" remark closes a series from which no point can be computed.
int CDataStation::litVisee(CLineCarnet* line, int what, int position)
{
    CacheLignes::Visee* lue = m_pCache ? m_pCache->trouve(line, position) : nullptr;
    CacheLignes::Visee* entree = lue;  // this line's entry, once read
    std::string prismeLu;
    if (!lue) prismeLu = line->GetValuePtr(CODE("PRIS"));
    const std::string& prisme = lue ? lue->prisme : prismeLu;
    double DiLu = V;
    if ((what & 1) && lue) {
        // Clears the sight alone; the station's values must survive for the reduction.
        Init(1);
        pLigneVi = line;
        m_PositionVi = position;
        pPtVi = lue->pPtVi;
        AH = lue->AH;
        EmqAH = lue->EmqAH;
        AV = lue->AV;
        EmqAV = lue->EmqAV;
        Di = lue->Di;
        EmqDi = lue->EmqDi;
        Hp = lue->Hp;
        EmqDZ = lue->EmqDZ;
        CodeVi = lue->CodeVi;
        DZ = lue->DZ;
        Remarque = lue->Remarque;
        DecalDi = lue->DecalDi;
        DcXp = lue->DcXp;
        DcYp = lue->DcYp;
        DcZp = lue->DcZp;
        DcXm = lue->DcXm;
        DcYm = lue->DcYm;
        DcZm = lue->DcZm;
    } else if (what & 1) {
        Init(1);
        pLigneVi = line;
        m_PositionVi = position;
        pPtVi = PointDe(line, position);
        const VAdudParams& prm = g_VAdudParams;
        for (const char* e = line->GetNextElement(nullptr); e; e = line->GetNextElement(e)) {
            const char* v = CLineBuf::ValeurElement(e);
            switch (__Code(e)) {
            case CODE("07"): AH = angle(v); break;
            case CODE("mH"): EmqAH = emqAngle(v); break;
            case CODE("08"):
                // A reading whose whole part is 0 becomes exactly 0, or a half turn if an earlier
                // 08 element of this line put AV where its cosine is negative.
                if (*v && static_cast<long long>(reel(v)) == 0)
                    AV = (connu(AV) && std::cos(AV) < 0) ? _200rd : 0.0;
                else
                    AV = VAdudParams::Gisement(v);
                break;
            case CODE("mV"): EmqAV = emqAngle(v); break;
            case CODE("09"): Di = reel(v); break;
            case CODE("mD"): EmqDi = reel(v); break;
            case CODE("06"): Hp = reel(v); break;
            case CODE("mM"): EmqDZ = reel(v); break;
            case CODE("04"): CodeVi = v; break;
            case CODE("24"):
                DZ = reel(v);
                // A height difference given directly gets the default deviation unless mM supplies
                // one, whichever element comes first. A known EmqDZ later makes UpdateEmq weigh
                // the height instead of the vertical angle.
                if (!connu(EmqDZ)) EmqDZ = prm.m_EmqDZ;
                break;
            case CODE("57"): Remarque = v; break;
            case CODE("29"): DecalDi = reel(v); break;
            case CODE("DcX+"): DcXp = reel(v); break;
            case CODE("DcY+"): DcYp = reel(v); break;
            case CODE("DcZ+"): DcZp = reel(v); break;
            case CODE("DcX-"): DcXm = reel(v); break;
            case CODE("DcY-"): DcYm = reel(v); break;
            case CODE("DcZ-"): DcZm = reel(v); break;
            default: break;
            }
        }
        if (m_pCache) {
            CacheLignes::Visee& c = m_pCache->garde(line, position);
            entree = &c;
            c.pPtVi = pPtVi;
            c.prisme = prisme;
            c.CodeVi = CodeVi;
            c.Remarque = Remarque;
            c.corD = line->TrouveElement(CODE("CorD")) != nullptr;
            c.AH = AH;
            c.EmqAH = EmqAH;
            c.AV = AV;
            c.EmqAV = EmqAV;
            c.Di = Di;
            c.EmqDi = EmqDi;
            c.Hp = Hp;
            c.EmqDZ = EmqDZ;
            c.DZ = DZ;
            c.DecalDi = DecalDi;
            c.DcXp = DcXp;
            c.DcYp = DcYp;
            c.DcZp = DcZp;
            c.DcXm = DcXm;
            c.DcYm = DcYm;
            c.DcZm = DcZm;
        }
    }
    // Keeps the distance as read, since excentrements may change Di and the calibration must write
    // back the reading plus its correction.
    DiLu = Di;
    if (!(what & 2)) {
        if (what & 4) SauvePoint("R?");
        return 1;
    }
    // A remark starting with "calcul" carries no measurement of its own: it asks for the point
    // defined by the marks gathered in Mires from the preceding sights.
    if (Remarque.compare(0, 6, "calcul") == 0) {
        if (!pointCache()) return 0;
        if (what & 4) SauvePoint("R?");
        return 1;
    }
    // The reduction of a line read before with the same station values is
    // taken back as it was made (when the sight's values were just read).
    CacheLignes::Visee* r = (what & 1) ? entree : nullptr;
    double tanAVr = V;
    if (r && r->reduite && r->CorrAV == CorrAV && r->EchelleDi == EchelleDi && r->ConstDi == ConstDi &&
        r->Appareil == Appareil) {
        AVr = r->AVr;
        AHr = r->AHr;
        Di = r->DiR;
        Dh = r->Dh;
        DiMes = r->DiMes;
        tanAVr = r->tanAVr;
    } else {
        AVr = connu(AV) ? AV + CorrAV : V;
        AHr = AH;
        // A negative cosine means the second face, which is folded onto the first. In grades, AV
        // 190 becomes 10, and AV 210 gives -10, then 390, which has the same tangent. AH turns by
        // half a circle: 350 becomes 550, then 150.
        if (connu(AVr) && std::cos(AVr) < 0) {
            AVr = _200rd - AVr;
            if (AVr <= 0) AVr += _400rd;
            if (connu(AH)) {
                AHr = AH + _200rd;
                if (AHr >= _400rd) AHr -= _400rd;
            }
        }
        // Must follow the fold, because the offsets are applied to the first-face angles, and
        // precede the distance work, because it replaces Di.
        if (connu(DcXp) || connu(DcYp) || connu(DcZp) || connu(DcXm) || connu(DcYm) || connu(DcZm))
            excentrements();
        if (connu(Di)) {
            Dh = DiMes = Di;
            // A CorD element shows that the distance in the line already includes its calibration,
            // which must not be added twice.
            const bool corD = lue ? lue->corD : line->TrouveElement(CODE("CorD")) != nullptr;
            if (!corD && !Appareil.empty() && !prisme.empty())
                etalonne(prisme, DiLu);
            const double d = EchelleDi * Di + ConstDi;
            Dh = d;
            // The vertical angle first grows with the distance: for d = 1000 on a level sight, by
            // 0.01 of g_UnGrade. The cosine then gives the horizontal distance. Without a vertical
            // angle, d is taken as horizontal already.
            if (connu(AVr)) Dh = std::fabs(std::cos(AVr + std::cos(AVr) * d * 1e-5 * g_UnGrade) * d);
            if (DecalDi != 0 && connu(DecalDi)) {
                // DecalDi is a horizontal offset, so the slope distance receives it divided by the
                // cosine: 0.05 at a cosine of 0.5 adds 0.10 to DiMes.
                Dh += DecalDi;
                DiMes += connu(AVr) ? DecalDi / std::fabs(std::cos(AVr)) : DecalDi;
            }
        }
        // Stored when the line is still the one read (a calibration may
        // have rewritten it).
        if (r && m_pCache->trouve(line, position) == r) {
            r->reduite = true;
            // The station values are stored with the result because they are the key that decides
            // whether it may be reused.
            r->CorrAV = CorrAV;
            r->EchelleDi = EchelleDi;
            r->ConstDi = ConstDi;
            r->Appareil = Appareil;
            r->AVr = AVr;
            r->AHr = AHr;
            r->DiR = Di;
            r->Dh = Dh;
            r->DiMes = DiMes;
            r->tanAVr = tanAVr = connu(AVr) ? std::tan(AVr) : V;
        }
    }
    const double* xyzVi = pPtVi ? &pPtVi->m_Pt.x : nullptr;
    // A height difference read from the line takes precedence; this one needs both the instrument
    // and the target heights.
    if (!connu(DZ) && connu(Hi) && connu(Hp)) {
        double d = V;
        if (connu(Dh) && connu(AV))
            d = Dh;
        else if (g_VAdudParams.m_DZparXYAV == 1 && connu(AV) && pXYZSt && connu(pXYZSt[0]) &&
                 xyzVi && connu(xyzVi[0]))
            d = std::hypot(xyzVi[0] - pXYZSt[0], xyzVi[1] - pXYZSt[1]) / KProj;
        if (connu(d) && connu(AVr)) {
            // The squared term grows quickly: d = 1000 gives 0.0667, so with Hi 1.5 and Hp 1.6
            // DZinstr is -0.0333. With a tangent of 0.05 and no offset or constant, DZ is then 50
            // - 0.0333 = 49.9667.
            DZinstr = d * d / 15000000.0 + (Hi - Hp);
            DZ = (connu(tanAVr) ? tanAVr : std::tan(AVr)) * (d - DecalDi - ConstDi) + DZinstr;
        }
    }
    if ((Flags & 2) && connu(DZ) && connu(pXYZSt[2])) XYZVi[2] = pXYZSt[2] + DZ;
    // Comes second so that Z0 prevails over the height in the point table when the station's
    // height is free.
    if ((Flags & 8) && connu(DZ)) XYZVi[2] = Z0 + DZ;
    if ((Flags & 4) && connu(AH)) {
        GisMes = G0 + AHr;
        // Bit 8 does not apply to a sight with a remark, since its coordinates are needed in
        // Mires.
        if (connu(Dh) && (!(what & 8) || !Remarque.empty())) {
            // KProj takes the ground distance into the projection. The bearing is counted from the
            // X axis, hence cosine for X and sine for Y.
            const double l = Dh * KProj;
            if (connu(pXYZSt[0])) XYZVi[0] = pXYZSt[0] + l * std::cos(GisMes);
            if (connu(pXYZSt[1])) XYZVi[1] = pXYZSt[1] + l * std::sin(GisMes);
        }
    }
    if (!Remarque.empty()) {
        const double cle = reel(Remarque.c_str());
        // Slots fill from the front, so a key seen before is found ahead of the first free slot
        // and its mark is overwritten. XYZVi is then cleared, which keeps SauvePoint from giving
        // the mark's coordinates to the target point.
        for (Mire& m : Mires) {
            if (m.Cle != cle && m.Cle != 0) continue;
            m = {cle, XYZVi[0], XYZVi[1], XYZVi[2]};
            XYZVi[0] = XYZVi[1] = XYZVi[2] = V;
            break;
        }
    }
    if (what & 4) SauvePoint("R?");
    return 1;
}

// Moves the sight from the measured line to the wanted one by solving a triangle for each offset.
// It works with w, the angle from the vertical, and u, the complement of the horizontal angle. The
// minus offsets go Z, X, Y and the plus offsets Y, X, Z; each step starts from the D, w and u left
// by the one before, so the order matters.
void CDataStation::excentrements()
{
    if (!connu(Di) || !connu(AVr)) return;
    auto z = [](double v) { return connu(v) ? v : 0.0; };
    double D = Di, w = _100rd - AVr, u = connu(AHr) ? _100rd - AHr : 0.0;
    // The new zenith from the new triangle's sides: the turn of the sight
    // has the right sense whether it goes up or down.
    auto pasZ = [&](double dz) {
        if (dz == 0) return;
        const double h = D * std::sin(w), v = D * std::cos(w) + dz;
        D = std::hypot(h, v);
        w = std::atan2(h, v);
    };
    // A Y offset lengthens or shortens the horizontal leg along the sight and leaves the height
    // unchanged.
    auto pasY = [&](double dy) {
        if (dy == 0) return;
        const double h = D * std::sin(w) + dy, v = D * std::cos(w);
        D = std::hypot(h, v);
        w = std::atan2(h, v);
    };
    pasZ(-z(DcZm));
    if (const double dx = -z(DcXm); dx != 0) {
        // Here the current distance is the hypotenuse: D = 5 and dx = 3 leave d = 4, and u turns
        // by atan(3/4). The height D*cos(w) is kept, so w is recomputed for the new length.
        const double d = std::sqrt(D * D - dx * dx);
        w = acosBorne(D * std::cos(w) / d);
        u += std::atan(dx / d);
        D = d;
    }
    pasY(-z(DcYm));
    pasY(z(DcYp));
    if (const double dx = z(DcXp); dx != 0) {
        // For the plus offset the current distance is a leg: D = 4 and dx = 3 give d = 5, with the
        // same turn atan(3/4).
        const double d = std::sqrt(D * D + dx * dx);
        w = acosBorne(D * std::cos(w) / d);
        u += std::atan(dx / D);
        D = d;
    }
    pasZ(z(DcZp));
    Di = D;
    AVr = _100rd - w;
    if (connu(AHr)) AHr = _100rd - u;
}

// Loads each path once and keeps the table at the head of a list that this object owns and frees
// in its destructor. A table without lines stays listed too, so later sights do not load it again.
sEtalonnage* CDataStation::table(const std::string& chemin)
{
    for (sEtalonnage* t = pEtalonnages; t; t = t->pSuivant)
        if (t->Chemin == chemin) return t;
    auto* t = new sEtalonnage;
    t->Charge(chemin);
    t->pSuivant = pEtalonnages;
    pEtalonnages = t;
    return t;
}

// Applies the correction for this instrument and prism pair and records it in the line. With a
// reading of 100.000 and a correction of 0.002, element 09 becomes 100.002 and CorD 0.002, which
// stops a second correction at the next reading. Names that cannot form a plain file name, or an
// empty table, leave everything as it was.
void CDataStation::etalonne(const std::string& prisme, double DiLu)
{
    if (!nomSimple(Appareil) || !nomSimple(prisme)) return;
    const std::string dossier = geomesure::valeurReglage("TOPO.DEF", "GENERAL", "DIR_ETALONNAGE");
    const sEtalonnage* t = table(dossier + Appareil + "_" + prisme + ".THE");
    if (t->Lignes.empty()) return;
    const double c = t->Correction(Di);
    pLigneVi->SetValue(CODE("CorD"), fundal::formatC("%f", c).c_str());
    pLigneVi->SetValue(CODE("09"), fundal::formatC("%f", DiLu + c).c_str());
    Di += c;
}

// Finds the point at key 0 on the straight line through the marks in Mires. The marks with the
// smallest and largest keys give the direction per unit of key, each mark is carried back to key
// 0, and the results are averaged. With keys 1 and 3 at X 10.1 and 10.3, the step is 0.1 and both
// marks give X = 10.0.
int CDataStation::pointCache()
{
    int n = 0;
    while (n < 5 && Mires[n].Cle != 0) ++n;
    if (n == 0) return 0;
    int iMax = 0, iMin = 0;
    for (int i = 1; i < n; ++i) {
        if (Mires[i].Cle > Mires[iMax].Cle) iMax = i;
        if (Mires[i].Cle < Mires[iMin].Cle) iMin = i;
    }
    const Mire& pMax = Mires[iMax];
    const Mire& pMin = Mires[iMin];
    // One mark, or equal keys, defines no direction; the marks then stay in place.
    if (pMin.Cle >= pMax.Cle) return 0;
    const double k = pMax.Cle - pMin.Cle;
    const double u[3] = {(pMax.X - pMin.X) / k, (pMax.Y - pMin.Y) / k, (pMax.Z - pMin.Z) / k};
    double s[3] = {0, 0, 0};
    for (int i = 0; i < n; ++i) {
        s[0] += Mires[i].X - Mires[i].Cle * u[0];
        s[1] += Mires[i].Y - Mires[i].Cle * u[1];
        s[2] += Mires[i].Z - Mires[i].Cle * u[2];
    }
    for (int c = 0; c < 3; ++c) XYZVi[c] = s[c] / n;
    // Frees the slots so that the next series starts empty.
    std::memset(Mires, 0, sizeof Mires);
    // Rebuilds the measurements that a direct sight to the computed point would have given. A
    // station coordinate of exactly 0 is treated here like an unknown one.
    if (pXYZSt) {
        AVr = V;
        if (connu(pXYZSt[2]) && pXYZSt[2] != 0) {
            DZ = XYZVi[2] - pXYZSt[2];
            // Averaging n marks divides the deviation by the square root of n: four marks halve
            // it.
            EmqDZ = g_VAdudParams.m_EmqDZ / std::sqrt(static_cast<double>(n));
        }
        if (connu(pXYZSt[0]) && connu(pXYZSt[1]) && pXYZSt[0] != 0 && pXYZSt[1] != 0) {
            const CPoint3d st(pXYZSt[0], pXYZSt[1], 0), pt(XYZVi[0], XYZVi[1], 0);
            double d = 0;
            const double gis = st.gisTo(pt, &d);
            Dh = DiMes = d;
            if (connu(G0)) AHr = gis - G0;
        }
    }
    return 1;
}

// Tests AV as read, since AVr has already been folded onto the first face. Returns 1 or 2 for the
// face, 3 for a cosine of exactly 0 and 0 when there is no vertical angle.
int CDataStation::getCircle() const
{
    if (!connu(AV)) return 0;
    const double c = std::cos(AV);
    return c > 0 ? 1 : c < 0 ? 2 : 3;
}

namespace {

// UpdateEmq, or only its bits.
template <bool Calcule>
int emq(CDataStation& s, int which)
{
    // Bits of which and of the result: 1 horizontal angle, 2 distance, 4 vertical angle, 8 height
    // difference. A deviation read from the line wins over the default parameters. With Calcule
    // false no field is written.
    const VAdudParams& prm = g_VAdudParams;
    // The pointing error is a length, so it becomes an angle once divided by the distance: 0.002
    // at 100 adds 0.00002 radian. A zero distance must not reach that division.
    const bool avecDiMes = connu(s.DiMes) && s.DiMes != 0;
    int bits = 0;
    if ((which & 1) && connu(s.AH)) {
        if constexpr (Calcule)
            s.SigAH = connu(s.EmqAH) ? s.EmqAH
                                     : prm.m_EmqAH * g_UnGrade + (avecDiMes ? prm.m_EmqPointe / s.DiMes : 0);
        bits |= 1;
    }
    if ((which & 2) && connu(s.Dh)) {
        if constexpr (Calcule) s.SigD = connu(s.EmqDi) ? s.EmqDi : prm.m_EmqDi;
        bits |= 2;
    }
    // A known EmqDZ sends the sight to the height branch below. Asking for bit 8 without bit 4
    // also goes there, so the deviation is then not derived from the angle.
    if ((which & 4) && connu(s.AV) && !connu(s.EmqDZ)) {
        if constexpr (Calcule)
            s.SigAV = connu(s.EmqAV) ? s.EmqAV
                                     : prm.m_EmqAV * g_UnGrade + (avecDiMes ? prm.m_EmqPointe / s.DiMes : 0);
        bits |= 4;
        if ((which & 8) && connu(s.DZ)) {
            if (connu(s.DiMes)) {
                // Propagates the angle's deviation through d*tan(AV), whose derivative is d/cos²,
                // or slope distance over cosine. On a level sight of 100, 0.0001 radian gives
                // 0.01.
                if constexpr (Calcule) s.SigDZ = std::fabs(std::sin(s.SigAV) * s.DiMes / std::cos(s.AV));
                bits |= 8;
            } else if (s.pXYZSt && s.pPtVi && connu(s.pXYZSt[0]) && connu(s.pPtVi->m_Pt.x)) {
                if constexpr (Calcule) {
                    const double c = std::cos(s.AV);
                    const double d = std::hypot(s.pPtVi->m_Pt.x - s.pXYZSt[0], s.pPtVi->m_Pt.y - s.pXYZSt[1]);
                    s.SigDZ = std::fabs(d * s.SigAV) / (c * c);
                }
                bits |= 8;
            }
        }
    } else if ((which & 8) && connu(s.DZ)) {
        if constexpr (Calcule) s.SigDZ = connu(s.EmqDZ) ? s.EmqDZ : prm.m_EmqDZ;
        bits |= 8;
    }
    return bits;
}

// A deviation of 0.01 has weight 1 and one of 0.001 has weight 100; a zero deviation gets 1 to
// avoid the division.
double poids(double sigma) { return sigma == 0 ? 1.0 : 0.0001 / (sigma * sigma); }

}  // namespace

int CDataStation::UpdateEmq(int which) { return emq<true>(*this, which); }

int CDataStation::MasqueEmq() { return emq<false>(*this, -1); }

// Any pointer may be null, and an output is left untouched when its measurement has no weight, so
// the caller should rely on the returned bits.
int CDataStation::GetPoids(double* pAH, double* pD, double* pAV, double* pDZ)
{
    int bits = 0;
    if (connu(AH)) {
        bits |= UpdateEmq(1);
        if (pAH && (bits & 1)) *pAH = poids(SigAH);
    }
    if (connu(Dh)) {
        bits |= UpdateEmq(2);
        if (pD && (bits & 2)) *pD = poids(SigD);
    }
    // Asks for 4 and 8 together, so that the height deviation can be derived from the vertical
    // angle.
    const int m = UpdateEmq(12);
    bits |= m;
    if (pAV && (m & 4)) {
        *pAV = poids(SigAV);
        if (pDZ && DiMes != 0 && connu(SigDZ)) *pDZ = poids(SigDZ);
    } else if (pDZ && (m & 8)) {
        *pDZ = poids(SigDZ);
    }
    return bits;
}

// Compares the sight with coordinates passed by the caller or, when null, with those of the table
// points whose type allows it. Residuals are computed minus measured; the returned bits tell which
// ones exist.
int CDataStation::UpdateEcarts(const double* xyzStation, const double* xyzVise)
{
    const VAdudParams& prm = g_VAdudParams;
    // Runs on the first call after Init. The 0x8000 bit marks this as done and lies outside the
    // masks tested below, so later calls for the same sight accumulate their flags and RapportMax.
    if (FlagsEcarts == 0) {
        eNorme = edZ = eV = eD = eH = GisCalc = D3Calc = DhCalc = D3Mes = V;
        FlagsEcarts = FlagsTol = 0x8000;
    }
    const int m = UpdateEmq(-1);
    const bool stPlan = pPtSt && dans(kTolerance, pPtSt->m_Type[0]);
    const bool viPlan = pPtVi && dans(kTolerance, pPtVi->m_Type[0]);
    const double* st = xyzStation ? xyzStation : (stPlan ? &pPtSt->m_Pt.x : nullptr);
    const double* vi = xyzVise ? xyzVise : (viPlan ? &pPtVi->m_Pt.x : nullptr);
    double somme = 0, rapport = 0;
    // Flags a residual beyond 2.5 deviations and keeps the largest ratio: 0.03 against 0.01 sets
    // the bit and gives 3. A sigma that is not positive is skipped.
    auto tolere = [&](double e, double sigma, int bit) {
        if (!(sigma > 0)) return;
        if (std::fabs(e) > 2.5 * sigma) FlagsTol |= bit;
        rapport = std::max(rapport, std::fabs(e) / sigma);
    };
    if (st && vi && connu(st[0]) && connu(vi[0]) && connu(st[1]) && connu(vi[1])) {
        double d = 0;
        GisCalc = CPoint3d(st[0], st[1], 0).gisTo(CPoint3d(vi[0], vi[1], 0), &d);
        // Brings the projected length back to the ground, where Dh was measured.
        DhCalc = d / KProj;
        if (connu(Dh)) {
            eD = DhCalc - Dh;
            FlagsEcarts |= 2;
        }
        if (connu(GisMes)) {
            eH = GisEcartRD(GisCalc - GisMes);
            FlagsEcarts |= 1;
            // Turns the angular residual into a sideways shift that can be summed with lengths:
            // 0.0001 radian at 200 gives 0.02.
            if (connu(Dh)) somme = (Dh * eH) * (Dh * eH);
            if (!(prm.m_TypeCalcul & 1)) tolere(eH, SigAH, 1);
        }
    }
    // Height part: any type; a free station stands at its current Z0.
    const double* stZ = xyzStation ? xyzStation : (pPtSt ? &pPtSt->m_Pt.x : nullptr);
    const double* viZ = xyzVise ? xyzVise : (pPtVi ? &pPtVi->m_Pt.x : nullptr);
    double zSt = stZ ? stZ[2] : V;
    if (pPtSt && pPtSt->m_Type[1] == 'X' && connu(Z0)) zSt = Z0;
    const double zVi = viZ ? viZ[2] : V;
    // The station may also have type 'X', since Z0 can stand for its height; the target may not.
    if (pPtSt && pPtVi && dans("FCARX", pPtSt->m_Type[1]) && dans(kTolerance, pPtVi->m_Type[1]) &&
        connu(zSt) && connu(zVi))
        DZcalc = zVi - zSt;
    if (connu(DZ)) {
        if ((m & 4) && connu(DhCalc) && connu(DZcalc)) {
            const double sigma = connu(SigAV) ? SigAV : prm.m_EmqAV * g_UnGrade;
            D3Calc = std::hypot(DZcalc, DhCalc);
            double r;
            if (connu(Dh)) {
                FlagsEcarts |= 0x20;
                D3Mes = std::hypot(DZ, Dh);
                if (prm.m_TypeCalcul == 0) eD = D3Calc - D3Mes;
                // Scales the measured height to the computed distance, so that a distance error
                // does not count as a height error, then takes the part perpendicular to the
                // sight. With DZcalc 10.02, DZ 10 and both distances 100, r is 0.0199, and eV
                // about 0.0002 radian.
                r = (DZcalc - DZ * DhCalc / Dh) * DhCalc / D3Calc;
            } else {
                r = DZcalc - DZ;
            }
            edZ = r;
            FlagsEcarts |= 4;
            somme += r * r;
            eV = r / D3Calc;
            if (!(prm.m_TypeCalcul & 2)) tolere(eV, sigma, 4);
        } else if ((m & 8) && connu(DZcalc)) {
            const double sigma = connu(SigDZ) ? SigDZ : prm.m_EmqDZ;
            D3Calc = connu(DhCalc) ? std::hypot(DZcalc, DhCalc) : std::fabs(DZcalc);
            edZ = DZcalc - DZ;
            FlagsEcarts |= 8;
            somme += edZ * edZ;
            if (!(prm.m_TypeCalcul & 2)) tolere(edZ, sigma, 8);
        }
    }
    // A target with a free height gives no residual in height or distance, and its DZ becomes
    // unknown for later calls.
    if (pPtVi && pPtVi->m_Type[1] == 'X') eNorme = eD = eV = edZ = DZ = V;
    // The distance residual is tested this late because the height part may have replaced the plan
    // difference with the slope one.
    if (connu(eD)) {
        somme += eD * eD;
        if (!(prm.m_TypeCalcul & 1)) tolere(eD, SigD, 2);
    }
    // Capped before the conversion because a larger double would not fit in an int. The fraction
    // is dropped: a ratio of 3.9 counts as 3.
    RapportMax = std::max(RapportMax, static_cast<int>(std::min(rapport, 1e9)));
    if (RapportMax > prm.m_FacteurArret) {
        // The counter is shared by all sights, so the heading is printed once, before the first
        // one reported.
        if (g_VAdudParams.m_NbHorsTolerance == 0) mprintf("\n\nEcarts trop importants :");
        ++g_VAdudParams.m_NbHorsTolerance;
        auto texte = [](double v) { return connu(v) ? fundal::formatC("%f", v) : std::string(); };
        mprintf("\n%s -> %s : eH=%s , eV=%s , eD=%s , edZ=%s", pLigneSt ? pLigneSt->m_Nom : "",
                pLigneVi ? pLigneVi->m_Nom : "", texte(eH).c_str(), texte(eV).c_str(),
                texte(eD).c_str(), texte(edZ).c_str());
    }
    if (FlagsEcarts & 7) {
        eNorme = std::sqrt(somme);
        // The point keeps the worst norm among the sights made to it.
        if (pPtVi) pPtVi->eM = std::max(pPtVi->eM, eNorme);
    }
    if (FlagsTol & 0xFFF) {
        if (pLigneVi) pLigneVi->m_Flags |= 16;
        if (pLigneSt) pLigneSt->m_Flags |= 16;
        if (pPtVi) pPtVi->m_Flags |= 16;
    }
    return FlagsEcarts;
}

// Counts the measurements that help determine each end of the sight: the target's counters grow
// when the station is known, the station's when the target is. The link flags make each kind count
// once per pair of points, however often the sight is repeated. Returns the number of new counts,
// plus 1 if the station's plan position is known.
int CDataStation::UpdateComptage()
{
    if (!pLigneVi || pLigneVi->m_Type[0] != 'V' || !pPtVi || !pPtSt) return 0;
    const char t[] = "FCAI";
    if (!dans(t, pPtVi->m_Type[0]) && !dans(t, pPtVi->m_Type[1]) && !dans(t, pPtSt->m_Type[0]) &&
        !dans(t, pPtSt->m_Type[1]))
        return 0;
    int n = 0;
    sLienPoint* l1 = sLienPoint::Trouve(pPtSt->m_pTraite, pPtVi, true);
    sLienPoint* l2 = nullptr;
    // The reverse link is looked up at first need. Each condition below calls retour() before its
    // body uses l2, so that order must be kept.
    auto retour = [&]() { return l2 ? l2 : (l2 = sLienPoint::Trouve(pPtVi->m_pTraite, pPtSt, true)); };
    if (Flags & 1) {
        if (connu(G0) && connu(AH) && !(retour()->Flags & 8)) {
            l2->Flags |= 8;
            ++pPtVi->nAH;
            ++n;
        }
        if (connu(Dh) && !(retour()->Flags & 2)) {
            l2->Flags |= 2;
            ++pPtVi->nDist;
            ++n;
        }
    }
    // The mask 10 joins flags 2 and 8: the station's height comes from its point or from Z0.
    if ((Flags & 10) && connu(DZ) && !(retour()->Flags & 4)) {
        l2->Flags |= 4;
        ++pPtVi->nDZ;
        ++n;
    }
    if (dans(TypesXY, pPtVi->m_Type[0])) {
        if (connu(AH) && !(l1->Flags & 1)) {
            l1->Flags |= 1;
            // The first sight to a known point merely fixes the orientation and becomes the
            // reference; sights to other known points then count in nG0.
            if (pRefG0 && pRefG0 != pPtVi) {
                ++pPtSt->nG0;
                ++n;
            } else if (!pRefG0) {
                pRefG0 = pPtVi;
            }
        }
        if (connu(Dh) && !(l1->Flags & 2)) {
            l1->Flags |= 2;
            ++pPtSt->nDist;
            ++n;
        }
    }
    if (dans(TypesZ, pPtVi->m_Type[1]) && connu(DZ) && !(l1->Flags & 4)) {
        l1->Flags |= 4;
        ++pPtSt->nDZ;
        ++n;
    }
    return n + (Flags & 1 ? 1 : 0);
}

void CDataStation::SetFlagCalcul()
{
    // The casts give the four pointers one common type, which the braced list needs.
    for (CLineBuf* r : {static_cast<CLineBuf*>(pLigneSt), static_cast<CLineBuf*>(pPtSt),
                        static_cast<CLineBuf*>(pLigneVi), static_cast<CLineBuf*>(pPtVi)})
        if (r) r->m_Flags |= 4;
    if (pLigneSt && pLigneSt->m_pOwner) ++pLigneSt->m_pOwner->m_Compteur;
    if (pLigneVi && pLigneVi->m_pOwner) ++pLigneVi->m_pOwner->m_Compteur;
}

// Writes the computed coordinates to the target if its first type letter is in types, or whatever
// the letter if types is null. Calls with "R?" therefore leave points of other types untouched.
int CDataStation::SauvePoint(const char* types)
{
    const char lettre = pPtVi ? pPtVi->m_Type[0] : 0;
    // The letter is tested first because std::strchr also finds the closing NUL, which would let
    // an empty type through.
    if (!pPtVi || (types && !(lettre && std::strchr(types, lettre)))) return 0;
    // Unknown components are skipped, so a sight that yields just a height keeps the point's plan
    // coordinates.
    for (int c = 0; c < 3; ++c)
        if (connu(XYZVi[c])) pPtVi->m_Pt[c] = XYZVi[c];
    pPtVi->SetModified(3);
    return 1;
}
