/*
 * Keeps a survey point's name, coordinates and RMS values as fixed fields and leaves its other
 * values to the base buffer. AddValue and SetValue pass each value through UpdateKnownValue, and
 * SetValue adds the rules for edits made in a window's list: renaming inside the table, the effect
 * of type letters on the RMS, and reference values for fixed points. GetValue first runs
 * GetEcartFlag, which compares fixed coordinates with their references and marks the record. Its
 * answer is kept for one record at a time in a shared entry, which AddValue, SetValue and the
 * destructor drop when it is theirs.
 */
#include "geomesure/tables/CLinePoint.h"

#include <cmath>
#include <cstring>
#include <string>

#include "fundal/console/console.h"
#include "fundal/geometry/angles.h"
#include "fundal/strings/NumText.h"
#include "geomesure/ajustements/FenetreGeom.h"
#include "geomesure/commun/nombres.h"
#include "geomesure/formats/CDialExportTopo.h"
#include "geomesure/params/VAdudParams.h"
#include "geomesure/tables/CLineCarnet.h"
#include "geomesure/tables/CLinesPoints.h"
#include "geomesure/tables/CodeChamp.h"
#include "platform/sys/msgbox.h"

namespace {

// The one entry of GetEcartFlag: the last record asked and its answer.
const CLinePoint* g_EcartDernier = nullptr;
int g_EcartResultat = 0;

// All four codes mean one name: whichever is read, it lands in m_Nom, and ToString writes it as
// "No".
bool estNom(int code)
{
    return code == CODE("No") || code == CODE("02") || code == CODE("05") || code == CODE("14");
}

// The coordinate or RMS of a code, or null.
double* champCoord(CLinePoint& p, int code)
{
    switch (code) {
    case CODE("_X"): return &p.m_Pt.x;
    case CODE("_Y"): return &p.m_Pt.y;
    case CODE("_Z"): return &p.m_Pt.z;
    case CODE("mX"): return &p.m_Emq.x;
    case CODE("mY"): return &p.m_Emq.y;
    case CODE("mZ"): return &p.m_Emq.z;
    default: return nullptr;
    }
}

// The reference codes point at the coordinates, not at fields of their own: UpdateKnownValue uses
// this to fill a coordinate that is still empty.
double* champReference(CLinePoint& p, int code)
{
    switch (code) {
    case CODE("10"): return &p.m_Pt.x;
    case CODE("11"): return &p.m_Pt.y;
    case CODE("12"): return &p.m_Pt.z;
    default: return nullptr;
    }
}

// A stored value read as a number (not through GetValue, which asks for
// the tolerance test first).
bool litStocke(CLinePoint& p, const char* code, double& v)
{
    // GetEcartFlag calls this, and GetValue calls GetEcartFlag before anything else: reading
    // through GetValue here would recurse without end, as the shared entry is filled only after
    // the loop.
    const char* e = p.TrouveElement(__Code(code));
    return e && geomesure::litReel(CLineBuf::ValeurElement(e), v);
}

// The table of a record whose window edits its cells, with that window;
// null when the interactive rules do not apply.
CLinesPoints* tableEditee(CLinePoint& p, PageDePoints*& page)
{
    // Cheap first: records of a table without a window (files being read,
    // the computations' copies) are the common case.
    page = nullptr;
    if (!p.m_pOwner || !p.m_pOwner->m_pOwner) return nullptr;
    page = dynamic_cast<PageDePoints*>(p.m_pOwner->m_pOwner);
    auto* table = dynamic_cast<CLinesPoints*>(p.m_pOwner);
    // page can be set even when the result is null, so callers must go by the result.
    if (!page || !table || !page->EditionCellules()) return nullptr;
    // One of the table's records (not one being read into it).
    int pos = 0;
    // A record being read can bear the name of one in the table without being it, so the address
    // decides. The search uses the name the table knows, so it must come before any change to
    // m_Nom.
    return table->Find(p.m_Nom, &pos) == &p ? table : nullptr;
}

// A rename from the list: refused when another record holds the name;
// else the record leaves the table (not freed) and comes back at its new
// place, replacing a devalidated namesake.
const char* renomme(CLinePoint& p, CLinesPoints& table, PageDePoints& page, const char* nom)
{
    // Cut to the room of m_Nom first, so that the comparison and the searches use the name as it
    // would be stored.
    char nouveau[sizeof p.m_Nom] = {};
    std::strncpy(nouveau, nom ? nom : "", sizeof nouveau - 1);
    // An empty name has no place in the table: the record keeps its own.
    if (!nouveau[0] || std::strcmp(nouveau, p.m_Nom) == 0) return p.m_Nom;
    if (CLinePoint* autre = table.Find(nouveau); autre && autre != &p) {
        mMessageBox(sys::MB_OK | sys::MB_ICONWARNING, "Geomesure", "%s",
                    "Ce point Existe déja ; choisir un Autre NOM");
        return p.m_Nom;
    }
    int pos = 0;
    CLinePoint* remplace = table.Find(nouveau, &pos);
    if (remplace == &p) remplace = nullptr;
    // The mark is raised only around Remove, so that p survives leaving the table, and its former
    // value is put back in case a caller had set it.
    const int marque = table.m_bNoDelete;
    table.m_bNoDelete = 1;
    table.Remove(&p);
    table.m_bNoDelete = marque;
    char ancien[sizeof p.m_Nom];
    // Saved before SetNom wipes it: when Add refuses the new name, p goes back under the old one
    // and nothing is reported as replaced.
    std::memcpy(ancien, p.m_Nom, sizeof ancien);
    p.SetNom(nouveau);
    if (!table.Add(&p, 1)) {
        p.SetNom(ancien);
        table.Add(&p, 1);
        remplace = nullptr;
    }
    page.RenommagePropre(remplace);
    table.VerfyAndSortNames();
    return p.m_Nom;
}

// Type letters from the list: 'F' holds the coordinates exactly (RMS 0),
// 'f' gives an RMS of 0 back its weight (empty).
void reglesType(CLinePoint& p, const char* type)
{
    if (!type) return;
    const auto regle = [](char lettre, double& a, double* b) {
        if (lettre == 'F') {
            a = 0;
            if (b) *b = 0;
        } else if (lettre == 'f') {
            if (a == 0) a = _RVIDE;
            if (b && *b == 0) *b = _RVIDE;
        }
    };
    // The first letter rules mX and mY, the second mZ. "Ff" sets mX and mY to 0 and turns an mZ of
    // 0 into _RVIDE; an mZ of 0.02 stays. The test on type[0] keeps an empty text from being read
    // past its end.
    regle(type[0], p.m_Emq.x, &p.m_Emq.y);
    if (type[0]) regle(type[1], p.m_Emq.z, nullptr);
}

// A coordinate of a fixed point from the list also becomes its reference
// value while that is absent, empty or 0.
void regleReference(CLinePoint& p, int code)
{
    struct Regle {
        int code;
        // Index in m_Type: 0 for the plan letter, 1 for the height letter.
        int lettre;
        const char* reference;
        double CPoint3d::*coord;
    };
    static const Regle kRegles[] = {{CODE("_X"), 0, "10", &CPoint3d::x},
                                    {CODE("_Y"), 0, "11", &CPoint3d::y},
                                    {CODE("_Z"), 1, "12", &CPoint3d::z}};
    const Regle* r = nullptr;
    for (const Regle& k : kRegles)
        if (k.code == code && p.m_Type[k.lettre] == 'F') r = &k;
    if (!r) return;
    const char* reference = r->reference;
    const double coord = p.m_Pt.*(r->coord);
    double v = 0;
    // A reference other than 0 is kept: with "10=1250" stored, an edit of "_X" leaves it alone;
    // with "10=0" or no "10", the new X is stored there.
    if (litStocke(p, reference, v) && v != 0) return;
    CString t;
    if (coord != _RVIDE) g_VAdudParams.FormatXYZ(coord, &t);
    // An empty coordinate leaves t empty, which removes the element. The base method is called
    // directly, because this class's SetValue would start the list's rules again.
    p.CLineBuf::SetValue(__Code(reference), t.c_str());
}

}  // namespace

