/*
 * Stores one table line as a run of zero-terminated "CODE=value" elements in a single growing
 * buffer, and converts it from and to text. FromString cuts a text into elements and hands them to
 * AddValue or SetValue; GetValue and ToString read them back. Both stores first offer the code to
 * UpdateKnownValue, which keeps TY, OK and ID in fields instead of the buffer. m_Long is the
 * number of bytes used, end zeros included, and m_Taille the number allocated. A store may move
 * the buffer, so element pointers must not be kept across one.
 */
#include "geomesure/tables/CLineBuf.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fundal/geometry/angles.h"
#include "fundal/strings/NumText.h"
#include "fundal/strings/STR.h"
#include "geomesure/commun/nombres.h"
#include "geomesure/tables/CLinesBuf.h"
#include "geomesure/tables/CodeChamp.h"

namespace {

// The shared text of GetValuePtr.
CString g_ValeurPtr;

bool blanc(char c) { return c == ' ' || c == '\t'; }

// Bytes of the code written into an element: those above the blank.
std::string texteCode(int code)
{
    std::string t;
    // High byte first: 0x5459 gives two zero bytes, which are skipped, then "TY".
    for (int decalage = 24; decalage >= 0; decalage -= 8) {
        const char c = static_cast<char>((static_cast<unsigned>(code) >> decalage) & 0xFF);
        if (c > ' ') t += c;
    }
    return t;
}

}  // namespace

CLineBuf::CLineBuf(CLinesBuf* owner, int size) : m_pOwner(owner)
{
    if (size > 0) reserve(size);
}

CLineBuf::~CLineBuf() { std::free(m_Buf); }

// Grows only. When realloc fails the old block is still owned and m_Taille unchanged, so the line
// stays usable after the exception.
void CLineBuf::reserve(std::int32_t taille)
{
    if (taille <= m_Taille) return;
    char* p = static_cast<char*>(std::realloc(m_Buf, static_cast<std::size_t>(taille)));
    if (!p) throw std::bad_alloc();
    m_Buf = p;
    m_Taille = taille;
}

char CLineBuf::separateurTable() const { return m_pOwner ? m_pOwner->m_Separ : ' '; }

const char* CLineBuf::ValeurElement(const char* element)
{
    if (!element) return "";
    // The "=" is looked for at positions 1 to 4, so a later one belongs to the value: "AB=x=y"
    // gives "x=y".
    for (int i = 1; i < 5 && element[i]; ++i)
        if (element[i] == '=') return element + i + 1;
    // A verbatim element whose code is not ended by "=": the rest.
    std::size_t n = 0;
    while (n < 4 && element[n] && element[n] != '=') ++n;
    return element + n + (element[n] ? 1 : 0);
}

// Null asks for the first element; otherwise previous must be an element of this buffer, since the
// search starts at its end zero. Runs of zeros are skipped, and null ends the walk.
const char* CLineBuf::GetNextElement(const char* previous)
{
    if (!m_Buf || m_Long <= 0) return nullptr;
    if (!previous) return m_Buf;
    const char* fin = m_Buf + m_Long;
    const char* p = previous + std::strlen(previous);
    while (p < fin && !*p) ++p;
    return p < fin ? p : nullptr;
}

// Linear search, first match: a duplicate appended by AddValue stays hidden behind the earlier
// element.
const char* CLineBuf::TrouveElement(int code)
{
    for (const char* e = GetNextElement(nullptr); e; e = GetNextElement(e))
        if (__Code(e) == code) return e;
    return nullptr;
}

// A non-null answer tells the caller that the code is held in a field and must not also go into
// the buffer. Null counts as empty, which for OK sets flag bit 0, the mark for "not OK", as does a
// value starting with "0".
const char* CLineBuf::UpdateKnownValue(int code, const char* value)
{
    const char* v = value ? value : "";
    switch (code) {
    case CODE("TY"):
        std::memset(m_Type, 0, sizeof m_Type);
        std::strncpy(m_Type, v, 4);
        VerifyTypeElem();
        return m_Type;
    case CODE("OK"):
        if (!*v || *v == '0') m_Flags |= 1;
        else m_Flags &= ~1u;
        return v;
    case CODE("ID"):
        m_Index = std::atoi(v);
        return v;
    default:
        return nullptr;
    }
}

