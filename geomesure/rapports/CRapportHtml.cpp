#include "geomesure/rapports/CRapportHtml.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <charconv>

#include "fundal/geometry/angles.h"
#include "fundal/state/fVar.h"
#include "fundal/strings/NumText.h"
#include "fundal/system/DOS.h"
#include "geomesure/commun/fichiers.h"
#include "geomesure/commun/nombres.h"
#include "geomesure/params/VAdudParams.h"
#include "platform/sys/files.h"
#include "platform/sys/process.h"
#include "widgal/chantier/Cchantier.h"

using namespace geomesure;

namespace {

void remplace(CString& texte, const char* cle, const CString& valeur)
{
    const std::size_t n = std::strlen(cle);
    for (std::size_t p = texte.find(cle); p != CString::npos; p = texte.find(cle, p + valeur.size()))
        texte.replace(p, n, valeur);
}

void ajouteEchappe(CString& t, const char* text);

}  // namespace

CRapportHtml::CRapportHtml() = default;

CRapportHtml::~CRapportHtml() = default;

CRapportHtml::CRapportHtml(const CRapportHtml& other)
    : m_Entete(other.m_Entete),
      m_EnTetePage(other.m_EnTetePage),
      m_Corps(other.m_Corps),
      m_Pied(other.m_Pied),
      m_Chemin(other.m_Chemin),
      m_NbColonnes(other.m_NbColonnes),
      m_Dernier(other.m_Dernier)
{
}

CRapportHtml::CRapportHtml(const char* path, const char* title) : m_Chemin(path ? path : "")
{
    m_Entete = "<html><head>\n</head>\n<body>";
    m_EnTetePage =
        "<DIV CONTENTEDITABLE='true' style='font-family:Times New Roman;font-size:16px' "
        "border='0'><table width='98%' style='border:black 0px solid'>"
        "<tr><td  align='left' style='border:black 0px solid;font-family:Times New "
        "Roman;font-size:12px'>#SOCIETY#</td><td width='110' align='right' "
        "style='border:black 0px solid;'> Page: #PAGE#</td></tr></table>"
        "\nAffaire: #SERVICE#/#AFFAIRE# ; Listé le #DATE# ; Poste: #COMPUTER# ; Geomesure "
        "version #VERSION#<br>Fichier: #FILENAME#</DIV><h1>#TITLE#</h1>";
    m_Pied = "</body></html>";
    if (!title || !*title) remplace(m_EnTetePage, "<h1>#TITLE#</h1>", "");
    remplace(m_EnTetePage, "#TITLE#", Echappe(title));
    remplace(m_EnTetePage, "#DATE#", Echappe(VAdudParams::GetCurDate()));
    remplace(m_EnTetePage, "#FILENAME#", Echappe(m_Chemin.c_str()));
    char societe[sizeof vfVar.CodSoc + 1] = {};
    std::memcpy(societe, vfVar.CodSoc, sizeof vfVar.CodSoc);
    remplace(m_EnTetePage, "#SOCIETY#", Echappe(societe));
    remplace(m_EnTetePage, "#AFFAIRE#",
             Echappe(chtdef.m_NomCht.empty() ? "" : DOS::GetPName(chtdef.m_NomCht.c_str(), "N")));
    remplace(m_EnTetePage, "#SERVICE#", Echappe(chtdef.m_Service.c_str()));
    remplace(m_EnTetePage, "#COMPUTER#", Echappe(DOS::ComputerName()));
    remplace(m_EnTetePage, "#VERSION#", "1.014");
}

CRapportHtml& CRapportHtml::operator=(const CRapportHtml& other)
{
    if (this != &other) {
        m_Entete = other.m_Entete;
        m_EnTetePage = other.m_EnTetePage;
        m_Corps = other.m_Corps;
        m_Pied = other.m_Pied;
        m_Chemin = other.m_Chemin;
        m_NbColonnes = other.m_NbColonnes;
        m_Flux.reset();
        m_FluxEnEchec = false;
    }
    return *this;
}

CString CRapportHtml::Echappe(const char* text)
{
    CString s;
    ajouteEchappe(s, text);
    return s;
}

namespace {
// The body written out at about this size (kept in the cache while it fills).
constexpr std::size_t kDeverse = std::size_t{1} << 18;
}  // namespace

void CRapportHtml::deverse(bool tout)
{
    if (!m_Flux || m_Corps.size() < (tout ? 1 : kDeverse)) return;
    if (!m_FluxEnEchec && !ecritTexteAuFil(*m_Flux, m_Corps)) m_FluxEnEchec = true;
    m_Corps.clear();
}

