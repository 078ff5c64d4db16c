// The result-buffer builder and its pool, the argument cursor's rules, and
// the helper layer's tables: rounding, grads, binary texts, prompts with
// defaults, the beep limit, the counter files and the zone prefixes.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/geometry/angles.h"
#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/SymbolTables.h"
#include "platform/sys/encoding.h"
#include "testsupport/child.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/Cresbuf.h"
#include "wyn/host/Erreurs.h"
#include "wyn/host/Poignees.h"
#include "wyn/host/Services.h"
#include "platform/sys/msgbox.h"
#include "wyn/host/Wyn.h"

namespace {

using tavik::test::readHostFile;
using tavik::test::rootPath;
using tavik::test::writeHostFile;

// The two texts sit on either side of the limit: six characters are kept in the node itself, seven
// are not. Both read back through the same rstring pointer, so code that reads a node need not
// know which case it has.
TEST(Cresbuf, ShortStringsInsideTheNode)
{
    Cresbuf c;
    ResBuf* six = c.AddWStr(1, u"ABCDEF");
    ResBuf* sept = c.AddWStr(1, u"ABCDEFG");
    EXPECT_TRUE(rb_chaine_interne(six));
    EXPECT_FALSE(rb_chaine_interne(sept));
    EXPECT_EQ(std::u16string(six->resval.rstring), u"ABCDEF");
    EXPECT_EQ(std::u16string(sept->resval.rstring), u"ABCDEFG");
    // A copy shares nothing with its source.
    Cresbuf d;
    ResBuf* copie = d.AddRb(sept);
    // The source is emptied before the copy is read. A copy that had kept the pointer to the
    // seven-character text would then read a string its builder had already given up.
    c.Vide();
    EXPECT_EQ(std::u16string(copie->resval.rstring), u"ABCDEFG");
    EXPECT_EQ(c.count, 0);
    // Valid positions run from 0 to count - 1, so count itself, here 1, gives a null pointer.
    EXPECT_EQ(d.GetAt(d.count), nullptr);
    EXPECT_EQ(d.GetAt(0), copie);
}

// Vide splits the 60 nodes in two: 51 go to the free list of the pool and the other 9 back to the
// host. The counters belong to the pool and not to one builder, so the test compares differences
// with values read beforehand.
TEST(Cresbuf, EmptiedBuilderKeepsFiftyOneNodes)
{
    const long rendusAvant = Cresbuf::pool_rendus_hote();
    {
        Cresbuf garde;  // keeps the pool alive
        {
            Cresbuf c;
            for (int32_t i = 0; i < 60; ++i) c.AddLong(cad::RTLONG, &i);
            const int libresAvant = Cresbuf::pool_libres();
            c.Vide();
            EXPECT_EQ(Cresbuf::pool_libres() - libresAvant, 51);
            EXPECT_EQ(Cresbuf::pool_rendus_hote() - rendusAvant, 9);
        }
        // Leaving the inner scope destroyed c, so garde alone is still counted and the pool stays
        // alive.
        EXPECT_EQ(Cresbuf::pool_builders(), 1);
    }
    EXPECT_EQ(Cresbuf::pool_builders(), 0);
    EXPECT_EQ(Cresbuf::pool_libres(), 0);  // released with the last builder
}

// Millions of short chains: after the first, every node comes from the
// pool.
TEST(Cresbuf, ShortChainsReuseThePool)
{
    // Without this builder the pool would lose its last user at the end of each turn and be
    // released, and every turn would take its nodes from the host again.
    Cresbuf garde;
    const double p[3] = {1, 2, 3};
    long prisApresPremiere = -1;
    for (int i = 0; i < 1000000; ++i) {
        Cresbuf c;
        c.AddPoint(cad::RTPOINT, p);
        c.AddStr(cad::RTSTR, "Z1$BATI");
        c.AddWStr(cad::RTSTR, u"court");
        const int16_t n = 7;
        c.AddShort(cad::RTSHORT, &n);
        // Read once the first turn has added its last node. The count of nodes taken from the host
        // must still be the same after the last turn, which shows that later turns took none.
        if (i == 0) prisApresPremiere = Cresbuf::pool_pris_hote();
    }
    EXPECT_EQ(Cresbuf::pool_pris_hote(), prisApresPremiere);
    EXPECT_LE(Cresbuf::pool_libres(), 51);
}

// Remplace puts a chain made elsewhere into the builder without taking ownership: owner becomes 0,
// and Vide and the destructor only let go of the chain. Its maker stays responsible for it and
// releases it with relRb at the end.
TEST(Cresbuf, ForeignChainOnlyUnlinked)
{
    ResBuf* etranger = cad::newRbString(cad::RTSTR, u"étranger à garder");
    {
        Cresbuf c;
        // A node of the builder's own comes first, so that Remplace has something to replace. The
        // count of 1 afterwards is the foreign node alone.
        c.AddWStr(1, u"x");
        c.Remplace(etranger);
        EXPECT_EQ(c.owner, 0);
        EXPECT_EQ(c.count, 1);
        c.Vide();
    }
    EXPECT_EQ(std::u16string(etranger->resval.rstring), u"étranger à garder");
    cad::relRb(etranger);
}

// The chain goes from 1,2,3 to 1,2,9,3 by the insertion after the second node, then to 1,9,3 when
// that node is taken out, and to 1 alone when RetireFin cuts from the 9 to the end. Count, head
// and tail must follow each step.
TEST(Cresbuf, InsertRemoveFind)
{
    Cresbuf c;
    const int32_t v[] = {1, 2, 3};
    for (const int32_t& x : v) c.AddLong(cad::RTLONG, &x);
    ResBuf* deux = c.GetAt(1);
    // The model lives on the stack and is only copied, so the builder never holds a pointer to it.
    ResBuf modele{};
    modele.restype = cad::RTSHORT;
    modele.resval.rint = 9;
    ResBuf* neuf = c.InsereCopie(deux, &modele);
    ASSERT_NE(neuf, nullptr);
    EXPECT_EQ(c.count, 4);
    EXPECT_EQ(c.GetAt(2), neuf);
    EXPECT_EQ(c.Cherche(cad::RTSHORT), neuf);
    EXPECT_NE(c.Retire(deux), nullptr);
    EXPECT_EQ(c.count, 3);
    EXPECT_EQ(c.GetAt(1), neuf);
    ResBuf absent{};
    // A node that is not in the chain cannot serve as the place to insert: nothing is added and
    // null comes back.
    EXPECT_EQ(c.InsereCopie(&absent, &modele), nullptr);
    EXPECT_EQ(c.RetireFin(neuf), c.head);  // the node before them
    EXPECT_EQ(c.count, 1);
    EXPECT_EQ(c.tail, c.head);
}

TEST(Arguments, CodedPairAndNullName)
{
    // A point whose z is -100008 is no real point but a coded pair: it reads as type 8, and its x
    // and y come back as two 64-bit integers with the fraction cut, 1.5 and 2.7 giving 1 and 2.
    ResBuf* pair = cad::rbPoint(13, 1.5, 2.7, -100008.0);
    ResBuf* nom = cad::newRb(cad::RTENAME);
    // The low half of this entity name is not zero, yet with all the high bits set the cursor
    // hands it over as the null name 0.
    nom->resval.rlname[0] = static_cast<int64_t>(0xFFFFFFFF00001234ULL);
    pair->rbnext = nom;
    arg_nb = 0;  // as the dispatcher leaves it before a call
    arg_debut(pair);
    void* v = nullptr;
    ASSERT_EQ(arg_suivant(&v), 8);
    int64_t xy[2];
    std::memcpy(xy, v, sizeof xy);
    EXPECT_EQ(xy[0], 1);
    EXPECT_EQ(xy[1], 2);
    ASSERT_EQ(arg_suivant(&v), cad::RTENAME);
    EXPECT_EQ(static_cast<int64_t*>(v)[0], 0);
    // Reading past the last argument gives RTNIL and a null value, and still advances arg_nb: two
    // arguments and one read beyond them make 3.
    EXPECT_EQ(arg_suivant(&v), cad::RTNIL);
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(arg_nb, 3);
    arg_fin();
    cad::relRb(pair);
}

// The value starts with its length as a 16-bit integer. 195 bytes is the longest chunk whose
// length is reported as given; at 196 the length reads 8. The buffer of 200 bytes covers both
// cases.
TEST(Arguments, LongBinaryChunkCut)
{
    char octets[200];
    std::memset(octets, 'x', sizeof octets);
    ResBuf rb{};
    rb.restype = 310;
    rb.resval.rbinary.clen = 196;
    rb.resval.rbinary.buf = octets;
    const auto* v = static_cast<const int16_t*>(uval_rbval(rb.restype, &rb.resval));
    EXPECT_EQ(*v, 8);
    rb.resval.rbinary.clen = 195;
    EXPECT_EQ(*static_cast<const int16_t*>(uval_rbval(rb.restype, &rb.resval)), 195);
}

// Narrowing maps to Windows-1252, the euro and the oe ligature included.
TEST(Chaines, NarrowAndWideInWindows1252)
{
    // A writable array and not a literal, because the narrowing writes its bytes over the wide
    // text.
    char16_t texte[] = u"cœur 5€ été";
    EXPECT_EQ(std::string(wstr_retrecit(texte)), "c\x9cur 5\x80 \xe9t\xe9");
    char16_t large[20];
    str_copie_wstr(large, "c\x9cur");
    EXPECT_EQ(std::u16string(large), u"cœur");
    // The limit counts the closing zero, so 4 leaves room for three letters.
    str_copie_wstrn(large, "abcdef", 4);
    EXPECT_EQ(std::u16string(large), u"abc");
    EXPECT_EQ(wstr_cmp_str(u"abc", "abd"), -1);
    EXPECT_EQ(wstr_cmp_str(u"abc", "abc"), 0);
    EXPECT_EQ(str_cmp_wstr("abd", u"abc"), 1);
}

// A wide text that starts with a character above U+00FF is narrowed, not taken
// as narrow; narrow texts given again come back unchanged.
TEST(Chaines, NarrowingTellsWideFromNarrowByTheFirstCharacter)
{
    // Some narrow texts are written as two literals because a hex escape takes every hex digit
    // after it: without the break, the "a" of "aron" would become part of the escape before it.
    struct Cas {
        std::u16string large;
        std::string etroit;
    } const cas[] = {
        {u"€ 5", "\x80 5"}, {u"Œuvre", "\x8cuvre"}, {u"Šaron", "\x8a" "aron"},
        {u"‚a", "\x82" "a"}, {u"“cité”", "\x93" "cit\xe9\x94"}, {u"–5", "\x96" "5"},
        {u"œil", "\x9cil"}, {u"ab", "ab"}, {u"été", "\xe9t\xe9"},
    };
    for (const auto& c : cas) {
        std::u16string tampon = c.large;
        tampon.push_back(0);
        char* etroit = wstr_retrecit(tampon.data());
        EXPECT_EQ(std::string(etroit), c.etroit);
        // The buffer now holds narrow bytes, although its type is still wide. The second call must
        // see this and leave them alone instead of narrowing them again.
        EXPECT_EQ(std::string(wstr_retrecit(tampon.data())), c.etroit) << "second call";
    }
    // Two narrow bytes read as one little-endian wide character can look like a real one: two
    // spaces give U+2020 and "& " gives U+2026, both of which Windows-1252 can hold. Such texts
    // must still be recognised as narrow.
    for (const char* deja : {"ab", "  deux", "& co", "0,5", "\xacz"}) {
        // The zeroed buffer supplies the terminator, since only the strlen bytes of the text are
        // copied in.
        char16_t tampon[8] = {};
        std::memcpy(tampon, deja, std::strlen(deja));
        EXPECT_EQ(std::string(wstr_retrecit(tampon)), deja);
    }
}

// A half goes towards plus infinity and not away from zero: 2.125 gives 2.13 but -2.125 gives
// -2.12, and -0.5 gives 0. A negative number of places rounds to the left of the point, so -2
// takes 1234.5678 to the hundreds, 1200.
TEST(Nombres, RoundingHalvesUp)
{
    const struct {
        double v, n, attendu;
    } cas[] = {{2.125, 2, 2.13}, {-2.125, 2, -2.12}, {0.5, 0, 1}, {-0.5, 0, 0}, {1234.5678, -2, 1200}, {2.5e-5, 5, 3e-5}};
    for (const auto& c : cas) EXPECT_DOUBLE_EQ(arrondi(c.v, c.n), c.attendu) << c.v << ' ' << c.n;
}

// A width pads with zeros or keeps only the low digits: 5 is 101, which gives 00000101 in eight
// places and 01 in two. Width 0 writes as many digits as the value needs, with at least one for
// zero.
TEST(Nombres, BinaryTexts)
{
    char b[40];
    const struct {
        uint32_t v;
        int largeur;
        const char* texte;
    } cas[] = {{5, 8, "00000101"}, {5, 2, "01"}, {5, 0, "101"}, {0, 0, "0"}, {0xFFFFFFFFu, 0, "11111111111111111111111111111111"}};
    for (const auto& c : cas) EXPECT_STREQ(binaire_ecrit(b, c.v, c.largeur), c.texte) << c.v;
    EXPECT_EQ(binaire_lit("101"), 5u);
    EXPECT_EQ(binaire_lit("1x1"), 5u);  // any other character is a 0 in its place
    EXPECT_TRUE(bit_teste(0x80000000u, 31));
    // Bit numbers stop at 31. The value 1 is chosen because a shift by 32 that wrapped round to
    // bit 0 would wrongly answer true.
    EXPECT_FALSE(bit_teste(1, 32));
}

// Grads are offset by 100 from radians: rd = (gr - 100) * pi / 200, so 100 gives 0, 200 gives pi/2
// and 300 gives pi. The empty value _RVIDE converts to the zero direction both ways, 0 radians or
// 100 grads.
TEST(Nombres, GradsAndSexagesimal)
{
    EXPECT_DOUBLE_EQ(angle_gr_vers_rd(100), 0);
    EXPECT_DOUBLE_EQ(angle_gr_vers_rd(300), M_PI);
    EXPECT_DOUBLE_EQ(angle_rd_vers_gr(M_PI / 2), 200);
    EXPECT_DOUBLE_EQ(angle_gr_vers_rd(_RVIDE), 0);
    EXPECT_DOUBLE_EQ(angle_rd_vers_gr(_RVIDE), 100);
    int h, m, s;
    // 3725.5 s is 1 h (3600) and 2 min (120), with 5.5 left. The hours and minutes go out through
    // the references and the seconds are the result.
    EXPECT_DOUBLE_EQ(sec_vers_dms(3725.5, h, m), 5.5);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(m, 2);
    // The number packs degrees, minutes and seconds as 45 29 59.6. The seconds are rounded to a
    // whole number without a carry into the minutes, so a caller can receive 60.
    dmmss_decompose(452959.6, h, m, s);
    EXPECT_EQ(h, 45);
    EXPECT_EQ(m, 29);
    EXPECT_EQ(s, 60);
}

// A prompt without a conversion gets the default appended between angle brackets, with six
// decimals for a real. A prompt that holds its own conversion, such as %g or %d, is used as the
// format and nothing is appended.
TEST(Invites, DefaultInThePromptOrAsItsFormat)
{
    EXPECT_EQ(invite_defaut(u"Hauteur", 2.5), u"Hauteur <2.500000> :");
    EXPECT_EQ(invite_defaut(u"Hauteur (%g) :", 2.5), u"Hauteur (2.5) :");
    EXPECT_EQ(invite_defaut(u"Nombre", 3), u"Nombre <3> :");
    EXPECT_EQ(invite_defaut(u"Nombre [%d] ?", 3), u"Nombre [3] ?");
}

// The count goes on past the limit, so seven calls count as seven; only beep_reinit takes it back
// to zero. It is called first because the count outlives a single test.
TEST(Bips, SixthOfOneMessageIsSilent)
{
    _print = print_stdout;
    beep_reinit();
    for (int i = 0; i < 7; ++i) beep_erreur();
    EXPECT_EQ(beep_compte(), 7);
    beep_reinit();
    EXPECT_EQ(beep_compte(), 0);
}

// The counter files are on drive C: of the test's own root, which the host sees as the directory
// drives/c.
std::string fichierUid(const char* nom) { return rootPath() + "/drives/c/TAVIK_32/INI/" + nom + ".UID"; }

// A counter file holds the last number given and, after a comma, an optional limit. The step
// reserves a block and the first number of it is returned: from 5 with step 3 the answer is 6 and
// the file keeps 8. Only that first number is held against the limit, so 49,50 with step 5 still
// gives 50 and writes 54. A negative limit counts as none and is dropped. An exhausted counter
// leaves the file's bytes untouched, without even the newline a normal write adds.
TEST(Compteurs, ExhaustedCounterGivesZeroAndStaysAsItWas)
{
    _print = print_stdout;
    const struct {
        const char* avant;
        long pas, attendu;
        const char* apres;
    } cas[] = {{"41,41", 1, 0, "41,41"},  {"41,50", 1, 42, "42,50\n"}, {"7", 1, 8, "8\n"},
               {"", 1, 1, "1\n"},         {"5,-2", 3, 6, "8\n"},       {"49,50", 5, 50, "54,50\n"},
               {"9223372036854775807", 1, 0, "9223372036854775807"}};
    for (const auto& c : cas) {
        writeHostFile(fichierUid("ESSAI"), c.avant);
        EXPECT_EQ(uid_suivant("ESSAI", c.pas), c.attendu) << c.avant;
        EXPECT_EQ(readHostFile(fichierUid("ESSAI")), c.apres) << c.avant;
    }
    std::remove(fichierUid("ENTITY").c_str());
    EXPECT_EQ(uid_suivant(nullptr), 1);  // ENTITY, created
    EXPECT_EQ(readHostFile(fichierUid("ENTITY")), "1\n");
}

// Run in a separate process, so that two copies compete for the same counter file and not merely
// for memory within one program.
TAVIK_CHILD(uid_serie)
{
    for (int i = 0; i < 200; ++i) std::printf("%ld\n", uid_suivant("PARTAGE"));
    return 0;
}

TEST(Compteurs, TwoProcessesNeverGetTheSameNumber)
{
    // The limit of 1000 lies well above the 400 numbers drawn, so neither child runs into an
    // exhausted counter.
    writeHostFile(fichierUid("PARTAGE"), "0,1000");
    int fd1 = -1, fd2 = -1;
    const pid_t a = tavik::test::startChild("uid_serie", {}, &fd1);
    const pid_t b = tavik::test::startChild("uid_serie", {}, &fd2);
    ASSERT_EQ(tavik::test::waitChild(a), 0);
    ASSERT_EQ(tavik::test::waitChild(b), 0);
    std::string tout = tavik::test::readCaptured(fd1) + tavik::test::readCaptured(fd2);
    std::vector<int> vus(401, 0);
    size_t n = 0;
    for (size_t p = 0; p < tout.size();) {
        const size_t fin = tout.find('\n', p);
        const long v = std::stol(tout.substr(p, fin - p));
        ASSERT_TRUE(v >= 1 && v <= 400) << v;
        // The value before the increment must be 0, so a number given twice fails here. With the
        // range check above and the total of 400 below, each number from 1 to 400 must appear
        // exactly once.
        EXPECT_EQ(vus[static_cast<size_t>(v)]++, 0) << v;
        ++n;
        p = fin + 1;
    }
    EXPECT_EQ(n, 400u);
    EXPECT_EQ(readHostFile(fichierUid("PARTAGE")), "400,1000\n");
}

// A drawing of the zone Z1: layers, a block and a reference to it. (Block
// names of zones hold "|", which the host takes only from files.)
struct ZoneFixture {
    cad::Database db{true};
    cad::ObjectId ligne, ligneZero, ligneDollar, reference;

