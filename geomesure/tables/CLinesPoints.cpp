/*
 * Keeps points sorted by name with fCompareNomPoint, so that Find can search by halves and give
 * the place where a missing name belongs. Add(CLineBuf*, int) takes that place to ajouteTrie,
 * which inserts, merges, replaces or refuses according to the flags. While a file of the own
 * format loads, records with non-zero flags wait in m_Differes, and resoudDifferes sorts and folds
 * them in one go afterwards. Flag 4 of the table's m_Flags says that the order is in doubt: Find
 * then calls VerfyAndSortNames first. The rest computes on the points, prints them or imports them
 * from a text file.
 */
#include "geomesure/tables/CLinesPoints.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "fundal/console/console.h"
#include "fundal/geometry/angles.h"
#include "fundal/strings/NumText.h"
#include "fundal/strings/STR.h"
#include "fundal/system/DOS.h"
#include "geomesure/commun/fichiers.h"
#include "geomesure/commun/nombres.h"
#include "geomesure/formats/CDialExportTopo.h"
#include "geomesure/formats/lecteurs.h"
#include "geomesure/params/VAdudCodes.h"
#include "geomesure/tables/CCodeArray.h"
#include "geomesure/tables/CodeChamp.h"
#include "platform/sys/files.h"

namespace {

bool chiffre(char c) { return c >= '0' && c <= '9'; }

// atoi's reading (blanks, a sign, digits), saturated instead of
// overflowing.
long long entier(const char* s)
{
    while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
    const bool negatif = *s == '-';
    if (*s == '-' || *s == '+') ++s;
    long long n = 0;
    // Digits stop counting once n has reached 1e17, that is after 18 significant digits, so n
    // stays far below the limit of long long. Longer numbers that share those 18 digits compare as
    // equal.
    for (; chiffre(*s); ++s)
        if (n < 100000000000000000LL) n = n * 10 + (*s - '0');
    return negatif ? -n : n;
}

void signaleDouble(const char* nom)
{
    mprintf("\nPoint '%s' en double : seul le premier est gardé", nom);
}

}  // namespace

