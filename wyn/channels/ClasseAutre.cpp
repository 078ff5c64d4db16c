#include <cstdio>

#include "platform/cad/Object.h"
#include "platform/cad/Objects.h"
#include "wyn/channels/Codes.h"

const char* e_classe_objet(const int64_t source[2])
{
    static char nom[64];
    nom[0] = 0;
    cad::AdsName n = {source[0], source[1]};
    cad::ObjectId id;
    if (cad::getObjectId(id, n) == cad::eOk) {
        cad::ObjectPtr<cad::Object> o(id, cad::OpenMode::Read);
        if (o) std::snprintf(nom, sizeof nom, "%s", cad::dxfNameOf(o.get()).c_str());
    }
    return nom;
}