CLinePoint::CLinePoint(CLinesPoints* owner, int size) : CLineBuf(owner, size)
{
    // Empty is _RVIDE, not 0, which is a real coordinate and, for an RMS, means held exactly.
    m_Pt.setVide();
    m_Emq.setVide();
    m_PtComp.setVide();
    m_Ellipse.setVide();
    std::strcpy(m_Type, "??");
}

CLinePoint::CLinePoint(CLinePoint* from) : CLinePoint(nullptr, 0)
{
    if (!from) return;
    std::memcpy(m_Nom, from->m_Nom, sizeof m_Nom);
    m_Pt = from->m_Pt;
    m_Emq = from->m_Emq;
    m_PtComp = CPoint3d(0, 0, 0);
    m_NbPbSeg = from->m_NbPbSeg;
    m_SomPbSeg1 = from->m_SomPbSeg1;
    m_SomPbSeg2 = from->m_SomPbSeg2;
    std::memset(m_Type, 0, sizeof m_Type);
}

CLinePoint::~CLinePoint()
{
    // A new record may be allocated at this address and would otherwise be given the answer of the
    // deleted one.
    if (g_EcartDernier == this) g_EcartDernier = nullptr;
}

// A name too long for m_Nom is cut. name must not point into m_Nom, which is wiped before the
// copy.
void CLinePoint::SetNom(const char* name)
{
    std::memset(m_Nom, 0, sizeof m_Nom);
    if (name) std::strncpy(m_Nom, name, sizeof m_Nom - 1);
}

