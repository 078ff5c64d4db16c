// The interaction helpers that need no user: the word splitter, the filter
// text, the scratch buffer, selections turned into ids (visible ones, draw
// order, reverse) on a drawing of the host, and arcs from entities against
// python3-ezdxf's arc_to_bulge.
#include <cmath>
#include <deque>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fundal/geometry/CArc3d.h"
#include "fundal/geometry/angles.h"
#include "platform/cad/Application.h"
#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Objects.h"
#include "platform/cad/Selection.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/SysVars.h"
#include "platform/cad/Editor.h"
#include "platform/sys/bus.h"
#include "platform/sys/encoding.h"
#include "platform/sys/keystate.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/window.h"
#include "wyn/host/Cresbuf.h"
#include "wyn/host/Geometrie.h"
#include "wyn/host/Invites.h"

namespace {

std::vector<std::string> mots(const std::string& texte)
{
    // The splitter takes a writable char pointer, so it gets a local copy; the words are copied
    // into strings before that copy goes out of scope.
    std::string t = texte;
    MyPCharArray m;
    const int n = mots_separe(t.data(), m);
    std::vector<std::string> r;
    for (int i = 0; i < n; ++i) r.emplace_back(m[static_cast<unsigned>(i)]);
    // The returned count and the array's own size must agree, which makes each call of this helper
    // a check of both.
    EXPECT_EQ(static_cast<int>(r.size()), m.GetSize());
    return r;
}

TEST(Invites, MotsSepareAsCommandTextsNeedIt)
{
    using V = std::vector<std::string>;
    // The closing quote is dropped but the opening one stays in the word, so a caller can still
    // tell a quoted word from a bare one.
    EXPECT_EQ(mots("a \"b c\" d"), (V{"a", "\"b c", "d"}));
    // Runs of blanks and tabs, also at the two ends, give no empty words.
    EXPECT_EQ(mots("  un\tdeux  "), (V{"un", "deux"}));
    EXPECT_EQ(mots("a / b c"), (V{"a"}));  // what follows "/" is a comment
    // An apostrophe where a word starts ends the text, as "/" does.
    EXPECT_EQ(mots("a 'b"), (V{"a"}));
    EXPECT_EQ(mots("x/y z"), (V{"x/y", "z"}));  // only at a word's start
    EXPECT_EQ(mots("a \"b c"), (V{"a", "\"b c"}));  // no closing quote: to the end
    // The blank after \x10 is needed in the source too: a hex escape takes every hex digit that
    // follows, so "\x10b" would be a single escape.
    EXPECT_EQ(mots("a \x10 b"), (V{"a"}));  // a control byte where a word starts ends the text
    EXPECT_EQ(mots("a\x10 b"), (V{"a", "b"}));  // after a word, it ends the word
    // Accented letters (bytes from 128) are letters.
    EXPECT_EQ(mots("été café ÉCHELLE"), (V{"été", "café", "ÉCHELLE"}));
    EXPECT_EQ(mots(""), V{});
}

std::string chaine(const Cresbuf& f)
{
    // Writes the chain as "(code text)" items in link order. It reads rstring on every node, so it
    // suits only chains whose values are all texts, and the narrowing to char keeps ASCII only. A
    // null text prints as empty.
    std::string s;
    for (const cad::ResBuf* r = f.head; r; r = r->rbnext) {
        s += "(" + std::to_string(r->restype) + " ";
        for (const char16_t* c = r->resval.rstring; c && *c; ++c) s += static_cast<char>(*c);
        s += ")";
    }
    return s;
}

TEST(Invites, FiltreDepuisTexte)
{
    // n is the expected return value, which is not the number of pairs. A leading X or W sets the
    // mode and is not counted; "~" wraps its pair in NOT markers and still counts once. In
    // "8=A;:S;=x;rien;0=T" all five items count, though only 8 and 0 yield a pair.
    const struct {
        const char* texte;
        int n;
        std::string mode, paires;
    } kCas[] = {
        {"X;8=~CADRE;0=LINE;", 2, "X", "(-4 <NOT)(8 CADRE)(-4 NOT>)(0 LINE)"},
        {"X", 0, "X", ""},
        {"8=A;;0=LINE", 1, "", "(8 A)"},  // an empty item ends the walk
        {"8=A;:S;=x;rien;0=T", 5, ":S", "(8 A)(0 T)"},
        {"W;62=1", 1, "W", "(62 1)"},  // a text whatever the code
        {"", 0, "", ""},
    };
    for (const auto& c : kCas) {
        SCOPED_TRACE(c.texte);
        Cresbuf f;
        std::string mode;
        EXPECT_EQ(filtre_depuis_texte(f, c.texte, &mode), c.n);
        EXPECT_EQ(mode, c.mode);
        EXPECT_EQ(chaine(f), c.paires);
        // The mode pointer is optional: with null the count must stay the same.
        Cresbuf g;
        EXPECT_EQ(filtre_depuis_texte(g, c.texte, nullptr), c.n);
    }
}

TEST(Invites, TamponTemp)
{
    // The buffer lives as long as the process: an earlier test may have grown it.
    const bool neuf = tampon_temp_taille() == 0;
    char* t = tampon_temp(10);
    ASSERT_TRUE(t);
    const size_t taille = tampon_temp_taille();
    // The smallest size is 250 even for a request of 10, but that exact value can be checked only
    // when nothing in this process has used the buffer before.
    if (neuf) EXPECT_EQ(taille, 250u);
    EXPECT_GE(taille, 250u);
    std::strcpy(t, "gardé");
    EXPECT_EQ(tampon_temp(taille - 1), t);  // below its size: the same
    // A request equal to the present size already grows the buffer, to the request plus 100: 250
    // becomes 350. The text must survive, and the pointer is taken again because growing may move
    // the block.
    t = tampon_temp(taille);
    EXPECT_EQ(tampon_temp_taille(), taille + 100);
    EXPECT_STREQ(t, "gardé");
}

// --- Arcs against ezdxf.

std::vector<std::vector<double>> lignes(const std::string& fichier)
{
    // A file that cannot be opened gives no rows and no error here; the caller's check on the
    // number of rows is what catches it.
    std::ifstream in(std::string(TAVIK_SOURCE_DIR) + "/wyn/tests/data/" + fichier);
    std::vector<std::vector<double>> r;
    for (std::string l; std::getline(in, l);) {
        if (l.empty() || l[0] == '#') continue;
        std::istringstream s(l);
        // The classic locale keeps the point as decimal separator whatever locale the process runs
        // in.
        s.imbue(std::locale::classic());
        std::vector<double> v;
        for (double x; s >> x;) v.push_back(x);
        r.push_back(v);
    }
    return r;
}

TEST(Invites, ArcsFromEntitiesAgainstEzdxf)
{
    // Columns of a row: 0 to 2 the centre, 3 the radius, 4 and 5 the start and end angles, 6 and 7
    // the first end, 8 and 9 the second end, 10 the bulge.
    const auto rows = lignes("bulges.txt");
    ASSERT_GE(rows.size(), 40u);
    for (const auto& v : rows) {
        ASSERT_EQ(v.size(), 11u);
        SCOPED_TRACE(testing::Message() << v[3] << ' ' << v[4] << ' ' << v[5]);
        cad::Arc a({v[0], v[1], v[2]}, cad::kZAxis, v[3], v[4], v[5]);
        CArc3d arc;
        EXPECT_EQ(arc3d_depuis_entite(arc, nullptr, &a), 2);
        // The tolerance is absolute up to a bulge of 1 and relative above, since a bulge grows
        // without bound as the arc nears a full turn: at 200 it allows 2e-7.
        EXPECT_NEAR(arc.m_Bulge, v[10], 1e-9 * std::max(1.0, std::fabs(v[10])));
        EXPECT_NEAR(arc.m_Pt1.x, v[6], 1e-6);
        EXPECT_NEAR(arc.m_Pt1.y, v[7], 1e-6);
        EXPECT_NEAR(arc.m_Pt2.x, v[8], 1e-6);
        EXPECT_NEAR(arc.m_Pt2.y, v[9], 1e-6);
        EXPECT_EQ(arc.m_Pt1.z, v[2]);
        // The same arc as a circular ellipse on its parameters.
        cad::Ellipse e({v[0], v[1], 0}, cad::kZAxis, {v[3], 0, 0}, 1, v[4], v[5]);
        CArc3d ae;
        EXPECT_EQ(arc3d_depuis_entite(ae, nullptr, &e), 2);
        EXPECT_NEAR(ae.m_Bulge, v[10], 1e-9 * std::max(1.0, std::fabs(v[10])));
    }
}

TEST(Invites, ArcsOfLinesCirclesAndOtherEntities)
{
    CArc3d arc;
    cad::Line l({1, 2, 3}, {4, 6, 3});
    // The return value tells the kind found: 1 a straight segment, 2 an arc, 3 a full circle, -1
    // an entity that gives no arc.
    EXPECT_EQ(arc3d_depuis_entite(arc, nullptr, &l), 1);
    EXPECT_EQ(arc.m_Bulge, 0);
    // The ends differ by 3 in x and 4 in y, hence a chord of 5.
    EXPECT_NEAR(arc.m_Corde, 5, 1e-12);
    cad::Circle c({10, 20, 1}, cad::kZAxis, 5);
    EXPECT_EQ(arc3d_depuis_entite(arc, nullptr, &c), 3);
    // The circle is opened at its lowest point, y = 20 - 5 = 15: the first end lies 1e-6 above it
    // and the second 1e-6 below, so the two ends never coincide.
    EXPECT_NEAR(arc.m_Pt1.y, 20 - 5 + 1e-6, 1e-9);
    EXPECT_NEAR(arc.m_Pt2.y, 20 - 5 - 1e-6, 1e-9);
    // A tiny arc is a straight segment.
    cad::Arc petit({0, 0, 0}, cad::kZAxis, 1, 0, 1e-4);
    EXPECT_EQ(arc3d_depuis_entite(arc, nullptr, &petit), 1);
    EXPECT_EQ(arc.m_Bulge, 0);
    // Equal parameters: the full turn less 2 _ecpt / radius.
    cad::Ellipse plein({0, 0, 0}, cad::kZAxis, {10, 0, 0}, 1, 0.5, 0.5);
    EXPECT_EQ(arc3d_depuis_entite(arc, nullptr, &plein), 2);
    // A bulge is the tangent of a quarter of the swept angle. A whole turn would need tan(pi/2),
    // which has no finite value, so the small gap is what keeps the result usable.
    EXPECT_NEAR(arc.m_Bulge, std::tan((_400rd - 2 * _ecpt / 10) / 4), 1e-6);
    // Ellipses that are not circles in plan.
    cad::Ellipse aplatie({0, 0, 0}, cad::kZAxis, {10, 0, 0}, 0.5);
    // A true circle in its own plane, but the tilted normal makes it an ellipse seen from above.
    cad::Ellipse penchee({0, 0, 0}, cad::Vector3{0, 1, 1}.normal(), {10, 0, 0}, 1);
    // Round and flat, yet still refused: its radius is only 0.0009.
    cad::Ellipse minuscule({0, 0, 0}, cad::kZAxis, {0.0009, 0, 0}, 1);
    for (cad::Entity* e : std::initializer_list<cad::Entity*>{&aplatie, &penchee, &minuscule})
        EXPECT_EQ(arc3d_depuis_entite(arc, nullptr, e), -1);
    cad::PointEntity pt({0, 0, 0});
    EXPECT_EQ(arc3d_depuis_entite(arc, nullptr, &pt), -1);
}

// --- Selections turned into ids.

cad::ObjectId calque(cad::Database* db, const char16_t* nom, bool gele, bool eteint)
{
    cad::ObjectPtr<cad::SymbolTable> t(db->layerTableId(), cad::OpenMode::Write);
    auto* l = new cad::LayerTableRecord();
    l->setName(nom);
    l->setIsFrozen(gele);
    l->setIsOff(eteint);
    cad::ObjectId id;
    // Once added, the record belongs to the table, so it is closed and not deleted.
    t->add(id, l);
    l->close();
    return id;
}

cad::ObjectId ligne(cad::Database* db, cad::ObjectId calqueId, double y, bool visible = true, bool papier = false)
{
    cad::ObjectPtr<cad::BlockTableRecord> b(papier ? db->paperSpaceId() : db->modelSpaceId(), cad::OpenMode::Write);
    // One unit long at height y. The window selection in the last test counts on these
    // coordinates.
    auto* l = new cad::Line({0, y, 0}, {1, y, 0});
    l->setLayer(calqueId);
    if (!visible) l->setVisibility(cad::Visibility::Invisible);
    cad::ObjectId id;
    b->appendEntity(id, l);
    l->close();
    return id;
}

TEST(Invites, SsIdsVisiblesFlagsOnFrozenOffAndViewportFrozenLayers)
{
    cad::newDocument();
    cad::Database* db = cad::curDocument()->database();
    const cad::ObjectId a = calque(db, u"A", false, false), gel = calque(db, u"GEL", true, false),
                        eteint = calque(db, u"ETEINT", false, true), vp = calque(db, u"VPGEL", false, false);
    // By index: 0, 5 and 6 can be seen; 1 is on a frozen layer, 2 on one turned off, 3 on the
    // layer that the viewport below freezes, and 4 is itself invisible. The expectations below
    // name the lines by these indices.
    std::vector<cad::ObjectId> faites = {ligne(db, a, 0),      ligne(db, gel, 1), ligne(db, eteint, 2),
                                         ligne(db, vp, 3),     ligne(db, a, 4, false), ligne(db, a, 5),
                                         ligne(db, a, 6)};
    {
        cad::ObjectPtr<cad::BlockTableRecord> ps(db->paperSpaceId(), cad::OpenMode::Write);
        auto* v = new cad::Viewport();
        // This number must match the CVPORT value set further down, or the viewport's frozen layer
        // would have no effect.
        v->setNumber(2);
        v->freezeLayersInViewport({vp});
        ps->appendEntity(v);
        v->close();
    }
    // The draw order: the last line first, then the others in order.
    {
        cad::DrawOrderTable* t = nullptr;
        ASSERT_EQ(cad::getDrawOrderTable(db->modelSpaceId(), t, cad::OpenMode::Write, true), cad::eOk);
        std::vector<cad::ObjectId> ordre = {faites[6]};
        ordre.insert(ordre.end(), faites.begin(), faites.end() - 1);
        t->setFullDrawOrder(ordre);
        t->close();
    }
    // The flags add up: 4 keeps only what is visible, 2 sorts by draw order, 1 reverses the
    // result. Each call makes a new set, because the conversion frees the one it is given.
    auto selection = [&](int drapeaux) {
        cad::AdsName ss = {0, 0};
        EXPECT_EQ(cad::ssGet(u"X", nullptr, nullptr, nullptr, nullptr, ss), cad::RTNORM);
        std::vector<cad::ObjectId> ids;
        ss_ids_visibles(ss, ids, drapeaux);
        EXPECT_EQ(ss[0], 0);  // freed and cleared
        return ids;
    };
    using V = std::vector<cad::ObjectId>;
    const V tout = selection(0);
    ASSERT_EQ(tout.size(), 8u);  // the seven lines and the viewport
    // Without flags nothing is filtered, hidden lines included, and the order is that of creation,
    // with the viewport last.
    EXPECT_EQ(V(tout.begin(), tout.begin() + 7), faites);
    // Layers are frozen per viewport only in a layout, so the model tab has to be left before
    // CVPORT matters.
    ASSERT_TRUE(cad::setVarInt(u"TILEMODE", 0));
    ASSERT_TRUE(cad::setVarInt(u"CVPORT", 2));
    V vues = selection(4);
    // The viewport is taken out so that the expectation concerns the lines alone.
    std::erase_if(vues, [&](cad::ObjectId id) { return id == tout[7]; });
    EXPECT_EQ(vues, (V{faites[0], faites[5], faites[6]}));
    // In the sheet (CVPORT 1) no viewport freezes a layer.
    ASSERT_TRUE(cad::setVarInt(u"CVPORT", 1));
    vues = selection(4);
    std::erase_if(vues, [&](cad::ObjectId id) { return id == tout[7]; });
    EXPECT_EQ(vues, (V{faites[0], faites[3], faites[5], faites[6]}));
    ASSERT_TRUE(cad::setVarInt(u"CVPORT", 2));
    V ordre = selection(4 | 2);
    std::erase_if(ordre, [&](cad::ObjectId id) { return id == tout[7]; });
    // The draw order is 6, 0, 1, 2, 3, 4, 5; without the hidden 1 to 4, that leaves 6, 0, 5.
    EXPECT_EQ(ordre, (V{faites[6], faites[0], faites[5]}));
    V inverse = selection(4 | 2 | 1);
    std::erase_if(inverse, [&](cad::ObjectId id) { return id == tout[7]; });
    EXPECT_EQ(inverse, (V{faites[5], faites[0], faites[6]}));
    // An empty set, a set of nothing.
    cad::AdsName vide = {0, 0};
    // Filled beforehand to show that the output list is emptied, even when the set holds nothing.
    std::vector<cad::ObjectId> ids = {faites[0]};
    EXPECT_EQ(ss_ids_visibles(vide, ids, 7), 0);
    EXPECT_TRUE(ids.empty());
    cad::closeDocument(cad::curDocument());
}

}  // namespace