const char* CLineBuf::ajouteElement(int code, char sep, const char* value, std::size_t n)
{
    const std::string c = texteCode(code);
    // The 2 is for the separator and the end zero: "AB" with "12" takes 6 bytes. As reserve may
    // move the buffer before the value is copied, value must not point into it.
    const std::int32_t besoin = m_Long + static_cast<std::int32_t>(c.size() + n) + 2;
    if (m_Long + static_cast<std::int32_t>(n) + 6 > m_Taille || besoin > m_Taille)
        reserve(std::max(besoin, m_Long + static_cast<std::int32_t>(n) + 24));
    char* e = m_Buf + m_Long;
    std::memcpy(e, c.data(), c.size());
    e[c.size()] = sep;
    std::memcpy(e + c.size() + 1, value, n);
    e[c.size() + 1 + n] = 0;
    m_Long = besoin;
    return e;
}

const char* CLineBuf::ajouteBrut(const char* text, std::size_t n)
{
    const std::int32_t besoin = m_Long + static_cast<std::int32_t>(n) + 1;
    if (besoin > m_Taille) reserve(besoin + 24);
    char* e = m_Buf + m_Long;
    std::memcpy(e, text, n);
    e[n] = 0;
    m_Long = besoin;
    return e;
}

// Appends without looking for the code, which suits a line just emptied; SetValue is the one that
// replaces. An empty value stores nothing.
const char* CLineBuf::AddValue(int code, const char* value)
{
    if (!value || !*value) return nullptr;
    SetModified(3);
    if (const char* fixe = UpdateKnownValue(code, value)) return fixe;
    return ajouteElement(code, '=', value, std::strlen(value));
}

void CLineBuf::retireElement(char* element)
{
    char* fin = m_Buf + m_Long;
    char* suite = element + std::strlen(element);
    while (suite < fin && !*suite) ++suite;
    // The end zeros go with the element, so the next one starts exactly where this one did. The
    // ranges may overlap, hence memmove.
    std::memmove(element, suite, static_cast<std::size_t>(fin - suite));
    m_Long -= static_cast<std::int32_t>(suite - element);
}

const char* CLineBuf::SetValue(int code, const char* value)
{
    // LI stands for the whole line: its value is parsed afresh and replaces everything held.
    if (code == CODE("LI")) {
        FromString(value ? value : "", separateurTable(), 0);
        return nullptr;
    }
    SetModified(3);
    if (const char* fixe = UpdateKnownValue(code, value)) return fixe;
    char* e = const_cast<char*>(TrouveElement(code));
    if (!e) return AddValue(code, value);
    if (!value || !*value) {
        retireElement(e);
        return nullptr;
    }
    // Built before the buffer is touched, so value may itself point into the element being
    // replaced.
    const std::string nouveau = texteCode(code) + "=" + value;
    const std::size_t ancien = std::strlen(e);
    const std::int32_t longueur =
        m_Long + static_cast<std::int32_t>(nouveau.size()) - static_cast<std::int32_t>(ancien);
    if (longueur + 2 > m_Taille) {
        // Kept as an offset because reserve may move the buffer and leave e dangling.
        const std::ptrdiff_t decalage = e - m_Buf;
        reserve(longueur + 22);
        e = m_Buf + decalage;
    }
    char* suite = e + ancien;
    // The tail moved includes the old end zero, so none is written. Replacing "AB=12" by "AB=1234"
    // shifts it 2 bytes and m_Long grows by 2.
    std::memmove(e + nouveau.size(), suite, static_cast<std::size_t>(m_Buf + m_Long - suite));
    std::memcpy(e, nouveau.data(), nouveau.size());
    m_Long = longueur;
    return e;
}

int CLineBuf::GetValue(int code, CString& value)
{
    // The answer is 3 when flag 16 is set and the line is not marked by bit 0, else 1. An element
    // that is not found answers 0, whereas OK, ID, LI and TY are always answered.
    const int etat = (m_Flags & 16) && !(m_Flags & 1) ? 3 : 1;
    switch (code) {
    case CODE("OK"): value = (m_Flags & 1) ? "0" : "1"; return etat;
    case CODE("ID"): value = std::to_string(m_Index); return etat;
    case CODE("LI"):
        value.clear();
        ToString(value, separateurTable());
        return etat;
    case CODE("TY"): value = m_Type; return etat;
    default: break;
    }
    value.clear();
    const char* e = TrouveElement(code);
    if (!e) return 0;
    value = ValeurElement(e);
    return etat;
}

const char* CLineBuf::GetValuePtr(int code)
{
    // The text is shared by all lines: the next GetValuePtr or GetReal, on whichever object,
    // overwrites it.
    GetValue(code, g_ValeurPtr);
    return g_ValeurPtr.c_str();
}

int CLineBuf::GetReal(int code, double& value)
{
    return geomesure::litReel(GetValuePtr(code), value) ? 1 : 0;
}