const CString& CRapportHtml::ajouteCorps(CString texte)
{
    m_Corps += texte;
    m_Dernier = std::move(texte);
    deverse(false);
    return m_Dernier;
}

int CRapportHtml::Ajoute(const char* text)
{
    if (text) m_Corps += text;
    deverse(false);
    return 1;
}

const CString& CRapportHtml::Titre2(const char* text)
{
    return ajouteCorps("\n<h2>" + Echappe(text) + "</h2>");
}

const CString& CRapportHtml::Titre3(const char* text)
{
    return ajouteCorps("\n<h3>" + Echappe(text) + "</h3>");
}

const CString& CRapportHtml::Paragraphe(const char* text)
{
    CString t = Echappe(text);
    remplace(t, "\n", "<br>");
    return ajouteCorps("\n<p>" + t + "</p>");
}

const CString& CRapportHtml::DebutTable(int n, const char* const* headers, const char* caption)
{
    CString t = "\n<p>\n<TABLE BORDER cellspacing=\"0\"><TR>\n<CAPTION ALIGN=LEFT><b>";
    t += Echappe(caption) + "\n</b></CAPTION>";
    for (int i = 0; i < n; ++i)
        t += "\n<TH ALIGN=CENTER WIDTH=100> " + Echappe(headers ? headers[i] : "") + " </TH>";
    t += "\n</TR>";
    m_NbColonnes = n;
    return ajouteCorps(std::move(t));
}

const CString& CRapportHtml::DebutLigne() { return ajouteCorps("\n<TR>\n"); }

const CString& CRapportHtml::FinLigne() { return ajouteCorps("\n</TR></p>\n"); }

const CString& CRapportHtml::FinTable() { return ajouteCorps("\n</TABLE></p>\n"); }