    ZoneFixture()
    {
        // Gives back the layer already in the table under that name and creates it only when it is
        // not found, so a layer such as "0" is not added twice.
        auto calque = [&](const char16_t* nom) {
            cad::ObjectPtr<cad::SymbolTable> t(db.layerTableId(), cad::OpenMode::Write);
            cad::ObjectId id;
            if (t->getAt(nom, id) == cad::eOk) return id;
            auto* l = new cad::LayerTableRecord();
            l->setName(nom);
            t->add(id, l);
            l->close();
            return id;
        };
        const cad::ObjectId bati = calque(u"Z1$BATI"), zero = calque(u"0"), dollar = calque(u"$GARDE");
        cad::ObjectId bloc;
        {
            cad::ObjectPtr<cad::SymbolTable> t(db.blockTableId(), cad::OpenMode::Write);
            auto* b = new cad::BlockTableRecord();
            b->setName(u"BORNE");
            t->add(bloc, b);
            b->close();
        }
        cad::ObjectPtr<cad::BlockTableRecord> ms(db.modelSpaceId(), cad::OpenMode::Write);
        // Returns the id and closes the entity, so that the tests can open it again by id after
        // the drawing has been changed.
        auto ajoute = [&](cad::Entity* e, cad::ObjectId layer) {
            e->setLayer(layer);
            cad::ObjectId id;
            ms->appendEntity(id, e);
            e->close();
            return id;
        };
        ligne = ajoute(new cad::Line({0, 0, 0}, {1, 0, 0}), bati);
        ligneZero = ajoute(new cad::Line({0, 1, 0}, {1, 1, 0}), zero);
        ligneDollar = ajoute(new cad::Line({0, 2, 0}, {1, 2, 0}), dollar);
        auto* ref = new cad::BlockReference({5, 5, 0}, bloc);
        reference = ajoute(ref, bati);
    }