void CLineBuf::SetModified(int how)
{
    if (!m_pOwner) return;
    // The bits are added to the owner's flags; 0 clears bit 0 alone, so bit 1 set by a store with
    // 3 remains.
    if (how) m_pOwner->m_Flags |= static_cast<std::uint32_t>(how);
    else m_pOwner->m_Flags &= ~1u;
}

void CLineBuf::VerifyTypeElem()
{
    // The unsigned comparison also counts bytes from 128 up. Only the first two characters decide,
    // but then all four are converted: "ABc" stays as it is.
    const auto petite = [](char c) { return static_cast<unsigned char>(c) >= 97; };
    if (!petite(m_Type[0]) && !petite(m_Type[1])) return;
    for (int i = 0; i < 4; ++i)
        m_Type[i] = static_cast<char>(STR::Chr_majuscule[static_cast<unsigned char>(m_Type[i])]);
}

void CLineBuf::AddPbSeg(double first, double second)
{
    // The call is counted even when a value is _RVIDE, so the count may exceed the number of
    // values in either sum.
    ++m_NbPbSeg;
    if (first != _RVIDE) m_SomPbSeg1 += first;
    if (second != _RVIDE) m_SomPbSeg2 += second;
}

int CLineBuf::UpdateFrom(CLineBuf* other)
{
    if (!other) return 1;
    // Only buffer elements are walked: other's type, index and OK state are not carried over, and
    // elements that other lacks stay here.
    for (const char* e = other->GetNextElement(nullptr); e; e = other->GetNextElement(e)) {
        const std::string valeur = ValeurElement(e);  // the store may move other's buffer
        SetValue(__Code(e), valeur.c_str());
    }
    return 1;
}

namespace {

// Whether the separator at j ends an element (the last of a run).
bool estFrontiere(const char* t, std::size_t j, char sep)
{
    const char c1 = t[j + 1];
    if (c1 && c1 != sep && t[j + 2] == sep) return false;  // a single character between two
    // A blank ends an element only before a two-character code and "=": in "NO=Rue Haute CD=2" the
    // blank before Haute stays in the value, the one before CD cuts.
    if (sep == ' ')
        return c1 > ' ' && t[j + 2] > ' ' && t[j + 3] == '=';  // signed: 128 and above are not
    // The next "=" must be at most 5 bytes away, which leaves room for a four-character code. In
    // "NO=a;bcdef;CD=2" the first ";" is 9 bytes from it and stays in the value; the second is 3
    // away and cuts.
    const char* egal = std::strchr(t + j + 1, '=');
    return !egal || egal - (t + j) <= 5;
}

}  // namespace

int CLineBuf::FromString(const char* text, char separator, int mode)
{
    // Mode 0 replaces the line; another mode merges the text into what is held, through SetValue.
    if (mode == 0) {
        videValeurs();
        m_Flags = 0;
        std::memset(m_Type, 0, sizeof m_Type);
    }
    if (!text) return 0;
    while (blanc(*text)) ++text;
    if (*text == '\'') {
        if (mode == 0) {
            ajouteBrut(text, std::strlen(text));
            SetModified(3);
            std::memset(m_Type, 0, sizeof m_Type);
            return 1;
        }
        // Merging a quoted text stores its elements, writes the line out and reads it back in mode
        // 0 with a leading quote, so it ends as one verbatim element.
        FromString(text + 1, separator, mode);
        CString ligne;
        ToString(ligne, separator);
        if (ligne.empty() || ligne[0] != '\'') ligne.insert(0, 1, '\'');
        return FromString(ligne.c_str(), separator, 0);
    }
    if (*text == '*') {
        m_Flags |= 1;
        ++text;
    }
    if (!*text) return 0;
    const std::string copie = text;  // the stores may change what text points at
    const char* t = copie.c_str();
    const std::size_t n = copie.size();
    int compte = 0;
    std::size_t debut = 0;
    auto element = [&](std::size_t d, std::size_t f) {
        while (d < f && blanc(t[d])) ++d;
        const std::size_t len = f - d;
        bool egal = false;
        // The "=" must be at offset 2, 3 or 4 of the piece; without it the piece is dropped and
        // not counted.
        for (std::size_t k = 2; k < 5 && k < len; ++k) egal = egal || t[d + k] == '=';
        if (!egal) return;
        // The value starts after the "=" that ends the code.
        std::size_t vd = d, vf = f;
        while (t[vd] != '=') ++vd;
        ++vd;
        while (vd < vf && blanc(t[vd])) ++vd;
        while (vf > vd && blanc(t[vf - 1])) --vf;
        const std::string valeur(t + std::min(vd, vf), vf > vd ? vf - vd : 0);
        const int code = __Code(t + d);
        // Empty values answer null and are not counted; when merging, they remove the element.
        const char* r = mode == 0 ? AddValue(code, valeur.c_str()) : SetValue(code, valeur.c_str());
        if (r) ++compte;
    };
    for (std::size_t i = 0; i < n; ++i) {
        if (t[i] != separator) continue;
        std::size_t j = i;
        while (j + 1 < n && t[j + 1] == separator) ++j;
        if (estFrontiere(t, j, separator)) {
            // The piece stops at the first separator of the run and the next starts after the
            // last, so repeated separators make no empty pieces.
            element(debut, i);
            debut = j + 1;
        }
        i = j;
    }
    element(debut, n);
    return compte;
}