namespace {

// A cell's format at f: its kind ('r' a double with *decimales decimals,
// 'd', 's') and its length in the format text; 0 for an unknown letter.
inline int formatCellule(const char* f, char& genre, int& decimales)
{
    // ".N?" first: the cells of the long tables.
    if (f[0] == '.' && f[1] >= '0' && f[1] <= '9' && f[2]) {
        genre = 'r';
        decimales = f[1] - '0';
        return 3;
    }
    switch (f[0]) {
    case '.':
        if (!f[1] || !f[2]) return 0;
        genre = 'r';
        decimales = chiffreDecimales(f[1] >= '0' && f[1] <= '9' ? f[1] - '0' : 0);
        return 3;
    case 'f': genre = 'r'; decimales = 6; return 1;
    case 'd': genre = 'd'; return 1;
    case 's': genre = 's'; return 1;
    default: return 0;
    }
}

// Writers at a cursor the caller made room for: a fixed text, a line end
// ("\n", or "\r\n" when crlf is 1, without a branch), a double as "%.*f"
// writes it or "/" when empty or not finite.
template <std::size_t N>
char* copie(char* p, const char (&s)[N])
{
    std::memcpy(p, s, N - 1);
    return p + N - 1;
}
inline char* retour(char* p, std::size_t crlf)
{
    p[0] = '\r';
    p[crlf] = '\n';
    return p + 1 + crlf;
}
inline char* reel(char* p, double v, int decimales)
{
    if (v == _RVIDE || !std::isfinite(v)) {
        *p = '/';
        return p + 1;
    }
    return ecritFixe(p, v, decimales);
}
// The room a cell of a row takes but for its texts: a line end, the
// opening tag, a number, the closing tag.
constexpr std::size_t kCellule = kFixeMax + 48;

// A row's text gathered on the stack (in the first level of the cache)
// and added in large pieces (one append a cell costs more than the cell's
// digits): to a text, or, for a page written as it is made, to the file
// writer's buffer with the line ends already CR LF (the body's conversion
// pass then skips the long tables). A cell is written at a cursor held in
// a register (debut, then fin), not through the buffer's count, which
// every byte stored would make the compiler read again. Texts are escaped.
class Tampon {
public:
    explicit Tampon(CString& t) : m_Texte(&t) {}
    // A write that fails sets echec (what follows is dropped).
    Tampon(sys::AtomicWriter& w, bool& echec) : m_Flux(&w), m_Echec(&echec), m_Crlf(1) {}
    Tampon(const Tampon&) = delete;
    Tampon& operator=(const Tampon&) = delete;
    // Everything gathered, in the text or the file.
    void vide()
    {
        if (m_Texte) {
            m_Texte->append(m_Buf, m_N);
        } else if (m_N) {
            char* q = m_Flux->room(m_N);
            std::memcpy(q, m_Buf, m_N);
            m_Flux->keep(q + m_N);
            if (!m_Flux->isOpen()) *m_Echec = true;
        }
        m_N = 0;
    }
    // A cursor with room for n bytes (n at most a cell's room and texts').
    char* debut(std::size_t n)
    {
        if (sizeof m_Buf - m_N < n) vide();
        return m_Buf + m_N;
    }
    // What was written up to p is kept.
    void fin(const char* p) { m_N = static_cast<std::size_t>(p - m_Buf); }
    std::size_t crlf() const { return m_Crlf; }
    void echappe(const char* text)
    {
        for (const char* c = text ? text : ""; *c;) {
            char* p = debut(6 * kMorceau);
            for (std::size_t k = 0; k < kMorceau && *c; ++k, ++c) {
                if (!aEchapper(*c)) {  // most characters: no switch
                    *p++ = *c;
                    continue;
                }
                switch (*c) {
                case '&': p = copie(p, "&amp;"); break;
                case '<': p = copie(p, "&lt;"); break;
                case '>': p = copie(p, "&gt;"); break;
                case '"': p = copie(p, "&quot;"); break;
                case '\'': p = copie(p, "&#39;"); break;
                case '\n': p = retour(p, m_Crlf); break;
                default: *p++ = *c;
                }
            }
            fin(p);
        }
    }

private:
    // Characters of a text written at one cursor.
    static constexpr std::size_t kMorceau = 64;
    // & < > " ' and the line feed: all below '?'.
    static bool aEchapper(char c)
    {
        constexpr std::uint64_t kMasque = 1ULL << '&' | 1ULL << '<' | 1ULL << '>' | 1ULL << '"' | 1ULL << '\'' |
                                          1ULL << '\n';
        const auto u = static_cast<unsigned char>(c);
        return u < 64 && (kMasque >> u & 1);
    }
    CString* m_Texte = nullptr;
    sys::AtomicWriter* m_Flux = nullptr;
    bool* m_Echec = nullptr;
    const std::size_t m_Crlf = 0;
    std::size_t m_N = 0;
    char m_Buf[2048];
};

void ajouteEchappe(CString& t, const char* text)
{
    Tampon b(t);
    b.echappe(text);
    b.vide();
}

void ligne(Tampon& t, int flags, const char* format, va_list args)
{
    const std::size_t crlf = t.crlf();
    if (flags & 1) t.fin(copie(retour(t.debut(8), crlf), "<TR>"));
    for (const char* f = format ? format : ""; *f;) {
        char genre = 0;
        int decimales = 0;
        const int n = formatCellule(f, genre, decimales);
        if (!n) break;
        char* p = copie(retour(t.debut(kCellule), crlf), "<TD ALIGN=CENTER > ");
        if (genre == 's') {
            t.fin(p);
            t.echappe(va_arg(args, const char*));
            p = t.debut(8);
        } else if (genre == 'd') {
            p = std::to_chars(p, p + 16, va_arg(args, int)).ptr;
        } else {
            p = reel(p, va_arg(args, double), decimales);
        }
        t.fin(copie(p, " </TD>"));
        f += n;
    }
    if (flags & 1) t.fin(copie(retour(t.debut(8), crlf), "</TR>"));
    t.vide();
}

void cellules(Tampon& t, const CRapportHtml::Cellule* cells, int n)
{
    const std::size_t crlf = t.crlf();
    for (int i = 0; i < n; ++i) {
        const CRapportHtml::Cellule& c = cells[i];
        char genre = 's';
        int decimales = 0;
        const bool lue = c.format && formatCellule(c.format, genre, decimales) && c.value;
        // A "/" cell (no value) has no colour.
        bool barre = false;
        if (lue && genre == 'r') {
            const double v = *static_cast<const double*>(c.value);
            barre = v == _RVIDE || !std::isfinite(v);
        } else if (lue && genre == 's') {
            barre = std::strcmp(static_cast<const char*>(c.value), "/") == 0;
        }
        char* p = copie(retour(t.debut(kCellule), crlf), "<TD ALIGN=CENTER BGCOLOR=");
        if (!barre && c.colour && *c.colour) {
            t.fin(p);
            t.echappe(c.colour);
            p = t.debut(kCellule);
        }
        p = copie(p, "> ");
        if (lue && genre == 's') {
            t.fin(p);
            t.echappe(static_cast<const char*>(c.value));
            p = t.debut(8);
        } else if (lue && genre == 'd') {
            p = std::to_chars(p, p + 16, *static_cast<const int*>(c.value)).ptr;
        } else if (lue) {
            p = reel(p, *static_cast<const double*>(c.value), decimales);
        }
        t.fin(copie(p, " </TD>"));
    }
    t.vide();
}

}  // namespace

