/*
 * Exports the sketch blocks of the drawing to an Excel workbook or to plotted images, or opens a
 * Word document for them. SCRODRV asks for the target, gets the block name from
 * croquis_parametres, selects the blocks of that name and hands them to the matching vers_
 * function. The answers of croquis_parametres stay in the variables below for the whole session
 * and are also written to the chantier. The block name doubles as the name of the workbook,
 * document, plotter configuration and paper format. For images, trace_reglages must prepare the
 * layout before trace_fichier plots it.
 */
#include "wyn/drafting/Croquis.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <strings.h>
#include <vector>

#include "fundal/settings/settings.h"
#include "fundal/state/FundalSeg.h"
#include "fundal/system/DOS.h"
#include "platform/cad/Automation.h"
#include "platform/cad/Commands.h"
#include "platform/cad/Database.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Objects.h"
#include "platform/cad/Plot.h"
#include "platform/cad/ResBuf.h"
#include "platform/cad/Selection.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/SysVars.h"
#include "platform/com/Dispatch.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/process.h"
#include "widgal/chantier/Cchantier.h"
#include "widgal/db/Database.h"
#include "widgal/db/MyRecordsetPtr.h"
#include "wyn/drafting/Images.h"
#include "wyn/drafting/Vues.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Cresbuf.h"
#include "wyn/host/EnvoiMenus.h"
#include "wyn/host/Invites.h"
#include "wyn/host/Wyn.h"