int CLineBuf::ToString(CString& out, char separator)
{
    int parts = 0;
    if (m_Long <= 0 && !m_Type[0]) return 0;
    if (m_Type[0]) {
        // A TY= at position 0, or at 1 behind a "*", means the type is already there. Otherwise
        // type PT with bit 0 set and element AB=12 give "*TY=PT AB=12" for a blank separator.
        const std::size_t ty = out.find("TY=");
        if (ty == CString::npos || ty > 1) {
            // In front of what is there, in place.
            CString tete = (m_Flags & 1) ? "*TY=" : "TY=";
            tete += m_Type;
            if (!out.empty()) tete += separator;
            out.insert(0, tete);
            ++parts;
        }
    }
    for (const char* e = GetNextElement(nullptr); e; e = GetNextElement(e)) {
        if (!out.empty()) out += separator;
        // A leading byte of value 1 is left out of the text.
        out += (*e == 1) ? e + 1 : e;
        ++parts;
    }
    return parts;
}

int CLineBuf::FormatASCII(CString&, CDialExportTopo*) { return 0; }

int CLineBuf::FormatASCII(CString& out, const char* format)
{
    if (!format || !*format) return 0;
    out.clear();
    const char* f = format;
    const char* egal = std::strchr(f, '=');
    const char* pourcent = std::strchr(f, '%');
    // A "name=" in front of the template is skipped, but only when its "=" comes before the first
    // "%".
    if (egal && (!pourcent || pourcent > egal)) f = egal + 1;
    while (*f) {
        if (*f != '%') {
            out += *f++;
            continue;
        }
        const char* par = nullptr;
        // The parenthesis is accepted up to three places after the "%", so a code here has at most
        // two characters, and a literal "(" right after a code is read as a width.
        for (int k = 1; k <= 3 && f[k]; ++k)
            if (f[k] == '(') {
                par = f + k;
                break;
            }
        if (par) {
            const std::string code(f + 1, par);
            CString valeur;
            GetValue(__Code(code.c_str()), valeur);
            const char* fin = std::strchr(par, ')');
            const std::string dedans = fin ? std::string(par + 1, fin) : std::string(par + 1);
            const int largeur = std::atoi(dedans.c_str());
            const std::size_t point = dedans.find('.');
            if (!valeur.empty() && point != std::string::npos && point + 1 < dedans.size() &&
                dedans[point + 1] >= '0' && dedans[point + 1] <= '9') {
                // One digit of decimals is read. A value that is not a number becomes empty, and
                // is then padded with blanks.
                double v = 0;
                valeur = GetReal(__Code(code.c_str()), v)
                             ? fundal::formatC("%.*f", dedans[point + 1] - '0', v)
                             : CString();
            }
            const std::size_t a = static_cast<std::size_t>(std::abs(largeur));
            if (a > valeur.size()) {
                const std::string blancs(a - valeur.size(), ' ');
                // The sign works the other way round from printf: with 3.14159, "%AB(8.2)" gives
                // 3.14 followed by four blanks, and -8.2 puts the blanks in front. A width of 0
                // writes nothing.
                out += largeur > 0 ? valeur + blancs : blancs + valeur;
            } else {
                out += valeur.substr(0, a);  // too long: cut to the width on either side
            }
            f = fin ? fin + 1 : par + 1;
        } else {
            char code[3] = {f[1], f[1] ? f[2] : '\0', 0};
            CString valeur;
            GetValue(__Code(code), valeur);
            out += valeur;
            // A "%" or a one-character code at the end of the format advances by less, so f does
            // not pass the end zero.
            f += !f[1] ? 1 : !f[2] ? 2 : 3;
        }
    }
    return static_cast<int>(out.size());
}