    std::u16string calque(cad::ObjectId id)
    {
        cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Read);
        return e->layer();
    }
    // Goes from the reference to its block definition and takes the name there, so a renamed block
    // shows its new name. A failed opening gives a marker text, and the comparison then fails with
    // a readable message instead of following a null pointer.
    std::u16string bloc(cad::ObjectId id)
    {
        cad::ObjectPtr<cad::BlockReference> r(id, cad::OpenMode::Read);
        if (!r) return u"<référence illisible>";
        cad::ObjectPtr<cad::BlockTableRecord> b(r->blockTableRecord(), cad::OpenMode::Read);
        return b ? b->name() : u"<bloc illisible>";
    }
};

// The zones are given here without their "$", which the function adds itself. The entities are
// never touched: they show the new name because the layer record they refer to is the one renamed.
TEST(Zones, PrefixRenamedInLayersAndBlocks)
{
    ZoneFixture f;
    EXPECT_EQ(zone_prefixe_renomme("Z2", &f.db, 0, "Z1", nullptr), 0);
    EXPECT_EQ(f.calque(f.ligne), u"Z2$BATI");
    EXPECT_EQ(f.calque(f.reference), u"Z2$BATI");
    EXPECT_EQ(f.calque(f.ligneDollar), u"$GARDE");  // a "$" layer is left alone
    EXPECT_EQ(f.calque(f.ligneZero), u"0");        // not of the old zone
    EXPECT_EQ(f.bloc(f.reference), u"BORNE");  // not of the zone
    EXPECT_FALSE(f.db.recordId(cad::kLayerTable, u"Z2$BATI").isNull());
    EXPECT_TRUE(f.db.recordId(cad::kLayerTable, u"Z1$BATI").isNull());  // renamed, not copied
}