// Skips the common start, compares the first numbers met by value, then the remaining text byte by
// byte. "P2" comes before "P10" because 2 < 10, and "P02" equals "P2", which makes them the same
// point for Find and Add. Only that first number counts by value: for "P1A2" and "P1A10" the rests
// "A2" and "A10" are compared as text, so "P1A10" comes first.
int fCompareNomPoint(const char* a, const char* b)
{
    if (!a && !b) return 0;
    if (!a) return -1;
    if (!b) return 1;
    while (*a && *b) {
        if (chiffre(*a) && chiffre(*b)) break;
        // Read as signed, bytes from 128 up are negative and sort before the ASCII characters in
        // this part, while strcmp at the end puts them after. Saved name orders depend on both.
        const signed char ca = static_cast<signed char>(*a), cb = static_cast<signed char>(*b);
        if (ca != cb) return ca < cb ? -1 : 1;
        ++a;
        ++b;
    }
    const long long na = entier(a), nb = entier(b);
    if (na != nb) return na < nb ? -1 : 1;
    while (chiffre(*a)) ++a;
    while (chiffre(*b)) ++b;
    const int c = std::strcmp(a, b);  // bytes as unsigned
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

CLinesPoints::CLinesPoints(CWnd* owner)
{
    m_pOwner = owner;
    m_Separ = ';';
}

CLinesPoints::~CLinesPoints()
{
    // Records still queued are not in the array yet, so the base destructor would not reach them.
    for (CLinePoint* r : m_Differes) delete r;
}

CLineBuf* CLinesPoints::NewLineBuf(int size) { return new CLinePoint(this, size); }

CLinePoint* CLinesPoints::operator[](int index)
{
    return static_cast<CLinePoint*>(CLinesBuf::operator[](index));
}

CLinePoint* CLinesPoints::At(unsigned int index) const
{
    return static_cast<CLinePoint*>(LigneAt(static_cast<int>(index)));
}

CLinePoint* CLinesPoints::Find(const char* name, int* pos)
{
    // An empty name is not searched; the position given is the end of the table.
    if (!name || !*name) {
        if (pos) *pos = GetSize();
        return nullptr;
    }
    if (m_Flags & 4) VerfyAndSortNames();
    // The place sought stays strictly above lo and at most at hi. Looking for "B" among "A", "C":
    // mid 0 moves lo to 0, mid 1 moves hi to 1, and position 1 is where "B" has to be inserted.
    int lo = -1, hi = GetSize();
    while (hi - lo >= 2) {
        const int mid = (lo + hi) / 2;
        CLinePoint* p = static_cast<CLinePoint*>(GetAt(mid));
        const int c = fCompareNomPoint(name, p->m_Nom);
        if (c == 0) {
            // A caller asking for the position gets a devalidated point too, since it must know
            // that the name is taken. Without pos, such a point counts as absent.
            if (pos) {
                *pos = mid;
                return p;
            }
            return (p->m_Flags & 1) ? nullptr : p;
        }
        if (c < 0) hi = mid;
        else lo = mid;
    }
    if (pos) *pos = hi;
    return nullptr;
}

// pos and existant must come from a Find of this same name with no change to the table since. With
// an existing point, flag 8 refuses the new one, flag 2 updates the old one from it, and otherwise
// the new one takes its place, after an UpdateFrom of the old one with flag 4. Null leaves r with
// the caller; after a merge r is deleted and only the returned pointer may be used.
CLinePoint* CLinesPoints::ajouteTrie(CLinePoint* r, int flags, int pos, CLinePoint* existant)
{
    if (!existant) {
        CPtrArray::InsertAt(pos, r);
        for (int i = GetSize() - 1; i >= pos; --i) static_cast<CLineBuf*>(GetAt(i))->m_Index = i;
        m_Flags |= 3;
        return r;
    }
    // Takes back the step the caller added to m_Compteur beforehand, so a name already there
    // leaves the change counter as it was.
    --m_Compteur;
    if (flags & 8) return nullptr;
    if (flags & 2) {
        existant->UpdateFrom(r);
        delete r;
        return existant;
    }
    if (flags & 4) r->UpdateFrom(existant);
    SetAt(pos, r);
    r->m_Index = pos;
    if (!m_bNoDelete) delete existant;
    m_Flags |= 3;
    return r;
}

CLineBuf* CLinesPoints::Add(CLineBuf* record, int flags)
{
    if (!record || record->GetTypeLineBuf() != 2) return nullptr;
    CLinePoint* r = static_cast<CLinePoint*>(record);
    // A point without a name has no place in the order. It is refused, and stays the property of
    // the caller.
    if (!r->m_Nom[0]) return nullptr;
    r->m_pOwner = this;
    // The queue owns the record from here on. Its flags are kept beside it at the same index,
    // because duplicates are settled only in resoudDifferes.
    if (m_Differe && flags) {
        m_Differes.push_back(r);
        m_DrapeauxDifferes.push_back(flags);
        return r;
    }
    int pos = 0;
    CLinePoint* existant = Find(r->m_Nom, &pos);
    ++m_Compteur;
    // With flags 0 the point goes to the end without regard to order or to a point of the same
    // name, so the caller has to supply names already in order or have the table sorted before
    // names are searched.
    if (flags == 0) {
        CPtrArray::Add(r);
        m_Flags |= 3;
        return r;
    }
    return ajouteTrie(r, flags, pos, existant);
}

CLinePoint* CLinesPoints::Add(const char* name, CPoint3d* xyz, CPoint3d* rms)
{
    if (!name || !*name) return nullptr;
    int pos = 0;
    CLinePoint* p = Find(name, &pos);
    if (!p) {
        p = new CLinePoint(this, 0);
        p->SetNom(name);
        std::strcpy(p->m_Type, "??");
        // Counted here because ajouteTrie leaves that to its caller. Calling it directly also puts
        // the point in the table at once, even while other additions are being queued.
        ++m_Compteur;
        ajouteTrie(p, 1, pos, nullptr);
    }
    // An existing point, devalidated or not, takes the given values; a null argument leaves that
    // part untouched.
    if (xyz) p->m_Pt = *xyz;
    if (rms) p->m_Emq = *rms;
    return p;
}

namespace {

using Differe = std::pair<CLinePoint*, int>;

// Stable merge sort by name, safe whatever the comparison answers.
void trieStable(std::vector<Differe>& v)
{
    std::vector<Differe> tampon(v.size());
    // Sorted runs double in width at each pass: five records need widths 1, 2 and 4.
    for (std::size_t largeur = 1; largeur < v.size(); largeur *= 2) {
        for (std::size_t debut = 0; debut < v.size(); debut += 2 * largeur) {
            const std::size_t milieu = std::min(debut + largeur, v.size());
            const std::size_t fin = std::min(debut + 2 * largeur, v.size());
            std::size_t i = debut, j = milieu, k = debut;
            // The right-hand record goes first only when strictly smaller. Equal names thus keep
            // the order of the file, on which the folding of duplicates relies.
            while (i < milieu && j < fin)
                tampon[k++] = fCompareNomPoint(v[j].first->m_Nom, v[i].first->m_Nom) < 0 ? v[j++]
                                                                                         : v[i++];
            while (i < milieu) tampon[k++] = v[i++];
            while (j < fin) tampon[k++] = v[j++];
        }
        v.swap(tampon);
    }
}

}  // namespace

void CLinesPoints::resoudDifferes()
{
    std::vector<Differe> liste;
    for (std::size_t i = 0; i < m_Differes.size(); ++i)
        liste.emplace_back(m_Differes[i], m_DrapeauxDifferes[i]);
    // Emptied before the records are placed, as liste now holds them. m_Differe must already be
    // false, or the Add calls below would queue them again.
    m_Differes.clear();
    m_DrapeauxDifferes.clear();
    if (GetSize()) {  // records already there: one by one
        for (const Differe& d : liste)
            if (!Add(d.first, d.second)) {
                signaleDouble(d.first->m_Nom);
                delete d.first;
            }
        return;
    }
    trieStable(liste);
    // Each run of equal names folds as successive additions would.
    for (std::size_t i = 0; i < liste.size();) {
        // courant is the survivor of its run so far. For three lines named "A", a second with flag
        // 8 is reported and deleted, and a third with flag 2 is then merged into the first.
        CLinePoint* courant = liste[i].first;
        std::size_t j = i + 1;
        for (; j < liste.size() && fCompareNomPoint(liste[j].first->m_Nom, courant->m_Nom) == 0;
             ++j) {
            CLinePoint* r = liste[j].first;
            const int f = liste[j].second;
            if (f & 8) {
                signaleDouble(r->m_Nom);
                delete r;
            } else if (f & 2) {
                courant->UpdateFrom(r);
                delete r;
            } else {
                if (f & 4) r->UpdateFrom(courant);
                delete courant;
                courant = r;
            }
        }
        // Names come out ascending and each run gives one record, so appending keeps the order
        // without any search or shifting.
        courant->m_Index = CPtrArray::Add(courant);
        ++m_Compteur;
        i = j;
    }
    if (GetSize()) m_Flags |= 3;
}

int CLinesPoints::LoadFromFile(const char* path, int flags)
{
    std::string ext = path ? DOS::GetPName(path, "E") : "";
    STR::Majuscules(ext.data());
    // This test must match the choice of the own format in CLinesBuf::LoadFromFile. Queuing avoids
    // shifting and renumbering the end of the array for each line read.
    const bool propre =
        !(flags & 0x10000) && ext != ".CSV" && ext != ".GSI" && ext != ".T" && ext != ".L";
    m_Differe = propre;
    int n = CLinesBuf::LoadFromFile(path, flags);
    m_Differe = false;
    // The base method counted the table while the records were still queued, so the number is
    // taken again once they are placed.
    if (!m_Differes.empty()) {
        resoudDifferes();
        n = GetSize();
    }
    return n;
}

int CLinesPoints::Remove(CLinePoint* rec)
{
    bool trouve = false;
    // Each slot holding this address is removed, going backwards so that the indexes still to
    // visit do not move. The record is deleted once, after the loop.
    for (int i = GetSize() - 1; i >= 0; --i) {
        if (GetAt(i) != rec) continue;
        CPtrArray::RemoveAt(i);
        ++m_Compteur;
        UpdateIndex(i);
        trouve = true;
    }
    if (trouve && !m_bNoDelete) delete rec;
    return 0;
}

int CLinesPoints::Remove(int i)
{
    if (i < 0 || i >= GetSize()) return -1;
    if (!m_bNoDelete) delete static_cast<CLineBuf*>(GetAt(i));
    CPtrArray::RemoveAt(i);
    ++m_Compteur;
    return i;
}

int CLinesPoints::Remove(const char* name)
{
    int pos = 0;
    // Passing pos lets a devalidated point be removed by name as well.
    if (!Find(name, &pos)) return -1;
    ++m_Compteur;
    return Remove(pos);
}

// Takes out each neighbouring pair that is not strictly ascending, then adds these points again by
// search. For 1, 5, 3, 4 the pair 5, 3 leaves, 1, 4 remain, and the additions give 1, 4, 5 and
// then 1, 3, 4, 5. The answer is the number of pairs taken out, here 1; 0 means that the order was
// already right.
int CLinesPoints::VerfyAndSortNames()
{
    const int marque = m_bNoDelete;
    m_bNoDelete = 1;
    m_Flags &= ~4u;  // Add below searches: no second sort from there
    std::vector<CLinePoint*> cote;
    int paires = 0;
    int i = 0;
    while (i + 1 < GetSize()) {
        CLinePoint* a = static_cast<CLinePoint*>(GetAt(i));
        CLinePoint* b = static_cast<CLinePoint*>(GetAt(i + 1));
        if (fCompareNomPoint(a->m_Nom, b->m_Nom) < 0) {
            ++i;
            continue;
        }
        cote.push_back(a);
        cote.push_back(b);
        CPtrArray::RemoveAt(i, 2);
        m_Compteur += 2;
        ++paires;
        // Removing the pair brings two new neighbours together, so the walk steps back one place
        // to compare them. The additions below need what is left to be strictly ascending.
        if (i > 0) --i;
    }
    m_bNoDelete = marque;
    // Back in the order they were taken out, so that of two equal names
    // the first stays; the other is reported.
    for (CLinePoint* r : cote) {
        // Flags 9 are 1 and 8: a name already back in the table refuses the second point, which
        // still belongs to this method and is deleted below unless the table is a view.
        if (Add(r, 9)) continue;
        signaleDouble(r->m_Nom);
        if (!m_bNoDelete) delete r;
    }
    return paires;
}

int CLinesPoints::AddListCodes(CCodeArray& codes)
{
    CLinesBuf::AddListCodes(codes);
    for (const char* c : {"No", "_X", "_Y", "_Z", "mX", "mY", "mZ", "mH", "mV", "mD", "nP", "nZ", "eM"})
        if (codes.Find(c) < 0) codes.Add(CCodeArray::CodeDe(c));
    return codes.GetSize();
}

CPoint3d CLinesPoints::Barycentre()
{
    CPoint3d s;
    for (int i = 0; i < GetSize(); ++i) s += At(static_cast<unsigned>(i))->m_Pt;
    // Devalidated points count in the mean too. An empty table skips the division and gives the
    // starting point s.
    return GetSize() ? s / GetSize() : s;
}

double CLinesPoints::distMax(int i, int& far)
{
    if (!GetSize()) return -1.0;
    const CPoint3d& p = At(static_cast<unsigned>(i))->m_Pt;
    // Starting at -1 lets the distance 0 of the point to itself count, so far is set even when all
    // points coincide and the answer is then 0. Only an empty table answers -1.
    double max = -1.0;
    for (int j = 0; j < GetSize(); ++j) {
        const double d = p.dist3dTo(At(static_cast<unsigned>(j))->m_Pt);
        if (d > max) {
            max = d;
            far = j;
        }
    }
    return max;
}

double CLinesPoints::surfMax(int& a, int& b, int& c)
{
    if (!GetSize()) return -1.0;
    double max = -1.0;
    const CPoint3d& pa = At(static_cast<unsigned>(a))->m_Pt;
    const CPoint3d& pb = At(static_cast<unsigned>(b))->m_Pt;
    for (int j = 0; j < GetSize(); ++j) {
        // The two given corners are skipped. With no other point in the table c is left alone and
        // the answer is -1.
        if (j == a || j == b) continue;
        const double s = pa.surf3dTo(pb, At(static_cast<unsigned>(j))->m_Pt);
        if (s > max) {
            max = s;
            c = j;
        }
    }
    return max;
}

// Goes from point 0 to the farthest point a, from a to its farthest point b, then takes as c the
// point giving the largest surface. With (0,0), (4,0), (10,0), (5,3) this gives a = 2, b = 0, c =
// 3. It is a quick choice and not a search through all triangles. The indexes are to be used only
// when the answer is 1.
int CLinesPoints::TriangleMax(int& a, int& b, int& c)
{
    a = 0;
    b = c = -1;
    if (GetSize() < 3) {
        mprintf("Arret : il y a moins de 3 points pour le Calcul d'un triangle max");
        return 0;
    }
    int loin = 0;
    // Written as "not greater than 0" so that a distance that is not a number stops the
    // computation too.
    if (!(distMax(0, loin) > 0)) {
        mprintf("Arret : les points sont confondus pour le Calcul d'un triangle max");
        return 0;
    }
    a = loin;
    distMax(a, b);
    if (!(surfMax(a, b, c) > 0)) {
        mprintf("Arret : les points sont alignés pour le Calcul d'un triangle max");
        return 0;
    }
    return 1;
}

void CLinesPoints::Mprint(int n, ...)
{
    std::vector<int> codes;
    va_list args;
    va_start(args, n);
    // The arguments are read as int, so the caller must pass at least n of them, each an int code.
    for (int i = 0; i < n; ++i) codes.push_back(va_arg(args, int));
    va_end(args);
    g_VAdudCodes.Load();
    std::string ligne;
    for (int code : codes) {
        const int k = g_VAdudCodes.Find(code);
        ligne += fundal::formatC("%15s", k >= 0 ? g_VAdudCodes.GetTitre(k) : "");
    }
    mprintf("%s\n", ligne.c_str());
    for (int i = 0; i < GetSize(); ++i) {
        ligne.clear();
        for (int code : codes) ligne += fundal::formatC("%15s", At(static_cast<unsigned>(i))->GetValuePtr(code));
        mprintf("%s\n", ligne.c_str());
    }
}

int CLinesPoints::InitCompteur()
{
    for (int i = 0; i < GetSize(); ++i) {
        CLinePoint* p = At(static_cast<unsigned>(i));
        p->nG0 = p->nAH = p->nDist = p->nDZ = 0;
        p->eM = 0;
    }
    return GetSize();
}

void CLinesPoints::EraseTraitePtr(void (*release)(void*&))
{
    for (int i = 0; i < GetSize(); ++i) {
        CLinePoint* p = At(static_cast<unsigned>(i));
        // release receives the pointer itself by reference. Without a release function the
        // pointers are only forgotten, so the work data must then be freed by whoever else holds
        // it.
        if (release && p->m_pTraite) release(p->m_pTraite);
        p->m_pTraite = nullptr;
    }
}

namespace {

// Runs of two blanks shrunk to one until none is left.
std::string reduitBlancs(std::string s)
{
    for (std::size_t p; (p = s.find("  ")) != std::string::npos;) s.erase(p, 1);
    return s;
}

std::string sansBlancsAutour(const std::string& s)
{
    const std::size_t d = s.find_first_not_of(" \t");
    if (d == std::string::npos) return {};
    return s.substr(d, s.find_last_not_of(" \t") - d + 1);
}

// Counts the characters other than digits in the first three lines and takes the most frequent one
// besides blank and point; ';' wins a tie. The blank needs more than three times that count.
// "1;10.5;20.25;3" gives ';', while "1 10.5 20.25 3" has no other candidate, so its three blanks
// win over 0.
char choisitSeparateur(const std::vector<std::string>& lignes)
{
    long compte[256] = {};
    for (std::size_t i = 0; i < lignes.size() && i < 3; ++i)
        for (char c : reduitBlancs(lignes[i]))
            if (!chiffre(c)) ++compte[static_cast<unsigned char>(c)];
    unsigned char choix = ';';
    for (int c = 0; c < 256; ++c)
        if (c != ' ' && c != '.' && compte[c] > compte[choix]) choix = static_cast<unsigned char>(c);
    if (compte[static_cast<unsigned char>(' ')] > 3 * compte[choix]) return ' ';
    return static_cast<char>(choix);
}

}  // namespace

int CLinesPoints::ImportPointsTxt(const char* file, const char* format, char separator)
{
    std::string texte;
    if (!file || !geomesure::litTexte(file, texte)) return -1;
    std::string f = format ? format : "";
    // A format shorter than three characters cannot name a usable column list, so the export
    // settings are tried next and then the fixed list.
    if (f.size() < 3) f = g_DialExportTopo.m_ImportPoint;
    if (f.size() < 3) f = "No,_X,_Y,_Z,04,mX,mY,mZ";
    std::string propre;
    // Blanks go, ';' counts as ',', and what stands before '=' is dropped: "PT=No; _X; _Y" is read
    // as "No,_X,_Y".
    for (char c : f)
        if (c != ' ' && c != '\t') propre += c == ';' ? ',' : c;
    if (const std::size_t egal = propre.find('='); egal != std::string::npos)
        propre = propre.substr(egal + 1);
    std::vector<std::string> colonnes = geomesure::decoupe(propre, ',');
    if (colonnes.size() > 100) colonnes.resize(100);

    // base is the highest number that a name in the table starts with, 0 if there is none. With
    // points "7" and "12" the first unnamed line becomes "13".
    long long base = 0;
    for (int i = 0; i < GetSize(); ++i) {
        const long long n = std::atoi(At(static_cast<unsigned>(i))->m_Nom);
        if (n > base) base = n;
    }
    const std::vector<std::string> lignes = geomesure::lignesDe(texte);
    if (!separator) separator = choisitSeparateur(lignes);
    // A comma cannot both separate fields and belong to a number, so virgule is false when it is
    // the separator.
    const bool virgule = separator != ',';
    std::vector<int> codes;
    bool connu = false;
    g_VAdudCodes.Load();
    for (const std::string& c : colonnes) {
        // An empty column name gives code 0, and the loops below pass over the field in that
        // position.
        codes.push_back(c.empty() ? 0 : __Code(c.c_str()));
        if (codes.back())
            connu = connu || g_VAdudCodes.Find(codes.back()) >= 0 || geomesure::codeNumerique(codes.back());
    }

    if (!connu) {
        geomesure::aucunEnregistrement(file, "aucun code connu dans le format des colonnes");
        return 0;
    }
    geomesure::ChampsRefuses refuses;
    geomesure::Homonymes homonymes(*this);
    bool premiere = true;
    int gardes = 0;
    for (std::size_t n = 0; n < lignes.size(); ++n) {
        const int numero = static_cast<int>(n) + 1;
        const std::string ligne = reduitBlancs(sansBlancsAutour(lignes[n]));
        if (ligne.empty()) continue;  // a blank line is no point
        const std::vector<std::string> champs = geomesure::decoupe(ligne, separator);
        if (premiere) {
            premiere = false;
            // A head: numeric fields present and none of them a number.
            int numeriques = 0, nombres = 0;
            // Only the first line that is not blank is tested. With columns No, _X, _Y, a line
            // "No;X;Y" has two numeric fields and no number, so it is skipped; a single readable
            // number would make it a point.
            for (std::size_t k = 0; k < champs.size() && k < codes.size(); ++k) {
                if (!codes[k] || !geomesure::codeNumerique(codes[k])) continue;
                ++numeriques;
                std::string v;
                if (geomesure::nombreEntier(champs[k], virgule, v)) ++nombres;
            }
            if (numeriques && !nombres) {
                mprintf("\nLigne %d : ligne d'en-tête non reprise : %s", numero, ligne.c_str());
                continue;
            }
        }
        CLinePoint* r = static_cast<CLinePoint*>(NewLineBuf(static_cast<int>(ligne.size())));
        int recus = 0;
        for (std::size_t k = 0; k < champs.size() && k < codes.size(); ++k) {
            if (!codes[k]) continue;
            std::string v = sansBlancsAutour(champs[k]);
            // A numeric field that does not read as a number is left out, but the point keeps its
            // other values. The refusal is noted only if the field held some text.
            if (geomesure::codeNumerique(codes[k]) && !geomesure::nombreEntier(v, virgule, v)) {
                if (!v.empty()) refuses.Note(numero, codes[k], v);
                continue;
            }
            if (r->SetValue(codes[k], v.c_str())) ++recus;
        }
        if (!recus) {  // nothing of a point on the line
            delete r;
            continue;
        }
        if (!r->m_Nom[0]) r->SetNom(std::to_string(++base).c_str());
        // Noted before the Add, because flag 2 merges a point of a known name into the existing
        // one and deletes r.
        homonymes.Note(r, numero);
        // A merged line answers the existing point and counts too, so the result is the number of
        // lines taken and can exceed the number of new points.
        if (Add(r, 3)) ++gardes;
        else delete r;
    }
    refuses.Fin(file);
    homonymes.Fin(file);
    if (!gardes)
        geomesure::aucunEnregistrement(file, "aucune ligne ne donne de point nommé");
    return gardes;
}
