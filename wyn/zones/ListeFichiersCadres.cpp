// Files chosen by their frames in the drawing: each file's extents drawn
// as a scaled square block labelled with its path, the frames the user
// picks becoming marked entries of the list, then every frame erased.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fundal/system/DOS.h"
#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Object.h"
#include "platform/cad/Selection.h"
#include "platform/cad/SymbolTables.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "wyn/channels/Attributs.h"
#include "wyn/channels/Canaux.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Objets.h"
#include "wyn/channels/Symboles.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Cresbuf.h"
#include "wyn/host/Geometrie.h"
#include "wyn/host/Services.h"
#include "wyn/zones/DListFich.h"

namespace {

// Layer given to every frame and its text. SelectionMep finds the frames by this layer alone, and
// erases the block references it holds when the pick is over.
constexpr const char* kCalqueCadres = "$MEP_SELECT_ZONE";
constexpr const char* kBloc = "CARRE";

std::string majuscules(std::string s)
{
    for (char& c : s) c = static_cast<char>(sys::upperCp1252(static_cast<unsigned char>(c)));
    return s;
}

// The block "CARRE" of the drawing: from the symbol folders when they
// give it, else a closed unit square from (0,0) on layer 0.
bool blocCarre()
{
    cad::ObjectId id;
    // A result of 0 means the block was found; the second lookup runs only if the first fails.
    if (tbl_block_id(kBloc, &id, 0) == 0 || tbl_block_id(kBloc, &id, 2) == 0) return true;
    cad::Database* db = db_courante();
    if (!db) return false;
    auto* b = new cad::BlockTableRecord;
    b->setName(sys::toUtf16(kBloc));
    cad::ObjectPtr<cad::SymbolTable> t(db->symbolTableId(cad::kBlockTable), cad::OpenMode::Write);
    if (!t || t->add(id, b) != cad::eOk) {
        // Until the table accepts the record it belongs to this function and must be deleted here;
        // after that the database owns it and it is only closed.
        delete b;
        return false;
    }
    auto* carre = new cad::LwPolyline;
    // The four steps give (0,0), (1,0), (1,1) and (0,1). With sides of 1, the scales of an
    // insertion are directly the width and height of the frame.
    for (int i = 0; i < 4; ++i) carre->addVertexAt(i, i == 1 || i == 2 ? 1 : 0, i >= 2 ? 1 : 0);
    carre->setClosed(true);
    carre->setLayer(db->layerZero());
    if (b->appendEntity(carre) != cad::eOk) delete carre;
    else carre->close();
    b->close();
    return true;
}

// The point moved by d in the direction of a bearing in grads (0 along x,
// 100 along y).
void avance(double p[3], double grades, double d)
{
    // 200 grads make half a turn, so 50 gives 45 degrees and 150 gives 135. The height p[2] is not
    // changed.
    const double a = grades * M_PI / 200.0;
    p[0] += d * std::cos(a);
    p[1] += d * std::sin(a);
}

}  // namespace

