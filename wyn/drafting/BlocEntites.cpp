/*
 * Turns selected entities into a block and puts a reference in their place. SCBLOCK asks its
 * questions, brings the entities to block coordinates, clones them through a side database into
 * the definition, then inserts the reference and erases what it replaces. If the user keeps an
 * existing definition, the selection is simply erased and a reference inserted. The name, layer
 * and attribute tags last given are kept in globals as the next run's defaults.
 */
#include "wyn/drafting/BlocEntites.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "fundal/system/DOS.h"
#include "platform/cad/Database.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Geometry.h"
#include "platform/cad/Object.h"
#include "platform/cad/Selection.h"
#include "platform/cad/SymbolTables.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "widgal/chantier/Cchantier.h"
#include "wyn/channels/Symboles.h"
#include "wyn/channels/SymbolesDemande.h"
#include "wyn/drafting/Stexte.h"
#include "wyn/drafting/Vues.h"
#include "wyn/drafting/Zones.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/CPolyArc3D.h"
#include "wyn/zones/GestionZone.h"

std::string scblock_nom, scblock_calque;
// Indexed by the attribute's rank in the block, so the same rank is offered the same tag on the
// next run.
std::vector<std::string> scblock_attributs;

namespace {

constexpr size_t kNomMaxi = 39, kCalqueMaxi = 55;

// Each character reduced to its low byte.
std::string octets(const std::u16string& s)
{
    std::string r;
    for (char16_t c : s) r += static_cast<char>(c & 0xFF);
    return r;
}

std::u16string u16(const std::string& s) { return large(s.c_str()); }

// The block drawing's folder: the chantier's drive and folder, INSERTS.
std::string dossier_inserts()
{
    const std::string& cht = chtdef.m_NomCht;
    if (cht.size() < 2) return {};
    const std::string d = std::string(DOS::GetPName(cht.c_str(), "UR")) + "INSERTS";
    return sys::isDirectory(d) ? d : std::string();
}

// The definition of N in the working database replaced by the side
// database's model space (made when missing).
bool definit_bloc(const std::string& nom, cad::Database* cote)
{
    cad::Database* db = cad::workingDatabase();
    cad::ObjectId bloc;
    // A missing block is created by the insert. An existing one keeps its record and id and has
    // its contents replaced, so references already in the drawing show the new content.
    if (tbl_block_id(nom.c_str(), &bloc, 0) != 0 || bloc.isNull()) return db->insert(bloc, u16(nom), cote) == cad::eOk;
    {
        // The inner scope closes the record, opened for writing, before the clone below writes
        // into the same block.
        cad::ObjectPtr<cad::BlockTableRecord> r(bloc, cad::OpenMode::Write);
        if (!r) return false;
        for (const cad::ObjectId& id : r->entityIds()) {
            cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Write);
            if (e) e->erase();
        }
    }
    cad::ObjectPtr<cad::BlockTableRecord> ms(cote->modelSpaceId(), cad::OpenMode::Read);
    if (!ms) return false;
    const std::vector<cad::ObjectId> ids = ms->entityIds();
    cad::IdMapping map;
    return cote->wblockCloneObjects(ids, bloc, map) == cad::eOk;
}

}  // namespace