// Layer 0 cannot be renamed in a CAD drawing, so its entities are moved to a new layer Z3$0
// instead. The prefix already ends in "$" here and is not given a second one.
TEST(Zones, LayerZeroMovesItsEntitiesInstead)
{
    ZoneFixture f;
    // Every layer without "$", "0" included, into the zone Z3.
    EXPECT_EQ(zone_prefixe_renomme("Z3$", &f.db, 2, "", nullptr), 0);
    EXPECT_EQ(f.calque(f.ligneZero), u"Z3$0");
    EXPECT_FALSE(f.db.recordId(cad::kLayerTable, u"0").isNull());  // layer 0 stays
    EXPECT_EQ(f.calque(f.ligne), u"Z1$BATI");  // holds a "$": not of the empty zone
    EXPECT_EQ(f.bloc(f.reference), u"BORNE");
}

// Unused layers purged; extended data of the applications not kept removed.
TEST(Bases, PurgeAndExtendedData)
{
    ZoneFixture f;
    {
        cad::ObjectPtr<cad::SymbolTable> t(f.db.layerTableId(), cad::OpenMode::Write);
        auto* l = new cad::LayerTableRecord();
        l->setName(u"VIDE");
        t->add(l);
        l->close();
        cad::ObjectPtr<cad::SymbolTable> a(f.db.regAppTableId(), cad::OpenMode::Write);
        // Extended data may only name registered applications, so both names are entered before
        // setXData uses them.
        for (const char16_t* nom : {u"WYN", u"AUTRE"}) {
            auto* r = new cad::RegAppTableRecord();
            r->setName(nom);
            a->add(r);
            r->close();
        }
    }
    EXPECT_EQ(db_purge("", &f.db), -1);
    // "8" is the DXF group code of the layer and selects that table. The unused VIDE must go,
    // while Z1$BATI stays because entities are on it.
    EXPECT_GE(db_purge("8", &f.db), 1);
    EXPECT_TRUE(f.db.recordId(cad::kLayerTable, u"VIDE").isNull());
    EXPECT_FALSE(f.db.recordId(cad::kLayerTable, u"Z1$BATI").isNull());
    {
        cad::ObjectPtr<cad::Entity> e(f.ligne, cad::OpenMode::Write);
        // Each 1001 node names an application, and the 1000 strings after it belong to that
        // application until the next 1001. One chain therefore carries the data of both.
        cad::ResBuf* x = cad::newRbString(1001, u"WYN");
        x->rbnext = cad::newRbString(1000, u"garde");
        x->rbnext->rbnext = cad::newRbString(1001, u"AUTRE");
        x->rbnext->rbnext->rbnext = cad::newRbString(1000, u"part");
        ASSERT_EQ(e->setXData(x), cad::eOk);
        cad::relRb(x);
    }
    EXPECT_EQ(xdata_epure(&f.db, "WYN"), 1);
    cad::ObjectPtr<cad::Entity> e(f.ligne, cad::OpenMode::Read);
    cad::ResBuf* garde = e->xData(u"WYN");
    ASSERT_NE(garde, nullptr);
    ASSERT_NE(garde->rbnext, nullptr);
    EXPECT_EQ(std::u16string(garde->rbnext->resval.rstring), u"garde");
    cad::relRb(garde);
    cad::ResBuf* autre = e->xData(u"AUTRE");
    // Removed data may read back either as no chain or as the application's name with nothing
    // after it; both are accepted.
    EXPECT_TRUE(!autre || !autre->rbnext);
    cad::relRb(autre);
}

}  // namespace

