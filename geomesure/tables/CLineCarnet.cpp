/*
 * Holds a field-book line as a name, a type and content flags beside the text values of the base
 * class. SetValue and AddValue first offer each value to UpdateKnownValue, which keeps names in
 * m_Nom and notes in m_Contenu what the line contains; a non-null answer ends the call there, a
 * null one sends the value on to the base buffer. After a read, FromString uses those flags to
 * choose a missing type. GetValue answers from the name, the station above, the namesake point or
 * the residuals before it turns to the buffer.
 */
#include "geomesure/tables/CLineCarnet.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "geomesure/formats/CDialExportTopo.h"
#include "fundal/geometry/angles.h"
#include "fundal/strings/NumText.h"
#include "geomesure/calculs/CDataStation.h"
#include "geomesure/params/VAdudParams.h"
#include "geomesure/tables/CLinePoint.h"
#include "geomesure/tables/CLinesCarnet.h"
#include "geomesure/tables/CLinesPoints.h"
#include "geomesure/tables/CodeChamp.h"

CLineCarnet::CLineCarnet(CLinesCarnet* owner, int size) : CLineBuf(owner, size) {}

CLineCarnet::CLineCarnet(CLineCarnet* from) : CLineBuf(nullptr, 0)
{
    if (!from) return;
    std::memcpy(m_Nom, from->m_Nom, sizeof m_Nom);
    std::memcpy(m_Type, from->m_Type, sizeof m_Type);
    m_pOwner = from->m_pOwner;
    m_Index = from->m_Index;
    m_NbPbSeg = from->m_NbPbSeg;
    m_SomPbSeg1 = from->m_SomPbSeg1;
    m_SomPbSeg2 = from->m_SomPbSeg2;
}

// Names longer than 19 characters are cut, and the cleared buffer supplies the terminator strncpy
// may leave out. name must not point into m_Nom, which is wiped before the copy.
void CLineCarnet::SetNom(const char* name)
{
    std::memset(m_Nom, 0, sizeof m_Nom);
    if (name) std::strncpy(m_Nom, name, sizeof m_Nom - 1);
}

const char* CLineCarnet::UpdateKnownValue(int code, const char* value)
{
    const bool plein = value && *value;
    switch (code) {
    case CODE("02"):
    case CODE("05"):
    case CODE("14"):
    case CODE("No"): {
        SetNom(value);
        // Only "02" marks a station; the three other name codes share bit 2, so TypeDerive cannot
        // tell them apart.
        const int bit = code == CODE("02") ? 1 : 2;
        if (plein) m_Contenu |= bit;
        else m_Contenu &= ~bit;
        return m_Nom;
    }
    // Answered without storing anything: GetStation finds the station at each reading, so no copy
    // of its name is kept in the line.
    case CODE("NS"): return m_Nom;
    case CODE("01"):
        if (plein) m_Contenu |= 4;
        else m_Contenu &= ~4;
        return nullptr;
    case CODE("98"):
    case CODE("99"): if (plein) m_Contenu |= 8; return nullptr;
    case CODE("07"):
    case CODE("08"):
    case CODE("09"): if (plein) m_Contenu |= 16; return nullptr;
    case CODE("60"):
    case CODE("62"): if (plein) m_Contenu |= 32; return nullptr;
    case CODE("10"):
    case CODE("11"):
    case CODE("12"): if (plein) m_Contenu |= 64; return nullptr;
    case CODE("64"): if (plein) m_Contenu |= 128; return nullptr;
    default: return nullptr;
    }
}

const char* CLineCarnet::SetValue(int code, const char* value)
{
    SetModified(3);
    if (code == 0) return nullptr;
    if (const char* r = UpdateKnownValue(code, value)) return r;
    return CLineBuf::SetValue(code, value);
}

const char* CLineCarnet::AddValue(int code, const char* value)
{
    SetModified(3);
    if (code == 0) return nullptr;
    if (const char* r = UpdateKnownValue(code, value)) return r;
    return CLineBuf::AddValue(code, value);
}

int CLineCarnet::UpdateFrom(CLineBuf* other)
{
    if (!other) return 0;
    // The name is outside the buffer, so the base call would not carry it; an empty name in other
    // leaves this one in place.
    if (other->GetTypeLineBuf() == 3 && static_cast<CLineCarnet*>(other)->m_Nom[0])
        SetNom(static_cast<CLineCarnet*>(other)->m_Nom);
    CLineBuf::UpdateFrom(other);
    return 1;
}