const char* CLinePoint::UpdateKnownValue(int code, const char* value)
{
    if (estNom(code)) {
        SetNom(value);
        return m_Nom;
    }
    if (double* c = champCoord(*this, code)) {
        double v = _RVIDE;
        geomesure::litReel(value, v);
        *c = v;
        // Null would mean "not handled" and send the code on to the buffer as well, so a null
        // value is answered with an empty text.
        return value ? value : "";
    }
    if (double* c = champReference(*this, code)) {
        // A reference only fills an empty coordinate, and the null below lets it be stored too:
        // "10=500" read first puts 500 in X and a later "_X=500.02" replaces it; in the other
        // order X stays 500.02.
        if (*c == _RVIDE) geomesure::litReel(value, *c);
    }
    return nullptr;
}

const char* CLinePoint::AddValue(int code, const char* value)
{
    if (code == 0) return nullptr;
    SetModified(3);
    // The new value may be a coordinate, an RMS, a type letter or a reference, and the tolerance
    // test uses all of these.
    if (g_EcartDernier == this) g_EcartDernier = nullptr;
    if (const char* r = UpdateKnownValue(code, value)) return r;
    return CLineBuf::AddValue(code, value);
}

const char* CLinePoint::SetValue(int code, const char* value)
{
    if (code == 0) return nullptr;
    SetModified(3);
    if (g_EcartDernier == this) g_EcartDernier = nullptr;
    PageDePoints* page = nullptr;
    CLinesPoints* table = tableEditee(*this, page);
    if (table && code == CODE("No")) return renomme(*this, *table, *page, value);
    // Only the RMS values are adjusted here; the type itself is stored by the base call at the
    // end.
    if (table && code == CODE("TY")) reglesType(*this, value);
    if (const char* r = UpdateKnownValue(code, value)) {
        // Runs after UpdateKnownValue, so that the reference is taken from the coordinate just
        // entered.
        if (table) regleReference(*this, code);
        return r;
    }
    return CLineBuf::SetValue(code, value);
}

