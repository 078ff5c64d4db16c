// Coded-value lists (buffers, long strings, binary chunks, long texts,
// pairs, copies) and entity handles (validation, release, forged numbers,
// shortcuts of the current project, decoding).
#include <cstdarg>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "wyn/tests/Aides.h"
#include "wyn/channels/Codes.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/Poignees.h"
#include "wyn/host/Wyn.h"
#include "wyn/vectorbase/Base.h"

namespace {

using wyntest::Sortie;
// The text in which messages are collected. It is emptied by hand between checks, so that each
// comparison sees one message alone.
std::string& g_sortie = wyntest::texte();

// Counts the chained buffers of a list; a null list has none.
int buffers(const liste_codee* l)
{
    int n = 0;
    for (; l; l = l->suivant) ++n;
    return n;
}

TEST(Listes, LongStringChainsABufferOfItsSize)
{
    // Much too small for the text below: 300 characters in UTF-16 with their terminator take 602
    // bytes, so a second buffer has to be chained.
    liste_codee* l = liste_new(50);
    // Empty: the end element alone.
    ASSERT_NE(liste_tete(l), nullptr);
    // The end element is there to be read, but liste_compte does not count it.
    EXPECT_EQ(liste_tete(l)->restype, CODE_FIN_LISTE);
    EXPECT_EQ(liste_tete(l)->rbnext, nullptr);
    EXPECT_EQ(liste_compte(l), 0);
    const std::string texte(300, 'x');
    EXPECT_EQ(liste_ajoute(l, 1, texte.c_str(), 0, 0), cad::RTSTR);
    ASSERT_EQ(buffers(l), 2);
    EXPECT_EQ(l->suivant->capacite, 647);
    EXPECT_EQ(liste_compte(l), 1);
    // End elements are skipped, since one may stand before the text, which lies in the second
    // buffer.
    cad::ResBuf* e = liste_tete(l);
    while (e && e->restype == CODE_FIN_LISTE) e = e->rbnext;
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->restype, 1);
    EXPECT_EQ(std::u16string(e->resval.rstring), std::u16string(300, u'x'));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(e) % 8, 0u);
    // The result is the number of buffers released, the same 2 as counted above.
    EXPECT_EQ(liste_free(l), 2);
}

TEST(Listes, ElementsNeverMoveAndStayAligned)
{
    liste_codee* l = liste_new(1000);
    std::vector<cad::ResBuf*> vus;
    // Points, shorts, texts and reals in turn, 125 of each, so that elements of different sizes
    // follow one another and would upset the alignment if sizes were not rounded.
    for (int i = 0; i < 500; ++i) {
        const double p[3] = {double(i), 2.0 * i, 0.5};
        const int16_t s = static_cast<int16_t>(i);
        switch (i % 4) {
        case 0: liste_ajoute(l, 10, p, 0, 0); break;
        case 1: liste_ajoute(l, 70, &s, 0, 0); break;
        case 2: liste_ajoute(l, 1, i % 8 == 2 ? "é" : "texte assez long pour compter", 0, 0); break;
        default: liste_ajoute(l, 40, p, 0, 0);
        }
    }
    EXPECT_EQ(liste_compte(l), 500);
    int n = 0;
    // Following rbnext must lead from one buffer to the next without a gap and without showing the
    // end elements in between.
    for (cad::ResBuf* e = liste_tete(l); e; e = e->rbnext) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(e) % 8, 0u);
        ++n;
    }
    EXPECT_EQ(n, 500);
    EXPECT_GT(buffers(l), 5);
    // The narrow value of the n-th element, and a wide string kept as it is.
    EXPECT_STREQ(static_cast<const char*>(liste_nieme(liste_tete(l), 3)), "\xE9");
    // Elements are numbered from 1, so the fifth is i = 4, a point whose first coordinate is 4.0.
    EXPECT_EQ(*static_cast<double*>(liste_nieme(liste_tete(l), 5)), 4.0);
    EXPECT_EQ(liste_ajoute_w(l, 1, u"\u20ac\u0153"), cad::RTSTR);
    liste_free(l);
}

