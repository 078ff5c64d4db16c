// The temporaries' owners and the small readers every treatment shares.
#include "wyn/vectorbase/Gardes.h"

#include "platform/cad/Lisp.h"
#include "wyn/channels/Objets.h"
#include "wyn/host/Invites.h"

int ResultatSelection::rends()
{
    if (!nombre || !(ss[0] || ss[1])) return cad::retNil();
    cad::retName(ss, cad::RTPICKS);
    // Clearing the name passes the set to LISP: the base destructor frees any non-zero name and
    // would otherwise free the set just returned.
    ss[0] = ss[1] = 0;
    return 1;
}

std::vector<cad::ObjectId> selection_visible(const char* filtre)
{
    std::vector<cad::ObjectId> ids;
    cad::AdsName ss = {0, 0};
    if (ss_get_filtre(filtre ? filtre : "", ss, 0) <= 0) {
        // A selection that fails or is empty may still have left a set name, which is freed here.
        if (ss[0] || ss[1]) cad::ssFree(ss);
        return ids;
    }
    ss_ids_visibles(ss, ids, 4);
    return ids;
}

_UENT* record_de_id(cad::ObjectId id, int avec_sous)
{
    cad::ObjectPtr<cad::Object> o(id, cad::OpenMode::Read);
    if (!o) return nullptr;
    _UENT* r = nullptr;
    if (c_entget(o.get(), &r, avec_sous) != cad::RTNORM) {
        // A failed read may leave a partial record, freed here so that null leaves the caller
        // nothing to release.
        if (r) e_libere(&r);
        return nullptr;
    }
    return r;
}
