// Sorting layers: each key of the sort table against Python's stable
// sorted, the "~BIS" index, and vc_trie's properties (each vector moved
// once, strip then cell, the second key inside a cell; the record kept;
// the small layer; Escape; faults on slot allocation; face links).
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sys/keystate.h"
#include "platform/sys/msgbox.h"
#include "wyn/host/Lisp.h"
#include "wyn/host/Wyn.h"
#include "wyn/tests/Impression.h"
#include "wyn/tests/Aides.h"
#include "wyn/tests/Base_aides.h"
#include "wyn/tests/PolyAides.h"
#include "wyn/vectorbase/Copies.h"
#include "wyn/vectorbase/Couches.h"
#include "wyn/vectorbase/Tri.h"
#include "wyn/vectorbase/Unites.h"

namespace {

using namespace wyntest;

class Tri : public BaseDeTest {};

// The result is flat: x, y, z of point 1, then of point 2, so a line gives six values. The count
// comes from the base type, and the bytes are copied out rather than read through a cast pointer.
std::vector<int32_t> pointsDe(const Vecteur* v)
{
    const int n = vc_nombre_points(vc_type_base(v->type));
    std::vector<int32_t> p(static_cast<size_t>(3 * n));
    std::memcpy(p.data(), reinterpret_cast<const char*>(v) + offsetof(Vecteur, pts), p.size() * 4);
    return p;
}

// Random vectors, coordinates multiples of 120 so that the keys with a
// 1-unit tolerance meet no near ties.
void remplit(Couche* c, std::mt19937& alea, int n, std::ostringstream* lignes)
{
    // 400 possible values from 0 to 47880, so several hundred vectors share many coordinates and a
    // sort has to settle real ties.
    auto q = [&] { return static_cast<int32_t>(alea() % 400) * 120; };
    for (int i = 0; i < n; ++i) {
        const int code = VC_POINT + static_cast<int>(alea() % 5);
        Vecteur* v;
        if (code == VC_ARC) {
            const int32_t x = q(), y = q();
            // The end lies at least 120 to the right of the start, so the chord cannot be null.
            // The sign of the angle is drawn too, giving arcs of both directions.
            v = arc(c, x, y, x + 120 + q() / 4, y + q() / 4, ((alea() % 2) ? 1 : -1) * 0.7);
        } else {
            v = vect_alloue(c, code);
            std::vector<int32_t> p;
            // A braced list is evaluated left to right, so the draws come in x, y, z order. The z
            // values have a step of 144: a draw of 120 gives 120 / 10 * 12 = 144.
            for (int k = 0; k < vc_nombre_points(code); ++k) p.insert(p.end(), {q(), q(), q() / 10 * 12});
            std::memcpy(reinterpret_cast<char*>(v) + offsetof(Vecteur, pts), p.data(), p.size() * 4);
            // The raw copy above changes the points and nothing else, so the boxes have to be
            // brought up to date before a sort or an extent uses them.
            vect_boite_propage(v);
        }
        // The creation rank, kept in attribute 90, identifies the vector once it has changed
        // place. The layer passed in must therefore declare 90.
        vect_attribut_ecrit(v, 90, &i);
        if (lignes) {
            *lignes << i << ' ' << code;
            for (int32_t x : pointsDe(v)) *lignes << ' ' << x;
            *lignes << '\n';
        }
    }
}

// One text for each vector in chain order. The rank in front tells apart vectors with the same
// points, so comparing two results checks the order as well as the content.
std::vector<std::string> contenu(Couche* c)
{
    std::vector<std::string> r;
    for (Vecteur* v = vc_premier(c); v; v = vect_suivant(c, v)) r.push_back(std::to_string(indexDe(v)) + ":" + points(v));
    return r;
}

bool aucunJumeau(Projet* p)
{
    // The cast matters where plain char is signed: the byte 219 would then read as -37 and the
    // test for a twin's name would not match.
    for (auto* i = static_cast<ItemBase*>(p->premier); i; i = i->suivant)
        if (static_cast<unsigned char>(i->nom[0]) == 219 || (i->type == 'Q' && reinterpret_cast<Couche*>(i)->jumelle_tri))
            return false;
    return true;
}

TEST_F(Tri, EachKeyAgainstPythonsStableSorted)
{
    const char* cles[] = {"X1", "Y1", "Z1", "X_MIL_LIG", "ZB", "ZB_INV", "XMINI", "YMINI", "XMINI_INV", "ZMINI_INV",
                          "XMINI_Y", "XMINI_TOL"};
    // The seed must stay equal to that of the generator in the loop below, since the oracle sees
    // this first filling and the checks are made on the later ones.
    std::mt19937 alea(11);
    std::ostringstream lignes;
    {
        Couche* c = vc_init("K", "*", "*", "90", 0);
        remplit(c, alea, 600, &lignes);
    }
    std::istringstream ref(oracle("tri_oracle.py", lignes.str()));
    // A setting shared by the tests; KeyEdgeCases gives it another value for a while, so it is set
    // here instead of being taken as found.
    vc_tolerance_cle = 0;
    for (const char* cle : cles) {
        // The layer is rebuilt for each key. The previous round wrote its own order into the
        // chain, and ties, which keep the order met, would otherwise follow the preceding key.
        std::mt19937 meme(11);
        prj_reinit_base();
        Couche* c = vc_init("K", "*", "*", "90", 0);
        remplit(c, meme, 600, nullptr);
        CTri t;
        ASSERT_EQ(t.SetFunc(cle, CleTriVect), 1) << cle;
        EXPECT_EQ(vc_tri_charge(c, &t), 600);
        std::ostringstream nous;
        t.Rewind();
        for (void* r = t.Next(nullptr); r; r = t.Next(nullptr))
            nous << (nous.tellp() ? " " : "") << indexDe(static_cast<Vecteur*>(r));
        std::string attendu;
        // The oracle's output is read one line a key, so the order of the names in cles has to
        // match the order in which the script prints them.
        std::getline(ref, attendu);
        EXPECT_EQ(nous.str(), attendu) << cle;
        // The sorted list without the tree, in the same order.
        std::ostringstream liste;
        for (Vecteur* v : vc_tri_liste(c, t)) liste << (liste.tellp() ? " " : "") << indexDe(v);
        EXPECT_EQ(liste.str(), attendu) << "list " << cle;
        // Written in that order into the layer.
        EXPECT_EQ(vc_tri_applique(&t, c->projet), 600);
        std::ostringstream chaine;
        for (Vecteur* v = vc_premier(c); v; v = vect_suivant(c, v)) chaine << (chaine.tellp() ? " " : "") << indexDe(v);
        EXPECT_EQ(chaine.str(), attendu) << cle;
        EXPECT_TRUE(aucunJumeau(c->projet));
    }
    // The table ends at the entry whose function is null. A key added to it changes this count and
    // needs its name in cles and a line from the oracle.
    int n = 0;
    while (CleTriVect[n].fct) ++n;
    EXPECT_EQ(n, 12);
    EXPECT_STREQ(CleTriVect[12].texte, "fin du tableau");
}

// One-coordinate keys over the whole 32-bit range, negative values, the
// extremes and many ties: the sorted list gives the order of the tree.
TEST_F(Tri, OneCoordinateKeysOverTheWholeRange)
{
    std::mt19937 alea(7);
    Couche* c = vc_init("R", "*", "*", "90", 0);
    // The extremes catch a compare made by subtraction, as INT32_MIN - 1 does not fit in 32 bits.
    // The others lie on both sides of zero and of byte boundaries, such as 255 and 256.
    const int32_t bords[] = {INT32_MIN, INT32_MIN + 1, -65536, -256, -1, 0, 1, 255, 256, 65536, INT32_MAX};
    auto valeur = [&] {
        // Two draws in three come from the eleven bounds: of 700 values about 467, or some 42 for
        // each bound, which gives the ties.
        return alea() % 3 ? bords[alea() % std::size(bords)] : static_cast<int32_t>(alea());
    };
    for (int i = 0; i < 700; ++i) point(c, valeur(), valeur(), valeur());
    for (const char* cle : {"X1", "Y1", "Z1", "XMINI", "YMINI"}) {
        CTri t;
        ASSERT_EQ(t.SetFunc(cle, CleTriVect), 1) << cle;
        ASSERT_EQ(vc_tri_charge(c, &t), 700);
        std::vector<Vecteur*> arbre;
        t.Rewind();
        for (void* r = t.Next(nullptr); r; r = t.Next(nullptr)) arbre.push_back(static_cast<Vecteur*>(r));
        // Addresses are compared, not coordinates, so vectors with equal keys must also come in
        // the same order both ways.
        EXPECT_EQ(vc_tri_liste(c, t), arbre) << cle;
    }
}

TEST_F(Tri, KeyEdgeCases)
{
    Couche* c = vc_init("E", "*", "*", "90", 0);
    Vecteur* p3 = point(c, 3, 0, 0);
    Vecteur* p1 = point(c, 1, 0, 0);
    Vecteur* p2 = point(c, 2, 0, 0);
    CTri t;
    // The table holds "X1"; the lower-case name has to find the same key.
    t.SetFunc("x1", CleTriVect);
    vc_tri_charge(c, &t);
    t.Rewind();
    EXPECT_EQ(t.Next(nullptr), p1);
    EXPECT_EQ(t.Next(nullptr), p2);
    EXPECT_EQ(t.Next(nullptr), p3);

    // XMINI_INV turns a line drawn from x 10 to x 2.
    Couche* l = vc_init("L", "*", "*", nullptr, 0);
    Vecteur* v = ligne(l, 10, 0, 0, 2, 5, 0);
    Vecteur* w = ligne(l, 20, 0, 0, 30, 0, 0);
    CTri ti;
    ti.SetFunc("XMINI_INV", CleTriVect);
    // Loading the index is enough to turn the line: the points have changed before any order is
    // applied to the layer.
    vc_tri_charge(l, &ti);
    EXPECT_EQ(points(v), "2,5,0 10,0,0");
    ti.Rewind();
    EXPECT_EQ(ti.Next(nullptr), w);  // decreasing x

    // The key tolerance makes near values equal: the order met is kept.
    Couche* tol = vc_init("T", "*", "*", nullptr, 0);
    Vecteur* a = point(tol, 4, 0, 0);
    Vecteur* b = point(tol, 0, 0, 0);
    // With 5, the x values 4 and 0 count as equal, so a comes out first although its x is the
    // larger.
    vc_tolerance_cle = 5;
    CTri tt;
    tt.SetFunc("XMINI_TOL", CleTriVect);
    vc_tri_charge(tol, &tt);
    tt.Rewind();
    EXPECT_EQ(tt.Next(nullptr), a);
    EXPECT_EQ(tt.Next(nullptr), b);
    vc_tolerance_cle = 0;

    // An unknown key is reported; the index keeps its compare.
    CTri tu(CleTriVect[0].fct);
    EXPECT_EQ(tu.SetFunc("NOPE", CleTriVect), 0);
    EXPECT_EQ(tu.fct, CleTriVect[0].fct);
}

TEST_F(Tri, BisIndexDropsRepeats)
{
    Couche* c = vc_init("B", "*", "*", nullptr, 0);
    point(c, 7, 7, 7);
    point(c, 9, 9, 9);
    point(c, 7, 7, 7);
    CTri bis;
    bis.SetFunc("X1", CleTriVect);
    EXPECT_EQ(vc_tri_charge(c, &bis, "~BIS"), 2);
    // Applying the index also takes the vector it left out away from the layer, which goes from
    // three vectors to two.
    EXPECT_EQ(vc_tri_applique(&bis, c->projet), 2);
    EXPECT_EQ(vc_compte(c, 0, 0), 2);
    EXPECT_EQ(visites(c), (std::vector<std::string>{"51:7,7,7", "51:9,9,9"}));
    CTri simple;
    simple.SetFunc("X1", CleTriVect);
    point(c, 7, 7, 7);
    // Under another index name repeats are kept: the two vectors left and the one just added make
    // three.
    EXPECT_EQ(vc_tri_charge(c, &simple, "AUTRE"), 3);
}

// The first strip of width w from mn that meets the vector's box, the
// cell of its point 1 along the second axis.
std::pair<int64_t, int64_t> strieCellule(const Vecteur* v, int k1, int k2, const int32_t mn[3], int64_t w)
{
    const std::vector<int32_t> p = pointsDe(v);
    int64_t bmin = p[k1];
    for (size_t i = 0; i < p.size(); i += 3) bmin = std::min<int64_t>(bmin, p[i + k1]);
    if (vc_type_base(v->type) == VC_ARC) {
        int32_t f;
        std::memcpy(&f, reinterpret_cast<const char*>(v) + offsetof(VecteurArc, fleche), 4);
        // An arc's box is its two points widened by the sagitta plus one unit, whatever the
        // sagitta's sign.
        bmin -= std::llabs(f) + 1;
    }
    // The box may overrun a strip by one unit. With mn 0 and w 100, a box starting at 101 still
    // belongs to strip 0, and one starting at 102 goes to strip 1.
    int64_t s = 0;
    while (mn[k1] + s * w + w + 1 < bmin) ++s;
    return {s, (int64_t(p[k2]) - mn[k2]) / w};
}

TEST_F(Tri, CellsStripThenCellSecondKeyInside)
{
    for (int passes : {0, 1, 3}) {
        prj_reinit_base();
        std::mt19937 alea(static_cast<unsigned>(40 + passes));
        Couche* c = vc_init("CELL", "*", "*", "90", 0);
        remplit(c, alea, 3000, nullptr);
        std::vector<std::string> avant = contenu(c);
        // The sort is meant to change the order, so both lists are put in text order and compared
        // as sets that keep their repeats.
        std::sort(avant.begin(), avant.end());
        int32_t mn[3], mx[3];
        // The extent is taken before the sort, because the strips and cells checked below are
        // counted from its minimum.
        vc_etendue(c, mn, mx, 0, 0);
        const long couches = etat_base.couches;
        const double cote = vc_trie(c, "X1", "Y1", passes);
        ASSERT_GT(cote, 0) << passes;
        EXPECT_STREQ(c->nom, "CELL");
        // The sorted layer keeps its address as well as its name, so pointers held by a caller
        // remain usable.
        EXPECT_EQ(reinterpret_cast<Couche*>(vc_cherche("CELL", 'Q')), c);
        EXPECT_EQ(etat_base.couches, couches);
        EXPECT_TRUE(aucunJumeau(c->projet));
        std::vector<std::string> apres = contenu(c);
        std::sort(apres.begin(), apres.end());
        EXPECT_EQ(apres, avant);
        // vc_trie returns the side of a cell as a real coordinate; the points are in integer base
        // units, so it is converted before the strips are counted.
        const int64_t w = coord_en_entier(cote);
        // Strip -1 comes before any real one, so the first vector passes the comparison.
        std::tuple<int64_t, int64_t, int32_t, int32_t> prec{-1, -1, 0, 0};
        int rangs = 0;
        for (Vecteur* v = vc_premier(c); v; v = vect_suivant(c, v)) {
            const auto [s, k] = strieCellule(v, 0, 1, mn, w);
            const std::vector<int32_t> p = pointsDe(v);
            // Tuples compare from left to right: strip, cell, then y as the second key, and x
            // among equal y. For instance (0, 2, 240, 960) must come before (0, 3, 120, 0).
            const std::tuple<int64_t, int64_t, int32_t, int32_t> ici{s, k, p[1], p[0]};
            EXPECT_LE(prec, ici) << rangs << " " << points(v);
            prec = ici;
            ++rangs;
        }
        EXPECT_EQ(rangs, 3000);
    }
}

TEST_F(Tri, SmallLayerFirstKeyOnly)
{
    Couche* c = vc_init("S", "*", "*", nullptr, 0);
    // x and y run in opposite directions, so an order by the second key would be the reverse of
    // the one expected.
    for (int x : {9, 3, 7, 1, 5, 2, 8, 4, 6, 0}) point(c, x * 100, (9 - x) * 50, 0);
    // A return of 0 means that no cells were made, not that nothing was done: the ten points do
    // come out in order of x.
    EXPECT_EQ(vc_trie(c, "X1", "Y1", 2), 0);
    std::vector<std::string> v = visites(c);
    ASSERT_EQ(v.size(), 10u);
    EXPECT_EQ(v.front(), "51:0,450,0");
    EXPECT_EQ(v.back(), "51:900,0,0");
    // Skips the three characters of "51:", and stoi stops at the comma: "51:900,0,0" gives 900.
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end(), [](const std::string& a, const std::string& b) {
        return std::stoi(a.substr(3)) < std::stoi(b.substr(3));
    }));
}