TEST(Listes, BinaryChunkCutAndItsLengthWordToo)
{
    liste_codee* l = liste_new(1000);
    // A length word of 2 bytes, then the data. The buffer must be writable, because liste_ajoute
    // changes the length in it.
    unsigned char morceau[2 + 300];
    int16_t lg = 300;
    std::memcpy(morceau, &lg, 2);
    for (int i = 0; i < 300; ++i) morceau[2 + i] = static_cast<unsigned char>(i);
    EXPECT_EQ(liste_ajoute(l, 310, morceau, 0, 0), RTBIN_CODEE);
    // The caller's own length word is read back: it went in as 300 and must now give the 234 bytes
    // really stored.
    std::memcpy(&lg, morceau, 2);
    EXPECT_EQ(lg, 234);
    const cad::ResBuf* e = liste_tete(l);
    EXPECT_EQ(e->resval.rbinary.clen, 234);
    // Byte i was filled with i, so 233 at index 233 shows that the start of the chunk was kept and
    // the tail cut.
    EXPECT_EQ(static_cast<unsigned char>(e->resval.rbinary.buf[233]), 233);
    // A null value with a size is refused.
    EXPECT_EQ(liste_ajoute(l, 40, nullptr, 0, 0), 0);
    EXPECT_EQ(liste_compte(l), 1);
    liste_free(l);
}

TEST(Listes, LongTextsPairsAndCopies)
{
    liste_codee* l = liste_new(1000);
    const int16_t code = 8;
    // One character more than two full pieces of 130, so a third piece of a single character is
    // needed.
    const std::string texte(261, 'a');
    liste_ajoute_long(l, cad::RTSHORT, &code, texte.c_str());
    std::string vu;
    for (cad::ResBuf* e = liste_tete(l); e; e = e->rbnext) {
        vu += std::to_string(e->restype);
        if (e->restype == cad::RTSTR) vu += ":" + std::to_string(std::u16string(e->resval.rstring).size());
        vu += ' ';
    }
    // 5016 and 5017 open and close the group, 5003 is the short, and each 5005 is a piece of the
    // text: 130 + 130 + 1 = 261.
    EXPECT_EQ(vu, "5016 5003 5005:130 5005:130 5005:1 5017 ");
    EXPECT_EQ(l->ouvertes, 1);
    liste_free(l);

    l = liste_new(1000);
    liste_ajoute_long(l, cad::RTSHORT, &code, "");
    // An empty text still gives one string element, so the group has four: open, short, string,
    // close.
    EXPECT_EQ(liste_compte(l), 4);
    // A pair with an empty text adds nothing.
    EXPECT_EQ(liste_paire(l, 70, &code, cad::RTSTR, ""), l);
    EXPECT_EQ(liste_compte(l), 4);
    // A pair takes five elements: open, value, dot, text, close. With the four already there that
    // makes 9.
    EXPECT_EQ(liste_paire(l, 70, &code, cad::RTSTR, "Z1"), l);
    EXPECT_EQ(liste_compte(l), 9);
    // Starts null: liste_xdata creates the list, with the capacity of its source.
    liste_codee* copie = nullptr;
    EXPECT_EQ(liste_xdata(copie, l), 9);
    ASSERT_NE(copie, nullptr);
    EXPECT_EQ(copie->capacite, 1000);
    std::string codes;
    EXPECT_EQ(liste_parcourt(copie, [](int c, void*, int, void* x) {
        *static_cast<std::string*>(x) += std::to_string(c) + " ";
        return 1;
    }, &codes), 9);
    EXPECT_EQ(codes, "5016 5003 5005 5017 5016 70 5018 5005 5017 ");
    // The copy has buffers of its own, so the two lists are released separately.
    liste_free(copie);
    liste_free(l);
}