namespace {

// Receives the text of the last message box. The handler below answers OK at once, so no test
// waits for a user.
std::string texteBoite;
int boite(sys::Hwnd, std::string_view texte, std::string_view, unsigned)
{
    texteBoite = texte;
    return sys::IDOK;
}

// By the help level: nothing, a box naming the argument, or the function.
TEST(Erreurs, WrongArgumentReportByHelpLevel)
{
    // The box handler, the help level and arg_nb are global. The handler found here is put back at
    // the end and the other two are set to 0, so that later tests do not inherit them.
    const sys::MessageBoxHandler boite_avant = sys::setMessageBoxHandler(boite);
    _print = print_stdout;
    const struct {
        int aid;
        const char* genre;
        int nb;
        const char* attendu;
    } cas[] = {{0, "A", 3, ""},
               {2, "a", 3, "Erreur ADS sur 3\xe8me param\xe8tre de la fonction \"S_PRJ\" "},
               {1, "A", 1, "Erreur ADS sur 1er param\xe8tre de la fonction \"S_PRJ\" "},
               {2, "X", 2, "Erreur de param\xe8tre sur la fonction S_PRJ\n"}};
    for (const auto& c : cas) {
        // The expected texts follow from these values: with genre "A" in either case, arg_nb gives
        // the ordinal, 1er or 3ème, while "X" reports on the function as a whole. The name passed
        // in lower case appears in capitals.
        variables_generales.AID = c.aid;
        arg_nb = c.nb;
        texteBoite.clear();
        char nom[] = "s_prj";
        std::string genre = c.genre;
        EXPECT_EQ(ads_erreur_param(nom, genre.data(), 0), 0);
        EXPECT_EQ(texteBoite, c.attendu) << c.aid;
    }
    arg_nb = 0;
    variables_generales.AID = 0;
    sys::setMessageBoxHandler(boite_avant);
}

// A handle belongs to an object and a kind: asking again for the same pair returns the same
// number, and a null object gets 0. Numbers start at 0x1000 or above and stay below 2^40.
TEST(Poignees, NumbersNeverAddressesNeverReused)
{
    int a = 0, b = 0;
    const poignee pa = poignee_donne(&a, 1), pb = poignee_donne(&b, 1);
    EXPECT_GE(pa, 0x1000);
    EXPECT_LT(pb, poignee(1) << 40);
    EXPECT_NE(pa, pb);
    EXPECT_EQ(poignee_donne(&a, 1), pa);
    EXPECT_EQ(poignee_donne(nullptr, 1), 0);
    EXPECT_EQ(poignee_objet(pa, 1), &a);
    // Another kind, a retired object, forged and reserved numbers.
    EXPECT_FALSE(poignee_valide(pa, 2));
    poignee_retire(&a);
    // The address of b is refused although b has a live handle, since a handle is looked up and
    // not used as a pointer. Each refusal must throw with 0xC0000005, the Windows code of an
    // access violation.
    for (poignee n : {pa, poignee(0x1234567), poignee(reinterpret_cast<intptr_t>(&b)), poignee(0), poignee(-1)}) {
        try {
            poignee_objet(n, 1);
            ADD_FAILURE() << n;
        } catch (const ExceptionWyn& e) {
            EXPECT_EQ(e.code, 0xC0000005u);
        }
    }
    EXPECT_NE(poignee_donne(&a, 1), pa);  // a new number for the object again
}

// Many objects of one or two kinds given and retired at random, against a
// plain model: growth, and the deletions amid neighbours that collide.
TEST(Poignees, ManyObjectsAgainstAModel)
{
    // Objects of one byte lie at consecutive addresses, which crowds the lookup by address.
    std::vector<char> objets(20000);
    std::map<std::pair<void*, int>, poignee> modele;
    // The fixed seed makes a failing step come back at the same place on the next run.
    std::mt19937 alea(7);
    for (int pas = 0; pas < 200000; ++pas) {
        void* o = &objets[alea() % objets.size()];
        // About one draw in eight takes kind 2, so an object can hold a handle of each kind at
        // once. Retiring it ends both, hence the two erasures from the model.
        const int genre = 1 + static_cast<int>(alea() % 8 == 0);
        if (alea() % 3 == 0) {
            poignee_retire(o);
            modele.erase({o, 1});
            modele.erase({o, 2});
            continue;
        }
        const poignee n = poignee_donne(o, genre);
        // emplace leaves an existing entry alone, so it->second is the number first given to this
        // pair. A repeated request must return that same number.
        const auto [it, neuf] = modele.emplace(std::pair{o, genre}, n);
        ASSERT_EQ(n, it->second) << pas;
        if (neuf) {
            ASSERT_TRUE(poignee_valide(n, genre));
        }
    }
    for (const auto& [cle, n] : modele) {
        ASSERT_EQ(poignee_objet(n, cle.second), cle.first);
        // 3 minus the kind swaps 1 and 2: a number is refused under the other kind even when the
        // object has a handle of that kind too.
        EXPECT_FALSE(poignee_valide(n, 3 - cle.second));
    }
    // Some of these objects have no handle at this point, and retiring them must do no harm. The
    // model still holds the old numbers, which must all have become invalid.
    for (char& c : objets) poignee_retire(&c);
    for (const auto& [cle, n] : modele) EXPECT_FALSE(poignee_valide(n, cle.second));
}

}  // namespace