TEST_F(Tri, EscapeBetweenPassesLeavesTheLayer)
{
    std::mt19937 alea(5);
    Couche* c = vc_init("ESC", "*", "*", "90", 0);
    remplit(c, alea, 500, nullptr);
    const std::vector<std::string> avant = contenu(c);
    // Reading the key first uses up a press left from earlier, so the tap below is the one the
    // sort meets.
    sys::getAsyncKeyState(sys::VK_ESCAPE);
    sys::keyTap(sys::VK_ESCAPE);
    EXPECT_EQ(vc_trie(c, "X1", "Y1", 3), 0);
    EXPECT_EQ(contenu(c), avant);
    EXPECT_TRUE(aucunJumeau(c->projet));
}

// Escape held down through the sort; the question "Arrêter le
// traitement" answered once the layer has a twin (a cell already moved):
// yes, or the host's user break thrown from it.
struct EscapeTenu {
    // The handler captures nothing and reaches its state through these static members, so one
    // instance at a time may exist.
    static inline Couche* couche = nullptr;
    static inline bool leve = false;
    static inline int oui = 0;
    sys::MessageBoxHandler avant;
    explicit EscapeTenu(Couche* c, bool l)
    {
        couche = c;
        leve = l;
        oui = 0;
        vc_interruptible = 1;
        avant = sys::setMessageBoxHandler([](sys::Hwnd, std::string_view, std::string_view, unsigned) {
            // Answering no until the twin exists lets the sort go past its first checks, so the
            // stop falls while vectors are being moved.
            if (!couche->jumelle_tri) return sys::IDNO;
            if (leve) throw ArretUtilisateur{};
            ++oui;
            return sys::IDYES;
        });
        // Pressed without a release, so the key still reads as down at later checks.
        sys::keyEvent(sys::VK_ESCAPE, true);
    }
    // This also runs when a test leaves its block early. The read after the release uses up the
    // recorded press, which could otherwise stop the next sort.
    ~EscapeTenu()
    {
        sys::keyEvent(sys::VK_ESCAPE, false);
        sys::getAsyncKeyState(sys::VK_ESCAPE);
        sys::setMessageBoxHandler(avant);
        vc_interruptible = 0;
    }
};

