#include "wyn/host/Invites.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "fundal/console/console.h"
#include "fundal/geometry/CArc3d.h"
#include "fundal/geometry/angles.h"
#include "platform/cad/Application.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Objects.h"
#include "platform/cad/Selection.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/SysVars.h"
#include "platform/sys/bus.h"
#include "platform/sys/keystate.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Cresbuf.h"
#include "wyn/host/Wyn.h"

// --- Prompts.

namespace {

// The number made by the trailing decimal digits of a keyword (0 without).
int chiffres_finaux(const std::u16string& mot)
{
    size_t i = mot.size();
    while (i > 0 && mot[i - 1] >= u'0' && mot[i - 1] <= u'9') --i;
    int n = 0;
    for (size_t k = i; k < mot.size() && n < 100000000; ++k) n = n * 10 + (mot[k] - u'0');
    return n;
}

std::u16string invite_avec(const char16_t* invite, const std::u16string& defaut)
{
    return std::u16string(invite ? invite : u"") + u" <" + defaut + u"> ";
}

}  // namespace

int get_int_mot(int defaut, const char16_t* invite, const char16_t* mots_cles)
{
    cad::initGet(cad::kNoNegative, mots_cles ? mots_cles : u"");
    int valeur = defaut;
    const int r = cad::getInt(invite_avec(invite, large(std::to_string(defaut).c_str())), valeur);
    if (r == cad::RTNORM) return valeur;
    if (r == cad::RTKWORD) {
        std::u16string mot;
        cad::getInput(mot);
        return chiffres_finaux(mot);
    }
    return defaut;
}

int get_real_mot(double& valeur, const char16_t* invite, const char16_t* mots_cles)
{
    char defaut[64];
    snprintf_c(defaut, sizeof defaut, "%f", valeur);
    cad::initGet(cad::kNoNegative, mots_cles ? mots_cles : u"");
    double lu = valeur;
    const int r = cad::getReal(invite_avec(invite, large(defaut)), lu);
    if (r == cad::RTNORM) {
        valeur = lu;
    } else if (r == cad::RTKWORD) {
        std::u16string mot;
        cad::getInput(mot);
        valeur = chiffres_finaux(mot);
        return cad::RTNORM;
    }
    return r;
}

int demande_oui_non(const char* question, int defaut)
{
    defaut = std::abs(defaut);
    for (;;) {
        _print("%s (Oui,Non)%s", question ? question : "", defaut == 6 ? " <Oui> :" : defaut == 7 ? " <Non> :" : ":");
        cad::initGet(cad::kNoNegative, u"Oui Non _ Yes No ");
        std::u16string reponse;
        const int r = cad::getKword(u"", reponse);
        if (r == cad::RTCAN) return -defaut;
        if (r == cad::RTNORM && !reponse.empty()) {
            const char16_t c = reponse[0];
            if (c == u'O' || c == u'o' || c == u'Y' || c == u'y') return 6;
            if (c == u'N' || c == u'n') return 7;
        }
        if ((r == cad::RTNONE || (r == cad::RTNORM && reponse.empty())) && (defaut == 6 || defaut == 7)) return defaut;
        if (r != cad::RTNONE && r != cad::RTNORM) return -defaut;
    }
}

int get_point_base(const double* base, const char16_t* invite, double point[3])
{
    return get_point_wcs(base, invite, point);
}

int mots_separe(char* texte, MyPCharArray& mots)
{
    mots.SetSize(0);
    if (!texte) return 0;
    auto* p = reinterpret_cast<unsigned char*>(texte);
    // A control byte: 16 or less, read unsigned so that accented letters
    // (128 and up) stay inside the words.
    auto controle = [](unsigned char c) { return c <= 16; };
    int n = 0;
    for (;;) {
        while (*p == ' ' || *p == '\t') ++p;
        if (controle(*p) || *p == '/' || *p == '\'') break;
        mots.Add(reinterpret_cast<char*>(p));
        ++n;
        unsigned char* fin;
        if (*p == '"') {
            fin = reinterpret_cast<unsigned char*>(std::strchr(reinterpret_cast<char*>(p) + 1, '"'));
            if (!fin) break;
        } else {
            fin = p;
            while (!controle(*fin) && *fin != ' ' && *fin != '\t') ++fin;
        }
        const bool bout = *fin == 0;
        *fin = 0;
        if (bout) break;
        p = fin + 1;
    }
    return n;
}

// --- Spaces and selections.

