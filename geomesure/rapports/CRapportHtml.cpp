#include "geomesure/rapports/CRapportHtml.h"

#include <cmath>
#include <cstdarg>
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
    if (!m_Flux || (!tout && m_Corps.size() < kDeverse)) return;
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
int formatCellule(const char* f, char& genre, int& decimales)
{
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

// A row's text gathered on the stack and added to the body in large
// pieces (one append a cell costs more than the cell's digits). Numbers as
// "%.*f" and "%d" write them (no locale, no format parsing), "/" for an
// empty or non-finite double, texts escaped.
class Tampon {
public:
    explicit Tampon(CString& t) : m_Texte(t) {}
    Tampon(const Tampon&) = delete;
    Tampon& operator=(const Tampon&) = delete;
    // Everything gathered, in the text.
    void vide()
    {
        m_Texte.append(m_Buf, m_N);
        m_N = 0;
    }
    template <std::size_t N>
    void mot(const char (&s)[N])
    {
        std::memcpy(place(N - 1), s, N - 1);
        m_N += N - 1;
    }
    void reel(double v, int decimales)
    {
        if (v == _RVIDE || !std::isfinite(v)) {
            mot("/");
            return;
        }
        char* p = place(kFixeMax);
        m_N = static_cast<std::size_t>(ecritFixe(p, v, decimales) - m_Buf);
    }
    void entier(int v)
    {
        char* p = place(16);
        m_N = static_cast<std::size_t>(std::to_chars(p, p + 16, v).ptr - m_Buf);
    }
    void echappe(const char* text)
    {
        for (const char* c = text ? text : ""; *c; ++c) {
            char* p = place(6);
            switch (*c) {
            case '&': std::memcpy(p, "&amp;", 5); m_N += 5; break;
            case '<': std::memcpy(p, "&lt;", 4); m_N += 4; break;
            case '>': std::memcpy(p, "&gt;", 4); m_N += 4; break;
            case '"': std::memcpy(p, "&quot;", 6); m_N += 6; break;
            case '\'': std::memcpy(p, "&#39;", 5); m_N += 5; break;
            default: *p = *c; ++m_N;
            }
        }
    }

private:
    // Room for n more bytes.
    char* place(std::size_t n)
    {
        if (sizeof m_Buf - m_N < n) vide();
        return m_Buf + m_N;
    }
    CString& m_Texte;
    std::size_t m_N = 0;
    char m_Buf[2048];
};

void ajouteEchappe(CString& t, const char* text)
{
    Tampon b(t);
    b.echappe(text);
    b.vide();
}

}  // namespace

void CRapportHtml::ecritLigne(int flags, const char* format, va_list args)
{
    Tampon t(m_Corps);
    if (flags & 1) t.mot("\n<TR>");
    for (const char* f = format ? format : ""; *f;) {
        char genre = 0;
        int decimales = 0;
        const int n = formatCellule(f, genre, decimales);
        if (!n) break;
        t.mot("\n<TD ALIGN=CENTER > ");
        if (genre == 'd') t.entier(va_arg(args, int));
        else if (genre == 's') t.echappe(va_arg(args, const char*));
        else t.reel(va_arg(args, double), decimales);
        t.mot(" </TD>");
        f += n;
    }
    if (flags & 1) t.mot("\n</TR>");
    t.vide();
}

const CString& CRapportHtml::AjouteLigne(int flags, const char* format, ...)
{
    // Written straight into the body; the appended text is kept as the
    // answer.
    const std::size_t debut = m_Corps.size();
    va_list args;
    va_start(args, format);
    ecritLigne(flags, format, args);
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

void CRapportHtml::ecritCellules(const Cellule* cells, int n)
{
    Tampon t(m_Corps);
    for (int i = 0; i < n; ++i) {
        const Cellule& c = cells[i];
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
        t.mot("\n<TD ALIGN=CENTER BGCOLOR=");
        if (!barre) t.echappe(c.colour);
        t.mot("> ");
        if (lue) {
            if (genre == 'd') t.entier(*static_cast<const int*>(c.value));
            else if (genre == 's') t.echappe(static_cast<const char*>(c.value));
            else t.reel(*static_cast<const double*>(c.value), decimales);
        }
        t.mot(" </TD>");
    }
    t.vide();
}

const CString& CRapportHtml::AjouteCelluleCouleur(const char* format, const void* value,
                                                  const char* colour)
{
    const std::size_t debut = m_Corps.size();
    const Cellule c{format, value, colour};
    ecritCellules(&c, 1);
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
