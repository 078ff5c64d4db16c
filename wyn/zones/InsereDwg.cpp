// The merge of a side database into the current drawing (CKltAtl.h).
#include <unistd.h>

#include <atomic>
#include <string>

#include "fundal/system/DOS.h"
#include "platform/cad/Commands.h"
#include "platform/cad/Database.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/ResBuf.h"
#include "platform/cad/SymbolTables.h"
#include "platform/cad/SysVars.h"
#include "platform/sys/env.h"
#include "platform/sys/files.h"
#include "platform/sys/msgbox.h"
#include "wyn/channels/Canaux.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/zones/CKltAtl.h"

namespace {

// The user's temporary folder: TEMP, else C:\TEMP\ (made when missing).
std::string dossierTemporaire()
{
    std::string d = sys::getEnv("TEMP").value_or("");
    if (d.empty()) d = "C:\\TEMP\\";
    // The separator at the end lets callers append a file name directly; d cannot be empty here,
    // so back() is valid.
    if (d.back() != '\\' && d.back() != '/') d += '\\';
    sys::createDirectories(d);
    return d;
}

int commande(std::initializer_list<const char16_t*> valeurs)
{
    // The chain built from the strings is released here once the host has run the command; an
    // empty string in it is an empty answer at a prompt.
    cad::ResBuf* l = nullptr;
    for (const char16_t* v : valeurs) l = cad::rbAppend(l, cad::newRbString(cad::RTSTR, v));
    const int r = cad::commandList(l);
    cad::relRb(l);
    return r;
}

// The database saved under a name of its own, inserted as a block at the
// origin, exploded and its block purged; the file removed.
bool parCommandes(cad::Database*& base, bool libere)
{
    static std::atomic<int> serie{0};
    std::string chemin, nom;
    // Exclusive creation claims the name even against another process. The name serves twice:
    // inserting the path defines a block called like the file, which the purge below then names.
    for (int essai = 0; essai < 1000 && chemin.empty(); ++essai) {
        nom = "DWGINS" + std::to_string(::getpid()) + "_" + std::to_string(++serie);
        const std::string c = dossierTemporaire() + nom + ".dwg";
        sys::File f;
        if (f.open(c, sys::File::Write | sys::File::Create | sys::File::Exclusive)) chemin = c;
    }
    if (chemin.empty()) return false;
    const bool sauve = a_dwg_sauve_version(base, chemin.c_str(), 0) == cad::RTNORM;
    // The caller's pointer becomes null on this path whether or not the save worked; the database
    // itself is released only when libere is set.
    if (libere) db_libere(&base);
    base = nullptr;
    bool ok = false;
    if (sauve) {
        const std::u16string c = large(chemin.c_str()), n = large(nom.c_str());
        // After the insertion point, the three empty answers accept the default X scale, Y scale
        // and rotation.
        ok = commande({u"_insert", c.c_str(), u"0,0,0", u"", u"", u""}) == cad::RTNORM;
        if (ok) {
            // Outside LISP the selection ends with an empty answer.
            if (cad::lispLevel() > 0) commande({u"_EXPLODE", u"_L"});
            else commande({u"_EXPLODE", u"_L", u""});
            commande({u"_Purge", u"_BL", n.c_str(), u"N"});
        }
    }
    sys::deleteFile(chemin);
    return ok;
}

}  // namespace

int insere_dwg(cad::Database** base, int drapeaux, const char* fichier, const char* zone)
{
    cad::Database* d = db_courante(0);
    cad::Database* cote = base ? *base : nullptr;
    int n = 0;
    if (cote) {
        // Counted before the merge, because parCommandes clears *base and may release the
        // database.
        cad::ObjectPtr<cad::BlockTableRecord> ms(cote->modelSpaceId(), cad::OpenMode::Read);
        n = ms ? static_cast<int>(ms->entityIds().size()) : 0;
    }
    bool ok = false;
    if (d && cote) {
        const bool annulation = d->undoRecording();
        d->disableUndoRecording(true);
        cad::Point3 origine{0, 0, 0}, ux{1, 0, 0}, uy{0, 1, 0};
        cad::getVarPoint(u"UCSORG", origine);
        cad::getVarPoint(u"UCSXDIR", ux);
        cad::getVarPoint(u"UCSYDIR", uy);
        // The merge runs in the world system, since a command reads "0,0,0" in the current one;
        // the user's axes, read just before, are put back after it.
        cad::setUcs({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
        const std::string nom = fichier ? DOS::GetPName(fichier, "N") : "";
        try {
            // The command route is taken only above version 17.0 for a file whose bare name ends
            // in "_"; the others are merged directly with an identity matrix.
            if (version_acad > 17.0 && !nom.empty() && nom.back() == '_') ok = parCommandes(*base, drapeaux & 2);
            else ok = d->insert(cad::Matrix3d(), cote) == cad::eOk;
        } catch (...) {
            ok = false;
        }
        gs_regenere();
        cad::setUcs(origine, {ux.x, ux.y, ux.z}, {uy.x, uy.y, uy.z});
        // The argument is the opposite of the saved state: recording that was on gives false here
        // and so resumes.
        d->disableUndoRecording(!annulation);
    }
    if (!ok) {
        char m[700];
        std::snprintf(m, sizeof m, "Probleme de chargement du fichier :'%s' ; zone :'%s'", fichier ? fichier : "",
                      zone ? zone : "");
        if (drapeaux & 1) sys::messageBox(0, m, "Wyn", sys::MB_OK | sys::MB_ICONWARNING);
        return 0;
    }
    return n;
}
