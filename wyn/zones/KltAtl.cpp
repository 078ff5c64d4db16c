// KLT/ATL exchange through the external converters, and the merge of a side
// database into the current drawing.
#include "wyn/zones/CKltAtl.h"

#include <strings.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fundal/console/console.h"
#include "fundal/geometry/CArc3d.h"
#include "fundal/geometry/angles.h"
#include "fundal/settings/settings.h"
#include "fundal/strings/MyPCharArray.h"
#include "fundal/strings/NumText.h"
#include "fundal/strings/STR.h"
#include "fundal/system/DOS.h"
#include "platform/cad/Database.h"
#include "platform/cad/Commands.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/ResBuf.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/SysVars.h"
#include "platform/sys/env.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/process.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Objets.h"
#include "wyn/channels/Symboles.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/styles/CWauElement.h"
#include "wyn/styles/CWauLigne.h"
#include "wyn/styles/CWauSymbole.h"
#include "wyn/styles/CWauStyle.h"
#include "wyn/styles/wau_jeu.h"
#include "wyn/vectorbase/Variables.h"

namespace {

constexpr int kVide = INDICE_VIDE;
constexpr int kCacheKlt = 1313098056;  // "HIDN" read as a little-endian word
constexpr const char* kTable = "KltUlme.WAU";

// 997 is written for an unset index, the same number EcritEntite uses for a style the table lacks.
int ou997(int32_t v) { return v == kVide ? 997 : v; }

std::string ligne(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string ligne(const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    std::string s = fundal::vformatC(format, ap);
    va_end(ap);
    return s;
}

// Fixed columns: 8 for the code, 8 for the sub-code, three times 16 for the point, 64 in all.
// Ferme relies on this constant length to rewrite the first two records in place.
std::string enregistrement(int code, int sous_code, double x, double y, double z)
{
    return ligne("%8d%8d%16.4f%16.4f%16.4f", code, sous_code, x, y, z);
}

void ecritLigne(std::FILE* f, const std::string& l)
{
    std::fwrite(l.data(), 1, l.size(), f);
    // The line end is written by hand because the KLT stream is opened in binary mode.
    std::fwrite("\r\n", 1, 2, f);
}

bool vide(double v) { return v == _RVIDE; }

// A name into a record's field, cut to its size.
template <size_t N>
void copieNom(char (&champ)[N], const char* nom)
{
    std::strncpy(champ, nom, N - 1);
    champ[N - 1] = 0;
}

CPoint3d pointDe(const double p[3]) { return {p[0], p[1], p[2]}; }

// The words of a line after its code, which fills the first 8 columns: a
// sub-code wider than its own 8 columns then stays apart from the code.
std::vector<std::string> mots(const char* texte, int& code)
{
    std::string l = texte;
    while (!l.empty() && (l.back() == '\r' || l.back() == '\n')) l.pop_back();
    // Example: in a hidden segment's record, code 1 ends at column 8 and the ten digits 1313098056
    // follow without a blank. Splitting on blanks alone would read 11313098056. The code stays as
    // word 0, so header field f1 is word 1.
    const std::string tete = l.substr(0, 8);
    code = std::atoi(tete.c_str());
    std::vector<std::string> r{tete};
    if (l.size() <= 8) return r;
    std::string reste = l.substr(8);
    MyPCharArray m;
    const int n = mots_separe(reste.data(), m);
    for (int i = 0; i < n; ++i) r.emplace_back(m[static_cast<unsigned>(i)]);
    return r;
}

// The record being filled, with the whole chain it belongs to.
void libereChaine(_UENT*& r)
{
    // The caller may hold any record of the chain: the walk back through precedent finds the head,
    // from which the chain is released, and the caller's pointer is cleared.
    _UENT* tete = r;
    while (tete && tete->precedent) tete = tete->precedent;
    e_libere(&tete);
    r = nullptr;
}

// The vertices of a polyline record, in chain order.
std::vector<_UENT*> sommets(_UENT* r)
{
    // Starts after the header record and stops at T_SEQEND or at the first record whose genre is
    // not 2; a null record gives an empty list.
    std::vector<_UENT*> v;
    for (_UENT* x = r ? r->suivant : nullptr; x && x->genre == 2; x = x->suivant)
        if (x->type == T_VERTEX) v.push_back(x);
        else if (x->type == T_SEQEND) break;
    return v;
}

}  // namespace

// --- Converters and work files.

std::string CKltAtl::DossierConvertisseurs()
{
    char d[300] = "";
    if (gets_ini("TAVIK", "GENERAL", "LR", "DIRATLAS", d, sizeof d) <= 0 || !d[0])
        std::snprintf(d, sizeof d, "%s", "C:\\ATLAS\\");
    std::string s = d;
    if (s.back() != '\\' && s.back() != '/') s += '\\';
    return s;
}

CKltAtl::CKltAtl() = default;

// A file still open for writing is completed and converted here, as by an explicit Ferme(1).
// Exceptions are caught because one leaving a destructor would end the program.
CKltAtl::~CKltAtl()
{
    libereChaine(entite);
    try {
        Ferme(1);
    } catch (...) {
        _print("\nProbleme avec CKltAtl::Ferme");
    }
    LibereWau();
}

int CKltAtl::ConvertisseursPrets()
{
    // Sets dossier_, from which reserve and lanceConvertisseur build their paths, so this must run
    // before them.
    dossier_ = DossierConvertisseurs();
    if (sys::fileExists(dossier_ + "WAscAtl.exe")) return 1;
    const std::string m = "Ne trouve pas les Fichiers KLT en " + dossier_ + "*.*";
    sys::messageBox(0, m, "Wyn", sys::MB_OK | sys::MB_ICONWARNING);
    return 0;
}

// Two names of their own in the converter folder, made exclusively.
bool CKltAtl::reserve()
{
    static std::atomic<int> serie{0};
    for (int essai = 0; essai < 1000; ++essai) {
        const std::string base =
            dossier_ + "KLT_" + std::to_string(::getpid()) + "_" + std::to_string(++serie);
        sys::File a, k;
        if (!a.open(base + ".ATL", sys::File::Write | sys::File::Create | sys::File::Exclusive)) continue;
        // Both names must be free: when the second is taken, the first file is removed again and
        // the next serial number tried.
        if (!k.open(base + ".KLT", sys::File::Write | sys::File::Create | sys::File::Exclusive)) {
            a.close();
            sys::deleteFile(base + ".ATL");
            continue;
        }
        travailAtl_ = base + ".ATL";
        travailKlt_ = base + ".KLT";
        return true;
    }
    return false;
}

void CKltAtl::retireTravail()
{
    for (std::string* t : {&travailAtl_, &travailKlt_}) {
        if (!t->empty()) sys::deleteFile(*t);
        t->clear();
    }
}

// The converter run on its input, waited for: true when it ended with 0 and
// made its output.
bool CKltAtl::lanceConvertisseur(const char* programme, const std::string& entree, const std::string& sortie)
{
    // reserve has already created an empty file under this name; removing it lets the existence
    // test at the end show that the converter made one.
    sys::deleteFile(sortie);
    const int pid = sys::startProcess({dossier_ + programme, entree}, dossier_);
    if (!pid) return false;
    int statut = -1;
    if (sys::waitForExit(pid, -1, &statut) != sys::WAIT_OBJECT_0) return false;
    return statut == 0 && sys::fileExists(sortie);
}

int CKltAtl::ChargeWau()
{
    if (wau) return 1;
    const char* chemin = wau_chemin(kTable);
    // Looked up before wau_charge, since afterwards the table might be found because of this very
    // load. The answer decides whether LibereWau frees the table or merely forgets the pointer.
    const bool partage = chemin && *chemin && wau_jeu_cherche(chemin);
    wau = wau_charge(kTable);
    wauPropre_ = wau && !partage;
    return wau ? 1 : 0;
}

int CKltAtl::LibereWau()
{
    if (!wau) return 0;
    if (wauPropre_) {
        wau_detache(wau);
        wau_libere(wau);
    }
    wau = nullptr;
    wauPropre_ = false;
    return 1;
}

int CKltAtl::Ouvre(const char* atl, int mode)
{
    // An earlier file is finished first, while fichier and ecriture still describe it. Ferme
    // copies its result to fichier, so setting the new path sooner would send that result to the
    // wrong file.
    Ferme(1);
    fichier = atl ? atl : "";
    ecriture = mode == 1 ? 1 : 0;
    if (!ConvertisseursPrets()) return 0;
    if (!reserve()) return 0;
    if (ecriture) {
        flux = sys::openFile(travailKlt_, "w+b");
        if (!flux) {
            retireTravail();
            return 0;
        }
        min = max = CPoint3d(0, 0, 0);
        // These two records hold the place of the box corners, unknown until the last point is
        // written; Ferme returns to the start and overwrites them.
        ecritLigne(flux, enregistrement(41, 0, 0, 0, 0));
        ecritLigne(flux, enregistrement(42, 0, 0, 0, 0));
        return 1;
    }
    // The converter is run on a copy of the user's file, and LitFichier then reads the text it
    // produced.
    if (!sys::copyFile(fichier, travailAtl_, false) || !lanceConvertisseur("WAtlAsc.exe", travailAtl_, travailKlt_)) {
        retireTravail();
        return 0;
    }
    flux = sys::openFile(travailKlt_, "r");
    if (!flux) retireTravail();
    return flux ? 1 : 0;
}

// With drapeau 0 a file being written is abandoned: the work files go and fichier is left as it
// was. The result is 0 when nothing is open or when closing, converting or copying fails.
int CKltAtl::Ferme(int drapeau)
{
    if (!flux) return 0;
    bool ok = true;
    if (ecriture && drapeau && ConvertisseursPrets()) {
        ecritLigne(flux, enregistrement(-999, 0, 0.0, 0.0, 0.0));
        std::fflush(flux);
        // The box is complete only now. A positive number keeps its 16 columns up to
        // 99999999999.9999, so the new records cover the old ones exactly and leave the following
        // lines intact.
        std::fseek(flux, 0, SEEK_SET);
        ecritLigne(flux, enregistrement(41, 0, min.x, min.y, min.z));
        ecritLigne(flux, enregistrement(42, 0, max.x, max.y, max.z));
        // fclose is tested because buffered data can still fail to reach the disk, and the
        // converter needs the whole file. Clearing flux keeps a later Ferme from closing it twice.
        ok = std::fclose(flux) == 0;
        flux = nullptr;
        // The user's file is replaced only by a whole conversion.
        ok = ok && lanceConvertisseur("WAscAtl.exe", travailKlt_, travailAtl_) &&
             sys::copyFile(travailAtl_, fichier, false);
    } else {
        std::fclose(flux);
        flux = nullptr;
    }
    retireTravail();
    return ok ? 1 : 0;
}

// --- Writing.

int CKltAtl::AjouteRecord(int code, int sous_code, CPoint3d p)
{
    if (vide(p.x)) p.x = 1.0;
    if (vide(p.y)) p.y = 1.0;
    if (vide(p.z)) p.z = 0.0;
    // Unset coordinates have just become 1, 1 and 0, so a point with exactly 0 or 1 in x or y
    // stays out of the box. Codes above 9 are left out too, as record 10 carries sizes instead of
    // a point.
    if (code >= 0 && code <= 9 && p.x != 0.0 && p.x != 1.0 && p.y != 0.0 && p.y != 1.0) {
        // Zero in both min.x and min.y means that no point has been counted yet: Ouvre sets them
        // so, and the test above lets no zero in.
        if (min.x == 0 && min.y == 0) {
            min = max = p;
        } else {
            min.x = std::min(min.x, p.x), max.x = std::max(max.x, p.x);
            min.y = std::min(min.y, p.y), max.y = std::max(max.y, p.y);
            min.z = std::min(min.z, p.z), max.z = std::max(max.z, p.z);
        }
    }
    // Held in memory until EcritObjet, because the header line that comes first must give the
    // number of records.
    records.push_back(enregistrement(code, sous_code, p.x, p.y, p.z));
    return static_cast<int>(records.back().size());
}

int CKltAtl::EcritObjet()
{
    if (records.empty() || !flux) return 0;
    // The header counts itself: a text has the records 9, 9, 10 and 11, so f2 is 5.
    f2 = static_cast<int32_t>(records.size()) + 1;
    ecritLigne(flux, ligne("%8d%8d%8d%8d%8d%8d%8d%8d", 20, ou997(f1), f2, ou997(f3), f4, ou997(f5), ou997(f6), f7));
    for (const std::string& r : records) ecritLigne(flux, r);
    return static_cast<int>(records.size());
}

// Replaces the content of records, so an object must be written before the next is begun. Returns
// 0 for a null record, one whose genre is not 1 or one without a style name; 1 does not prove that
// lines were written.
int CKltAtl::EcritEntite(_UENT* r)
{
    if (!r || r->genre != 1) return 0;
    ChargeWau();
    records.clear();
    int multiplicateur = 1;
    const CWauElement* element = nullptr;
    if (r->type == T_ATTRIB) {
        // The other header fields stay those of the symbol just written. Index 45 becomes 2045,
        // and a second attribute gives 2045 again because of the remainder; LitFichier knows an
        // attribute by a value of 1000 or more.
        f6 = f6 % 1000 + 2000;
    } else {
        int genre = 0;
        const char* style = e_nom_style(r, &genre);
        if (!style) return 0;
        f4 = f7 = 0;
        f5 = r->e.c62 > 254 ? 0 : r->e.c62;
        element = wau ? e_wau_applique(r, wau, 0) : nullptr;
        if (element) {
            f1 = f3 = f6 = element->index;
            if (element->typeElement == WAU_SYMBOLE) {
                const int c = static_cast<const CWauSymbole*>(element)->couleur;
                // The sign tells a symbol's size record from a text's.
                multiplicateur = c == kVide || c < 1 ? 1 : c;
            }
        } else {
            _print("\n%s pas dans Wau ULMEKLT.WAU", style);
            f1 = f3 = f6 = 997;
        }
    }
    switch (r->type) {
    case T_TEXT:
    case T_ATTRIB: {
        const char* t = r->e.texte ? r->e.texte : "";
        const int n = static_cast<int>(std::strlen(t));
        const CPoint3d p = pointDe(r->e.pts[0]);
        const double rot = vide(r->e.angles[0]) ? 0 : r->e.angles[0];
        const double h = vide(r->e.reels[2]) ? 1.0 : r->e.reels[2];
        const double lf = vide(r->e.reels[3]) ? 1.0 : r->e.reels[3];
        const double obl = vide(r->e.angles[1]) ? 0 : r->e.angles[1];
        AjouteRecord(9, 1, p);
        // The second point ends the base line, from which LitFichier recovers the rotation. Five
        // characters with h 2 and lf 0.8 put it 8 units along rot.
        AjouteRecord(9, 1, p.polar(rot, n * h * lf));
        AjouteRecord(10, n, CPoint3d(h, lf, obl));
        // Three fields of 8 columns precede the text, which is why LitFichier takes it from offset
        // 24. The width 24 pads a short text but does not cut a longer one.
        records.push_back(ligne("%8d%8d%8s%24s", 11, 0, " ", t));
        EcritObjet();
        break;
    }
    case T_INSERT: {
        const char* nom = r->e.bloc;
        const int k = nom[0] == '2' ? 1 : nom[0] == '3' ? 2 : 0;
        if (element && element->typeElement == WAU_SYMBOLE)
            f1 = static_cast<const CWauSymbole*>(element)->plan(k + 1);
        const double rot = vide(r->e.angles[0]) ? 0 : r->e.angles[0];
        const double sx = vide(r->e.reels[3]) ? 1.0 : r->e.reels[3];
        double sy = vide(r->e.reels[4]) ? sx : r->e.reels[4];
        // Equal scales are written with sy 1: for 2.5 and 2.5 record 10 holds 1 and 2.5.
        // LitFichier gets sx as 1 x 2.5, and CreeEntite sets sy back to sx on finding 1.
        if (k < 2 && sy == sx) sy = 1.0;
        CPoint3d p = pointDe(r->e.pts[0]);
        // Blocks whose name begins with "3" are written at a point shifted by half of each scale;
        // CreeEntite makes the opposite shift. Both must change together.
        if (nom[0] == '3') p = p.polar(rot, sx / 2).polar(rot + M_PI / 2, sy / 2);
        AjouteRecord(9, 1, p);
        AjouteRecord(9, 1, p.polar(rot, sx));
        AjouteRecord(10, -multiplicateur, CPoint3d(sy, sx / sy, 0));
        // A symbol is found again by f6, a line by f3, so the field not used for the look-up is
        // written as 0 in each case.
        f3 = 0;
        EcritObjet();
        // Attributes follow as objects of their own. The recursive call clears records and alters
        // f6, so the symbol has to be written before this loop.
        for (_UENT* a = r->suivant; a && a->genre == 1; a = a->suivant)
            if (a->type == T_ATTRIB) EcritEntite(a);
        break;
    }
    case T_POLYLINE: {
        if (element && element->typeElement == WAU_LIGNE) f1 = static_cast<const CWauLigne*>(element)->plan;
        const std::vector<_UENT*> v = sommets(r);
        // c is the code of the next vertex to write: 0 for the first, 1 after a straight segment,
        // 2 after an arc's centre, 4 for that centre, 5 to 7 after a break.
        int c = 0, ecrits = 0;
        for (size_t i = 0; i < v.size(); ++i) {
            _UENT* s = v[i];
            _UENT* suivant = i + 1 < v.size() ? v[i + 1] : nullptr;
            CPoint3d p = pointDe(s->v.pt);
            if (s->v.drapeaux & 1) {
                if (suivant) {
                    // A vertex with bit 1 is not written itself; it makes the next one carry the
                    // break. With A, B, C, D, E and the bit on C, the codes are A 0, B 1, D 6, E
                    // 1.
                    c = 6;
                    continue;
                }
                // On the last vertex there is nothing left to carry a break, so the bit is removed
                // and the vertex written normally. This changes the caller's record.
                s->v.drapeaux = static_cast<uint16_t>(s->v.drapeaux & ~1);
            }
            if (c == 6) {
                // The break code depends on its place: 5 when fewer than two vertices are written,
                // 7 on the last vertex, 6 in between.
                if (ecrits < 2) c = 5;
                else if (!suivant) c = 7;
            } else if ((s->v.drapeaux & 8) && suivant) {
                // The centre of the arc; a middle vertex without a bulge
                // gives it with the vertices around it.
                CArc3d arc(p, pointDe(suivant->v.pt), s->v.renflement);
                if ((s->v.renflement == 0 || vide(s->v.renflement)) && i > 0)
                    arc.set(pointDe(v[i - 1]->v.pt), p, pointDe(suivant->v.pt), nullptr);
                p = arc.m_Centre;
                // The centre takes the place of the flagged vertex; the following vertex then gets
                // code 2 and closes the arc.
                c = 4;
            }
            const uint8_t q = i > 0 ? v[i - 1]->v.qualificatif : 0;
            // The qualifier stands on the vertex where a segment starts, while the file marks the
            // one where it ends. Values 1, 2, 3 and 6 share one mark, so they are all read back as
            // 1.
            const bool cache = ecrits >= 1 && (q == 1 || q == 2 || q == 3 || q == 6);
            AjouteRecord(c, cache ? kCacheKlt : 0, p);
            ++ecrits;
            c = c == 4 ? 2 : 1;
        }
        // A single vertex makes no line and is dropped without a message.
        if (records.size() > 1) {
            f6 = 0;
            EcritObjet();
        }
        break;
    }
    default: break;
    }
    return 1;
}

// --- Reading.


bool CKltAtl::CreeEntite()
{
    if (!entite) return false;
    _UENT* r = entite;
    while (r->precedent) r = r->precedent;
    // The member is cleared at once: from here r owns the chain, which is released below whether
    // or not e_make succeeds. Having no pending entity is normal at the first header of a file.
    entite = nullptr;
    e_complete(r);
    copieNom(r->e.calque, "INCONNU");
    // Two tables take part: wau turns the index from the file into a name, then the project's
    // table is applied to the record. An index not found leaves the INCONNU names in place.
    const auto* projet = static_cast<const wau_jeu*>(variables_generales.WAU);
    switch (r->type) {
    case T_POLYLINE: {
        const CWauElement* l = wau ? wau_element(wau, WAU_LIGNE, f3) : nullptr;
        copieNom(r->e.ltype, l ? l->nom : "INCONNU");
        if (l) e_wau_applique(r, projet, 6);
        break;
    }
    case T_INSERT: {
        const CWauElement* s = wau ? wau_element(wau, WAU_SYMBOLE, f6) : nullptr;
        copieNom(r->e.bloc, s ? s->nom : "1INCONNU");
        if (s) {
            const double rot = vide(r->e.angles[0]) ? 0 : r->e.angles[0];
            double& sx = r->e.reels[3];
            double& sy = r->e.reels[4];
            if (vide(sx)) sx = 1.0;
            if (vide(sy)) sy = 1.0;
            // Names beginning with "1" ignore the scales of the file.
            if (s->nom[0] == '1') sx = sy = 1.0;
            if (s->nom[0] == '3') {
                // Undoes the shift made by EcritEntite for these blocks: half of sx backwards
                // along the rotation, then half of sy across it.
                const CPoint3d p = pointDe(r->e.pts[0]).polar(rot + M_PI, sx / 2).polar(rot - M_PI / 2, sy / 2);
                r->e.pts[0][0] = p.x, r->e.pts[0][1] = p.y;
            }
            if (s->nom[0] < '3' && sy == 1.0) sy = sx;
            e_wau_applique(r, projet, 6);
        }
        const bool cote = strcasecmp(r->e.bloc, "1COTENO") == 0 || strcasecmp(r->e.bloc, "1COTESO") == 0 ||
                          strcasecmp(r->e.bloc, "1COTEO") == 0;
        for (_UENT* a = r->suivant; a && a->genre == 1; a = a->suivant) {
            if (a->type != T_ATTRIB) continue;
            // For these three blocks the attribute moves to its third point, the end of its base
            // line as stored by LitFichier. That point is then marked unset for attributes of
            // every block.
            if (cote) {
                for (int i = 0; i < 3; ++i) a->e.pts[0][i] = a->e.pts[1][i] = a->e.pts[2][i];
                a->e.c70[2] = 2;
            }
            a->e.pts[2][0] = _RVIDE;
        }
        break;
    }
    case T_TEXT: copieNom(r->e.calque, "KLTTEXT"); break;
    default: mprintf("\nType Objet Ktl:%d Inconnu", r->type); break;
    }
    // Nonzero: made (RTNORM in the drawing, or written where the output is
    // redirected).
    const bool fait = e_make(r, nullptr) != 0;
    if (fait) ++crees_;
    e_libere(&r);
    // The next object must count its code 9 points from one again.
    compte_points = 0;
    return fait;
}

int CKltAtl::LitFichier()
{
    // Needs a file opened for reading by Ouvre, and consumes it: the stream is closed and the work
    // files deleted at the end, so another reading needs a new Ouvre. The result counts the
    // entities made, attributes not counted apart.
    if (ecriture || !flux) return 0;
    ChargeWau();
    crees_ = 0;
    compte_points = 0;
    char tampon[998];
    int numero = 0;
    while (std::fgets(tampon, sizeof tampon, flux)) {
        ++numero;
        int code = 0;
        const std::vector<std::string> m = mots(tampon, code);
        // The end mark completes the last object, which no further header would do.
        if (code == -999) {
            CreeEntite();
            break;
        }
        if (code >= 40 && code <= 42) continue;
        if (code >= 0 && code <= 10) {
            int sous_code = 0;
            CPoint3d p(0, 0, 0);
            // A point needs five words: code, sub-code and three coordinates. A shorter line
            // counts as the origin with sub-code 0.
            if (m.size() > 4) {
                sous_code = std::atoi(m[1].c_str());
                p = CPoint3d(fundal::atofC(m[2].c_str()), fundal::atofC(m[3].c_str()), fundal::atofC(m[4].c_str()));
            }
            if (!entite) {
                entite = e_alloc(1, nullptr);
                if (!entite) break;
                // A polyline is assumed until a record of code 8, 9 or 10 sets another type.
                entite->type = T_POLYLINE;
            }
            if (code < 8) {
                // Read before e_ajoute, so that the corrections below apply to the vertex
                // preceding the new one.
                _UENT* avant = entite->proprio && entite->proprio != entite ? entite->proprio : nullptr;
                _UENT* s = e_ajoute(2, entite);
                if (!s) break;
                s->type = T_VERTEX;
                s->v.pt[0] = p.x, s->v.pt[1] = p.y, s->v.pt[2] = p.z;
                // The hidden mark arrives with the end of the segment but is stored on its start.
                if (sous_code > 1000 && avant && avant->genre == 2 && avant->type == T_VERTEX)
                    avant->v.qualificatif = 1;
                // Flag 9 marks a centre waiting for the end of its arc. The centre is replaced by
                // the arc's middle point: with start angle 0 and end angle 1.5 it lies at 0.75, at
                // the distance of the end point. The flag then becomes 8.
                if ((code == 2 || code == 3) && avant && avant->type == T_VERTEX && avant->v.drapeaux == 9) {
                    _UENT* debut = avant->precedent;
                    if (debut && debut->genre == 2 && debut->type == T_VERTEX) {
                        const CPoint3d centre = pointDe(avant->v.pt);
                        double rayon = 0;
                        const double g1 = centre.gisTo(pointDe(debut->v.pt));
                        const double g2 = gissuiv(centre.gisTo(p, &rayon), g1);
                        const CPoint3d milieu = centre.polar((g1 + g2) / 2, rayon);
                        avant->v.pt[0] = milieu.x, avant->v.pt[1] = milieu.y;
                    }
                    avant->v.drapeaux = 8;
                    entite->e.c70[2] |= 1;
                }
                if (code == 4) s->v.drapeaux = 9;
                // A break gives two vertices at the same place: the first with bit 1 stands for
                // the one EcritEntite left out, the second starts the next part.
                if (code >= 5 && code <= 7) {
                    s->v.drapeaux = 1;
                    _UENT* d = e_ajoute(2, entite);
                    if (d) {
                        d->type = T_VERTEX;
                        d->v.pt[0] = p.x, d->v.pt[1] = p.y, d->v.pt[2] = p.z;
                    }
                    entite->e.c70[2] |= 1;
                }
            } else if (code == 8) {
                entite->type = T_POINT;
                entite->e.pts[0][0] = p.x, entite->e.pts[0][1] = p.y, entite->e.pts[0][2] = p.z;
                // A point is complete in one record, so it is made at once and the next header
                // finds nothing pending.
                CreeEntite();
            } else if (code == 9) {
                entite->type = T_INSERT;
                ++compte_points;
                // The first point is the position and the second gives the rotation; it is also
                // kept in point2 for an attribute. Further points are counted but have no effect.
                if (compte_points == 1) {
                    entite->e.pts[0][0] = p.x, entite->e.pts[0][1] = p.y, entite->e.pts[0][2] = p.z;
                } else if (compte_points == 2) {
                    point2 = p;
                    entite->e.angles[0] = pointDe(entite->e.pts[0]).gisTo(p);
                }
            } else if (sous_code < 0) {
                // Reverses the ratio written by EcritEntite: sy 2 and sx 6 were written as 2 and
                // 3, giving 2 x 3 = 6 here. A zero ratio counts as 1.
                const double y = p.y == 0 ? 1.0 : p.y;
                entite->e.reels[4] = p.x;
                entite->e.reels[3] = p.x * y;
            } else {
                // A record with a predecessor was chained to an entity by an attribute header; one
                // standing alone is a text.
                entite->type = entite->precedent ? T_ATTRIB : T_TEXT;
                if (entite->type == T_ATTRIB) {
                    entite->e.pts[2][0] = point2.x, entite->e.pts[2][1] = point2.y, entite->e.pts[2][2] = point2.z;
                }
                std::memcpy(entite->e.pts[1], entite->e.pts[0], sizeof entite->e.pts[1]);
                entite->e.angles[1] = p.z;
                entite->e.reels[3] = p.x;
                entite->e.reels[2] = p.x * p.y;
            }
            continue;
        }
        if (code == 11) {
            if (entite) {
                std::string t = std::strlen(tampon) > 24 ? std::string(tampon + 24) : std::string();
                while (!t.empty() && (t.back() == '\r' || t.back() == '\n')) t.pop_back();
                // The text is right-aligned in its 24 columns: its blanks
                // on either side are the format's.
                STR::Chr_reduit(t.data(), ' ', 3);
                // Chr_reduit works on the characters in place and cannot change the string's size,
                // so the text is passed up to its terminating zero.
                e_write(entite, 1, t.c_str());
            }
            continue;
        }
        if (code == 22) {
            mprintf("Attribut");
            continue;
        }
        if (code == 20) {
            const int n = static_cast<int>(m.size());
            const int f6lu = n >= 7 ? std::atoi(m[6].c_str()) : 0;
            // Word 6 is f6. An ordinary header needs f1 to f7, hence eight words; an attribute's
            // fields are not stored, so seven are enough.
            if (n < 7 || (f6lu < 1000 && n < 8)) {
                _print("\n KLT/ATL : entête d'objet invalide ligne %d", numero);
                libereChaine(entite);
                // Reading stops at a bad header: the pending entity is dropped, while those
                // already made stay in the drawing and in the count.
                break;
            }
            if (f6lu < 1000) {
                // The pending object is made before the fields are overwritten, because CreeEntite
                // looks up its style with the f3 or f6 of its own header.
                CreeEntite();
                int32_t* f[7] = {&f1, &f2, &f3, &f4, &f5, &f6, &f7};
                for (int i = 0; i < 7; ++i) *f[i] = std::atoi(m[static_cast<size_t>(i) + 1].c_str());
            } else {
                // An attribute joins the pending chain, and f1 to f7 keep the symbol's values so
                // that CreeEntite still finds its block. With nothing pending it starts a chain of
                // its own and is later read as a text.
                _UENT* a = entite ? e_ajoute(1, e_principal(entite)) : e_alloc(1, nullptr);
                if (a) entite = a;
                compte_points = 0;
            }
            continue;
        }
        _print("\n Code KLT/ALT :%d Inconnu ", code);
    }
    // An entity still pending when the file stops without its end mark is released, not made.
    libereChaine(entite);
    LibereWau();
    std::fclose(flux);
    flux = nullptr;
    retireTravail();
    return crees_;
}