// The questions of steps 1 to 5 come before any entity is opened for writing, so cancelling one of
// them leaves the selection untouched.
void SCBLOCK()
{
    cad::prompt(u"\nCréer un Block  selon des entités déja existantes :");
    // 1. The block name.
    for (;;) {
        std::u16string r;
        if (cad::getString(true, u16("\nNom du Block <" + scblock_nom + "> : "), r) != cad::RTNORM) return;
        const std::string n = octets(r.substr(0, 100));
        if (n.size() > kNomMaxi) {
            cad::prompt(u"\nNom trop long");
            continue;
        }
        // An empty answer takes the previous name. The global is updated after the validity test,
        // so a refused name does not become the next default.
        const std::string candidat = n.empty() ? scblock_nom : n;
        if (!cad::isValidSymbolName(u16(candidat))) {
            cad::prompt(u"\nNom de Block non valide");
            continue;
        }
        scblock_nom = candidat;
        break;
    }
    const std::string N = scblock_nom;
    // 2. Keep or replace an existing block.
    cad::ObjectId idBloc;
    bool garde = false;
    if (tbl_block_id(N.c_str(), &idBloc, 2) == 0 && !idBloc.isNull()) {
        const int r = sys::messageBox(0,
                                      "Ce Block Existe déja \r\nLe détruire et le Remplacer\r\nOUI>>écrase et remplace "
                                      "l'ancien\r\nNON>>Utilise l'existant\r\nESC>>Arrèt",
                                      "SCBLOCK", sys::MB_YESNOCANCEL | sys::MB_ICONQUESTION);
        // "No" keeps the existing definition and skips steps 6 and 7; any answer other than yes or
        // no ends the command.
        if (r == sys::IDNO) garde = true;
        else if (r != sys::IDYES) return;
    }
    // 3. Insertion point and orientation.
    double P[3] = {0, 0, 0};
    if (get_point_wcs(nullptr, u"\nPoint d'insersion du Block : ", P) != cad::RTNORM) return;
    double theta = 0;
    const cad::Point3 base{P[0], P[1], P[2]};
    const int st = cad::getAngle(&base, u"\nOrientation '0' du Block : ", theta);
    // Enter alone means an angle of zero, while a cancel ends the command.
    if (st == cad::RTNONE) theta = 0;
    else if (st != cad::RTNORM) return;
    // 4. The entities.
    cad::prompt(garde ? u"\nEntités à SUPPRIMER: " : u"\nEntités à mettre dans ce Block : ");
    cad::AdsName ss = {0, 0};
    if (cad::ssGet(u"", nullptr, nullptr, nullptr, nullptr, ss) != cad::RTNORM) return;
    std::vector<cad::ObjectId> choisis;
    // The ids are copied out because the selection set is freed at once.
    cad::ssIds(ss, choisis);
    cad::ssFree(ss);
    if (choisis.empty()) return;
    // 5. The reference's layer.
    std::string calque = scblock_calque;
    // The layer is asked for again until it fits the limit; the answer is remembered without the
    // zone prefix, which is added for the reference alone.
    for (;;) {
        if (GetLayerCStexte(calque) != 1) return;
        if (calque.size() <= kCalqueMaxi) break;
        cad::prompt(u"\nNom trop long");
    }
    scblock_calque = calque;
    std::string prefixe;
    if (gestionZone) {
        gestionZone->MajEtat(1);
        gestionZone->NomCalque(prefixe);
    }
    const std::string calqueRef = zone_nom_separe(prefixe + calque, 4);
    // 6. The entities: erased (keep mode) or brought to block coordinates.
    const cad::Matrix3d T = cad::Matrix3d::translation({-P[0], -P[1], -P[2]}) *
                            cad::Matrix3d::rotation(-theta, {0, 0, 1}, base);
    // Holds the ids to clone into the block and, once the reference exists, to erase. Entities
    // replaced on the way are erased at once and stay out of it.
    std::vector<cad::ObjectId> collectes;
    size_t k = 0;
    if (!garde) {
        cad::ObjectId zero;
        tbl_layer_id("0", &zero, 1);
        for (const cad::ObjectId& id : choisis) {
            cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Write);
            if (!e) continue;
            // Colour 256 is ByLayer, and entities on layer 0 inside a block take the layer of the
            // reference, so the whole block follows the layer chosen in step 5.
            e->setColorIndex(256);
            e->setLayer(zero);
            std::vector<cad::ObjectId> sous;
            // Attributes are objects of their own and do not follow the reference's change of
            // layer and colour.
            if (auto* br = cad::objectCast<cad::BlockReference>(e.get())) sous = br->attributeIds();
            for (const cad::ObjectId& s : sous) {
                cad::ObjectPtr<cad::Entity> x(s, cad::OpenMode::Write);
                if (x) x->setColorIndex(256), x->setLayer(zero);
            }
            // Done before the branches below, so that exploded pieces and attribute definitions
            // are built from coordinates already in the block's frame.
            e->transformBy(T);
            if (CPolyArc3D* p = poly_type(e.get()) == 1 || poly_type(e.get()) == 2 ? cast(e.get()) : nullptr) {
                std::vector<cad::Entity*> pieces;
                p->explode(pieces, nullptr);
                for (cad::Entity* x : pieces) {
                    x->setLayer(zero);
                    cad::ObjectId nid;
                    // Once added, the piece belongs to the drawing and is closed, not deleted; one
                    // that could not be added is still ours to delete.
                    if (espace_ajoute(nid, x, 1, nullptr) == 1 && !nid.isNull()) {
                        x->close();
                        collectes.push_back(nid);
                    } else {
                        delete x;
                    }
                }
                e->erase();
                continue;
            }
            // Compares the exact class, so types derived from Text are not offered as attributes.
            if (e->isA() == cad::Text::desc()) {
                const auto* t = static_cast<const cad::Text*>(e.get());
                // k is the rank of the next attribute and moves on only when one is created; a
                // text kept as text leaves its rank and default tag to the next.
                if (scblock_attributs.size() < k + 1) scblock_attributs.resize(k + 1);
                if (scblock_attributs[k].empty()) scblock_attributs[k] = "NOM_ATT" + std::to_string(k);
                const std::string texte = sys::fromUtf16(t->textString());
                char invite[400];
                // A long text is cut to fit the buffer, which shortens the prompt but not the
                // attribute's value.
                std::snprintf(invite, sizeof invite, "\nNom de l'attribut %d='%s' (ESC ou ' ' pour TEXTE) <%s>: ",
                              static_cast<int>(k), texte.c_str(), scblock_attributs[k].c_str());
                std::u16string r;
                const int sr = cad::getString(true, u16(invite), r);
                const std::string rep = octets(r.substr(0, 100));
                // Enter accepts the default tag. A cancel or a leading space falls through, and
                // the entity joins the block as plain text.
                if (sr == cad::RTNORM && (rep.empty() || rep[0] != ' ')) {
                    if (!rep.empty()) scblock_attributs[k] = rep;
                    auto* a = new cad::AttributeDefinition();
                    a->setTextString(t->textString());
                    a->setTag(u16(scblock_attributs[k]));
                    a->setPrompt(u16(scblock_attributs[k]));
                    a->setTextStyle(t->textStyle());
                    a->setLayer(zero);
                    a->setHeight(t->height());
                    a->setRotation(t->rotation());
                    a->setWidthFactor(t->widthFactor());
                    a->setOblique(t->oblique());
                    a->setHorizontalMode(t->horizontalMode());
                    a->setVerticalMode(t->verticalMode());
                    a->setPosition(t->position());
                    a->setAlignmentPoint(t->alignmentPoint());
                    cad::ObjectId nid;
                    if (espace_ajoute(nid, a, 1, nullptr) == 1 && !nid.isNull()) {
                        a->close();
                        collectes.push_back(nid);
                        ++k;
                        e->erase();
                        continue;
                    }
                    // The definition was not added, so it is freed here and the original text is
                    // collected instead.
                    delete a;
                }
            }
            collectes.push_back(id);
        }
        // 7. The side database, the block file and the definition.
        std::unique_ptr<cad::Database> cote(db_nouvelle(true, true));
        if (!cote) return;
        cad::IdMapping map;
        if (cad::workingDatabase()->wblockCloneObjects(collectes, cote->modelSpaceId(), map) != cad::eOk) return;
        const std::string dossier = dossier_inserts();
        // The file is an extra copy: without a folder, the definition in the drawing is still
        // made.
        if (!dossier.empty()) a_dwg_sauve(cote.get(), (dossier + "\\" + N + ".DWG").c_str(), 0);
        if (!definit_bloc(N, cote.get())) {
            cad::prompt(u"\nDéfinition du Block impossible");
            return;
        }
    }
    // 8. The reference, then the entities erased.
    const cad::ObjectId ref = acad_insert_bloc(N.c_str(), P, theta, 1, 1, 1, 256, calqueRef.c_str());
    if (ref.isNull()) {
        cad::prompt(u"\nInsertion du Block impossible");
        return;
    }
    // Comes after the insertion has succeeded, so a failed one does not erase these entities. In
    // keep mode it is the selection itself that goes, otherwise the ids collected in step 6.
    for (const cad::ObjectId& id : garde ? choisis : collectes) {
        cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::Write);
        if (e) e->erase();
    }
}