namespace {

// The croquis settings, as long as the plug-in stays loaded.
std::string bloc_croquis;
// An empty bloc_croquis means that the questions have not been answered yet; chiffres_croquis is
// the least number of characters of a point number, made up with zeros.
int chiffres_croquis = 4, entier2 = 3, entier3 = 3;
std::string insee_croquis;

std::string sans_blancs(const std::string& t)
{
    // The casts to unsigned char matter for accented letters, whose negative char values isspace
    // does not accept. A text of blanks leaves a equal to b and gives "".
    size_t a = 0, b = t.size();
    while (a < b && std::isspace(static_cast<unsigned char>(t[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(t[b - 1]))) --b;
    return t.substr(a, b - a);
}

// A text answer with blanks; the trimmed answer, "" when none.
std::string demande_texte(const std::string& invite)
{
    std::u16string r;
    // A cancelled prompt and a plain Enter both give "", so callers keep their default in either
    // case.
    if (cad::getString(true, sys::toUtf16(invite), r, 100) != cad::RTNORM) return {};
    return sans_blancs(sys::fromUtf16(r));
}

void boite(const char* texte) { sys::messageBox(0, texte, "Wyn", sys::MB_OK); }

// The output folder: the chantier file's drive and folder, "CRODRV_" and
// its name.
std::string dossier_sortie()
{
    const std::string cht = chtdef.m_NomCht;
    // GetPName answers in one buffer of its own: each part copied at once.
    const std::string dossier = DOS::GetPName(cht.c_str(), "UR"), nom = DOS::GetPName(cht.c_str(), "N");
    // No backslash at the end: vers_document adds its own, while SCRODRV appends one before
    // calling the two other exports, which join file names directly.
    return dossier + "CRODRV_" + nom;
}

// The value is a copy read while the attribute was open; the id lets a caller open it again to
// write.
struct Attribut {
    cad::ObjectId id;
    std::string tag, valeur;
};

std::vector<Attribut> attributs_de(const cad::BlockReference* b)
{
    // The block's attribute order is kept, and callers rely on it: the first attribute is taken as
    // the point's number or name.
    std::vector<Attribut> v;
    for (const cad::ObjectId& a : b->attributeIds()) {
        cad::ObjectPtr<cad::Attribute> at(a, cad::OpenMode::Read);
        if (at) v.push_back({a, sys::fromUtf16(at->tag()), sys::fromUtf16(at->textString())});
    }
    return v;
}

void vers_classeur(const std::vector<cad::ObjectId>& ids, const std::string& dossier, const std::string& nom)
{
    const std::string modele = std::string(pvg ? pvg->DirRef : "") + "ACCESS\\" + nom + ".xls";
    const std::string classeur = dossier + nom + ".XLS";
    // An existing workbook is kept and receives further rows.
    if (!sys::fileExists(classeur) && !DOS::Copy(classeur.c_str(), modele.c_str(), 0)) {
        _print("\nCopie impossible du modèle '%s' vers '%s' ", modele.c_str(), classeur.c_str());
        return;
    }
    Database base;
    _ConnectionPtr cn = base.OpenDB(classeur.c_str(), 0, db::adUseClient);
    if (!cn) {
        boite("Problème sur l'ouverture du fichier de base de donnée");
        return;
    }
    MyRecordsetPtr rs;
    if (rs.Open("PTS_DRAVO", cn, db::adCmdTable, db::adOpenDynamic, db::adLockOptimistic) != 0) {
        boite("Table 'PTS_DRAVO' Innexistante ");
        return;
    }
    char cabinet[200] = {};
    if (gets_ini("TAVIK", "CROQUIS", "LR", "Cabinet", cabinet, sizeof cabinet) < 0) cabinet[0] = 0;
    char date[40];
    const std::time_t maintenant = std::time(nullptr);
    std::tm local{};
    localtime_r(&maintenant, &local);
    std::strftime(date, sizeof date, "%d/%m/%Y", &local);
    const std::string matricule = insee_croquis + "DRV4";
    for (const cad::ObjectId& id : ids) {
        cad::ObjectPtr<cad::BlockReference> b(id, cad::OpenMode::Read);
        if (!b) continue;
        bool place = false;
        // A sole row whose field 1 is empty or starts with "0.0" is a blank one to be filled
        // instead of adding another. The test is made again for every block: once that field holds
        // a real value, the following blocks get new rows.
        if (rs.MoveLast() == 0 && rs.GetRecordCount() == 1) {
            CString deux;
            rs.GetValue(1, deux);
            place = deux.empty() || deux.compare(0, 3, "0.0") == 0;
        }
        if (!place && rs.AddNew() != 0) continue;
        // Defaults go in first, so that an attribute whose tag is one of these columns overwrites
        // them further down.
        rs.SetValue("NATURE", "Piton");
        rs.SetValue("MATRICULE", matricule.c_str());
        rs.SetValue("MATERIALISATION", "Piton");
        rs.SetValue("DATECREA", date);
        rs.SetValue("DOROVEVOR", cabinet);
        const cad::Point3 p = b->position();
        rs.SetValue("X", p.x);
        rs.SetValue("Y", p.y);
        rs.SetValue("Z", p.z);
        bool premier = true;
        for (Attribut& a : attributs_de(b.get())) {
            if (premier) {
                premier = false;
                // Padding applies to the first attribute, and only if it starts with a positive
                // number: with 4 digits "12" becomes "0012" and "12A" becomes "012A", while "A12"
                // stays as it is.
                if (chiffres_croquis > 0 && static_cast<int>(a.valeur.size()) < chiffres_croquis &&
                    std::atoi(a.valeur.c_str()) > 0) {
                    const std::string z = "0000000000000" + a.valeur;
                    // The minimum keeps the start position from going below zero: 20 digits asked
                    // for "12" would exceed the 15 characters at hand, so all 15 are taken.
                    a.valeur = z.substr(z.size() - static_cast<size_t>(std::min(chiffres_croquis, 13 + static_cast<int>(a.valeur.size()))));
                    // The padded number also goes back into the drawing, so that block and
                    // workbook agree. If the attribute can't be opened, the row still gets the
                    // padded value.
                    cad::ObjectPtr<cad::Attribute> w(a.id, cad::OpenMode::Write);
                    if (w) w->setTextString(sys::toUtf16(a.valeur));
                }
            }
            // Tags serve as column names. Blank values are skipped, which leaves the defaults
            // above in place.
            if (a.tag.empty() || a.valeur.empty() || a.valeur == " ") continue;
            rs.SetValue(a.tag.c_str(), a.valeur.c_str());
            if (strcasecmp(a.tag.c_str(), "NATURE") == 0) rs.SetValue("MATERIALISATION", a.valeur.c_str());
        }
        // A refused row is reported by the record set; the next block goes on.
        rs.Update(1);
    }
    rs.Close();
}

void vers_images(const std::vector<cad::ObjectId>& ids, const std::string& dossier, const std::string& nom)
{
    const std::string configuration = nom + ".PC3";
    for (const cad::ObjectId& id : ids) {
        // Position and name are copied out so that the block is closed again before the zoom, the
        // prompts and the plot.
        cad::Point3 p;
        std::string point;
        {
            cad::ObjectPtr<cad::BlockReference> b(id, cad::OpenMode::Read);
            if (!b) continue;
            p = b->position();
            const std::vector<Attribut> a = attributs_de(b.get());
            if (!a.empty()) point = a[0].valeur;
        }
        const double centre[3] = {p.x, p.y, p.z};
        ut_zoom_point(centre, nullptr, 0);
        // Leading blanks go, because the name becomes the plot's file name; a name made of blanks
        // ends up empty and the block is passed over.
        point.erase(0, point.find_first_not_of(' ') == std::string::npos ? point.size() : point.find_first_not_of(' '));
        if (point.empty()) {
            boite("Point sans NOM ; mettre à jour l'attribut");
            continue;
        }
        cad::Point3 bas, haut;
        // Cancelling either corner skips this block alone, and the loop goes on with the next.
        if (cad::getPoint(nullptr, sys::toUtf16("\nCoin Bas Gauche de la fenetre Croquis : " + point + "\n"), bas) !=
            cad::RTNORM)
            continue;
        if (cad::getCorner(bas, u"Coin Haut Droit \n", haut) != cad::RTNORM) continue;
        // The window with the paper's proportions around the picked one.
        cad::Database* db = cad::workingDatabase();
        cad::ObjectId lid = db ? cad::activeLayoutId(db) : cad::ObjectId();
        double s = 0, W = 0, H = 0;
        cad::Point3 c, fb, fh;
        bool regle = false;
        {
            // The inner braces close the layout before trace_reglages opens the same one for
            // write.
            cad::ObjectPtr<cad::Layout> lay(lid, cad::OpenMode::Write);
            cad::PlotSettingsValidator* v = cad::plotSettingsValidator();
            if (lay && v) {
                v->refreshLists(lay.get());
                v->setPlotCfgName(lay.get(), sys::toUtf16(configuration));
                std::vector<std::u16string> papiers;
                v->canonicalMediaNameList(lay.get(), papiers);
                // The paper is looked up by its displayed name, which must equal the block name
                // apart from case. Without a match no paper is chosen here, and the size read is
                // that of the layout as it stands.
                for (const std::u16string& m : papiers)
                    if (strcasecmp(sys::fromUtf16(v->getLocaleMediaName(lay.get(), m)).c_str(), nom.c_str()) == 0) {
                        v->setCanonicalMediaName(lay.get(), m);
                        break;
                    }
                regle = cad::plotPaperSize(lay.get(), W, H) && W > 0 && H > 0;
            }
        }
        if (regle) {
            cad::Point3 a, b;
            // The picked corners are in the user coordinate system (1). They are turned into
            // display coordinates (2), where the window is upright on the screen.
            cad::trans(bas, 1, 2, false, a);
            cad::trans(haut, 1, 2, false, b);
            // s is half the drawing units per paper unit, taken from the tighter direction so that
            // the picked window fits whole. With 200 x 100 paper and a 40 x 30 pick, the ratios
            // are 0.2 and 0.3, s is 0.15 and the window becomes 60 x 30 around the same centre.
            s = std::max(std::fabs(b.x - a.x) / W, std::fabs(b.y - a.y) / H) / 2;
            c = {(a.x + b.x) / 2, (a.y + b.y) / 2, 0};
            fb = {c.x - s * W, c.y - s * H, 0};
            fh = {c.x + s * W, c.y + s * H, 0};
            trace_reglages(fb, fh, 0.1 * s);
        }
        // The window's corners marked for the plot.
        std::vector<cad::ObjectId> marques;
        // The circles' radius equals the margin given to trace_reglages, so the marks lie within
        // the plotted area. Their centres are converted from display to world coordinates (2 to
        // 0), as the entity needs.
        if (regle)
            for (const cad::Point3& coin : {fb, fh}) {
                cad::Point3 w;
                cad::trans(coin, 2, 0, false, w);
                auto* cercle = new cad::Circle();
                cercle->setCenter(w);
                cercle->setRadius(0.1 * s);
                cercle->setNormal({0, 0, 1});
                cad::ObjectId cid;
                if (espace_ajoute(cid, cercle, 1, nullptr)) {
                    cercle->close();
                    marques.push_back(cid);
                } else {
                    delete cercle;
                }
            }
        const bool fait = trace_fichier(dossier + point, configuration);
        // The marks are temporary and are erased before the result is looked at, so a failed plot
        // does not leave them in the drawing.
        for (const cad::ObjectId& m : marques) {
            cad::ObjectPtr<cad::Entity> e(m, cad::OpenMode::Write);
            if (e) e->erase();
        }
        // A failed plot ends the whole series, unlike a cancelled pick.
        if (!fait) return;
    }
}

void vers_document(const std::string& dossier, const std::string& nom)
{
    const std::string document = dossier + "\\" + nom + ".DOC";
    const std::string modele = std::string(pvg ? pvg->DirRef : "") + "ACCESS\\" + nom + ".DOC";
    if (pvg) {
        // The path is cut to fit the fixed buffer, with one byte kept for the closing zero. The
        // shared field receives the path in the chantier's output folder, while the document
        // opened below is the one in ACCESS.
        const size_t n = std::min(document.size(), sizeof pvg->AccesTexte - 1);
        std::memcpy(pvg->AccesTexte, document.data(), n);
        pvg->AccesTexte[n] = 0;
    }
    // Opened by its type, the path as one argument: no shell line.
    if (!sys::openDocument(modele)) _print("\nDocument impossible à ouvrir : '%s' ", modele.c_str());
}

}  // namespace

bool croquis_nom_valide(const std::string& nom)
{
    // Blanks, quotes, brackets and semicolons would split or change the command line that
    // SCRODRVNOM builds, so "CRO DRV" is refused and "CRO_DRV" accepted.
    if (nom.empty() || nom.size() > 31) return false;
    for (const char c : nom)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '$') return false;
    return true;
}

const char* croquis_parametres()
{
    // The questions are asked once per session. The pointer returned belongs to bloc_croquis,
    // which is not changed again once it is filled.
    if (!bloc_croquis.empty()) return bloc_croquis.c_str();
    setvar_str(u"USERS1", "");
    CStringArray v;
    chtdef.Getvar("$CROQUIS", "NOMS", 7, v);
    // Brought to seven entries so that v[2] to v[6] can be read even when the chantier has no such
    // variable yet. The five values saved below come back from index 2 on: name at 2, digits at 3,
    // commune at 6.
    v.resize(7);
    std::string nom = v[2].empty() ? "CRODRV" : v[2];
    std::string r = demande_texte("\nNom du Bloc Croquis <" + nom + "> ");
    if (!r.empty()) nom = r;
    if (!v[3].empty()) chiffres_croquis = std::atoi(v[3].c_str());
    entier2 = entier3 = 5;
    chiffres_croquis =
        get_int_mot(chiffres_croquis, u"Nombre Mini de Chiffres sur le Numéro (Complète par des '0')", nullptr);
    std::string insee = v[6].empty() ? "302" : v[6];
    r = demande_texte("\nNo INSEE de la Commune <" + insee + ">");
    if (!r.empty()) insee = r;
    insee_croquis = insee;
    bloc_croquis = nom;
    char valeur[400];
    std::snprintf(valeur, sizeof valeur, "%s;%d;%d;%d;%s", nom.c_str(), chiffres_croquis, entier2, entier3,
                  insee.c_str());
    chtdef.Setvar("$CROQUIS", "NOMS", valeur);
    return bloc_croquis.c_str();
}

void SCRODRVNOM()
{
    const std::string nom = croquis_parametres();
    setvar_str(u"USERS1", nom.c_str());
    // The name goes into a command line: only a plain block name.
    if (!croquis_nom_valide(nom)) {
        boite("Nom de bloc invalide");
        return;
    }
    // The menu command calls exi_typ, so nothing is sent unless that Lisp function is loaded.
    if (!lisp_fonction_definie("EXI_TYP")) return;
    SendMenuCommand(("*^C^C(exi_typ \"SSFIX\" -2) 2 0 " + nom).c_str(), 0);
}

void SCRODRV()
{
    _print("\nBlocks Croquis vers :(E)xel ; (I)mmage ; (W)ord :");
    cad::initGet(0, u"Exel Immage Word");
    std::u16string k;
    const int st = cad::getKword(u"", k);
    // RTNONE is a plain Enter and leaves k empty, which selects Excel; any other status, such as a
    // cancel, stops here.
    if (st != cad::RTNORM && st != cad::RTNONE) return;
    std::string reponse = k.empty() ? "E" : sys::fromUtf16(k);
    _print("%s", reponse.c_str());
    const std::string nom = croquis_parametres();
    std::string dossier = dossier_sortie();
    const char choix = static_cast<char>(std::toupper(static_cast<unsigned char>(reponse[0])));
    // Word needs no blocks, so it leaves before the selection and before the output folder is
    // created.
    if (choix == 'W') {
        vers_document(dossier, nom);
        return;
    }
    _print("\nBlocks %s à Traiter en %s", nom.c_str(), reponse.c_str());
    Cresbuf filtre;
    // Group code 2 is the block name, so the selection is limited to references of that block.
    filtre.AddStr(2, nom.c_str());
    cad::AdsName ss = {0, 0};
    if (cad::ssGet(u"", nullptr, nullptr, nullptr, filtre.head, ss) != cad::RTNORM) return;
    std::vector<cad::ObjectId> ids;
    cad::ssIds(ss, ids);
    if (!ids.empty()) {
        // The folder is created under its bare name, then gets the backslash that the two exports
        // expect.
        DOS::CreateDir(dossier.c_str(), 2);
        dossier += '\\';
        if (choix == 'E') vers_classeur(ids, dossier, nom);
        else if (choix == 'I') vers_images(ids, dossier, nom);
    }
    cad::ssFree(ss);
}

void trace_reglages(const cad::Point3& bas, const cad::Point3& haut, double marge)
{
    cad::Database* db = cad::workingDatabase();
    if (!db) return;
    cad::ObjectPtr<cad::Layout> lay(cad::activeLayoutId(db), cad::OpenMode::Write);
    cad::PlotSettingsValidator* v = cad::plotSettingsValidator();
    if (!lay || !v) return;
    cad::Point3 a, b;
    // The corners must arrive in display coordinates (2), since paper space display coordinates
    // (3) are reached from there; vers_images converts its picks beforehand.
    cad::trans(bas, 2, 3, false, a);
    cad::trans(haut, 2, 3, false, b);
    // The window area is given before the plot type is switched to Window, which refers to it. The
    // margin widens the area on all four sides.
    v->setPlotWindowArea(lay.get(), a.x - marge, a.y - marge, b.x + marge, b.y + marge);
    if (marge > 0) v->setPlotOrigin(lay.get(), a.x - marge, a.y - marge);
    v->setPlotCentered(lay.get(), true);
    v->setPlotRotation(lay.get(), cad::PlotRotation::k0degrees);
    v->setPlotType(lay.get(), cad::PlotType::Window);
    v->setUseStandardScale(lay.get(), true);
    v->setStdScaleType(lay.get(), cad::kScaleToFit);
}

bool trace_fichier(const std::string& fichier, const std::string& configuration)
{
    // Plots through the host's automation interface: active document, its Plot object, then
    // PlotToFile with the file and the configuration. An exception on the way is turned into a
    // message and false; true means that none was raised.
    try {
        com::Ptr<com::Dispatch> app = cad::applicationObject();
        if (!app) throw com::Error(com::E_FAIL);
        const com::Variant doc = com::get(app.get(), u"ActiveDocument");
        const com::Variant plot = com::get(doc.object(), u"Plot");
        com::call(plot.object(), u"PlotToFile",
                  {com::Variant(sys::toUtf16(fichier)), com::Variant(sys::toUtf16(configuration))});
    } catch (const std::exception&) {
        _print("\nTracé impossible : %s", fichier.c_str());
        return false;
    }
    if (version_acad >= 17.2) {
        int type = 0;
        // What grRead returns is not used; the buffer made for it is released at once.
        cad::ResBuf* r = cad::newRb(cad::RTSHORT);
        cad::grRead(1, type, r);
        cad::relRb(r);
    }
    return true;
}
