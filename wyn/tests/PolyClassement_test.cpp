// The polyline's filing: the binary record on the bytes of the host's
// binary filer, the DXF groups of entity lists and files, and drawings
// saved by cadconsole (ASCII and binary DXF, 2000 to 2013) audited by
// python3-ezdxf and saved again byte for byte.
#include <cstring>
#include <memory>
#include <utility>

#include <gtest/gtest.h>

#include "platform/cad/Database.h"
#include "platform/cad/EntityList.h"
#include "platform/cad/SymbolTables.h"
#include "wyn/tests/PolyAides.h"
#include "wyn/tests/PolyTavik.h"

using namespace wyntest;

namespace {

std::string hex(const std::string& octets)
{
    static const char* const c = "0123456789ABCDEF";
    std::string r;
    for (unsigned char o : octets) {
        if (!r.empty()) r += ' ';
        r += c[o >> 4];
        r += c[o & 15];
    }
    return r;
}

template <class T>
std::string octets(T v)
{
    return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

// The polyline's own part of its binary record (after the entity's).
std::string propre(const CPolyArc3D& p)
{
    cad::DwgFiler entite(cad::FilerType::Copy, nullptr), tout(cad::FilerType::Copy, nullptr);
    p.cad::Curve::dwgOutFields(&entite);
    p.dwgOutFields(&tout);
    EXPECT_EQ(tout.data().compare(0, entite.data().size(), entite.data()), 0);
    return tout.data().substr(entite.data().size());
}

// The header as a polyline of no frame, flags, mode 0 and zero doubles writes it.
std::string entete(int16_t flags = 0)
{
    return octets<int8_t>(5) + octets(flags) + octets<int16_t>(0) + octets(0.0) + octets(0.0) + octets(0.0) +
           octets<int8_t>(0);
}

TEST(PolyClassement, BinaryVertexRecords)
{
    const struct {
        const char* nom;
        S sommet;
        std::string attendu;  // after the mask
        int masque;
    } kCas[] = {
        {"plan", {10, 20}, octets(10.0) + octets(20.0), 1},
        {"hauteur", {10, 20, 5}, octets(10.0) + octets(20.0) + octets(5.0), 3},
        {"arc", {10, 20, 0, 0.5}, octets(10.0) + octets(20.0) + octets(0.5), 5},
        {"forme", {10, 20, 0, 0, 1, 2, 1}, octets(10.0) + octets(20.0) + std::string("\x01\x00\x02\x01", 4), 9},
        {"epaisseur", {10, 20, 0, 0, 0, 0, 0, 0, 1.5},
         octets(10.0) + octets(20.0) + std::string("\xF0\x49\x02\x00\x00\x00\x00\x00", 8), 17},
        {"largeur", {10, 20, 0, 0, 0, 0, 0, 0.25, 0},
         octets(10.0) + octets(20.0) + octets<int32_t>(0) + octets<int32_t>(25000), 17},
        {"extra", {10, 20, 0, 0, 0, 0, 0, 0, 0, -1}, octets(10.0) + octets(20.0) + octets<int32_t>(-1), 33},
    };
    for (const auto& c : kCas) {
        SCOPED_TRACE(c.nom);
        CPolyArc3D p;
        remplit(p, {c.sommet});
        const std::string r = propre(p);
        EXPECT_EQ(hex(r), hex(entete() + octets<int8_t>(static_cast<int8_t>(c.masque)) + c.attendu + octets<int8_t>(0)));
        // Read back into another polyline: the same vertex.
        cad::DwgFiler f(cad::FilerType::Copy, nullptr);
        p.dwgOutFields(&f);
        f.rewind();
        CPolyArc3D q;
        EXPECT_EQ(q.dwgInFields(&f), cad::eOk);
        ASSERT_EQ(q.nbVertex(), 1);
        EXPECT_EQ(std::memcmp(&q.head()->m_Pt, &p.head()->m_Pt, CPolyVertex::kDonnees), 0);
    }
    // No vertex: the header and the end mark; read back, no vertex.
    CPolyArc3D vide;
    vide.setFlags(9);
    EXPECT_EQ(hex(propre(vide)), hex(entete(9) + octets<int8_t>(0)));
    {
        cad::DwgFiler f(cad::FilerType::Copy, nullptr);
        vide.dwgOutFields(&f);
        f.rewind();
        CPolyArc3D q;
        remplit(q, {{1, 1}});
        EXPECT_EQ(q.dwgInFields(&f), cad::eOk);
        EXPECT_EQ(q.nbVertex(), 0);
        EXPECT_EQ(q.flags(), 9);
    }
    // The frame's normal after its byte.
    CPolyArc3D cadre;
    const double n[3] = {0, 0.6, 0.8};
    cadre.setNormale(n, 0);
    const std::string r = propre(cadre);
    EXPECT_EQ(r[29], 1);
    double ny;
    std::memcpy(&ny, r.data() + 30 + 8, 8);
    EXPECT_DOUBLE_EQ(ny, 0.6);
    cad::DwgFiler f(cad::FilerType::Copy, nullptr);
    cadre.dwgOutFields(&f);
    f.rewind();
    CPolyArc3D q;
    q.dwgInFields(&f);
    ASSERT_TRUE(q.repere());
    EXPECT_EQ(std::memcmp(q.repere(), cadre.repere(), sizeof(Mat3D)), 0);
}

// The entity part of a record, then the given bytes.
std::string record(const std::string& corps)
{
    CPolyArc3D p;
    cad::DwgFiler e(cad::FilerType::Copy, nullptr);
    p.cad::Curve::dwgOutFields(&e);
    return e.data() + corps;
}

TEST(PolyClassement, OlderVersionsAndDamagedRecords)
{
    // Version 3: points as separate doubles, a default width.
    const std::string v3 = octets<int8_t>(3) + octets<int16_t>(1) + octets<int16_t>(8) + octets(0.5) + octets(12.0) +
                           octets(0.75) + octets<int8_t>(3) + octets(1.0) + octets(2.0) + octets(3.0) +
                           octets<int8_t>(1) + octets(4.0) + octets(5.0) + octets<int8_t>(0);
    cad::DwgFiler f(cad::FilerType::Copy, nullptr);
    f.setData(record(v3));
    CPolyArc3D p;
    EXPECT_EQ(p.dwgInFields(&f), cad::eOk);
    EXPECT_EQ(figure(p), "C 1 2 0 4 5 0");
    EXPECT_EQ(points(p)[0].z, 3);
    EXPECT_EQ(p.mode(), 8);
    EXPECT_EQ(p.epaisseur(), 0.5);
    EXPECT_EQ(p.angleLissage(), 12);
    EXPECT_EQ(p.largeurDefaut(), 0.75);
    // Version 2: no default width.
    const std::string v2 = octets<int8_t>(2) + octets<int16_t>(0) + octets<int16_t>(0) + octets(0.0) + octets(7.0) +
                           octets<int8_t>(1) + octets(4.0) + octets(5.0) + octets<int8_t>(0);
    f.setData(record(v2));
    CPolyArc3D q;
    EXPECT_EQ(q.dwgInFields(&f), cad::eOk);
    EXPECT_EQ(q.angleLissage(), 7);
    EXPECT_EQ(q.largeurDefaut(), 0);
    EXPECT_EQ(figure(q), "O 4 5 0");
    // Version 4: points as Point2d or Point3d, no frame byte.
    const std::string v4 = octets<int8_t>(4) + octets<int16_t>(0) + octets<int16_t>(0) + octets(0.0) + octets(7.0) +
                           octets(0.0) + octets<int8_t>(3) + octets(1.0) + octets(2.0) + octets(3.0) +
                           octets<int8_t>(1) + octets(4.0) + octets(5.0) + octets<int8_t>(0);
    f.setData(record(v4));
    CPolyArc3D q4;
    EXPECT_EQ(q4.dwgInFields(&f), cad::eOk);
    EXPECT_EQ(figure(q4), "O 1 2 0 4 5 0");
    EXPECT_EQ(points(q4)[0].z, 3);
    EXPECT_EQ(q4.repere(), nullptr);
    // Version 0 changes nothing, vertices included.
    f.setData(record(octets<int8_t>(0) + "garbage"));
    EXPECT_EQ(p.dwgInFields(&f), cad::eOk);
    EXPECT_EQ(figure(p), "C 1 2 0 4 5 0");
    // A truncated record: the filer's error, the vertices read so far kept.
    CPolyArc3D r;
    remplit(r, {{1, 1}, {2, 2, 2}, {3, 3, 0, 0.5}});
    cad::DwgFiler g(cad::FilerType::Copy, nullptr);
    r.dwgOutFields(&g);
    std::string tronque = g.data();
    tronque.resize(tronque.size() - 6);
    g.setData(tronque);
    CPolyArc3D s;
    EXPECT_EQ(s.dwgInFields(&g), cad::eEndOfFile);
    EXPECT_EQ(figure(s), "O 1 1 0 2 2 0");
    EXPECT_TRUE(s.chaineValide());
    // A record cut inside the entity's part.
    g.setData(tronque.substr(0, 3));
    EXPECT_EQ(s.dwgInFields(&g), cad::eEndOfFile);
    // The header-only switch: one record without vertices, then whole ones.
    poly_dwg_complet = 0.0;
    EXPECT_EQ(hex(propre(r)), hex(entete() + octets<int8_t>(0)));
    EXPECT_EQ(poly_dwg_complet, 1.0);
    poly_dwg_complet = 0.0;
    cad::DwgFiler h(cad::FilerType::Copy, nullptr);
    r.dwgOutFields(&h);
    EXPECT_EQ(poly_dwg_complet, 1.0);
    h.rewind();
    CPolyArc3D t;
    EXPECT_EQ(t.dwgInFields(&h), cad::eOk);
    EXPECT_EQ(t.nbVertex(), 0);
    EXPECT_EQ(r.nbVertex(), 3);
}

// The groups an object gives to a filer of that type.
cad::GroupList groupes(const CPolyArc3D& p, cad::FilerType type)
{
    cad::DxfFiler f(type, nullptr);
    p.dxfOutFields(&f);
    cad::GroupList g;
    bool apres = false;
    for (const cad::Group& x : f.groups()) {
        if (x.code == 100 && (x.s == u"tavik_poly" || x.s == u"PolyArc3D")) apres = true;
        if (apres) g.push_back(x);
    }
    return g;
}

TEST(PolyClassement, DxfGroupsByFilerAndControlWord)
{
    enregistrePolys();
    PolyTavik t;
    remplit(t, {{1.23456789, 2, 3, 0.123456, 5, 2, 1, 0.123456789, 0.5, -1}, {4, 5}});
    t.setFlags(1);
    t.setLargeurDefaut(0.2);
    const double n[3] = {0.6, 0, 0.8};
    t.setNormale(n, 1);
    const cad::GroupList fichier = groupes(t, cad::FilerType::File);
    std::vector<int> codes;
    for (const cad::Group& g : fichier) codes.push_back(g.code);
    EXPECT_EQ(codes, (std::vector<int>{100, 69, 66, 70, 71, 39, 42, 43, 91, 210, 10, 40, 39, 42, 70, 71, 72, 90, 10}));
    EXPECT_EQ(fichier[0].s, u"tavik_poly");
    EXPECT_EQ(fichier[9].precision, 8);
    EXPECT_EQ(fichier[10].precision, 4);
    EXPECT_EQ(fichier[11].precision, 5);
    EXPECT_EQ(fichier[11].real(), 0.12345);
    EXPECT_EQ(fichier[13].precision, 4);
    EXPECT_EQ(fichier[17].i, -1);
    EXPECT_EQ(fichier[5].precision, -1);
    // Entity lists of the plug-in's class: the header only, unless bit 30.
    EXPECT_EQ(groupes(t, cad::FilerType::EntityList).size(), 10u);
    poly_dxf_options |= 1u << 30;
    EXPECT_EQ(groupes(t, cad::FilerType::EntityList).size(), fichier.size());
    poly_dxf_options = 1u << 28;
    EXPECT_EQ(groupes(t, cad::FilerType::EntityList).size(), 10u);
    poly_dxf_options = (1u << 28) | (1u << 29);
    // The companion's class lists its vertices, under its own marker.
    PolyQuorz q;
    remplit(q, {{1, 2}, {3, 4}});
    const cad::GroupList lq = groupes(q, cad::FilerType::EntityList);
    EXPECT_EQ(lq[0].s, u"PolyArc3D");
    EXPECT_EQ(lq.size(), 8u + 2);
}

// A polyline read from the groups given after its subclass marker.
cad::ErrorStatus lit(CPolyArc3D& p, cad::GroupList groupes)
{
    cad::DxfFiler f(cad::FilerType::EntityList, nullptr);
    f.groups().push_back(cad::Group(100, u"AcDbEntity"));
    f.groups().push_back(cad::Group(8, u"0"));
    f.groups().push_back(cad::Group(100, p.kind() == 1 ? u"tavik_poly" : u"PolyArc3D"));
    for (cad::Group& g : groupes) f.groups().push_back(std::move(g));
    f.beginRead();
    return p.dxfInFields(&f);
}

TEST(PolyClassement, DxfReading)
{
    enregistrePolys();
    PolyTavik p;
    const cad::ErrorStatus es =
        lit(p, {cad::Group(70, int64_t(1)), cad::Group(39, 2.5), cad::Group(42, 0.75), cad::Group(71, int64_t(8)),
                cad::Group(10, cad::Point3(1, 2, 3)), cad::Group(39, 1.25), cad::Group(40, 0.5), cad::Group(42, -0.5),
                cad::Group(70, int64_t(5)), cad::Group(71, int64_t(0x302)), cad::Group(72, int64_t(-2)),
                cad::Group(90, int64_t(-1)), cad::Group(43, 33.0), cad::Group(10, cad::Point3(4, 5, 0)),
                cad::Group(69, int64_t(5)), cad::Group(91, int64_t(99))});
    EXPECT_EQ(es, cad::eEndOfObject);  // the end of the object's data
    EXPECT_EQ(p.epaisseur(), 2.5);
    EXPECT_EQ(p.largeurDefaut(), 0.75);
    EXPECT_EQ(p.mode(), 8);
    EXPECT_EQ(p.flags(), 1);  // read before the vertices, and kept
    EXPECT_EQ(p.angleLissage(), 33);
    ASSERT_EQ(p.nbVertex(), 2);
    const CPolyVertex* v = p.head();
    EXPECT_EQ(v->epaisseur_, 125000);
    EXPECT_EQ(v->largeur_, 50000);
    EXPECT_EQ(v->m_Bulge, -0.5);
    EXPECT_EQ(v->flags, 5);
    EXPECT_EQ(v->forme, 2);
    EXPECT_EQ(v->qualif, 0xFE);
    EXPECT_EQ(v->extra, -1);  // all 64 bits
    // Written back: the Int32 -1.
    const std::string r = propre(p);
    EXPECT_NE(r.find(std::string("\xFF\xFF\xFF\xFF", 4)), std::string::npos);
    // Without any group 10: the header changes, the vertices stay.
    lit(p, {cad::Group(39, 9.0), cad::Group(70, int64_t(0))});
    EXPECT_EQ(p.epaisseur(), 9);
    EXPECT_EQ(p.flags(), 0);
    EXPECT_EQ(p.nbVertex(), 2);
    // Header flags read before the first 10 stay when the chain is emptied.
    lit(p, {cad::Group(70, int64_t(1)), cad::Group(10, cad::Point3(9, 9, 0))});
    EXPECT_EQ(p.flags(), 1);
    EXPECT_EQ(figure(p), "C 9 9 0");
    // A frame from its normal; another class's marker reads nothing.
    lit(p, {cad::Group(210, cad::Point3(0, 0.6, 0.8))});
    ASSERT_TRUE(p.repere());
    PolyQuorz q;
    remplit(q, {{7, 7}});
    cad::DxfFiler f(cad::FilerType::EntityList, nullptr);
    f.groups() = {cad::Group(100, u"AcDbEntity"), cad::Group(100, u"tavik_poly"), cad::Group(10, cad::Point3(1, 1, 0))};
    f.beginRead();
    EXPECT_EQ(q.dxfInFields(&f), cad::eOk);
    EXPECT_EQ(figure(q), "O 7 7 0");
}

TEST(PolyClassement, EntityListGivesTheHeaderOnly)
{
    enregistrePolys();
    cad::Database db;
    cad::setWorkingDatabase(&db);
    auto* p = new PolyTavik();
    remplit(*p, {{1, 2}, {3, 4, 0, 0.5}, {5, 6}});
    cad::ObjectId id;
    {
        cad::ObjectPtr<cad::BlockTableRecord> ms(db.modelSpaceId(), cad::OpenMode::Write);
        ASSERT_EQ(ms->appendEntity(id, p), cad::eOk);
    }
    cad::AdsName nom;
    ASSERT_EQ(cad::getAdsName(nom, id), cad::eOk);
    cad::ResBuf* l = cad::entGet(nom);
    ASSERT_TRUE(l);
    int dix = 0, quatreVingtOnze = 0;
    for (cad::ResBuf* r = l; r; r = r->rbnext) {
        dix += r->restype == 10;
        if (r->restype == 91) quatreVingtOnze = r->resval.rlong;
    }
    cad::relRb(l);
    EXPECT_EQ(dix, 0);
    EXPECT_EQ(quatreVingtOnze, 3);
    cad::setWorkingDatabase(nullptr);
}

TEST(PolyClassement, DrawingsSavedByTheHostAuditedAndStable)
{
    const std::string racine = tavik::test::rootPath();
    std::string script = "(tstpolys)\n";
    const char* const kVersions[] = {"2000", "2004", "2007", "2010", "2013"};
    for (const char* v : kVersions)
        for (const char* ext : {".dxf", ".dwg"})
            script += std::string("SAVEAS\n") + v + "\nZ:" + racine + "/p" + v + ext + "\n";
    script += "(princ (length (entget (entlast))))\n(princ (assoc 91 (entget (entlast))))\n"
              "(princ (assoc 10 (entget (entlast))))\n";
    tavik::test::writeHostFile(racine + "/polys.scr", script);
    int rc = -1;
    const std::string out =
        tavik::test::runProgram({CADCONSOLE, "-l", WYN_TESTPLUGIN, "-s", racine + "/polys.scr"}, &rc);
    ASSERT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("(91 . 3)"), std::string::npos) << out;
    EXPECT_NE(out.find("nil"), std::string::npos) << out;  // no group 10 in the list
    for (const char* v : kVersions)
        for (const char* ext : {".dxf", ".dwg"}) {
            const std::string nom = racine + "/p" + v + ext;
            SCOPED_TRACE(nom);
            int prc = -1;
            const std::string lu = tavik::test::runProgram(
                {"/usr/bin/python3", std::string(TAVIK_SOURCE_DIR) + "/wyn/tests/data/poly_ezdxf.py", nom}, &prc);
            ASSERT_EQ(prc, 0) << lu;
            EXPECT_NE(lu.find("AUDIT 0 0"), std::string::npos) << lu;
            // The tags of the framed, closed polyline as ezdxf keeps them.
            const bool binaire = std::string(ext) == ".dwg";
            EXPECT_NE(lu.find(std::string("| 100 tavik_poly 69 5 66 1 70 73 71 11 39 0.25 42 0.35 43 12.5 91 4 10 100.0 "
                                          "100.0 12.5 40 ") +
                              (binaire ? "0.12345" : "0.12345") + " 39 1.5 42 " +
                              (binaire ? "0.41421356237" : "0.4142") + " 70 1 71 2 72 1 90 7 10 150.0 100.0 12.5 42 -0.25 "
                              "71 6 72 4 90 -1 10 150.0 140.0 0.0 40 2.5 39 -0.75 70 8 71 1 90 2147483647 10 100.0 "
                              "140.0 3.0"),
                      std::string::npos)
                << lu;
            EXPECT_NE(lu.find("| 100 tavik_poly 69 5 66 1 70 0 71 0 39 0.0 43 0.0 91 2 10 0.0 0.0 0.0 10 " +
                              std::string(binaire ? "10.123456789 20.987654321" : "10.1235 20.9877") + " 5.0"),
                      std::string::npos)
                << lu;
            EXPECT_NE(lu.find(" 91 3 210 0.48 0.6 0.64 10 "), std::string::npos) << lu;
            // Read back by the host and saved again: the same bytes.
            const std::string encore = racine + "/encore" + v + ext;
            int crc = -1;
            const std::string o = tavik::test::runProgram(
                {CADCONSOLE, "-l", WYN_TESTPLUGIN, "-i", nom, "-v", v, "-o", encore}, &crc);
            ASSERT_EQ(crc, 0) << o;
            const std::string a = tavik::test::readHostFile(nom), b = tavik::test::readHostFile(encore);
            size_t k = 0;
            while (k < a.size() && k < b.size() && a[k] == b[k]) ++k;
            EXPECT_TRUE(a == b) << "sizes " << a.size() << " " << b.size() << ", first difference at " << k;
        }
    // Decimals as written: points at 4, widths at 5, the normal at 8.
    const std::string texte = tavik::test::readHostFile(racine + "/p2013.dxf");
    EXPECT_NE(texte.find("\r\n 10\r\n10.1235\r\n 20\r\n20.9877\r\n"), std::string::npos);
    EXPECT_NE(texte.find("\r\n 40\r\n0.12345\r\n"), std::string::npos);
    EXPECT_NE(texte.find("\r\n210\r\n0.48\r\n220\r\n0.6\r\n230\r\n0.64\r\n"), std::string::npos);
}

}  // namespace