int CLinePoint::UpdateFrom(CLineBuf* other)
{
    if (!other) return 0;
    if (other->GetTypeLineBuf() == 2) {
        CLinePoint* p = static_cast<CLinePoint*>(other);
        if (p->m_Nom[0]) SetNom(p->m_Nom);
        for (int i = 0; i < 3; ++i) {
            // Empty fields of the other point erase nothing: an X of 10 with an empty Y replaces X
            // and keeps this record's Y.
            if (p->m_Pt[i] != _RVIDE) m_Pt[i] = p->m_Pt[i];
            if (p->m_Emq[i] != _RVIDE) m_Emq[i] = p->m_Emq[i];
        }
    }
    CLineBuf::UpdateFrom(other);
    return 1;
}

int CLinePoint::FromString(const char* text, char separator, int mode)
{
    if (mode == 0) {
        m_Nom[0] = 0;
        m_Pt.setVide();
        m_Emq.setVide();
        m_PtComp.setVide();
    }
    // Declared outside the block because text points into it until the base has read the line.
    std::string court;
    if (text && text[0] == 'n') {
        const char* x = std::strchr(text, 'x');
        const char* y = x ? std::strchr(x, 'y') : nullptr;
        if (y) {
            const char* z = std::strchr(y, 'z');
            const char* c = z ? std::strchr(z, 'c') : nullptr;
            // Short form: with ";" as separator, "n12x100y200z5cABC" becomes
            // "No=12;_X=100;_Y=200;_Z=5;04=ABC". The name ends at the first x, and a c counts only
            // after a z; without a z, all that follows the y is taken as Y.
            const std::string sep(1, separator);
            court = "No=" + std::string(text + 1, x) + sep + "_X=" + std::string(x + 1, y) +
                    sep + "_Y=" + std::string(y + 1, z ? z : y + std::strlen(y));
            if (z) court += sep + "_Z=" + std::string(z + 1, c ? c : z + std::strlen(z));
            if (c) court += sep + "04=" + std::string(c + 1);
            text = court.c_str();
        }
    }
    const int n = CLineBuf::FromString(text, separator, mode);
    // The table finds points by name, so a line that gave none is dropped with the values it
    // brought.
    if (!m_Nom[0]) {
        videValeurs();
        return 0;
    }
    m_Type[2] = m_Type[3] = 0;
    // strchr also finds the terminating NUL, so an empty letter needs its own test. "XF" becomes
    // "?F"; the second letter is not held to a list, only filled when empty.
    if (!m_Type[0] || !std::strchr("FCAI?RN", m_Type[0])) m_Type[0] = '?';
    if (!m_Type[1]) m_Type[1] = '?';
    return n;
}

int CLinePoint::ToString(CString& out, char separator)
{
    if (!m_Nom[0]) return 0;
    if (!out.empty()) out += separator;
    out += "No=";
    out += m_Nom;
    int n = 1;
    // The coordinates gathered on the stack, then added at once.
    const char* codes[] = {"_X", "_Y", "_Z", "mX", "mY", "mZ"};
    // Four bytes for the separator, two code letters and "=", plus kFixeMax for the number, six
    // times: a field added to codes needs this size and the loop bound changed too.
    char buf[6 * (4 + geomesure::kFixeMax)];
    char* p = buf;
    for (int i = 0; i < 6; ++i) {
        const double v = i < 3 ? m_Pt[i] : m_Emq[i - 3];
        // Left out rather than written as a number, so that _RVIDE never reaches the text as a
        // coordinate.
        if (v == _RVIDE || !std::isfinite(v)) continue;
        *p++ = separator;
        *p++ = codes[i][0];
        *p++ = codes[i][1];
        *p++ = '=';
        p = geomesure::ecritFixe(p, v, 4);
        ++n;
    }
    out.append(buf, p);
    return n + CLineBuf::ToString(out, separator);
}