// Builds a POLYLINE record with a VERTEX chained behind it through suivant, and returns the first.
// The caller releases that one, and the vertex goes with it.
_UENT* vertex()
{
    _UENT* m = e_alloc(1, nullptr);
    char t[] = "POLYLINE";
    e_write(m, 0, t);
    _UENT* v = e_ajoute(2, m);
    char u[] = "VERTEX";
    e_write(v, 0, u);
    return m;
}

TEST(Listes, HandlesValidWhileTheirRecordLives)
{
    _UENT* m = vertex();
    _UENT* v = m->suivant;
    ent_handle h;
    eh_pose(h, v);
    // The shift binds tighter than the "or": the type is in the low byte and the kind, 2, in the
    // next one, which adds 0x200.
    EXPECT_EQ(h[0], T_VERTEX | 2 << 8);
    // Numbers start well above the shortcuts 1 to 4, which share this word, and stay below bit 40.
    EXPECT_GE(h[1], 0x1000);
    EXPECT_LT(h[1], int64_t(1) << 40);
    EXPECT_EQ(eh_valide(h), 2);
    EXPECT_EQ(eh_record(h), v);
    ent_handle copie = {h[0], h[1]};
    e_libere(&v);
    EXPECT_EQ(eh_valide(h), 0);
    EXPECT_EQ(eh_maj(copie), 0);
    // A new record at whatever address gets a new number.
    _UENT* w = e_ajoute(2, m);
    ent_handle h2;
    eh_pose(h2, w);
    EXPECT_NE(h2[1], h[1]);
    EXPECT_EQ(eh_valide(h), 0);
    EXPECT_EQ(eh_valide(h2), 2);
    // Only the main record is released here, yet the handle of its vertex w must die too.
    e_libere(&m);
    EXPECT_EQ(eh_valide(h2), 0);
    // Kind 0 and null: the zero handle.
    eh_pose(h, nullptr);
    EXPECT_EQ(h[0], 0);
    EXPECT_EQ(h[1], 0);
}

TEST(Listes, ForgedRetiredAndReusedNumbersNeverReachMemory)
{
    // A fixed seed, so that a failure can be repeated.
    std::mt19937_64 alea(35);
    std::vector<ent_handle*> retires;
    std::vector<int64_t> numeros;
    // Registers and releases 200 records of both kinds, keeping their numbers, which must stay
    // dead from then on.
    for (int i = 0; i < 200; ++i) {
        _UENT* r = e_alloc(1 + (i % 2), nullptr);
        ent_handle h;
        eh_pose(h, r);
        numeros.push_back(h[1]);
        e_libere(&r);
    }
    // Four sorts of number in turn: any 64 bits, one already retired, one from the range where
    // real numbers begin, and 0 down to -4. None may be accepted, whatever type and kind the first
    // word claims.
    for (int i = 0; i < 20000; ++i) {
        ent_handle h;
        h[0] = static_cast<int64_t>(alea() & 0xFFFF);
        switch (i % 4) {
        case 0: h[1] = static_cast<int64_t>(alea()); break;
        case 1: h[1] = numeros[alea() % numeros.size()]; break;
        case 2: h[1] = 0x1000 + static_cast<int64_t>(alea() % 100000); break;
        default: h[1] = -static_cast<int64_t>(alea() % 5); break;
        }
        EXPECT_EQ(eh_valide(h), 0) << h[0] << ' ' << h[1];
    }
}

