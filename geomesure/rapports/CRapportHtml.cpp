#include "geomesure/rapports/CRapportHtml.h"

#include <cmath>
#include <cstdarg>
#include <cstring>

#include "fundal/geometry/angles.h"
#include "fundal/state/fVar.h"
#include "fundal/strings/NumText.h"
#include "fundal/system/DOS.h"
#include "geomesure/commun/fichiers.h"
#include "geomesure/commun/nombres.h"
#include "geomesure/params/VAdudParams.h"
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

// The value shown for a double.
CString reel(double v, const char* format)
{
    if (v == _RVIDE || !std::isfinite(v)) return "/";
    return fundal::formatC(format, v);
}

}  // namespace

CRapportHtml::CRapportHtml() = default;

CRapportHtml::~CRapportHtml() = default;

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
    }
    return *this;
}

CString CRapportHtml::Echappe(const char* text)
{
    CString s;
    for (const char* p = text ? text : ""; *p; ++p) {
        switch (*p) {
        case '&': s += "&amp;"; break;
        case '<': s += "&lt;"; break;
        case '>': s += "&gt;"; break;
        case '"': s += "&quot;"; break;
        case '\'': s += "&#39;"; break;
        default: s += *p;
        }
    }
    return s;
}

const CString& CRapportHtml::ajouteCorps(CString texte)
{
    m_Corps += texte;
    m_Dernier = std::move(texte);
    return m_Dernier;
}

int CRapportHtml::Ajoute(const char* text)
{
    if (text) m_Corps += text;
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

// The format of the cell at f ("%.Nf", "%f", "%d", "%s") and its length
// in the format text; 0 for an unknown letter.
int formatCellule(const char* f, char (&format)[6])
{
    switch (f[0]) {
    case '.':
        if (!f[1] || !f[2]) return 0;
        std::snprintf(format, sizeof format, "%%.%df",
                      chiffreDecimales(f[1] >= '0' && f[1] <= '9' ? f[1] - '0' : 0));
        return 3;
    case 'f': std::strcpy(format, "%f"); return 1;
    case 'd': std::strcpy(format, "%d"); return 1;
    case 's': std::strcpy(format, "%s"); return 1;
    default: return 0;
    }
}

}  // namespace

const CString& CRapportHtml::AjouteLigne(int flags, const char* format, ...)
{
    CString t = (flags & 1) ? "\n<TR>" : "";
    va_list args;
    va_start(args, format);
    for (const char* f = format ? format : ""; *f;) {
        char fmt[6];
        const int n = formatCellule(f, fmt);
        if (!n) break;
        CString valeur;
        if (fmt[1] == 'd') valeur = fundal::formatC("%d", va_arg(args, int));
        else if (fmt[1] == 's') valeur = Echappe(va_arg(args, const char*));
        else valeur = reel(va_arg(args, double), fmt);
        t += "\n<TD ALIGN=CENTER > " + valeur + " </TD>";
        f += n;
    }
    va_end(args);
    if (flags & 1) t += "\n</TR>";
    return ajouteCorps(std::move(t));
}

const CString& CRapportHtml::AjouteCelluleCouleur(const char* format, const void* value,
                                                  const char* colour)
{
    char fmt[6] = "%s";
    CString valeur;
    if (format && formatCellule(format, fmt) && value) {
        if (fmt[1] == 'd') valeur = fundal::formatC("%d", *static_cast<const int*>(value));
        else if (fmt[1] == 's') valeur = Echappe(static_cast<const char*>(value));
        else valeur = reel(*static_cast<const double*>(value), fmt);
    }
    const CString couleur = valeur == "/" ? CString() : Echappe(colour);
    return ajouteCorps("\n<TD ALIGN=CENTER BGCOLOR=" + couleur + "> " + valeur + " </TD>");
}

int CRapportHtml::Vider()
{
    m_Entete.clear();
    m_EnTetePage.clear();
    m_Corps.clear();
    m_Pied.clear();
    return 1;
}

int CRapportHtml::Ecrire()
{
    CString page = m_EnTetePage;
    remplace(page, "#PAGE#", "1");
    return ecritTexte(m_Chemin, m_Entete + page + m_Corps + m_Pied, 1) ? 1 : 0;
}

int CRapportHtml::Afficher()
{
    sys::startProcess({"iexplore.exe", m_Chemin});
    return 1;
}