TEST_F(Tri, VectorsLeftOverLeaveTheLayerAsItWas)
{
    std::mt19937 alea(11);
    Couche* c = vc_init("RESTE", "*", "*", "90", 0);
    remplit(c, alea, 3000, nullptr);
    const std::vector<std::string> avant = contenu(c);
    const long couches = etat_base.couches;
    impression::imprime.clear();
    auto* print_avant = _print;
    _print = impression::capture;
    double r;
    {
        // The walks of the cells after the first stop: their vectors stay.
        EscapeTenu escape(c, false);
        r = vc_trie(c, "X1", "Y1", 0);
        EXPECT_GT(escape.oui, 0);
    }
    _print = print_avant;
    EXPECT_EQ(r, 0);
    const std::string m = impression::imprime;
    const size_t p = m.find("\nAttention : il reste ");
    ASSERT_NE(p, std::string::npos) << m;
    // 22 is the length of the text searched for, line feed included, so atoi starts on the first
    // digit and stops at the space after the number.
    const int reste = std::atoi(m.c_str() + p + 22);
    EXPECT_GT(reste, 0);
    // Strictly between 0 and 3000: some vectors had moved and others had not, so the comparison
    // below checks that a partial move is undone.
    EXPECT_LT(reste, 3000);
    EXPECT_NE(m.find(" vecteurs dans la couche d'origine...\n", p), std::string::npos) << m;
    // Not sorted beforehand this time: the chain must be back in its original order, not merely
    // hold the same vectors.
    EXPECT_EQ(contenu(c), avant);
    EXPECT_STREQ(c->nom, "RESTE");
    EXPECT_TRUE(aucunJumeau(c->projet));
    EXPECT_EQ(etat_base.couches, couches);
}