TEST(Listes, ShortcutsOfTheCurrentProject)
{
    Sortie s;
    // Kept so that it can be put back before p is released; otherwise etat_base would go on
    // pointing to a freed project.
    Projet* const avant = etat_base.courant;
    Projet* p = prj_record_nouveau(7);
    etat_base.courant = p;
    // 2 in the second word stands for the current application. The project has none yet, so the
    // check fails, sets the word to 0 and writes a message with the project's number.
    ent_handle h = {0, 2};
    EXPECT_EQ(eh_valide(h), 0);
    EXPECT_EQ(h[1], 0);
    EXPECT_EQ(g_sortie, "pas d'application courante dans le projet 7 ");
    Couche* c = vc_record_nouveau("_faces", p);
    Couche* d = vc_record_nouveau("autre", p);
    p->integration = c;
    p->courant = d;
    // Only 2 gives d, the current one. The others give c, which is both the integration
    // application and the one named "_faces". A valid shortcut reports 'Q' as its kind.
    for (int raccourci = 1; raccourci <= 4; ++raccourci) {
        ent_handle k = {static_cast<int64_t>('Q') << 8, raccourci};
        EXPECT_EQ(eh_valide(k), 'Q') << raccourci;
        EXPECT_EQ(eh_record(k), raccourci == 2 ? d : c) << raccourci;
    }
    g_sortie.clear();
    p->integration = nullptr;
    ent_handle k = {0, 3};
    EXPECT_EQ(eh_valide(k), 0);
    EXPECT_EQ(g_sortie, "pas d'application d'int\xE9gration dans le projet 7 ");
    // With c gone no "_faces" is left, so shortcut 4 fails as well, although d is still there.
    vc_libere(c, 2);
    g_sortie.clear();
    ent_handle f = {0, 4};
    EXPECT_EQ(eh_valide(f), 0);
    EXPECT_EQ(g_sortie, "pas d'application de Faces dans le projet 7 ");
    vc_libere(d, 2);
    etat_base.courant = avant;
    vb_record_libere(p);
}

TEST(Listes, EmptyHandlesAndDecoding)
{
    const ent_handle vide = {0, -1}, cinq = {0, 5};
    EXPECT_EQ(eh_est_vide(vide), 1);
    EXPECT_EQ(eh_est_vide(cinq), 0);
    // A zero handle cannot be brought up to date: the result is 0 and the second word becomes -1,
    // the value eh_est_vide takes as empty.
    ent_handle z = {0, 0};
    EXPECT_EQ(eh_maj_courant(z), 0);
    EXPECT_EQ(z[1], -1);

    const int avant = mode_acad;
    mode_acad = 1;
    _UENT* r = e_alloc(1, nullptr);
    char t[] = "LINE";
    e_write(r, 0, t);
    ent_handle h;
    eh_pose(h, r);
    int64_t a = 0, b = 0;
    // Bit 63 alone, the mark that sets the special names below apart from registered numbers.
    constexpr int64_t kBit63 = INT64_MIN;
    // 1 is a live record, 0 a handle that leads to none, and the negative results are names of
    // other sorts. In 0x0100 | 50 the kind byte is a good 1 and the number is live, but the low
    // byte makes it -1.
    const struct {
        int64_t w1, w2;
        int attendu;
    } kCas[] = {
        {h[0], h[1], 1},                                  // a live record
        {0, h[1], 0},                                     // word 1 empty
        {kBit63 | 0x1234, kBit63 | 0x5678, -2},           // a vertex name
        {0x80, kBit63, -3},                               // a special name
        {kBit63 | 0x1234, kBit63, -3},                    // a polyline's end marker
        {(int64_t(1) << 40) + (7 << 8) + 0x80, 0, -1},    // a host entity name
        {0x0100 | 50, h[1], -1},                          // byte 0 of 50
        {0x10000 | 0x0101, h[1], -1},                     // byte 2 set
        {h[0], 0x7FFFFFFF1234, 0},                        // forged number
    };
    for (const auto& c : kCas) {
        ent_handle k = {c.w1, c.w2};
        EXPECT_EQ(eh_decode(k, &a, &b), c.attendu) << std::hex << c.w1 << ' ' << c.w2;
    }
    // For a vertex name both words come back without bit 63.
    ent_handle v = {kBit63 | 0x1234, kBit63 | 0x5678};
    eh_decode(v, &a, &b);
    EXPECT_EQ(a, 0x1234);
    EXPECT_EQ(b, 0x5678);
    mode_acad = 0;
    EXPECT_EQ(eh_decode(h, &a, &b), 0);  // the plug-in not ready
    mode_acad = avant;
    e_libere(&r);
}