int espace_ajoute(cad::ObjectId& id, cad::Entity* entite, int espace, cad::Database* db)
{
    id = cad::ObjectId();
    if (!entite) return 0;
    verrou_doc verrou;
    doc_verrouille(verrou);
    if (!db) db = db_courante(0);
    bool modele = espace != 0;
    if (espace == -1) {
        int tilemode = 1, cvport = 2;
        cad::getVarInt(u"TILEMODE", tilemode);
        cad::getVarInt(u"CVPORT", cvport);
        modele = tilemode == 1 || cvport != 1;
    }
    const cad::ObjectId bloc = db ? (modele ? db->modelSpaceId() : db->paperSpaceId()) : cad::ObjectId();
    cad::BlockTableRecord* b = nullptr;
    if (cad::openObject(b, bloc, cad::OpenMode::Write) != cad::eOk &&
        cad::openObject(b, bloc, cad::OpenMode::Write) != cad::eOk) {
        _print("\n Erreur de DATABASE (se mettre en Mode SDI)");
        doc_deverrouille(verrou);
        return 0;
    }
    cad::ObjectId nouveau;
    const bool ok = b->appendEntity(nouveau, entite) == cad::eOk;
    b->close();
    doc_deverrouille(verrou);
    if (ok) id = nouveau;
    return ok ? 1 : 0;
}

int filtre_depuis_texte(Cresbuf& filtre, const char* texte, std::string* mode)
{
    std::string t = texte ? texte : "";
    t += ';';
    if (t.size() == 2 || (t.size() > 2 && t[1] == ';')) {
        if (mode) *mode = std::string(1, t[0]);
        t.erase(0, 2);
    }
    int n = 0;
    size_t debut = 0;
    for (;;) {
        const size_t fin = t.find(';', debut);
        if (fin == std::string::npos || fin == debut) break;
        const std::string item = t.substr(debut, fin - debut);
        debut = fin + 1;
        ++n;
        const size_t egal = item.find('=');
        if (egal != std::string::npos && egal > 0) {
            const int16_t code = static_cast<int16_t>(std::atoi(item.substr(0, egal).c_str()));
            const std::string valeur = item.substr(egal + 1);
            if (!valeur.empty() && valeur[0] == '~') {
                filtre.AddStr(-4, "<NOT");
                filtre.AddStr(code, valeur.c_str() + 1);
                filtre.AddStr(-4, "NOT>");
            } else {
                filtre.AddStr(code, valeur.c_str());
            }
        } else if (mode && (item[0] == ':' || (item.size() > 1 && item[1] == ':'))) {
            *mode += item;
        }
    }
    return n;
}

int ss_get_filtre(const char* texte, cad::AdsName ss, sys::Hwnd dialogue)
{
    const auto principale = static_cast<sys::Hwnd>(cad::mainWindow());
    const auto document = static_cast<sys::Hwnd>(cad::documentWindow());
    sys::Hwnd cache = dialogue ? dialogue : sys::getActiveWindow();
    if (cache == principale || cache == document) cache = 0;
    const bool visible = cache && sys::isWindowVisible(cache);
    if (visible) sys::showWindow(cache, sys::SW_HIDE);
    if (principale) MyForegroundWindow(principale);
    Cresbuf filtre;
    std::string mode;
    filtre_depuis_texte(filtre, texte, &mode);
    ss[0] = ss[1] = 0;
    const int r = cad::ssGet(large(mode.c_str()), nullptr, nullptr, nullptr, filtre.head, ss);
    if (visible) sys::showWindow(cache, sys::SW_SHOWNORMAL);
    int32_t n = 0;
    if (r != cad::RTNORM || cad::ssLength(ss, n) != cad::RTNORM) return 0;
    return n;
}

namespace {

// Whether an entity is seen: visible, on a layer neither off nor frozen,
// nor frozen in the viewport the user works in.
class Visibilite {
public:
    explicit Visibilite(cad::Database* db)
    {
        int tilemode = 1, cvport = 2;
        cad::getVarInt(u"TILEMODE", tilemode);
        cad::getVarInt(u"CVPORT", cvport);
        if (!db || tilemode != 0 || cvport < 2) return;
        cad::ObjectPtr<cad::BlockTableRecord> ps(db->paperSpaceId(), cad::OpenMode::Read);
        if (!ps) return;
        for (cad::ObjectId id : ps->entityIds()) {
            cad::ObjectPtr<cad::Viewport> v(id, cad::OpenMode::Read);
            if (v && v->number() == cvport) {
                for (cad::ObjectId l : v->frozenLayers()) gelees_.emplace(l.stub(), true);
                break;
            }
        }
    }

    bool vue(const cad::Entity* e)
    {
        if (e->visibility() != cad::Visibility::Visible) return false;
        const cad::ObjectId calque = e->layerId();
        const auto it = calques_.find(calque.stub());
        if (it != calques_.end()) return it->second;
        bool v = true;
        if (cad::ObjectPtr<cad::LayerTableRecord> l(calque, cad::OpenMode::Read); l)
            v = !l->isOff() && !l->isFrozen();
        if (!e->isPaperSpace() && gelees_.count(calque.stub())) v = false;
        calques_.emplace(calque.stub(), v);
        return v;
    }

private:
    std::unordered_map<const void*, bool> calques_, gelees_;
};

}  // namespace