TEST_F(Tri, AnExceptionMidwayLeavesTheLayerAsItWas)
{
    std::mt19937 alea(12);
    Couche* c = vc_init("LEVEE", "*", "*", "90", 0);
    remplit(c, alea, 3000, nullptr);
    const std::vector<std::string> avant = contenu(c);
    const long couches = etat_base.couches;
    auto* print_avant = _print;
    _print = impression::capture;
    {
        EscapeTenu escape(c, true);
        // The exception leaves from inside the message box handler, through vc_trie, which must
        // undo its work on the way out.
        EXPECT_THROW(vc_trie(c, "XMINI", "YMINI", 0), ArretUtilisateur);
    }
    _print = print_avant;
    EXPECT_EQ(contenu(c), avant);
    EXPECT_STREQ(c->nom, "LEVEE");
    EXPECT_TRUE(aucunJumeau(c->projet));
    EXPECT_EQ(etat_base.couches, couches);
    // The layer sorts afterwards.
    EXPECT_GT(vc_trie(c, "XMINI", "YMINI", 0), 0);
    // The order has legitimately changed by now, so just the number of vectors is compared.
    EXPECT_EQ(contenu(c).size(), avant.size());
}

TEST_F(Tri, RefusedAllocationLeavesTheLayerAsItWas)
{
    bool fini = false;
    int echecs = 0;
    // Moves the refusal further into the sort at each round: n is 1 to 20 one by one, then 27, 34
    // and so on, until a sort succeeds.
    for (long n = 1; n < 400 && !fini; n += (n < 20 ? 1 : 7)) {
        prj_reinit_base();
        std::mt19937 alea(8);
        Couche* c = vc_init("F", "*", "*", "90", 0);
        remplit(c, alea, 2600, nullptr);
        const std::vector<std::string> avant = contenu(c);
        const long couches = etat_base.couches;
        // Armed once the layer is filled, so the refusal falls in the sort, and disarmed before
        // the checks.
        vb_echec_allocation(n);
        const double r = vc_trie(c, "XMINI", "YMINI", 1);
        vb_echec_allocation(0);
        EXPECT_TRUE(aucunJumeau(c->projet)) << n;
        EXPECT_EQ(etat_base.couches, couches) << n;
        EXPECT_STREQ(c->nom, "F");
        if (r == 0) {
            ++echecs;
            EXPECT_EQ(contenu(c), avant) << n;
        } else {
            fini = true;
        }
    }
    EXPECT_TRUE(fini);
    // Guards the test itself: without several refused rounds, the checks on an untouched layer
    // would have proved little.
    EXPECT_GT(echecs, 3);
}