char CLineCarnet::TypeDerive() const
{
    // The order of the tests decides. "05" with "07" gives 2 + 16 = 18, a sight, even if "10" adds
    // 64; "05" with "10" gives 66 and falls to 'P'; "05" alone is 'D'. Bit 32 plays no part.
    const int c = m_Contenu;
    if (c & 1) return 'S';
    if ((c & 2) && (c & 16)) return 'V';
    if ((c & 2) && !(c & (64 | 128))) return 'D';
    if (c & 2) return 'P';
    if (c & 4) return '0';
    if (c & 8) return 'Q';
    return '?';
}

int CLineCarnet::FromString(const char* text, char separator, int mode)
{
    // Name and flags belong to this class, so a replacing read clears them here; flags left from
    // the previous content would mislead TypeDerive.
    if (mode == 0) {
        m_Nom[0] = 0;
        m_Contenu = 0;
    }
    const int n = CLineBuf::FromString(text, separator, mode);
    // Must follow the base call: the flags are complete only once the values have been stored.
    if (!m_Type[0]) m_Type[0] = TypeDerive();
    return n;
}

int CLineCarnet::ToString(CString& out, char separator)
{
    if (m_Nom[0]) {
        if (!out.empty()) out += separator;
        // A name read as "14" or "No" on a line other than a station is written back as "05".
        out += m_Type[0] == 'S' ? "02=" : "05=";
        out += m_Nom;
    }
    return (m_Nom[0] ? 1 : 0) + CLineBuf::ToString(out, separator);
}

int CLineCarnet::FormatASCII(CString& out, CDialExportTopo* exportDefinition)
{
    if (!exportDefinition) return 0;
    if (m_Type[0] == 'S') return CLineBuf::FormatASCII(out, exportDefinition->m_ExportStation.c_str());
    if (m_Type[0] == 'V') return CLineBuf::FormatASCII(out, exportDefinition->m_ExportVisee.c_str());
    return 0;
}

const char* CLineCarnet::GetValuePtr(int code)
{
    // One static text serves all field-book lines: a second call overwrites what the first
    // returned, so copy it before asking for another.
    static CString partage;
    GetValue(code, partage);
    return partage.c_str();
}

int CLineCarnet::ecart(int code, CString& value, int etat)
{
    CDataStation* st = m_Type[0] == 'V' ? GetCurEcarts() : nullptr;
    // GetValue has already emptied value, so leaving here, or formatting nothing below, gives an
    // empty text.
    if (!st) return etat;
    VAdudParams& prm = g_VAdudParams;
    const auto fixe = [&](double v, int decimales) {
        if (v != _RVIDE && std::isfinite(v)) value = fundal::formatC("%.*f", decimales, v);
    };
    const auto grades = [&](double v) {
        // Tested before the conversion as well: _RVIDE multiplied by the factor would no longer
        // equal _RVIDE and could be printed as a number.
        if (v != _RVIDE && std::isfinite(v)) fixe(v * radian_en_grade, prm.m_NbDecAngle);
    };
    const auto defini = [](double v) { return v != _RVIDE && std::isfinite(v); };
    switch (code) {
    case CODE("KP"): fixe(st->KProj, 6); break;
    case CODE("_G"): if (defini(st->GisMes)) value = prm.FormatGisElem(st->GisMes); break;
    case CODE("_D"): fixe(st->Dh, prm.m_NbDecDist); break;
    case CODE("dZc"): fixe(st->DZcalc, prm.m_NbDecDist); break;
    case CODE("dZm"): fixe(st->DZ, prm.m_NbDecDist); break;
    case CODE("edZ"):
        fixe(st->edZ, prm.m_NbDecDist);
        // 5 takes the place of etat, so a residual beyond its own tolerance reads differently from
        // a line beyond tolerance (3).
        return (st->FlagsTol & 8) ? 5 : etat;
    case CODE("Di_c"): fixe(st->DiMes, prm.m_NbDecDist); break;
    case CODE("AH_c"): if (defini(st->AHr)) value = prm.FormatGisElem(st->AHr + M_PI / 2); break;
    case CODE("AV_c"): if (defini(st->AVr)) value = prm.FormatGisElem(st->AVr); break;
    case CODE("eH"):
        grades(st->eH);
        return (st->FlagsTol & 1) ? 5 : etat;
    case CODE("eD"):
        if (defini(st->eD)) value = prm.FormatDist(st->eD);
        return (st->FlagsTol & 2) ? 5 : etat;
    case CODE("eV"):
        grades(st->eV);
        // Mask 12 takes in bits 4 and 8: with FlagsTol at 8 both "edZ" and "eV" answer 5, with 4
        // only "eV".
        return (st->FlagsTol & 12) ? 5 : etat;
    case CODE("eS"): if (defini(st->eNorme)) value = prm.FormatDist(st->eNorme); break;
    // Clamped before the cast, since a negative count would become a huge length: 9 gives six
    // stars, -2 none.
    case CODE("ob"): value.assign(static_cast<std::size_t>(std::clamp(st->RapportMax, 0, 6)), '*'); break;
    default: break;
    }
    return etat;
}