namespace {

// Where the rows no answer keeps go: straight to the file when the page is
// written as it is made, after what the body holds (emptied); else into
// the body.
template <class Ecrit>
void rangee(CString& corps, sys::AtomicWriter* flux, bool& echec, Ecrit ecrit)
{
    if (flux) {
        if (!echec && !ecritTexteAuFil(*flux, corps)) echec = true;
        corps.clear();
        Tampon t(*flux, echec);
        ecrit(t);
        return;
    }
    Tampon t(corps);
    ecrit(t);
}

}  // namespace

void CRapportHtml::ecritLigne(int flags, const char* format, va_list args)
{
    rangee(m_Corps, m_Flux.get(), m_FluxEnEchec, [&](Tampon& t) { ligne(t, flags, format, args); });
}

void CRapportHtml::ecritCellules(const Cellule* cells, int n)
{
    rangee(m_Corps, m_Flux.get(), m_FluxEnEchec, [&](Tampon& t) { cellules(t, cells, n); });
}

const CString& CRapportHtml::AjouteLigne(int flags, const char* format, ...)
{
    // Written into the body; the appended text is kept as the answer.
    const std::size_t debut = m_Corps.size();
    va_list args;
    va_start(args, format);
    Tampon t(m_Corps);
    ligne(t, flags, format, args);
    va_end(args);
    m_Dernier.assign(m_Corps, debut, CString::npos);
    deverse(false);
    return m_Dernier;
}

void CRapportHtml::AjouteRangee(int flags, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ecritLigne(flags, format, args);
    va_end(args);
    deverse(false);
}

const CString& CRapportHtml::AjouteCelluleCouleur(const char* format, const void* value,
                                                  const char* colour)
{
    const std::size_t debut = m_Corps.size();
    const Cellule c{format, value, colour};
    Tampon t(m_Corps);
    cellules(t, &c, 1);
    m_Dernier.assign(m_Corps, debut, CString::npos);
    deverse(false);
    return m_Dernier;
}

void CRapportHtml::AjouteCellulesCouleur(const Cellule* cells, int n)
{
    ecritCellules(cells, n);
    deverse(false);
}

int CRapportHtml::Vider()
{
    m_Entete.clear();
    m_EnTetePage.clear();
    m_Corps.clear();
    m_Pied.clear();
    m_Flux.reset();
    m_FluxEnEchec = false;
    return 1;
}

namespace {
CString pageUne(const CString& enTete)
{
    CString page = enTete;
    remplace(page, "#PAGE#", "1");
    return page;
}
}  // namespace

int CRapportHtml::EcrireAuFil()
{
    if (m_Flux || m_Chemin.empty()) return m_Flux ? 1 : 0;
    DOS::CreateDir(DOS::GetPName(m_Chemin.c_str(), "UR"), 1);
    auto flux = std::make_unique<sys::AtomicWriter>();
    if (!flux->open(m_Chemin) || !ecritTexteAuFil(*flux, m_Entete) || !ecritTexteAuFil(*flux, pageUne(m_EnTetePage)))
        return 0;
    m_Flux = std::move(flux);
    m_FluxEnEchec = false;
    deverse(true);
    return 1;
}

int CRapportHtml::Ecrire()
{
    if (!m_Flux) return ecritTextes(m_Chemin, {m_Entete, pageUne(m_EnTetePage), m_Corps, m_Pied}, 1) ? 1 : 0;
    // Written as it was made: the rest, then the file in place. The old
    // file stays whole when any write failed.
    deverse(true);
    const bool ok = !m_FluxEnEchec && ecritTexteAuFil(*m_Flux, m_Pied) && m_Flux->commit();
    m_Flux.reset();
    m_FluxEnEchec = false;
    return ok ? 1 : 0;
}

int CRapportHtml::Afficher()
{
    sys::startProcess({"iexplore.exe", m_Chemin});
    return 1;
}
