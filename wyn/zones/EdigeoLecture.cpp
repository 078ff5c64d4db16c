// EDIGEO field reader, joined entries and the records of a vector file.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "fundal/strings/NumText.h"
#include "platform/sys/paths.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Objets.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/PolyRecords.h"
#include "wyn/styles/CWauElement.h"
#include "wyn/styles/wau_jeu.h"
#include "wyn/zones/Edigeo.h"
#include "wyn/zones/EdigeoOutils.h"

namespace {

// LitChamp compares these with the first four characters of a line as pack builds them, so both
// must put the characters in the same byte order.
constexpr int32_t RTYS = edi_code("RTYS"), RIDS = edi_code("RIDS"), SCPC = edi_code("SCPC"), CORC = edi_code("CORC"),
                  FTPC = edi_code("FTPC"), ATPC = edi_code("ATPC"), ATVC = edi_code("ATVC"), TEXT = edi_code("TEXT"),
                  QACS = edi_code("QACS"), TRLS = edi_code("TRLS"), LONS = edi_code("LONS");

// Must agree with pack(champ, 3), since LitEnregistrements compares the two: "PNO" gives 0x504E4F
// in both. The array size of 4 counts the terminating zero, so only three-letter literals compile.
constexpr int32_t type3(const char (&c)[4])
{
    return (int32_t)((uint32_t)(unsigned char)c[0] << 16 | (uint32_t)(unsigned char)c[1] << 8 | (unsigned char)c[2]);
}

// The first character ends up in the highest byte. A text shorter than n is padded with zero
// bytes, so "AB" packed on three gives 0x414200 and cannot match a full three-letter type.
int32_t pack(std::string_view t, int n)
{
    uint32_t c = 0;
    for (int i = 0; i < n; ++i) c = c << 8 | (i < (int)t.size() ? (unsigned char)t[i] : 0u);
    return (int32_t)c;
}

bool commence(std::string_view t, std::string_view p) { return t.substr(0, p.size()) == p; }

// The separator follows every field, the last included. indexe and champs both rely on that: a
// field with no separator after it is neither indexed nor listed.
void joint(std::string& e, std::string_view champ)
{
    e.append(champ);
    e += EDI_SEP;
}

}  // namespace

using namespace edigeo;

// The low byte of n is the zero-based field number between semicolons; bit 0x100 also strips a
// trailing "_id". From "a;b;c;SECTION_id", n = 3 gives "SECTION_id" and returns 10, while 3 |
// 0x100 gives "SECTION" and returns 7. A missing field returns -1 with cible empty; a field that
// is present but empty returns 0.
int edi_champ(std::string_view texte, int n, std::string& cible)
{
    cible.clear();
    const int numero = n & 0xff;
    size_t debut = 0;
    for (int i = 0; i < numero; ++i) {
        size_t p = texte.find(';', debut);
        if (p == std::string_view::npos) return -1;
        debut = p + 1;
    }
    size_t fin = texte.find(';', debut);
    if (fin == std::string_view::npos) fin = texte.size();
    cible.assign(texte.substr(debut, fin - debut));
    if ((n & 0x100) && cible.size() >= 3 && cible.compare(cible.size() - 3, 3, "_id") == 0)
        cible.resize(cible.size() - 3);
    return (int)cible.size();
}

// When the entry has fewer than n separators the result points at its terminating zero, so a
// following edi_copie_champ yields an empty string rather than reading past the end.
const char* edi_saute_champs(const char* entree, int n)
{
    const char* p = entree;
    for (int i = 0; i < n; ++i) {
        const char* s = std::strchr(p, EDI_SEP);
        if (!s) return p + std::strlen(p);
        p = s + 1;
    }
    return p;
}

int edi_copie_champ(const char* p, std::string& cible)
{
    const char* s = std::strchr(p, EDI_SEP);
    size_t n = s ? (size_t)(s - p) : std::strlen(p);
    cible.assign(p, n);
    return (int)n;
}

std::string edi_premier_champ(const char* entree)
{
    std::string t;
    edi_copie_champ(entree, t);
    return t;
}

// --- CEdiStringArray