namespace {

// --- Dialogs hidden while the user picks, the stop keys, the meter.

sys::LResult procEssai(sys::Hwnd w, unsigned m, sys::WParam wp, sys::LParam lp)
{
    return sys::defWindowProc(w, m, wp, lp);
}

sys::Hwnd fenetre(bool visible)
{
    // A static local is initialised once, so the class is registered a single time however many
    // windows the tests create.
    static const bool classe = sys::registerClass("InvitesEssai", procEssai);
    (void)classe;
    return sys::createWindow("InvitesEssai", "dialogue", visible ? sys::WS_VISIBLE : 0, {0, 0, 100, 100});
}

TEST(Invites, DialogsHiddenAndShownAgain)
{
    cad::createHostWindows();
    const sys::Hwnd a = fenetre(true), b = fenetre(false), c = fenetre(true);
    masque_dialogues m;
    // The state of each window is noted in m before it is hidden; restoring relies on those notes
    // and shows again only the windows that were visible.
    dial_masque(m, a, b, c);
    EXPECT_FALSE(sys::isWindowVisible(a));
    EXPECT_FALSE(sys::isWindowVisible(c));
    EXPECT_TRUE(m.visibles[0]);
    EXPECT_FALSE(m.visibles[1]);
    dial_restaure(m);
    EXPECT_TRUE(sys::isWindowVisible(a));
    EXPECT_FALSE(sys::isWindowVisible(b));  // it was hidden before
    EXPECT_TRUE(sys::isWindowVisible(c));
    for (sys::Hwnd w : {a, b, c}) sys::destroyWindow(w);
    cad::shutdownHost();
}

TEST(Invites, StopKeysAndTheStatusBarMeter)
{
    const sys::Hwnd w = fenetre(true);
    EXPECT_EQ(touche_arret(), 0);
    sys::postMessage(w, sys::WM_CHAR, 'x', 0);
    EXPECT_EQ(touche_arret(), 0);  // another character, dispatched
    // As characters, 3 is Ctrl+C and 27 is Escape; either one asks for a stop.
    for (sys::WParam c : {sys::WParam{3}, sys::WParam{27}}) {
        sys::postMessage(w, sys::WM_CHAR, c, 0);
        EXPECT_EQ(touche_arret(), 1) << c;
    }
    sys::postMessage(w, sys::WM_KEYDOWN, sys::VK_ESCAPE, 0);
    EXPECT_EQ(touche_arret(), 1);
    // Releasing the key is not a stop, only pressing it is.
    sys::postMessage(w, sys::WM_KEYUP, sys::VK_ESCAPE, 0);
    EXPECT_EQ(touche_arret(), 0);
    sys::getAsyncKeyState(sys::VK_ESCAPE);  // the press taken: no cancel left for the next prompt
    {
        cad::setStatusBarProgressMeter(u"Calcul", 0, 1000);
        CMatAcadProgressMeter meter(100, 10);
        meter.m_dFacteur = 0.5;
        // The position is 103.5 out of the 1000 set above, or 10.35 %, shown as 10%. The value
        // passed in comes back when no stop is asked.
        EXPECT_EQ(meter.Progressfunc(7), 7);
        EXPECT_EQ(cad::statusBarText(), u"Calcul 10%");  // 7 x 0.5 + 100
        sys::postMessage(w, sys::WM_CHAR, 27, 0);
        EXPECT_EQ(meter.Progressfunc(9), 9);  // not a check position: the key waits
        // 20 is a multiple of the interval 10, so the keys are looked at here; the Escape posted
        // before the call with 9 is found, and -1 tells the caller to stop.
        EXPECT_EQ(meter.Progressfunc(20), -1);
    }
    EXPECT_EQ(cad::statusBarText(), u"");  // restored
    // A title starts a new count with the number as its total; a null title then gives the
    // position, so 25 out of 50 shows 50%, and -1 ends the count.
    EXPECT_EQ(progression(50, "Lecture"), 1);
    EXPECT_EQ(cad::statusBarText(), u"Lecture 0%");
    progression(25, nullptr);
    EXPECT_EQ(cad::statusBarText(), u"Lecture 50%");
    progression(-1, nullptr);
    EXPECT_EQ(cad::statusBarText(), u"");
    sys::destroyWindow(w);
}

int g_reponse = sys::IDYES;
std::string g_question;
int repond(sys::Hwnd, std::string_view texte, std::string_view, unsigned type)
{
    // The " ?" is added only for a Yes/No box with the question icon, so one comparison of
    // g_question checks both the text and the type of box.
    g_question = std::string(texte) + (type == (sys::MB_YESNO | sys::MB_ICONQUESTION) ? " ?" : "");
    return g_reponse;
}

TEST(Invites, StopAskedAndTheFileNameOnTheCommandLine)
{
    const sys::MessageBoxHandler boite_avant = sys::setMessageBoxHandler(repond);
    g_reponse = sys::IDYES;
    EXPECT_EQ(arret_demande(), 1);
    EXPECT_EQ(arret_traitement, 1);
    EXPECT_EQ(g_question, "Arrêter le traitement ?");
    g_reponse = sys::IDNO;
    // The answer is both returned and kept in arret_traitement; a No must also clear the 1 left by
    // the earlier Yes.
    EXPECT_EQ(arret_demande(), 0);
    EXPECT_EQ(arret_traitement, 0);
    sys::setMessageBoxHandler(boite_avant);

    cad::newDocument();
    // With FILEDIA at 0 the dialog asks on the command line, which lets the line reader below
    // answer it. It is set back to 1 at the end.
    ASSERT_TRUE(cad::setVarInt(u"FILEDIA", 0));
    // One answer for each DoModal, in order: a path with a blank in it, a bare Enter, then the
    // Escape character.
    std::deque<std::u16string> reponses = {u"C:\\Plans\\mon plan.dxf", u"", u"\x1b"};
    cad::setLineReader([&](std::u16string& l, std::u16string_view) {
        if (reponses.empty()) return false;
        l = reponses.front();
        reponses.pop_front();
        return true;
    });
    std::string dit;
    cad::setOutputSink([&](std::u16string_view t) { dit += sys::fromUtf16(t); });
    CACADFileDialog d(1, ".dxf", "C:\\Plans\\ancien.dxf");
    d.m_ofn.lpstrTitle = "Ouvrir un plan";
    EXPECT_EQ(d.DoModal(), 1);
    EXPECT_NE(dit.find("Ouvrir un plan <C:\\Plans\\ancien.dxf> : "), std::string::npos) << dit;
    EXPECT_EQ(d.GetPathName(), "C:\\Plans\\mon plan.dxf");  // blanks kept
    EXPECT_STREQ(nom_fichier_ligne, "C:\\Plans\\mon plan.dxf");
    // The name kept is the one from the first call, no longer the ancien.dxf given at
    // construction.
    EXPECT_EQ(d.DoModal(), 1);  // Enter keeps the name
    EXPECT_EQ(d.GetPathName(), "C:\\Plans\\mon plan.dxf");
    EXPECT_EQ(d.DoModal(), 2);  // cancelled
    cad::setVarInt(u"FILEDIA", 1);
    // The reader and the sink hold references to locals of this test, so both must be removed
    // before it returns.
    cad::setLineReader(nullptr);
    cad::setOutputSink(nullptr);
    cad::closeDocument(cad::curDocument());
}

TEST(Invites, SelectionByFilterTextHidesTheDialog)
{
    cad::createHostWindows();
    cad::newDocument();
    cad::Database* db = cad::curDocument()->database();
    const cad::ObjectId a = calque(db, u"CADRE", false, false), b = calque(db, u"AUTRE", false, false);
    ligne(db, a, 0);
    ligne(db, b, 1);
    ligne(db, b, 2);
    const sys::Hwnd d = fenetre(true);
    cad::AdsName ss = {0, 0};
    EXPECT_EQ(ss_get_filtre("X;8=~CADRE", ss, d), 2);
    EXPECT_TRUE(sys::isWindowVisible(d));
    // Each set is freed before the variable is used for the next one.
    cad::ssFree(ss);
    EXPECT_EQ(ss_get_filtre("X;8=CADRE;0=LINE", ss, d), 1);
    cad::ssFree(ss);
    EXPECT_EQ(ss_get_filtre("X;8=RIEN", ss, 0), 0);
    std::vector<cad::ObjectId> ids;
    const double p1[3] = {-1, -1, 0}, p2[3] = {5, 1.5, 0};
    // The window runs from (-1, -1) to (5, 1.5): the lines at heights 0 and 1 lie wholly inside,
    // the one at 2 does not.
    EXPECT_EQ(ssget_ids(u"W", p1, p2, nullptr, ids), 2);
    sys::destroyWindow(d);
    cad::shutdownHost();
}

}  // namespace
