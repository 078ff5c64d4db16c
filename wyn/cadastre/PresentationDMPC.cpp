// The DMPC presentation sheets: a layout of the sheet template brought into
// the drawing (or a copy of it named after the parcel), its viewports
// centred and scaled on the cadastre, its title block filled.
//   Scale: a viewport shows 1000 / echelle_plan paper millimetres per
//   drawing metre.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>
#include <strings.h>
#include <vector>

#include "fundal/strings/NumText.h"
#include "fundal/system/DOS.h"
#include "platform/cad/Commands.h"
#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Layouts.h"
#include "platform/cad/Objects.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/SysVars.h"
#include "platform/sys/encoding.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/tables/CTbl.h"
#include "wyn/cadastre/DialDMPC.h"
#include "wyn/cadastre/Interne.h"
#include "wyn/cadastre/ReglagesDMPC.h"
#include "wyn/channels/Contours.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Cresbuf.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Wyn.h"
#include "wyn/vectorbase/Epuration.h"

using namespace cadastre;
using fundal::formatC;

namespace {

// Prepares a sheet for printing. Presentation works out a centre from the current view or the
// selected centroids, makes sure the template's layout is in the drawing, copies it under a parcel
// name when asked, and makes it current. RemplitCartouche then sets the viewports and fills the
// title block attributes. The helpers above them cut names out of the commune text and find
// layouts, sheet blocks and viewports.
const char* const kMois[12] = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                               "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};

// Today as "%d %B %Y" in French.
std::string date_du_jour()
{
    const std::time_t t = dmpc_maintenant();
    std::tm l{};
    localtime_r(&t, &l);
    return formatC("%02d %s %d", l.tm_mday, kMois[l.tm_mon % 12], l.tm_year + 1900);
}

// The commune's name: after its ":", before its "/".
std::string nom_commune(const std::string& commune)
{
    // "12:Beaune/21" gives "Beaune"; without a colon the text is taken from its start, without a
    // slash to its end.
    const size_t deux_points = commune.find(':');
    std::string n = deux_points == std::string::npos ? commune : commune.substr(deux_points + 1);
    const size_t barre = n.find('/');
    if (barre != std::string::npos) n.resize(barre);
    return n;
}

// The plot layout's name: the name after ":" cut before its first "/" or
// character outside "0".."z" among its first 16, "_" section, "_" number.
std::string nom_plot(const std::string& commune, const std::string& section, const std::string& numero)
{
    const size_t deux_points = commune.find(':');
    std::string n = deux_points == std::string::npos ? commune : commune.substr(deux_points + 1);
    for (size_t i = 0; i < n.size() && i < 16; ++i) {
        const char c = n[i];
        // "12:Saint-Martin" with section "AB" and number "45" gives "Saint_AB_45", since '-' lies
        // below '0'. Bytes above 127 end the name too, whether char is signed or not.
        if (c == '/' || c < '0' || c > 'z') {
            n.resize(i);
            break;
        }
    }
    n += "_" + section;
    if (!numero.empty()) n += "_" + numero;
    return n;
}

std::string nom_seul(const std::string& chemin) { return DOS::GetPName(chemin.c_str(), "N"); }

// The viewports of a layout's sheet but the first (the sheet's own).
std::vector<cad::ObjectId> fenetres(cad::ObjectId bloc)
{
    std::vector<cad::ObjectId> r;
    cad::ObjectPtr<cad::BlockTableRecord> b(bloc, cad::OpenMode::Read);
    if (!b) return r;
    bool premiere = true;
    for (cad::ObjectId id : b->entityIds()) {
        cad::ObjectPtr<cad::Viewport> v(id, cad::OpenMode::Read);
        // Other entities are passed over without using up the "first" mark, so only a real
        // viewport is dropped as the sheet's own.
        if (!v) continue;
        if (premiere) premiere = false;
        else r.push_back(id);
    }
    return r;
}

// The sheet block of a layout (null: the current one).
cad::ObjectId bloc_presentation(cad::Database* db, const char* presentation)
{
    if (!db) return {};
    const std::u16string nom = presentation ? sys::toUtf16(presentation) : cad::currentLayoutName(db);
    cad::ObjectPtr<cad::Layout> l(cad::findLayout(db, nom), cad::OpenMode::Read);
    // Model space is refused as a sheet, so a null id means there is nothing to fill.
    if (!l || l->getBlockTableRecordId() == db->modelSpaceId()) return {};
    return l->getBlockTableRecordId();
}

bool egal(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// The first layout of the template other than "Model" ("" when it does not
// read): what the "Présentation:" combo shows first.
std::string premiere_presentation(const std::string& gabarit)
{
    // The template is read into a database of its own, so the drawing gains nothing from this
    // lookup.
    cad::Database db(false);
    if (db.readDxf(gabarit) != cad::eOk) return {};
    for (cad::ObjectId id : cad::paperLayouts(&db))
        if (cad::ObjectPtr<cad::Layout> l(id, cad::OpenMode::Read); l) return sys::fromUtf16(l->getLayoutName());
    return {};
}

}  // namespace

// Works in two passes: the viewports come first because the title block needs their twist and
// scale. Without a centre the viewports are only read and keep their settings. Returns 0 when the
// layout has no sheet block to read, otherwise 1, even if no attribute changed.
int CDialDMPC::RemplitCartouche(const char* presentation, const CPoint3d* centre, const char* section_fill,
                                const char* numero, const char* date)
{
    (void)numero;  // the number names the layout; no tag takes it
    // Written as a negation so that a NaN is replaced as well as zero and negative values. The
    // default stays in the member. A plan at 1/500 gives a viewport scale of 1000 / 500 = 2.
    if (!(echelle_plan > 0)) echelle_plan = 1000;
    const double echelle = 1000 / echelle_plan;
    cad::Database* db = cad::workingDatabase();
    const cad::ObjectId bloc = bloc_presentation(db, presentation);
    if (bloc.isNull()) return 0;
    double torsion = 0, echelle_fenetre = 0;
    for (cad::ObjectId id : fenetres(bloc)) {
        cad::ObjectPtr<cad::Viewport> v(id, centre ? cad::OpenMode::Write : cad::OpenMode::Read);
        if (!v) continue;
        if (centre) {
            v->setOn();
            // The view centre is measured from the target, so zero here puts the target point in
            // the middle of the viewport.
            v->setViewCenter({0, 0, 0});
            v->setViewTarget({centre->x, centre->y, centre->z});
            v->setCustomScale(echelle);
            v->setLocked();
        }
        // With several viewports, the values of the last one opened serve the title block.
        torsion = v->twistAngle();
        echelle_fenetre = v->customScale();
    }
    const std::string nom = nom_commune(commune);
    const size_t barre = geometre.find('/');
    const std::string signataire = geometre.substr(0, barre);
    // "Cabinet/Expert/Dijon" gives "Cabinet" as signatory and "Dijon" as town: the first part and
    // the last. Without a slash the whole text is the signatory and the town tag is left alone.
    const std::string ville = barre == std::string::npos ? std::string() : geometre.substr(geometre.rfind('/') + 1);
    const std::string affaire = nom_seul(chtdef.m_NomCht);
    const std::string origine = formatC("1/%.0f", echelle_plan);
    // Worked back from the viewport: a scale of 2 gives "1/500". Without a viewport the scale
    // stays 0 and the tag keeps its text.
    const std::string edition = echelle_fenetre > 0 ? formatC("1/%.0f", std::round(1000 / echelle_fenetre)) : "";
    const bool avec_section = section_fill && section_fill[0];
    const bool avec_date = date && date[0];
    std::vector<cad::ObjectId> entites;
    {
        // The ids are copied inside this scope, so the sheet block is no longer held open when its
        // entities are opened for writing.
        cad::ObjectPtr<cad::BlockTableRecord> b(bloc, cad::OpenMode::Read);
        if (!b) return 0;
        entites = b->entityIds();
    }
    for (cad::ObjectId id : entites) {
        cad::ObjectPtr<cad::BlockReference> ref(id, cad::OpenMode::Write);
        if (!ref) continue;
        std::string bloc_nom;
        if (cad::ObjectPtr<cad::BlockTableRecord> d(ref->blockTableRecord(), cad::OpenMode::Read); d)
            bloc_nom = sys::fromUtf16(d->name());
        // The rotation is set, not added, so filling the same sheet twice gives the same angle.
        if (strncasecmp(bloc_nom.c_str(), "1FLNO", 5) == 0) ref->setRotation(torsion);
        for (cad::ObjectId aid : ref->attributeIds()) {
            cad::ObjectPtr<cad::Attribute> a(aid, cad::OpenMode::Write);
            if (!a) continue;
            const std::string t = sys::fromUtf16(a->tag()), texte = sys::fromUtf16(a->textString());
            // Text shorter than two characters or starting with ".." counts as still to be filled.
            // The commune and date tags rely on this to keep text already entered, while tags such
            // as the signatory are rewritten at each filling.
            const bool court = texte.size() < 2, points = texte.rfind("..", 0) == 0;
            const char* valeur = nullptr;
            std::string v;
            if (egal(t, "COMMUNE")) {
                if (court || points || texte == "COMMUNE") valeur = nom.c_str();
            } else if (egal(t, "SECTION")) {
                // Tests for empty text instead of short text, so a one-letter section already
                // entered is kept.
                if (avec_section && (texte.empty() || points)) valeur = section_fill;
            } else if (egal(t, "ECHORIGINE") || egal(t, "ECH_ORIGINE")) {
                valeur = origine.c_str();
            } else if (egal(t, "ECHEDITION") || egal(t, "ECH_EDITION")) {
                if (echelle_fenetre > 0) valeur = edition.c_str();
            } else if (egal(t, "DATEEDITION") || egal(t, "DATE_EDITION") || egal(t, "DA_DRESSE_DATE")) {
                if (avec_date && (court || points)) valeur = date;
            } else if (egal(t, "SIGNATAIRE") || egal(t, "DA_DRESSE_PAR")) {
                valeur = signataire.c_str();
            } else if (egal(t, "DA_DRESSE_VILLE")) {
                if (barre != std::string::npos) valeur = ville.c_str();
            } else if (egal(t, "DA_NO_AFFAIRE")) {
                valeur = affaire.c_str();
            }
            // A null value means the attribute keeps its text.
            if (valeur) a->setTextString(sys::toUtf16(valeur));
        }
    }
    return 1;
}

// Bit 1 of mode (value 2) makes a sheet for selected parcels; without it the template's layout
// itself is used, centred on the current view. Returns 1 once the sheet is current and 0 when
// given up. A late return does not take back what was done before it, such as the TILEMODE change
// or an imported layout.
int CDialDMPC::Presentation(int mode)
{
    if (hwnd()) updateData(true);
    const std::string date = date_du_jour();
    // Both checks come before the dialogs are hidden, so these returns have nothing to restore.
    if (Controle(2)) return 0;
    if (!ProjetDMPC(1, 0)) return 0;
    masque_dialogues masque;
    dial_masque(masque, static_cast<sys::Hwnd>(hwnd()));
    // Brings the dialogs back on each return below. Declared after masque, it is destroyed first,
    // while masque still exists.
    struct Restaure {
        masque_dialogues& m;
        ~Restaure() { dial_restaure(m); }
    } restaure{masque};
    // Must precede the reading of VIEWCTR, which would otherwise give the centre of a paper view
    // if a layout were current.
    cad::setVarInt(u"TILEMODE", 1);
    double vue[3] = {0, 0, 0};
    getvar_point(u"VIEWCTR", vue);
    cad::Point3 monde;
    // VIEWCTR is in user coordinates (1), the viewport target needs world coordinates (0).
    cad::trans({vue[0], vue[1], vue[2]}, 1, 0, false, monde);
    CPoint3d centre(monde.x, monde.y, monde.z);
    std::string section_plan = section, numero_plan;
    if (mode & 2) {
        _print("\nSelectionnez les Centros DMPC à Dessiner : \n");
        CTbl table(0, tri_no_parc, "");
        const char m = source_traitement.empty() ? 'S' : source_traitement[0];
        if (dmpc_selectionne(&table, m, section.c_str()) <= 0) return 0;
        if (app_lotdmpc) {
            vc_epure(app_lotdmpc, 0, 0, 5, 2147483647);
            vc_raz(app_lotdmpc);
        }
        // Inverted bounds let the first point set all four. If no centroid is read, xmin stays
        // above xmax and the view's centre is kept. Points (100, 200) and (300, 400) give the
        // centre (200, 300).
        double xmin = 1e300, ymin = 1e300, xmax = -1e300, ymax = -1e300;
        CCentroDMPC c;
        table.tri->Rewind();
        while (auto* e = static_cast<CETriNoParc*>(table.tri->Next(nullptr))) {
            if (LitCentroDMPC(e->bloc, &c, section.c_str())) {
                // The last non-empty section and number win, so a sheet covering several parcels
                // is named after the last one that has them.
                if (c.section[0]) section_plan = c.section;
                if (c.numero[0]) numero_plan = c.numero;
                const CPoint3d i = c.bloc ? point_de(c.bloc, 0) : c.point;
                xmin = std::min(xmin, i.x);
                ymin = std::min(ymin, i.y);
                xmax = std::max(xmax, i.x);
                ymax = std::max(ymax, i.y);
            }
            // The record is reused, so it is emptied to keep one parcel's values out of the next.
            c.Init();
        }
        if (xmin <= xmax) centre = CPoint3d((xmin + xmax) / 2, (ymin + ymax) / 2, 0);
    }
    CString gabarit;
    dmpc_chemin_template(commune.c_str(), gabarit);
    std::string modele = hwnd() ? itemText(1294) : premiere_presentation(gabarit);
    cad::Database* db = cad::workingDatabase();
    // Imported only when the drawing lacks it, so a layout already there keeps its changes.
    if (!modele.empty() && db && cad::findLayout(db, sys::toUtf16(modele)).isNull()) {
        Cresbuf l;
        l.AddStr(cad::RTSTR, "._LAYOUT");
        l.AddStr(cad::RTSTR, "_T");
        l.AddStr(cad::RTSTR, gabarit.c_str());
        l.AddStr(cad::RTSTR, modele.c_str());
        cad::commandS(l.head);
    }
    std::string cible = modele;
    // The layout is looked up again because the command may not have brought it in; then there is
    // nothing to copy and cible stays the template's name.
    if ((mode & 2) && !modele.empty() && db && !cad::findLayout(db, sys::toUtf16(modele)).isNull()) {
        cible = nom_plot(commune, section_plan, numero_plan);
        // An existing sheet of that name is reused, so a second run for the same parcel refills it
        // instead of adding a copy.
        if (cad::findLayout(db, sys::toUtf16(cible)).isNull()) cad::copyLayout(db, sys::toUtf16(modele), sys::toUtf16(cible));
    }
    if (cible.empty() || !db || cad::setCurrentLayout(db, sys::toUtf16(cible)) != cad::eOk) return 0;
    RemplitCartouche(cible.c_str(), &centre, section_plan.c_str(), numero_plan.c_str(), date.c_str());
    // Model space through the first viewport of the sheet.
    const std::vector<cad::ObjectId> vues = fenetres(bloc_presentation(db, cible.c_str()));
    // CVPORT chooses among the viewports of the current layout, so the layout change above has to
    // come first.
    if (!vues.empty())
        if (cad::ObjectPtr<cad::Viewport> v(vues.front(), cad::OpenMode::Read); v) cad::setVarInt(u"CVPORT", v->number());
    // The cadastre side in the viewport, the zone's "$DIVE" and "$NOSEMI"
    // layers frozen there.
    BasculeCalques(7);
    return 1;
}