std::uint32_t CEdiStringArray::hache(std::string_view cle)
{
    // The upper half is folded into the lower so that the 32 bits kept in a slot depend on the
    // whole hash.
    const size_t h = std::hash<std::string_view>{}(cle);
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

// A slot holds no copy of its key, only its length and the number of an entry that starts with it.
// The text of entry premier must therefore stay unchanged as long as the slot names it.
bool CEdiStringArray::meme_cle(const Case& c, std::string_view cle) const
{
    return c.longueur == cle.size() && std::memcmp(entrees_[c.premier].data(), cle.data(), cle.size()) == 0;
}

// Linear probing from the key's home slot. The result is either the key's slot or the empty slot
// where it would go, so callers must test premier; npos comes back only while the table has no
// slots. The loop ends because agrandit leaves at least a quarter of the slots empty, and the mask
// works because the size is a power of two.
size_t CEdiStringArray::trouve(std::string_view cle, std::uint32_t h) const
{
    if (cases_.empty()) return npos;
    const size_t masque = cases_.size() - 1;
    for (size_t i = h & masque;; i = (i + 1) & masque) {
        const Case& c = cases_[i];
        if (c.premier < 0) return i;
        if (c.h == h && meme_cle(c, cle)) return i;
    }
}

void CEdiStringArray::agrandit(size_t pour)
{
    // At most three slots in four full.
    size_t taille = cases_.empty() ? 16 : cases_.size();
    while (pour * 4 > taille * 3) taille *= 2;
    // With 16 slots, 12 keys fit (48 > 48 is false); asking for a 13th gives 52 > 48 and doubles
    // the table to 32.
    if (taille == cases_.size()) return;
    std::vector<Case> anciennes(taille);
    anciennes.swap(cases_);
    const size_t masque = taille - 1;
    for (const Case& c : anciennes) {
        if (c.premier < 0) continue;
        // The keys are already distinct, so the first free slot will do and no text is compared.
        size_t i = c.h & masque;
        while (cases_[i].premier >= 0) i = (i + 1) & masque;
        cases_[i] = c;
    }
}

void CEdiStringArray::retire_case(size_t i)
{
    // Backward shift: a later slot of the run moves up unless its home lies
    // cyclically in (i, j].
    const size_t masque = cases_.size() - 1;
    // The list is emptied but stays in suites_, since other slots refer to their lists by
    // position; its number is recycled by suite_de.
    if (cases_[i].suite >= 0) {
        suites_[cases_[i].suite].clear();
        suites_libres_.push_back(cases_[i].suite);
    }
    for (size_t j = i;;) {
        j = (j + 1) & masque;
        if (cases_[j].premier < 0) break;
        const size_t k = cases_[j].h & masque;
        // reste is true when the slot's home k lies after the hole, so that a probe from k never
        // crosses it. With 16 slots, hole i = 14 and j = 1, a key with home 15 stays, while one
        // with home 13 moves to 14; left in place, it would be lost behind the empty slot.
        const bool reste = i <= j ? (i < k && k <= j) : (i < k || k <= j);
        if (!reste) {
            cases_[i] = cases_[j];
            i = j;
        }
    }
    cases_[i] = Case{};
    --pleines_;
}

// The reference points into suites_, which can be reallocated when another list is created, so it
// must be used before the next call.
std::vector<int>& CEdiStringArray::suite_de(Case& c)
{
    if (c.suite < 0) {
        if (!suites_libres_.empty()) {
            c.suite = suites_libres_.back();
            suites_libres_.pop_back();
        } else {
            c.suite = (int)suites_.size();
            suites_.emplace_back();
        }
    }
    return suites_[c.suite];
}

void CEdiStringArray::vide_index()
{
    std::fill(cases_.begin(), cases_.end(), Case{});
    pleines_ = 0;
    suites_.clear();
    suites_libres_.clear();
}

// Keeps two rules for each key: premier is the lowest entry number holding it, and the suite lists
// the other numbers in ascending order. ChercheChamp and Toutes depend on this order. Indexing the
// same entry twice changes nothing.
void CEdiStringArray::indexe(int i)
{
    const std::string& e = entrees_[i];
    size_t s = e.find(EDI_SEP);
    if (s == std::string::npos) return;  // a search needs the separator after the field
    const std::string_view cle(e.data(), s);
    const std::uint32_t h = hache(cle);
    // Growth comes before the search, because rehashing would make a slot number found earlier
    // wrong; it also gives the very first key a table to be searched in.
    agrandit(pleines_ + 1);
    Case& c = cases_[trouve(cle, h)];
    if (c.premier < 0) {
        c = Case{h, static_cast<std::uint32_t>(s), i, -1};
        ++pleines_;
    } else if (i < c.premier) {
        const int ancien = c.premier;
        c.premier = i;
        std::vector<int>& suite = suite_de(c);
        suite.insert(suite.begin(), ancien);
    } else if (i != c.premier) {
        std::vector<int>& suite = suite_de(c);
        auto at = std::lower_bound(suite.begin(), suite.end(), i);
        if (at == suite.end() || *at != i) suite.insert(at, i);
    }
}

// Must run while the entry still has its old text, as the key is read from it. If the entry was
// premier, the next lowest number takes its place; if no other entry holds the key, the whole slot
// is removed.
void CEdiStringArray::desindexe(int i)
{
    const std::string& e = entrees_[i];
    size_t s = e.find(EDI_SEP);
    if (s == std::string::npos) return;
    const std::string_view cle(e.data(), s);
    const size_t n = trouve(cle, hache(cle));
    if (n == npos || cases_[n].premier < 0) return;
    Case& c = cases_[n];
    if (c.premier == i) {
        if (c.suite < 0 || suites_[c.suite].empty()) {
            retire_case(n);
            return;
        }
        std::vector<int>& suite = suites_[c.suite];
        c.premier = suite.front();
        suite.erase(suite.begin());
        return;
    }
    if (c.suite < 0) return;
    std::vector<int>& suite = suites_[c.suite];
    auto at = std::lower_bound(suite.begin(), suite.end(), i);
    if (at != suite.end() && *at == i) suite.erase(at);
}

int CEdiStringArray::Add(std::string entree)
{
    entrees_.push_back(std::move(entree));
    indexe((int)entrees_.size() - 1);
    return (int)entrees_.size() - 1;
}

void CEdiStringArray::SetAt(int i, std::string entree)
{
    // The order matters: the old key is read from the entry before it is overwritten, and the new
    // one only after.
    desindexe(i);
    entrees_[i] = std::move(entree);
    indexe(i);
}

void CEdiStringArray::RetireVides()
{
    entrees_.erase(std::remove_if(entrees_.begin(), entrees_.end(), [](const std::string& e) { return e.empty(); }),
                   entrees_.end());
    // Erasing entries renumbers those behind them, so each number held in the index is stale and
    // it is rebuilt from nothing. Any entry number a caller kept from before is stale too.
    vide_index();
    for (int i = 0; i < (int)entrees_.size(); ++i) indexe(i);
}

void CEdiStringArray::RemoveAll()
{
    entrees_.clear();
    cases_.clear();
    pleines_ = 0;
    suites_.clear();
    suites_libres_.clear();
}

// Gives the lowest entry number whose first field equals champ, or -1. An absent key lands on an
// empty slot, whose premier is already negative.
int CEdiStringArray::ChercheChamp(std::string_view champ) const
{
    const size_t n = trouve(champ, hache(champ));
    return n == npos ? -1 : cases_[n].premier;
}

// The numbers come out ascending and in a vector of their own, so a caller may empty entries while
// walking through them.
std::vector<int> CEdiStringArray::Toutes(std::string_view champ) const
{
    const size_t n = trouve(champ, hache(champ));
    if (n == npos || cases_[n].premier < 0) return {};
    const Case& c = cases_[n];
    std::vector<int> v;
    const size_t autres = c.suite < 0 ? 0 : suites_[c.suite].size();
    v.reserve(1 + autres);
    v.push_back(c.premier);
    if (autres) v.insert(v.end(), suites_[c.suite].begin(), suites_[c.suite].end());
    return v;
}

// Joins two lists: field n of an entry from one list is looked up as the first field of the
// entries in this one.
int CEdiStringArray::Cherche(const char* cle, int n) const
{
    std::string champ;
    edi_copie_champ(edi_saute_champs(cle, n), champ);
    return ChercheChamp(champ);
}

// --- Field reader


bool CEdigeo::Ouvre(const std::string& chemin)
{
    FermeFichier();
    fichier_ = std::fopen(sys::hostPath(chemin).c_str(), "rb");
    return fichier_ != nullptr;
}

void CEdigeo::FermeFichier()
{
    if (fichier_) std::fclose(fichier_);
    fichier_ = nullptr;
}

// Reads forward until a line has the wanted code, or takes the next coded line when voulu is 0. It
// returns the code, 0 at the end of the file, or -1 when QACS closes the record first.
// "RTYSA03:PNO" gives RTYS with champ "PNO". Lines passed over are gone, so callers must ask for
// fields in the order they appear in the record.
int CEdigeo::LitChamp(int32_t voulu)
{
    if (!fichier_) return 0;
    char tampon[4096];
    for (;;) {
        ligne_.clear();
        bool lu = false;
        // A line longer than the buffer arrives in several pieces, joined here until the newline
        // or the end of the file.
        while (std::fgets(tampon, sizeof tampon, fichier_)) {
            lu = true;
            ligne_ += tampon;
            if (!ligne_.empty() && ligne_.back() == '\n') break;
        }
        if (!lu) return 0;
        while (!ligne_.empty() && (ligne_.back() == '\n' || ligne_.back() == '\r')) ligne_.pop_back();
        size_t deux_points = ligne_.find(':');
        if (deux_points == std::string::npos || deux_points == 0) continue;
        code_champ = pack(ligne_, 4);
        if (voulu == 0 || code_champ == voulu) {
            champ.assign(ligne_, deux_points + 1);
            return code_champ;
        }
        // The record's last field: what was searched for is not in it.
        if (code_champ == QACS) return -1;
    }
}

// A text without a semicolon gives the origin and leaves the extents alone. With bit 4 of options
// set, each point read widens min and max.
CPoint3d CEdigeo::LitPoint(std::string_view texte)
{
    CPoint3d p{0, 0, 0};
    size_t s = texte.find(';');
    if (s == std::string_view::npos) return p;
    std::string x(texte.substr(0, s)), y(texte.substr(s + 1));
    p.x = fundal::atofC(x.c_str());
    p.y = fundal::atofC(y.c_str());
    if (options & 4) {
        min.x = std::min(min.x, p.x);
        min.y = std::min(min.y, p.y);
        max.x = std::max(max.x, p.x);
        max.y = std::max(max.y, p.y);
    }
    return p;
}

// --- The set's header and commune.

bool CEdigeo::LitEntete(const char* entete)
{
    if (!Ouvre(entete)) return false;
    prefixe_jeu.clear();
    // The extents start inverted, so the first point measured becomes both minimum and maximum.
    min = {1e8, 1e8, 0};
    max = {-1e8, -1e8, 0};
    section.clear();
    std::string nom;
    for (int c; (c = LitChamp(0)) != 0;) {
        if (c == TRLS) {
            const std::string t = majuscules(champ);
            const size_t p = t.find("SECTION");
            if (p == std::string::npos) continue;
            // Only two characters after the word are kept and a comma among them is dropped, so a
            // one-letter section followed by a comma leaves just the letter.
            std::string s = rogne(t.substr(p + 7)).substr(0, 2);
            s.erase(std::remove(s.begin(), s.end(), ','), s.end());
            section = rogne(s);
        } else if (c == LONS) {
            nom = rogne(champ);
            // Reading stops at the first LONS, so a section title counts only if it comes before
            // the set name.
            break;
        }
    }
    FermeFichier();
    // A set name is a file name prefix beside the header, nothing else, and
    // short enough that its files' names fit a file system (each of its
    // characters can take three bytes there).
    if (nom.empty() || nom.size() > 80 || nom.find_first_of("/\\:") != std::string::npos ||
        nom.find("..") != std::string::npos)
        return false;
    prefixe_jeu = dossier(entete) + nom;
    // With no title, the section comes from the header's own name if that has eight characters
    // with at least three digits from the second on; otherwise from the last two characters of the
    // prefix.
    if (section.empty()) {
        const std::string f = sans_extension(nom_fichier(entete));
        if (f.size() == 8 && chiffres_en_tete(f.substr(1)) >= 3)
            section = f.substr(1);
        else
            section = prefixe_jeu.substr(prefixe_jeu.size() >= 2 ? prefixe_jeu.size() - 2 : 0);
    }
    // Reduces the section to its short form, and the order of the steps counts. "0000A01" loses
    // its fourth digit and becomes "000A01", then drops the final "01" to give "000A", then the
    // leading "000" to give "A". A single leading zero, as in "0A", is dropped as well.
    const size_t n = chiffres_en_tete(section);
    if (n >= 4 && section[3] == '0')
        section.erase(3, 1);
    else if (n == 1 && section[0] == '0')
        section.erase(0, 1);
    if (section.size() >= 2 && (section.compare(section.size() - 2, 2, "01") == 0 ||
                                section.compare(section.size() - 2, 2, "00") == 0))
        section.resize(section.size() - 2);
    if (section.compare(0, 3, "000") == 0) section.erase(0, 3);
    return true;
}

// Must run after LitEntete, which sets prefixe_jeu, and before LitVec, whose litFea copies
// nom_commune into the section objects. If the file does not open or has no commune object, the
// defaults stay. The search ends as soon as both a sample point and the commune have been found.
void CEdigeo::LitCommune(CPoint3d& exemple)
{
    nom_commune = "Inconnue";
    commune = "000";
    if (!Ouvre(prefixe_jeu + "S1.VEC")) return;
    bool point = false, lue = false;
    for (int c; !(point && lue) && (c = LitChamp(0)) != 0;) {
        if (c == CORC && !point) {
            const int o = options;
            // The sample point must not widen the extents, so bit 4 is cleared for this one read
            // and the options are then restored.
            options &= ~4;
            exemple = LitPoint(champ);
            options = o;
            point = true;
        } else if (c == RTYS && champ == "FEA" && !lue) {
            if (LitChamp(SCPC) <= 0 || champ.find(";COMMUNE_id") == std::string::npos) continue;
            lue = true;
            while (LitChamp(ATPC) > 0) {
                const std::string ref = champ;
                // An attribute's value is the field after its ATPC reference, with an optional
                // TEXT field between the two. Meeting QACS here means the record ended without a
                // value.
                int v = LitChamp(0);
                if (v == TEXT) v = LitChamp(0);
                if (v <= 0 || v == QACS) break;
                if (ref.find(";IDU") != std::string::npos)
                    commune = champ;
                else if (ref.find(";TEX2") != std::string::npos)
                    nom_commune = champ;
            }
        }
    }
    FermeFichier();
    std::replace(nom_commune.begin(), nom_commune.end(), '-', ' ');
}

// --- Records of a vector file

void CEdigeo::litPno(const std::string& id)
{
    if (LitChamp(SCPC) <= 0) return;
    std::string genre;
    edi_champ(champ, 3 | 0x100, genre);
    if (genre.empty() || LitChamp(CORC) <= 0) return;
    if (genre != "ID_S_PRI_NOD") {
        _print("\n PNO :'%s' non Traité", genre.c_str());
        return;
    }
    std::string e;
    joint(e, id);
    joint(e, genre);
    joint(e, champ);
    noeuds.Add(std::move(e));
}

// Sorts a relation into the list for its kind. Each entry starts with the id it will later be
// searched by: the arc, face or node for links from an object, and the second end for
// IS_S_REL_IWW.
void CEdigeo::litLnk()
{
    if (LitChamp(SCPC) <= 0) return;
    std::string nom, type1, id1, type2, id2;
    edi_champ(champ, 3, nom);
    if (LitChamp(FTPC) <= 0) return;
    edi_champ(champ, 2, type1);
    edi_champ(champ, 3, id1);
    if (LitChamp(FTPC) <= 0) return;
    edi_champ(champ, 2, type2);
    edi_champ(champ, 3, id2);
    // The prefix removed is nine characters long, so "ID_S_RCO_NOD" followed by anything is tested
    // as a name starting with NOD and ignored.
    if (commence(nom, "ID_S_RCO_")) nom.erase(0, 9);
    if (commence(nom, "NOD")) return;
    auto ajoute = [&](CEdiStringArray& liste, const std::string& a, const std::string& b) {
        std::string e;
        joint(e, a);
        joint(e, b);
        joint(e, nom);
        liste.Add(std::move(e));
    };
    // Further pointers of the record name more ends of the same object.
    auto suivants = [&](CEdiStringArray& liste) {
        std::string id;
        while (LitChamp(FTPC) > 0) {
            edi_champ(champ, 3, id);
            ajoute(liste, id, id1);
        }
    };
    // These two relations are known by name and must be tested before the types, since a link
    // between two FEA ends is dropped further down.
    if (nom == "Z_1_2_2")
        ajoute(liens_z122, id1, id2);
    else if (nom == "IS_S_REL_IWW")
        ajoute(liens_iww, id2, id1);
    else if (type1 == "FEA" && type2 == "FEA")
        return;
    else if (type1 == "PAR" && type2 == "PFE") {
        // Only arc and face are known at this point. resoutFaces replaces the face by its object
        // once the whole file has been read, so the order of the records does not matter.
        std::string e;
        joint(e, id1);
        joint(e, id2);
        liens_arc_face.Add(std::move(e));
    } else if (type1 == "FEA" && type2 == "PFE") {
        ajoute(liens_objet_face, id2, id1);
        suivants(liens_objet_face);
    } else if (type1 == "FEA" && type2 == "PNO")
        ajoute(liens_objet_noeud, id2, id1);
    else if (type1 == "FEA" && type2 == "PAR") {
        ajoute(liens_objet_arc, id2, id1);
        suivants(liens_objet_arc);
    } else
        _print("\n REL LNK :'%s' non Traité", nom.c_str());
}

// The entry is the arc's id followed by one field per point, which is why construitLignes starts
// its points at field 1. The loop runs until QACS or the end of the file.
void CEdigeo::litPar(const std::string& id)
{
    std::string e;
    joint(e, id);
    while (LitChamp(CORC) > 0) joint(e, champ);
    arcs.Add(std::move(e));
}

// Builds the entry id, genre, then one "name=value" field per attribute; the later methods count
// on attributes starting at field 2. An attribute without a value ends the list, but the object is
// still added.
void CEdigeo::litFea(const std::string& id)
{
    std::string e, genre, nom, valeur;
    joint(e, id);
    if (LitChamp(SCPC) <= 0) return;
    edi_champ(champ, 3, genre);
    joint(e, genre);
    if (genre == "SECTION_id" && nom_commune.size() > 1) joint(e, "NomC=" + nom_commune);
    while (LitChamp(ATPC) > 0) {
        edi_champ(champ, 3, nom);
        int c = LitChamp(0);
        if (c == TEXT) c = LitChamp(0);
        if (c <= 0 || c == QACS) break;
        valeur = champ;
        // Only names with this prefix also lose a final "_id": "ID_S_ATT_HEI_id" becomes "HEI",
        // while "SYM_id" keeps its ending and is searched for in that form later.
        if (commence(nom, "ID_S_ATT_")) {
            nom.erase(0, 9);
            if (nom.size() >= 3 && nom.compare(nom.size() - 3, 3, "_id") == 0) nom.resize(nom.size() - 3);
            // An ATVC value is itself a reference, of which only the fourth part is the value.
            if (c == ATVC) {
                std::string v;
                edi_champ(valeur, 3, v);
                valeur = v;
            }
        }
        joint(e, nom + "=" + valeur);
    }
    objets.Add(std::move(e));
}

// Turns each arc-face link into arc, object, relation by way of the face's object. Field 1 then
// holds the object id, as in liens_objet_arc, and construitLignes can read either list the same
// way.
void CEdigeo::resoutFaces()
{
    std::string objet, relation;
    for (int i = 0; i < liens_arc_face.GetSize(); ++i) {
        const std::string& e = liens_arc_face[i];
        int j = liens_objet_face.Cherche(e.c_str(), 1);
        if (j < 0) {
            // The link is only emptied here; removing it would shift the entries the loop has
            // still to visit. RetireVides removes them all afterwards.
            liens_arc_face.Vide(i);
            continue;
        }
        const char* f = liens_objet_face[j].c_str();
        edi_copie_champ(edi_saute_champs(f, 1), objet);
        edi_copie_champ(edi_saute_champs(f, 2), relation);
        std::string n;
        joint(n, edi_premier_champ(e.c_str()));
        joint(n, objet);
        joint(n, relation);
        liens_arc_face.SetAt(i, std::move(n));
    }
    liens_arc_face.RetireVides();
    liens_objet_face.RemoveAll();
}

bool CEdigeo::LitEnregistrements(const char* suffixe)
{
    if (!Ouvre(prefixe_jeu + suffixe + ".VEC")) return false;
    int c = LitChamp(0);
    while (c > 0) {
        if (c != RTYS) {
            c = LitChamp(0);
            continue;
        }
        type_record = pack(champ, 3);
        // The identifier must follow at once. Otherwise the field just read goes back to the top
        // of the loop unread, so that an RTYS in that place still opens its own record.
        c = LitChamp(0);
        // A record without its identifier is not read; its next field is.
        if (c != RIDS) continue;
        std::string id = champ;
        // A face needs no entry of its own: it matters only through the links that name it.
        if (type_record == type3("PFE")) {
        } else if (type_record == type3("PNO"))
            litPno(id);
        else if (type_record == type3("LNK"))
            litLnk();
        else if (type_record == type3("PAR"))
            litPar(id);
        else if (type_record == type3("FEA"))
            litFea(id);
        else
            _print("\n Objet :'%s' non Traité", id.c_str());
        // Whatever the record's reader left unread is skipped one field at a time until the next
        // RTYS.
        c = LitChamp(0);
    }
    FermeFichier();
    resoutFaces();
    return true;
}

// --- Drawing

namespace {

bool sans_casse_commence(std::string_view t, std::string_view p)
{
    if (t.size() < p.size()) return false;
    for (size_t i = 0; i < p.size(); ++i)
        if (std::toupper((unsigned char)t[i]) != std::toupper((unsigned char)p[i])) return false;
    return true;
}

// The fields of a joined entry.
std::vector<std::string> champs(const std::string& e)
{
    std::vector<std::string> v;
    size_t debut = 0;
    for (size_t s; (s = e.find(EDI_SEP, debut)) != std::string::npos; debut = s + 1) v.push_back(e.substr(debut, s - debut));
    return v;
}

}  // namespace

// Makes one polyline per arc, named after the arc's object, except that consecutive arcs of one
// building object are chained into a single polyline. Needs the links as resoutFaces leaves them.
void CEdigeo::construitLignes(const char* suffixe)
{
    std::string objet_precedent, objet;
    for (int i = 0; i < arcs.GetSize(); ++i) {
        const std::string& arc = arcs[i];
        // The object is sought through a face first, and through a direct object-arc link only
        // when that fails.
        int j = liens_arc_face.Cherche(arc.c_str(), 0);
        const CEdiStringArray* liens = &liens_arc_face;
        if (j < 0) {
            j = liens_objet_arc.Cherche(arc.c_str(), 0);
            liens = &liens_objet_arc;
        }
        int k = -1;
        if (j >= 0) {
            edi_copie_champ(edi_saute_champs((*liens)[j].c_str(), 1), objet);
            k = objets.ChercheChamp(objet);
        }
        if (k < 0) {
            _print("\n Arc :%s Sans Objet", arc.substr(0, 50).c_str());
            continue;
        }
        const std::string ltype = entite ? std::string(entite->e.ltype) : std::string();
        _UENT* dernier = entite ? entite->proprio : nullptr;
        // Joining needs the same object as the arc before, a line type starting with BATI or DUR,
        // a suffix starting with S, and a polyline whose last sub-entity is a vertex. The new
        // points are then appended to that polyline.
        if (entite && objet == objet_precedent && (commence(ltype, "BATI") || commence(ltype, "DUR")) &&
            suffixe[0] == 'S' && dernier && dernier != entite && dernier->genre == 2 && dernier->type == T_VERTEX) {
            dernier->v.forme = 2;
            dernier->v.qualificatif = 0;
            ++arcs_fusionnes;
        } else {
            if (entite && arcs_fusionnes > 0) {
                e_complete(entite);
                ent_ebati(entite, 3, nullptr);
            }
            // Writes and frees the previous polyline. It uses objet_courant for the attributes, so
            // that member may only change after this call.
            EcritObjet();
            entite = e_alloc(1, nullptr);
            if (!entite) return;
            entite->type = T_POLYLINE;
            objet_courant = objets[k];
            std::string genre;
            edi_copie_champ(edi_saute_champs(objet_courant.c_str(), 1), genre);
            e_write(entite, 6, genre.c_str());
        }
        objet_precedent = objet;
        // The separators on both sides keep a value such as 310 from matching.
        const bool sym31 = objet_courant.find("\rSYM_id=31\r") != std::string::npos;
        const size_t reserve = points_sym31.size();
        if (sym31) points_sym31.resize(reserve + 3);
        const auto points = champs(arc);
        for (size_t n = 1; n < points.size(); ++n) {
            const CPoint3d p = LitPoint(points[n]);
            _UENT* s = e_ajoute(2, entite);
            if (!s) break;
            s->type = T_VERTEX;
            s->v.pt[0] = p.x, s->v.pt[1] = p.y, s->v.pt[2] = 0;
            if (sym31 && n <= 3) points_sym31[reserve + n - 1] = p;
        }
        // construitSymbolesTextes walks this list three points at a time, so an arc without
        // exactly three points (four fields with the id) gives its reserved places back.
        if (sym31 && points.size() != 4) points_sym31.resize(reserve);
    }
    // The file's last building outline is completed as the others are.
    if (entite && arcs_fusionnes > 0) {
        e_complete(entite);
        ent_ebati(entite, 3, nullptr);
    }
    EcritObjet();
    arcs.RemoveAll();
}

// Draws an insert for each object linked to a node. Runs after construitSymbolesTextes, which
// empties the nodes it has used for texts.
void CEdigeo::construitSymbolesNoeuds()
{
    for (int i = 0; i < liens_objet_noeud.GetSize(); ++i) {
        const std::string lien = liens_objet_noeud[i];
        if (lien.empty()) continue;
        int k = objets.Cherche(lien.c_str(), 1);
        int n = noeuds.Cherche(lien.c_str(), 0);
        if (k < 0 || n < 0) {
            _print("\n LNK_PNO_FEA:'%s' Non Dessinée", lien.c_str());
            continue;
        }
        std::string genre, paire;
        edi_copie_champ(edi_saute_champs(objets[k].c_str(), 1), genre);
        if (sans_casse_commence(genre, "NUMVOIE_ID")) continue;
        // The coordinates are copied out first because the node's entry is emptied on the next
        // line.
        edi_copie_champ(edi_saute_champs(noeuds[n].c_str(), 2), paire);
        noeuds.Vide(n);
        EcritObjet();
        entite = e_alloc(1, nullptr);
        if (!entite) return;
        entite->type = T_INSERT;
        objet_courant = objets[k];
        e_write(entite, 2, genre.c_str());
        const CPoint3d p = LitPoint(paire);
        entite->e.pts[0][0] = p.x, entite->e.pts[0][1] = p.y, entite->e.pts[0][2] = 0;
        EcritObjet();
    }
}

// Gathers the texts linked to one object into a single insert with one attribute per text. The
// position is found in steps: link to text object, text object to node through liens_z122, node to
// coordinates. The insert is created only when a first text with a node turns up.
void CEdigeo::construitSymbolesTextes()
{
    std::string champ1, paire;
    for (int i = 0; i < liens_iww.GetSize(); ++i) {
        if (liens_iww[i].empty()) continue;
        const std::string proprio_id = edi_premier_champ(liens_iww[i].c_str());
        const int k = objets.ChercheChamp(proprio_id);
        if (k < 0) continue;
        const std::string proprio = objets[k];
        const auto attributs_proprio = champs(proprio);
        _UENT* premier_attribut = nullptr;
        // Handles all the owner's links in one go and empties each, so the outer loop skips them
        // when it reaches them.
        for (int g : liens_iww.Toutes(proprio_id)) {
            if (g < i) continue;
            edi_copie_champ(edi_saute_champs(liens_iww[g].c_str(), 1), champ1);
            const int t = objets.ChercheChamp(champ1);
            const int z = t >= 0 ? liens_z122.ChercheChamp(champ1) : -1;
            int n = -1;
            if (z >= 0) {
                edi_copie_champ(edi_saute_champs(liens_z122[z].c_str(), 1), champ1);
                n = noeuds.ChercheChamp(champ1);
            }
            if (n >= 0) {
                edi_copie_champ(edi_saute_champs(noeuds[n].c_str(), 2), paire);
                const CPoint3d p = LitPoint(paire);
                noeuds.Vide(n);
                if (!entite) {
                    entite = e_alloc(1, nullptr);
                    if (!entite) return;
                    entite->type = T_INSERT;
                    objet_courant = proprio;
                    e_write(entite, 2, attributs_proprio.size() > 1 ? attributs_proprio[1].c_str() : "");
                    entite->e.pts[0][0] = p.x, entite->e.pts[0][1] = p.y, entite->e.pts[0][2] = 0;
                }
                _UENT* a = e_ajoute(1, entite);
                if (!a) return;
                a->type = T_ATTRIB;
                a->e.pts[0][0] = p.x, a->e.pts[0][1] = p.y, a->e.pts[0][2] = 0;
                double h = 0, di3 = 1.0, di4 = 0;
                bool avec_di4 = false;
                std::string texte;
                const auto attributs_texte = champs(objets[t]);
                for (size_t m = 2; m < attributs_texte.size(); ++m) {
                    const std::string& at = attributs_texte[m];
                    if (commence(at, "HEI=")) {
                        h = fundal::atofC(at.c_str() + 4);
                        e_write(a, 40, &h);
                    } else if (commence(at, "DI3="))
                        di3 = fundal::atofC(at.c_str() + 4);
                    else if (commence(at, "DI4=")) {
                        di4 = fundal::atofC(at.c_str() + 4);
                        avec_di4 = true;
                    } else if (commence(at, "ATR=")) {
                        const std::string tag = at.substr(4);
                        e_write(a, 2, tag.c_str());
                        // The ATR value names the owner's attribute to display, compared as a
                        // prefix: a tag "IDU" finds "IDU_id=0001" and the text becomes "0001".
                        for (size_t q = 2; q < attributs_proprio.size(); ++q)
                            if (commence(attributs_proprio[q], tag)) {
                                const size_t egal = attributs_proprio[q].find('=');
                                texte = egal == std::string::npos ? "" : attributs_proprio[q].substr(egal + 1);
                                break;
                            }
                        e_write(a, 1, texte.c_str());
                    }
                }
                if (avec_di4 && !texte.empty()) {
                    const double r = std::atan2(di4, di3);
                    e_write(a, 50, &r);
                    if (!premier_attribut) e_write(entite, 50, &r);
                    const double nb = texte.empty() ? 2 : (double)texte.size();
                    // Finds the middle of the text from its start: half a height across the
                    // writing direction, then half the estimated length along it, counting one
                    // height per character. With h = 2, five characters, r = 0 and p = (10, 20),
                    // the result is (15, 21). Groups 72 = 1 and 74 = 2 then declare the point as
                    // centre and middle.
                    double al[3] = {p.x + h / 2 * std::cos(r + M_PI / 2), p.y + h / 2 * std::sin(r + M_PI / 2), 0};
                    al[0] += nb * h / 2 * std::cos(r);
                    al[1] += nb * h / 2 * std::sin(r);
                    e_write(a, 11, al);
                    const int16_t j72 = 1, j74 = 2;
                    e_write(a, 72, &j72);
                    e_write(a, 74, &j74);
                    // The flag lets only the first text placed this way move the insert to its
                    // middle; later ones leave it there.
                    if (!entite->e.c70[5]) {
                        entite->e.c70[5] = 1;
                        entite->e.pts[0][0] = al[0], entite->e.pts[0][1] = al[1];
                    }
                }
                if (!premier_attribut) premier_attribut = a;
                objets.Vide(t);
            }
            liens_iww.Vide(g);
        }
        if (entite && premier_attribut && std::string(entite->e.bloc) == "PARCELLE_id") {
            const double h = premier_attribut->e.reels[2];  // group 40
            const double r = premier_attribut->e.angles[0];
            // The probe point lies 0.8 of a height below the insert, seen along the text. With h =
            // 2, r = 0 and the insert at (15, 21) it is (15, 19.4).
            const double px = entite->e.pts[0][0] + 0.8 * h * std::cos(r - M_PI / 2);
            const double py = entite->e.pts[0][1] + 0.8 * h * std::sin(r - M_PI / 2);
            for (size_t m = 0; m + 2 < points_sym31.size(); m += 3) {
                const CPoint3d& a = points_sym31[m];
                const CPoint3d& b = points_sym31[m + 1];
                const double mx = (a.x + b.x) / 2 - px, my = (a.y + b.y) / 2 - py;
                // The first two points must have their middle within h / 1.5 of the probe and run
                // parallel to the text. Taking the sine accepts either direction and allows about
                // 0.57 degrees. The insert then moves to the third point.
                if (std::hypot(mx, my) < h / 1.5 && std::fabs(std::sin(r - std::atan2(b.y - a.y, b.x - a.x))) < 0.01) {
                    entite->e.pts[0][0] = points_sym31[m + 2].x, entite->e.pts[0][1] = points_sym31[m + 2].y;
                    break;
                }
            }
        }
        EcritObjet();
    }
}

// The order of the steps is fixed: construitLignes collects the points_sym31 that the texts need,
// and the texts take their nodes before the remaining nodes are drawn. Returns 0 if the file
// cannot be read, otherwise nb_entites, the running count that EcritObjet adds to.
int CEdigeo::LitVec(const char* suffixe)
{
    if (!LitEnregistrements(suffixe)) return 0;
    construitLignes(suffixe);
    construitSymbolesTextes();
    liens_iww.RemoveAll();
    liens_z122.RemoveAll();
    construitSymbolesNoeuds();
    liens_objet_noeud.RemoveAll();
    noeuds.RemoveAll();
    objets.RetireVides();
    return nb_entites;
}

// Looks for an "EDIGEO" zone in the table element of this type and name and runs it on the current
// entity. Returning 0 tells EcritObjet to create the entity itself.
int CEdigeo::lance(int type, const std::string& nom, std::string& connus, const char* debut)
{
    CWauElement* el = table_wau ? wau_cherche(table_wau, type, nom.c_str(), 0) : nullptr;
    if (el) {
        char* texte = wau_zone_valeur(el->zones, "EDIGEO");
        if (texte) {
            Init(texte);
            tete = courant = entite;
            cible = db_sortie;
            Traite();
            // The zone's text belongs to this method, and is freed only once Traite has finished.
            std::free(texte);
            return 1;
        }
    }
    // Each name is reported once. The semicolons on both sides force a whole-name match: with
    // "BATI;MUR;" known, "UR" still counts as new.
    if ((";" + connus).find(";" + nom + ";") == std::string::npos) {
        connus += nom + ";";
        dpri("%s%s Non traitée", debut, nom.c_str());
    }
    return 0;
}

// Finishes the pending entity: adds its attributes, settles its name and angle, then hands it to
// lance or creates it. It is freed in either case and entite becomes null, so a second call does
// nothing and returns 0.
int CEdigeo::EcritObjet()
{
    if (!entite) return 0;
    int fait = 0;
    std::string nom = entite->type == T_POLYLINE ? entite->e.ltype : entite->e.bloc;
    const auto f = champs(objet_courant);
    if (f.size() > 2 && !commence(entite->e.ltype, "PARCELLE_")) {
        std::string xd = "EDIGEO$";
        for (size_t i = 2; i < f.size(); ++i) {
            std::string a = f[i];
            // Semicolons separate the attributes inside the string, so those within a value become
            // commas.
            std::replace(a.begin(), a.end(), ';', ',');
            xd += a + ";";
        }
        if (xd.find("IDU_id=") != std::string::npos) xd += "Dep=" + departement + ";";
        // The application name has to come before the string it introduces.
        e_write(entite, 1001, "WYN");
        e_write(entite, 1000, xd.c_str());
        // A symbol or duration attribute replaces the name taken from the object's genre:
        // "SYM_id=31" gives "SYM_31". If there are several, the last one wins.
        for (size_t i = 2; i < f.size(); ++i) {
            if (commence(f[i], "SYM_id=")) nom = "SYM_" + f[i].substr(7);
            else if (commence(f[i], "DUR_id=")) nom = "DUR_" + f[i].substr(7);
            else if (commence(f[i], "ORI_id=")) {
                // Degrees become radians with a quarter turn added, so an orientation of 0 gives
                // pi / 2.
                const double r = fundal::atofC(f[i].c_str() + 7) * M_PI / 180 + M_PI / 2;
                e_write(entite, 50, &r);
            }
        }
    }
    bool faire = false;
    if (entite->type == T_POLYLINE) {
        // A polyline that received no vertex is neither run nor created, only freed.
        if (entite->proprio && entite->proprio != entite) {
            nom = majuscules(nom);
            if (nom.empty()) nom = "LEDIGEO_INC";
            e_write(entite, 6, nom.c_str());
            fait = lance(6, nom, types_inconnus, "\nTypeligne ");
            faire = !fait;
        }
    } else if (entite->type == T_INSERT) {
        nom = majuscules(nom);
        e_write(entite, 2, nom.c_str());
        // An insert without an angle of its own takes that of its first attribute.
        _UENT* premier = entite->suivant;
        if (premier && premier != entite && premier->type == T_ATTRIB &&
            entite->e.angles[0] == 0)
            entite->e.angles[0] = premier->e.angles[0];
        fait = lance(2, nom, symboles_inconnus, "\nSymoble ");
        faire = !fait;
    }
    if (faire) fait = e_make(entite, db_sortie) ? 1 : 0;
    e_libere(&entite);
    entite = nullptr;
    arcs_fusionnes = 0;
    nb_entites += fait;
    return fait;
}