int ss_ids_visibles(cad::AdsName ss, std::vector<cad::ObjectId>& ids, int drapeaux)
{
    ids.clear();
    int32_t n = 0;
    if (!ss || ss[0] == 0 || cad::ssLength(ss, n) != cad::RTNORM || n == 0) return 0;
    verrou_doc verrou;
    doc_verrouille(verrou);
    cad::ssIds(ss, ids);
    cad::ssFree(ss);
    ss[0] = ss[1] = 0;
    cad::Database* db = ids.empty() ? nullptr : ids.front().database();
    if (drapeaux & 4) {
        Visibilite visibilite(db);
        std::erase_if(ids, [&](cad::ObjectId id) {
            cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Read);
            return e && !visibilite.vue(e.get());
        });
    }
    if ((drapeaux & 2) && db) {
        cad::DrawOrderTable* table = nullptr;
        if (cad::getDrawOrderTable(db->modelSpaceId(), table, cad::OpenMode::Read, true) == cad::eOk && table) {
            std::vector<std::pair<uint64_t, cad::ObjectId>> ordre;
            ordre.reserve(ids.size());
            for (cad::ObjectId id : ids) ordre.emplace_back(table->sortHandle(id), id);
            table->close();
            std::stable_sort(ordre.begin(), ordre.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            for (size_t k = 0; k < ordre.size(); ++k) ids[k] = ordre[k].second;
        }
    }
    if (drapeaux & 1) std::reverse(ids.begin(), ids.end());
    doc_deverrouille(verrou);
    return static_cast<int>(ids.size());
}

int ssget_ids(const char16_t* mode, const double* p1, const double* p2, const cad::ResBuf* filtre,
              std::vector<cad::ObjectId>& ids)
{
    ids.clear();
    cad::AdsName ss = {0, 0};
    const cad::Point3 a = p1 ? cad::Point3{p1[0], p1[1], p1[2]} : cad::Point3{};
    const cad::Point3 b = p2 ? cad::Point3{p2[0], p2[1], p2[2]} : cad::Point3{};
    if (cad::ssGet(mode ? mode : u"", p1 ? &a : nullptr, p2 ? &b : nullptr, nullptr, filtre, ss) != cad::RTNORM)
        return 0;
    return ss_ids_visibles(ss, ids, 0);
}

// --- Buffers, dialogs, keys.

namespace {
std::vector<char> tampon;
}  // namespace

char* tampon_temp(size_t n)
{
    if (n >= tampon.size()) tampon.resize(std::max<size_t>(n + 100, 250));
    return tampon.data();
}

size_t tampon_temp_taille() { return tampon.size(); }

void dial_masque(masque_dialogues& masque, sys::Hwnd a, sys::Hwnd b, sys::Hwnd c, sys::Hwnd d)
{
    const sys::Hwnd fenetres[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i) {
        masque.fenetres[i] = fenetres[i];
        masque.visibles[i] = fenetres[i] && sys::isWindowVisible(fenetres[i]);
        if (masque.visibles[i]) {
            sys::showWindow(fenetres[i], sys::SW_HIDE);
            MyForegroundWindow(static_cast<sys::Hwnd>(cad::mainWindow()));
        }
    }
}

void dial_restaure(masque_dialogues& masque)
{
    for (int i = 0; i < 4; ++i)
        if (masque.visibles[i]) sys::showWindow(masque.fenetres[i], sys::SW_SHOWNORMAL);
    MyForegroundWindow(static_cast<sys::Hwnd>(cad::mainWindow()));
}

int touche_arret()
{
    sys::Msg m;
    while (sys::peekMessage(m)) {
        // The view translates its own keys: Escape comes as a key too.
        if ((m.message == sys::WM_CHAR && (m.wParam == 3 || m.wParam == 27)) ||
            (m.message == sys::WM_KEYDOWN && m.wParam == sys::VK_ESCAPE))
            return 1;
        sys::dispatchMessage(m);
    }
    return 0;
}

CMatAcadProgressMeter::CMatAcadProgressMeter(int decalage, int intervalle)
    : m_nDecalage(decalage), m_nIntervalle(intervalle)
{
}

CMatAcadProgressMeter::~CMatAcadProgressMeter() { cad::restoreStatusBar(); }

int CMatAcadProgressMeter::Progressfunc(int position)
{
    cad::setStatusBarProgressMeterPos(static_cast<int>(std::trunc(position * m_dFacteur)) + m_nDecalage);
    if (m_nIntervalle && position % m_nIntervalle == 0 && touche_arret()) return -1;
    return position;
}