TEST(Listes, RegistryReleaseByObject)
{
    int a = 0, b = 0;
    // A number belongs to an object and a kind together, so the same address under kinds 1 and 2
    // gets two numbers. Releasing by address ends both and leaves b alone.
    const poignee pa = poignee_donne(&a, 1), pa2 = poignee_donne(&a, 2), pb = poignee_donne(&b, 1);
    EXPECT_NE(pa, pa2);
    poignee_retire(&a);
    EXPECT_FALSE(poignee_valide(pa, 1));
    EXPECT_FALSE(poignee_valide(pa2, 2));
    EXPECT_TRUE(poignee_valide(pb, 1));
    poignee_retire(&b);
    EXPECT_FALSE(poignee_valide(pb, 1));
}

// The registry against a plain model under a long run of registrations and
// releases of many objects (neighbouring addresses 16 bytes apart, as the
// smallest records of the plug-in, two kinds): the same
// number while registered, numbers never given twice, every number of a
// released object dead, the count right.
TEST(Listes, RegistryAgainstAModel)
{
    struct alignas(16) Objet {
        char octets[16];
    };
    // The addresses identify the objects, so this vector must not grow during the run.
    std::vector<Objet> objets(20000);
    std::map<std::pair<int, int>, poignee> modele;  // (object, kind) -> number
    // donnes also keeps the numbers of released objects, which is how a number given a second time
    // is noticed.
    std::set<poignee> donnes, morts;
    // Registrations made elsewhere may still be alive, so the counts are compared as differences
    // from this one.
    const size_t avant = poignee_nombre();
    std::mt19937 alea(72);
    for (int pas = 0; pas < 200000; ++pas) {
        const int o = static_cast<int>(alea() % objets.size());
        const int genre = alea() % 8 == 0 ? 2 : 1;
        if (alea() % 3 == 0) {
            poignee_retire(&objets[o]);
            // A release ends both kinds at once. Often the object has no number at all, and the
            // release must then change nothing.
            for (int g = 1; g <= 2; ++g) {
                const auto it = modele.find({o, g});
                if (it == modele.end()) continue;
                morts.insert(it->second);
                modele.erase(it);
            }
        } else {
            const poignee n = poignee_donne(&objets[o], genre);
            // try_emplace inserts only when the pair is absent. A new pair must get a number never
            // seen before, a known one the number it already has.
            const auto [it, neuf] = modele.try_emplace({o, genre}, n);
            if (neuf) {
                ASSERT_TRUE(donnes.insert(n).second) << "number given twice: " << n;
            } else {
                ASSERT_EQ(n, it->second);
            }
        }
        if (pas % 20000 == 0) ASSERT_EQ(poignee_nombre() - avant, modele.size());
    }
    EXPECT_EQ(poignee_nombre() - avant, modele.size());
    // 3 - kind swaps 1 and 2: a number must be refused under the other kind, even if the object is
    // registered under that one too.
    for (const auto& [cle, n] : modele) {
        EXPECT_EQ(poignee_cherche(n, cle.second), &objets[cle.first]);
        EXPECT_FALSE(poignee_valide(n, 3 - cle.second));
    }
    for (poignee n : morts) {
        EXPECT_EQ(poignee_cherche(n, 1), nullptr);
        EXPECT_EQ(poignee_cherche(n, 2), nullptr);
    }
    // Every object is released, registered or not, and the count must return to where it began.
    for (Objet& o : objets) poignee_retire(&o);
    EXPECT_EQ(poignee_nombre(), avant);
}

}  // namespace