int DListFich::DessineCadre(const char* chemin, short& couleur)
{
    // Reads the extents of one file and draws its frame in the current drawing. couleur is carried
    // from call to call by the caller. A file read but too narrow for a frame gives 1 for a DWG
    // and 0 for a DXF.
    if (!chemin) return 0;
    const std::string ext = majuscules(DOS::GetPName(chemin, "E"));
    double coin[3] = {0, 0, 0}, taille[3] = {0, 0, 0};
    int resultat = 0;
    if (ext == ".DWG") {
        // The file is read into a database of its own, released on every way out of this block, so
        // the current drawing is not touched.
        std::unique_ptr<cad::Database> db(db_nouvelle(false, true));
        if (!db || db_lit_dwg(db.get(), chemin, 1, 0) != 0) return 0;
        resultat = 1;
        // The defaults are far out of range on purpose: a header without extents then fails the
        // 1e10 test below and the limits are used instead.
        const cad::Point3 bas = db->headerPoint("$EXTMIN", cad::Point3{1e20, 1e20, 1e20});
        cad::Point3 haut = db->headerPoint("$EXTMAX", cad::Point3{-1e20, -1e20, -1e20});
        cad::Point3 c = bas;
        if (bas.x > 1e10) {
            // Extents not set: the limits, in the plan.
            const cad::Point3 lmin = db->headerPoint("$LIMMIN"), lmax = db->headerPoint("$LIMMAX");
            c = cad::Point3{lmin.x, lmin.y, 0};
            haut = cad::Point3{lmax.x, lmax.y, 0};
        }
        coin[0] = c.x, coin[1] = c.y, coin[2] = c.z;
        taille[0] = haut.x - c.x, taille[1] = haut.y - c.y, taille[2] = haut.z - c.z;
    } else if (ext == ".DXF") {
        const int canal = d_libre(0, 0);
        if (canal <= 0 || d_ropen(canal, chemin, nullptr) <= 0) return 0;
        const double* info = d_rinfo(canal);
        // The corner comes from values 0 to 2 and the size from 3 to 5, copied before the channel
        // that supplied them is closed.
        for (int k = 0; k < 3; ++k) coin[k] = info[k], taille[k] = info[3 + k];
        d_rclose(canal);
    } else {
        return 0;
    }
    // Written as a negated test so that a width that is not a number is refused as well.
    if (!(taille[0] > 0.01)) return resultat;
    if (!blocCarre()) return resultat;
    // The text follows the width but no more than twice the height, so it stays small in a long
    // flat frame. For 100 by 20, w is 40 and h is 4.
    const double w = std::min(taille[0], 2 * taille[1]);
    const double h = w / 10;
    // Colours run from 1 to 15 and start again at 1, so neighbouring files in the list differ.
    if (++couleur > 15) couleur = 1;
    _UENT* r = e_alloc(1, nullptr);
    if (!r) return resultat;
    char type[] = "INSERT", bloc[] = "CARRE";
    std::string calque = kCalqueCadres;
    e_write(r, 0, type);
    e_write(r, 2, bloc);
    e_write(r, 8, calque.data());
    e_write(r, 10, coin);
    e_write(r, 41, &taille[0]);
    e_write(r, 42, &taille[1]);
    const int16_t c = couleur, un = 1;
    e_write(r, 62, &c);
    // Group 66 set to 1 announces that attributes follow the INSERT; the ATTRIB is added to the
    // same chain below.
    e_write(r, 66, &un);
    double debut[3] = {coin[0], coin[1], coin[2]}, fin[3] = {coin[0], coin[1], coin[2]};
    // Both ends are moved inwards and up by h / 4 on a diagonal. With w = 40 and h = 4 from (0,0),
    // the text runs from about (0.71, 0.71) to (39.29, 0.71).
    avance(debut, 50, h / 4);
    avance(fin, 0, w);
    avance(fin, 150, h / 4);
    std::string texte = chemin;
    // The height comes from the room for each character: 38.59 units for 30 characters give about
    // 2.08. The path cannot be empty here, since its extension was recognised above.
    const double hauteur = dist2d(debut, fin) / static_cast<double>(texte.size()) * 1.618;
    _UENT* a = e_ajoute(1, r);
    char attrib[] = "ATTRIB", tag[] = "NOM", style[] = "STANDARD";
    e_write(a, 0, attrib);
    e_write(a, 8, calque.data());
    e_write(a, 10, debut);
    e_write(a, 40, &hauteur);
    e_write(a, 1, texte.data());
    e_write(a, 2, tag);
    e_write(a, 7, style);
    e_write(a, 11, fin);
    // 72 = 5 with 74 = 0 fits the text between points 10 and 11, which is why both are written.
    const int16_t ajuste = 5, base = 0;
    e_write(a, 72, &ajuste);
    e_write(a, 74, &base);
    e_write(a, 62, &c);
    e_complete(r);
    e_make(r);
    e_libere(&r);
    return 1;
}