// --- Arcs and frames.

namespace {

int arc_pose(CArc3d& arc, Mat3D* transform, const CPoint3d& p1, const CPoint3d& p2, double bulge)
{
    if (transform) arc.set(transform, p1, p2, bulge);
    else arc.set(p1, p2, bulge);
    return 1;
}

// An arc of the centre, radius and angles (a2 after a1): 2, or 1 when it
// is as good as straight.
int arc_angles(CArc3d& arc, Mat3D* transform, const cad::Point3& c, double r, double a1, double a2)
{
    a2 = gissuiv(a2, a1);
    if (a1 > a2) a2 += _400rd;
    const CPoint3d p1(c.x + r * std::cos(a1), c.y + r * std::sin(a1), c.z);
    const CPoint3d p2(c.x + r * std::cos(a2), c.y + r * std::sin(a2), c.z);
    const double bulge = std::tan((a2 - a1) / 4);
    const double corde = std::hypot(p2.x - p1.x, p2.y - p1.y);
    if (std::fabs(corde * bulge) < 2e-5) return arc_pose(arc, transform, p1, p2, 0);
    arc_pose(arc, transform, p1, p2, bulge);
    return 2;
}

}  // namespace

int arc3d_depuis_entite(CArc3d& arc, Mat3D* transform, const cad::Entity* entite)
{
    if (const auto* l = cad::objectCast<cad::Line>(entite)) {
        const cad::Point3 a = l->startPoint(), b = l->endPoint();
        return arc_pose(arc, transform, CPoint3d(a.x, a.y, a.z), CPoint3d(b.x, b.y, b.z), 0);
    }
    if (const auto* a = cad::objectCast<cad::Arc>(entite))
        return arc_angles(arc, transform, a->center(), a->radius(), a->startAngle(), a->endAngle());
    if (const auto* e = cad::objectCast<cad::Ellipse>(entite)) {
        const cad::Vector3 grand = e->majorAxis(), petit = e->minorAxis();
        const double r = std::hypot(grand.x, grand.y);
        if (grand.z != 0 || petit.z != 0 || std::fabs(r - std::hypot(petit.x, petit.y)) > _ecpt || r < 10 * _ecpt)
            return -1;
        const double axe = std::atan2(grand.y, grand.x);
        const double a1 = axe + e->startParam();
        double a2 = axe + e->endParam();
        if (e->startParam() == e->endParam()) a2 = a1 + _400rd - 2 * _ecpt / r;
        return arc_angles(arc, transform, e->center(), r, a1, a2);
    }
    if (const auto* c = cad::objectCast<cad::Circle>(entite)) {
        const cad::Point3 o = c->center();
        const double r = c->radius();
        const CPoint3d p1(o.x, o.y - r + 1e-6, o.z), p2(o.x, o.y - r - 1e-6, o.z);
        arc_pose(arc, transform, p1, p2, std::tan((_400rd - 1e-6) / 4));
        return 3;
    }
    return -1;
}

void repere_vers_mat(double mat[3][4], const double repere[12])
{
    for (int r = 0; r < 3; ++r) {
        for (int v = 0; v < 3; ++v) mat[r][v] = repere[3 * v + r];
        mat[r][3] = repere[9 + r];
    }
}

void mat_vers_repere(double repere[12], const double mat[4][4])
{
    for (int v = 0; v < 3; ++v) repere[3 * v] = mat[v][0], repere[3 * v + 1] = mat[v][1], repere[3 * v + 2] = mat[v][2];
    for (int r = 0; r < 3; ++r) repere[9 + r] = mat[r][3];
}

// --- The plug-in's file dialog.

char nom_fichier_ligne[256] = "";

CACADFileDialog::CACADFileDialog(int ouvrir, const char* extension, const char* nom, std::uint32_t drapeaux,
                                 const char* filtre, CWnd* parent, std::uint32_t taille)
    : CMyFileDialog(ouvrir, extension, nom, drapeaux, filtre, parent, taille)
{
}

std::intptr_t CACADFileDialog::DoModal()
{
    int filedia = 1;
    if (!cad::getVarInt(u"FILEDIA", filedia)) filedia = 1;
    if (filedia != 0) return CMyFileDialog::DoModal();
    char invite[600];
    snprintf_c(invite, sizeof invite, "%s <%s> : ", m_ofn.lpstrTitle.c_str(), m_szFileName.c_str());
    std::u16string reponse;
    const int r = cad::getString(true, large(invite), reponse, 255);
    if (r != cad::RTNORM && r != cad::RTNONE) return 2;
    const std::string texte = etroit(reponse.c_str());
    if (!texte.empty()) m_szFileName = texte;
    snprintf_c(nom_fichier_ligne, sizeof nom_fichier_ligne, "%s", m_szFileName.c_str());
    return 1;
}