// Address of the first of the face's three links. Callers copy them in and out with memcpy, three
// pointers at a time.
Vecteur** liens(Vecteur* v)
{
    return reinterpret_cast<Vecteur**>(reinterpret_cast<char*>(v) + offsetof(VecteurFace3, voisins));
}

TEST_F(Tri, FaceLinksFollowTheMovedFaces)
{
    // A strip of triangles, each linked to its neighbours, and a face of
    // another layer linked to the first.
    Couche* c = vc_init("FACES", "*", "*", nullptr, 0);
    std::vector<Vecteur*> f;
    std::mt19937 alea(3);
    std::vector<int> ordre(60);
    for (int i = 0; i < 60; ++i) ordre[i] = i;
    // The faces are created in random order while par stays indexed by position, so the sort has
    // faces to move and the links do not follow the creation order.
    std::shuffle(ordre.begin(), ordre.end(), alea);
    std::vector<Vecteur*> par(60);
    for (int i : ordre) {
        Vecteur* v = vect_alloue(c, VC_FACE3);
        const int32_t x = i * 1000;
        if (i % 2 == 0) posePoints(v, {x, 0, 0, x + 2000, 0, 0, x + 1000, 1000, 0});
        else posePoints(v, {x, 1000, 0, x - 1000 + 0, 0 + 0, 0, x + 1000, 1000, 0});
        vect_boite_propage(v);
        par[i] = v;
    }
    for (int i = 0; i < 60; ++i) {
        // Link 0 is the previous face, link 1 the next, and link 2 is empty; both ends of the
        // strip have a null link.
        Vecteur* l[3] = {i > 0 ? par[i - 1] : nullptr, i < 59 ? par[i + 1] : nullptr, nullptr};
        std::memcpy(liens(par[i]), l, sizeof l);
    }
    Couche* autre = vc_init("AUTRE", "*", "*", nullptr, 0);
    Vecteur* dehors = vect_alloue(autre, VC_FACE3);
    posePoints(dehors, {-5000, 0, 0, -4000, 0, 0, -4500, 500, 0});
    Vecteur* l0[3] = {par[0], nullptr, nullptr};
    std::memcpy(liens(dehors), l0, sizeof l0);
    // Face 0 and the outside face point at each other, so a link is tested in both directions
    // across two layers.
    Vecteur* lp[3] = {nullptr, par[1], dehors};
    std::memcpy(liens(par[0]), lp, sizeof lp);
    // Faces are known by the text of their points, distinct because each starts at another x.
    // Addresses would not do, since the sort changes them.
    std::map<std::string, std::vector<std::string>> avant;
    auto nom = [](Vecteur* v) { return v ? points(v) : std::string("-"); };
    for (Vecteur* v : par) {
        Vecteur* l[3];
        std::memcpy(l, liens(v), sizeof l);
        avant[points(v)] = {nom(l[0]), nom(l[1]), nom(l[2])};
    }
    auto memesLiens = [&] {
        int n = 0;
        for (Vecteur* v = vc_premier(c); v; v = vect_suivant(c, v), ++n) {
            Vecteur* l[3];
            std::memcpy(l, liens(v), sizeof l);
            // For an unknown face the map's operator[] inserts an empty list, which differs from
            // three names, so the check fails as it should.
            EXPECT_EQ(avant[points(v)], (std::vector<std::string>{nom(l[0]), nom(l[1]), nom(l[2])}));
        }
        return n;
    };
    // A sort refused midway gives every face its links back.
    vb_echec_allocation(2);
    EXPECT_EQ(vc_trie(c, "YMINI", "XMINI", 0), 0);
    vb_echec_allocation(0);
    EXPECT_EQ(memesLiens(), 60);
    ASSERT_GT(vc_trie(c, "YMINI", "XMINI", 0), 0);
    int vus = 0;
    for (Vecteur* v = vc_premier(c); v; v = vect_suivant(c, v), ++vus) {
        Vecteur* l[3];
        std::memcpy(l, liens(v), sizeof l);
        for (Vecteur* x : l) {
            if (x) {
                // A link must lead to a live vector of the sorted layer or to the outside face;
                // one still aimed at a face's former place would fail.
                EXPECT_TRUE(x->marque == MARQUE_VIVANT && (vect_couche(x) == c || x == dehors));
            }
        }
        EXPECT_EQ(avant[points(v)], (std::vector<std::string>{nom(l[0]), nom(l[1]), nom(l[2])}));
    }
    EXPECT_EQ(vus, 60);
    // The outside layer was not sorted, yet its link must have followed face 0. The link is read
    // again from the record because par still holds the addresses from before the sort.
    Vecteur* l[3];
    std::memcpy(l, liens(dehors), sizeof l);
    ASSERT_NE(l[0], nullptr);
    EXPECT_EQ(vect_couche(l[0]), c);
    EXPECT_EQ(points(l[0]), "0,0,0 2000,0,0 1000,1000,0");
}

}  // namespace