int DListFich::SelectionMep()
{
    // Runs once the dialog is closed. Mode 2 means it was accepted with file names, whose frames
    // are drawn now; mode 1 means frames are in the drawing and wait for a pick. Without frames
    // the mode returns to 0.
    if (m_Mode == 2) {
        short couleur = 0;
        bool dessine = false;
        for (const CString& n : GetPathNames())
            if (DessineCadre(n.c_str(), couleur) == 1) dessine = true;
        if (dessine) m_Mode = 1;
    }
    if (m_Mode != 1) {
        m_Mode = 0;
        return 1;
    }
    Cresbuf filtre;
    filtre.AddStr(8, kCalqueCadres);
    cad::AdsName ss = {0, 0};
    bool ajoute = false;
    // The empty mode lets the user pick, with the filter keeping only objects on the frame layer.
    if (cad::ssGet(u"", nullptr, nullptr, nullptr, filtre.head, ss) == cad::RTNORM) {
        std::vector<cad::ObjectId> ids;
        cad::ssIds(ss, ids);
        for (const cad::ObjectId& id : ids) {
            cad::ObjectPtr<cad::BlockReference> ref(id, cad::OpenMode::Read);
            if (!ref) continue;
            const std::vector<cad::ObjectId> attributs = ref->attributeIds();
            if (attributs.empty()) continue;
            // DessineCadre writes one attribute for each frame, the path, so the first one is
            // enough.
            cad::ObjectPtr<cad::Attribute> at(attributs[0], cad::OpenMode::Read);
            if (!at) continue;
            m_Liste.push_back("X=" + sys::fromUtf16(at->textString()));
            ajoute = true;
        }
        cad::ssFree(ss);
    }
    // If something was picked the mode stays at 1, which makes EchangeListes sort the new "X="
    // entries the next time it fills the views.
    if (!ajoute) m_Mode = 0;
    cad::AdsName tous = {0, 0};
    // A second selection, over the whole drawing, also reaches the frames that were not picked; it
    // runs even when the pick was cancelled.
    if (cad::ssGet(u"X", nullptr, nullptr, nullptr, filtre.head, tous) == cad::RTNORM) {
        std::vector<cad::ObjectId> ids;
        cad::ssIds(tous, ids);
        cad::ssFree(tous);
        if (!ids.empty()) {
            cad::Database* db = db_courante();
            // The erasing is kept out of the undo record, and recording must be switched on again
            // after the loop.
            if (db) db->disableUndoRecording(true);
            for (const cad::ObjectId& id : ids) {
                cad::ObjectPtr<cad::BlockReference> ref(id, cad::OpenMode::Write);
                if (ref) ref->erase();
            }
            if (db) db->disableUndoRecording(false);
        }
    }
    return 1;
}

// --- The frame buttons of the dialog.

void DListFich::CadresListe()
{
    Sauve();
    Rembobine();
    short couleur = 0;
    bool dessine = false;
    std::string chemin;
    while (FichierSuivant(chemin)) {
        std::string& e = m_Liste[static_cast<size_t>(m_Index)];
        // The marks are cleared first, so the choice is then made by the frames picked. This
        // relies on m_Index still pointing at the entry just returned.
        if (!e.empty() && e[0] == 'F') e[0] = 'f';
        if (DessineCadre(chemin.c_str(), couleur) == 1) dessine = true;
    }
    if (!dessine) return;
    // Ferme saves the views into m_Liste, so they must first show the cleared marks or the old
    // ones would come back. EchangeListes puts m_Mode back to 0 when it fills the views, hence the
    // mode is set after the refill.
    Recharge();
    m_Mode = 1;
    Ferme(1);
}

void DListFich::CadresFiltre()
{
    Sauve();
    // The name the file dialog holds: its name box.
    std::string boite = itemText(IDC_NOM);
    // A plain name with a dot and no star is a file, not a mask. The mode must be 2 before the OK
    // is sent, because OnFileNameOK reads it during the call and lets the dialog end.
    if (boite.find('*') == std::string::npos && boite.find('.') != std::string::npos) {
        // Accepted in this mode: the dialog ends with the names.
        m_Mode = 2;
        send(ui::WM_COMMAND, ui::makeWParam(ui::IDOK, ui::BN_CLICKED), 0);
        Ferme(1);
        return;
    }
    std::string chemin = GetPathName();
    // Without a backslash the path has no folder to work from, so a dummy name is put in the box
    // for one query and the user's text is put back.
    if (chemin.find('\\') == std::string::npos) {
        setItemText(IDC_NOM, "aaa");
        chemin = GetPathName();
        setItemText(IDC_NOM, boite);
    }
    const std::string dossier = DOS::GetPName(chemin.c_str(), "UR");
    DevelopeMasque(boite);
    short couleur = 0;
    bool dessine = false;
    size_t debut = 0;
    for (;;) {
        const size_t p = boite.find(';', debut);
        // The text after the last semicolon is handled before the loop ends, and empty parts are
        // skipped.
        const std::string partie = boite.substr(debut, p == std::string::npos ? std::string::npos : p - debut);
        if (!partie.empty())
            for (const sys::DirEntry& f : sys::findFiles(dossier + partie))
                if (!f.isDirectory && DessineCadre((dossier + f.name).c_str(), couleur) == 1) dessine = true;
        if (p == std::string::npos) break;
        debut = p + 1;
    }
    // When no frame was drawn the dialog stays open and the mode is unchanged.
    if (!dessine) return;
    m_Mode = 1;
    Ferme(1);
}