int CLinePoint::FormatASCII(CString& out, CDialExportTopo* exportDefinition)
{
    if (!exportDefinition) return 0;
    return CLineBuf::FormatASCII(out, exportDefinition->m_ExportPoint.c_str());
}

const char* CLinePoint::GetValuePtr(int code)
{
    static CString partage;
    GetValue(code, partage);
    return partage.c_str();
}

int CLinePoint::GetEcartFlag()
{
    if (g_EcartDernier == this) return g_EcartResultat;
    int resultat = 0;
    const char* refs[] = {"10", "11", "12"};
    const double defauts[] = {g_VAdudParams.m_EmqXY, g_VAdudParams.m_EmqXY,
                              g_VAdudParams.m_EmqZ};
    for (int i = 0; i < 3; ++i) {
        const char lettre = m_Type[i < 2 ? 0 : 1];
        if (lettre != 'F') continue;
        // An RMS of 0 gives a tol of 0, which skips the test below; an empty one falls back on the
        // default. With 0.02 the limit is 2.5 x 0.02 = 0.05, so a reference of 100.00 against a
        // coordinate of 100.06 is beyond it.
        const double tol = m_Emq[i] != _RVIDE ? m_Emq[i] : defauts[i];
        double ref = 0;
        if (tol > 0 && litStocke(*this, refs[i], ref) &&
            std::fabs(ref - m_Pt[i]) > 2.5 * tol && !(m_Flags & 1)) {
            // Bits 1, 2 and 4 stand for X, Y and Z. Flag 16 on the record is what GetValue turns
            // into state 3.
            resultat |= 1 << i;
            m_Flags |= 16;
        }
    }
    g_EcartDernier = this;
    g_EcartResultat = resultat;
    return resultat;
}

int CLinePoint::GetValue(int code, CString& value)
{
    // Must come before etat is worked out, since the test can set flag 16.
    GetEcartFlag();
    const int etat = (m_Flags & 16) && !(m_Flags & 1) ? 3 : 1;
    VAdudParams& prm = g_VAdudParams;
    value.clear();
    auto diff = [&](double a, double b) {
        if (a != _RVIDE && b != _RVIDE) prm.FormatXYZ(a - b, &value);
    };
    switch (code) {
    case CODE("No"): value = m_Nom; return etat;
    case CODE("KP"): {
        const double p[3] = {m_Pt.x, m_Pt.y, m_Pt.z};
        value = fundal::formatC("%.6f", prm.GetKProjection(p));
        return etat;
    }
    case CODE("nP"): value = std::to_string(nG0 + nAH + nDist); return etat;
    case CODE("nZ"): value = std::to_string(nDZ); return etat;
    case CODE("eM"): value = fundal::formatC("%.5f", geomesure::fini(eM)); return etat;
    case CODE("TY"):
    case CODE("TP"): {
        VerifyTypeElem();
        char t[3] = {m_Type[0], m_Type[0] ? m_Type[1] : '\0', 0};
        // Only the text given out changes, not m_Type: 'F' with an RMS other than 0 reads as 'f',
        // so "FF" with mX 0, mY 0.01 and mZ 0 gives "fF".
        if (t[0] == 'F' && (m_Emq.x != 0 || m_Emq.y != 0)) t[0] = 'f';
        if (t[1] == 'F' && m_Emq.z != 0) t[1] = 'f';
        value = t;
        return etat;
    }
    case CODE("Poid"): value = m_Poids == -1 ? "P" : std::to_string(m_Poids); return etat;
    case CODE("d-X"): diff(m_PtComp.x, m_Pt.x); return etat;
    case CODE("d-Y"): diff(m_PtComp.y, m_Pt.y); return etat;
    case CODE("d-Z"): diff(m_PtComp.z, m_Pt.z); return etat;
    case CODE("dXY"):
    case CODE("dXYZ"): {
        const bool plan = code == CODE("dXY");
        if (m_Pt.x == _RVIDE || m_Pt.y == _RVIDE || m_PtComp.x == _RVIDE ||
            m_PtComp.y == _RVIDE || (!plan && (m_Pt.z == _RVIDE || m_PtComp.z == _RVIDE)))
            return etat;
        // Differences of 3, 4 and 12 give 5 for "dXY" and 13 for "dXYZ"; Z may be empty for the
        // first.
        const CPoint3d d = m_PtComp - m_Pt;
        prm.FormatXYZ(plan ? d.dist2d() : d.dist3d(), &value);
        return etat;
    }
    default: break;
    }
    if (const double* c = champCoord(*this, code)) {
        prm.FormatXYZ(*c, &value);
        return etat;
    }
    // The upper 16 bits hold the first two of four characters, so four-character codes beginning
    // with "G-" go to the table's geometric object; without one they read as empty.
    if ((code >> 16) == (('G' << 8) | '-')) {
        const auto* table = dynamic_cast<CLinesPoints*>(m_pOwner);
        if (table && table->m_pObjetGeom) ColonneGeom(*table->m_pObjetGeom, *this, code, value);
        return etat;
    }
    // The base's answer is not passed on: a point answers 1 or 3 whatever the code, so an empty
    // text is what shows an absent value.
    CLineBuf::GetValue(code, value);
    return etat;
}