CDataStation* CLineCarnet::GetCurEcarts()
{
    return m_pOwner ? static_cast<CLinesCarnet*>(m_pOwner)->GetCurEcarts(this) : nullptr;
}

CLineCarnet* CLineCarnet::GetStation()
{
    // m_Index must be the line's current position in the book, as the search walks up from it: a
    // sight at 7 with stations at 1 and 4 gets the one at 4. A station that is not valid counts
    // too, since its flags are not looked at.
    if (m_Type[0] != 'V' || m_Index < 0 || !m_pOwner) return nullptr;
    for (int i = m_Index; i >= 0; --i) {
        CLineBuf* l = m_pOwner->LigneAt(i);
        if (!l) return nullptr;
        if (l->m_Type[0] == 'S') return static_cast<CLineCarnet*>(l);
    }
    return nullptr;
}

bool CLineCarnet::IsStation()
{
    if (!m_pOwner) return false;
    for (int i = 0; i < m_pOwner->GetSize(); ++i) {
        CLineBuf* l = static_cast<CLineBuf*>(m_pOwner->GetAt(i));
        // The kind is tested before the cast, because only a record of kind 3 may be read as a
        // CLineCarnet.
        if (l->GetTypeLineBuf() == 3 && l->m_Type[0] == 'S' &&
            std::strcmp(static_cast<CLineCarnet*>(l)->m_Nom, m_Nom) == 0)
            return true;
    }
    return false;
}

int CLineCarnet::GetValue(int code, CString& value)
{
    int etat = (m_Flags & 16) && !(m_Flags & 1) ? 3 : 1;
    const bool station = m_Type[0] == 'S';
    // On a station line the beyond-tolerance bit is dropped, 3 becoming 1, except for its index
    // and type.
    if (station && code != CODE("ID") && code != CODE("TY")) etat &= ~2;
    value.clear();
    auto stocke = [&] {
        // The base takes the tolerance bit from the flags alone, so it is replaced by the one in
        // etat: on a valid station line with flag 16, a base answer of 3 comes back as 1.
        const int e = CLineBuf::GetValue(code, value);
        return e ? (e & ~2) | (etat & 2) : (etat & 2);
    };
    switch (code) {
    case CODE("No"): value = m_Nom; return etat;
    case CODE("02"):
        if (station) {
            value = m_Nom;
            return etat;
        }
        {
            // On any other line "02" reads as an empty text; only the state is taken from the
            // buffer.
            const int e = stocke();
            value.clear();
            return e;
        }
    case CODE("05"):
        if (!station) {
            value = m_Nom;
            return etat;
        }
        {
            const int e = stocke();
            value.clear();
            return e;
        }
    case CODE("NS"): {
        CLineCarnet* s = GetStation();
        if (!s) return 0;
        value = s->m_Nom;
        return etat;
    }
    case CODE("TP"):
    case CODE("_X"):
    case CODE("_Y"):
    case CODE("_Z"): {
        // The point of the line's name in the main window's points table.
        CLinesPoints* points = m_pOwner ? static_cast<CLinesCarnet*>(m_pOwner)->GetLinesPoints() : nullptr;
        CLinePoint* p = points ? points->Find(m_Nom) : nullptr;
        if (!p) return etat;
        const int e = p->GetValue(code, value);
        // The state is the point's own, so a point beyond tolerance shows on the valid lines that
        // name it; a line that is not valid drops that bit.
        return (m_Flags & 1) ? e & ~2 : e;
    }
    case CODE("KP"): case CODE("_G"): case CODE("_D"): case CODE("dZc"): case CODE("dZm"):
    case CODE("edZ"): case CODE("Di_c"): case CODE("AH_c"): case CODE("AV_c"):
    case CODE("eH"): case CODE("eD"): case CODE("eV"): case CODE("eS"): case CODE("ob"):
        return ecart(code, value, etat);
    default:
        return stocke();
    }
}