int CLinePoint::GetVerifyPtFixe(CPoint3d& p)
{
    const CPoint3d copie = p;
    int resultat = 0;
    VAdudParams& prm = g_VAdudParams;
    auto reference = [&](const char* code, double& coord) {
        // Works both ways: a readable reference overwrites the coordinate passed in, and a missing
        // one is created from that coordinate.
        if (!litStocke(*this, code, coord)) {
            CString t;
            prm.FormatXYZ(coord, &t);
            CLineBuf::SetValue(__Code(code), t.c_str());
        }
    };
    if (m_Type[0] == 'F') {
        resultat |= 1;
        reference("10", p.x);
        reference("11", p.y);
        // Only a coordinate held exactly (RMS 0) is moved onto the value in p; with any other RMS
        // the point keeps its own.
        if (m_Emq.x == 0) m_Pt.x = p.x;
        if (m_Emq.y == 0) m_Pt.y = p.y;
    }
    if (m_Type[1] == 'F') {
        resultat |= 2;
        reference("12", p.z);
        if (m_Emq.z == 0) m_Pt.z = p.z;
    }
    if (std::fabs(copie.dist3d() - p.dist3d()) > 1.0) resultat |= 4;
    return resultat;
}

int CLinePoint::IsStation(CLinesBuf* book, int from)
{
    if (!book || from < 0) return -1;
    for (int i = from; i < book->GetSize(); ++i) {
        CLineBuf* l = static_cast<CLineBuf*>(book->GetAt(i));
        // Lines that are not valid are passed over, unlike in CLineCarnet::IsStation. Calling
        // again from the result plus 1 finds the next station line of this name.
        if (l->GetTypeLineBuf() != 3 || (l->m_Flags & 1) || l->m_Type[0] != 'S') continue;
        if (std::strcmp(static_cast<CLineCarnet*>(l)->m_Nom, m_Nom) == 0) return i;
    }
    return -1;
}

int CLinePoint::nbMeasured(CLinesBuf* book)
{
    int n = 0;
    for (int i = 0; book && i < book->GetSize(); ++i) {
        CLineBuf* l = static_cast<CLineBuf*>(book->GetAt(i));
        // Type and validity are not looked at: station lines and lines that are not valid count as
        // well.
        if (l->GetTypeLineBuf() == 3 && std::strcmp(static_cast<CLineCarnet*>(l)->m_Nom, m_Nom) == 0)
            ++n;
    }
    return n;
}
