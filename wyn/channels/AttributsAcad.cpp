// Attributes and texts of drawing entities updated through records, and
// text entities replaced by multiline texts.
#include <cmath>
#include <cstring>

#include "fundal/strings/NumText.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Object.h"
#include "wyn/channels/Attributs.h"
#include "wyn/channels/Codes.h"
#include "wyn/channels/Entites.h"
#include "wyn/channels/Listes.h"
#include "wyn/channels/Objets.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/vectorbase/Valeurs.h"

namespace {

// The record of an entity argument: a record handle's record (updated in
// memory only), or the drawing entity read with its attributes into a
// temporary record (vecteurs: a vector's linked entity too; speciaux: the
// vertex and special names too), which the caller frees (temporaire).
_UENT* resout(const void* entite, bool vecteurs, bool speciaux, bool& temporaire)
{
    // Cleared before the first return, so a caller that gets null, or a record it does not own,
    // will not free anything.
    temporaire = false;
    if (!entite) return nullptr;
    int64_t h[2];
    std::memcpy(h, entite, sizeof h);
    const int classe = eh_decode(h, nullptr, nullptr);
    // A record handle gives the record itself, so callers edit it directly and must leave it
    // allocated.
    if (classe >= 1 && classe <= 9) {
        auto* r = static_cast<_UENT*>(eh_record(h));
        return r && r->marque == MARQUE_VIVANT ? r : nullptr;
    }
    cad::AdsName nom = {h[0], h[1]};
    if (classe >= 50 && classe <= 59) {
        if (!vecteurs) return nullptr;
        auto* v = static_cast<Vecteur*>(eh_record(h));
        // A vector stands for the entity linked to it under code 804. The link must decode as a
        // plain drawing entity (-1); anything else is refused rather than followed further.
        const void* lien = v ? vect_lit_code(v, 804) : nullptr;
        if (!lien) return nullptr;
        std::memcpy(nom, lien, sizeof nom);
        if (eh_decode(nom, nullptr, nullptr) != -1) return nullptr;
    } else if (classe == -2 || classe == -3) {
        if (!speciaux) return nullptr;
    } else if (classe != -1) {
        return nullptr;
    }
    if (!nom[0]) return nullptr;
    _UENT* r = AutoCAD_lit_e_s(nullptr, nom, 1);
    if (!r) return nullptr;
    // Set only once a record has really been read; from here the caller has to release it with
    // e_libere.
    temporaire = true;
    return r;
}

}  // namespace

int e_majslv(const void* entite, double surface, double longueur, double valeur, double surface_3d)
{
    bool temporaire = false;
    _UENT* r = resout(entite, true, false, temporaire);
    if (!r) return 0;
    const int n = e_slv_attributs(r, surface, longueur, valeur, surface_3d);
    if (temporaire) {
        // The mask keeps the count and drops the sur3D flags: 0x300 alone means the attribute was
        // seen but no text changed, so the drawing is not written. The caller still receives the
        // flags.
        if (n & 0xFF) e_mod(r, 1, nullptr);
        e_libere(&r);
    }
    return n;
}

int e_majalti(const void* entite, int decimales, char separateur)
{
    int64_t h[2];
    if (!entite) return 0;
    std::memcpy(h, entite, sizeof h);
    // The class is decoded here as well because resout does not report it, and it decides below
    // whether the drawing may be written.
    const int classe = eh_decode(h, nullptr, nullptr);
    bool temporaire = false;
    _UENT* r = resout(entite, false, true, temporaire);
    if (!r) return 0;
    int change = 0;
    if (r->genre == 1 && (r->type == T_INSERT || r->type == T_ATTRIB || r->type == T_ATTDEF) && r->e.c66) {
        for (_UENT* s = r->suivant; s && s->marque == MARQUE_VIVANT && s->genre != 0; s = s->suivant) {
            // The tag must be exactly "ALTI" in capitals, unlike the case-blind search of
            // e_attrib_cherche.
            if (s->genre == 1 && s->type == T_ATTRIB && std::strcmp(s->e.bloc, "ALTI") == 0) {
                char t[300];
                std::snprintf(t, sizeof t, "%s", s->e.texte ? s->e.texte : "");
                // The new number is the Z of the record's first point; the words around it stay.
                // With Z = 102.346 and 2 decimals, "Z 101.20" becomes "Z 102.35".
                if (texte_nombre_maj(t, r->e.pts[0][2], decimales, separateur)) {
                    e_write(s, 1, t);
                    change = 1;
                }
                // The first ALTI attribute settles the matter, changed or not.
                break;
            }
            if (s == r->proprio) break;
        }
    }
    if (temporaire) {
        // Special names are accepted for reading, but only a plain drawing entity goes to e_mod.
        if (change && classe == -1) e_mod(r, 1, nullptr);
        e_libere(&r);
    }
    return change;
}

// On success t is used up, replaced in the drawing or deleted, and must not be touched again; the
// caller receives the new object. On null, t still exists and remains the caller's concern.
cad::MText* acad_texte_mtexte(cad::Text* t, int drapeaux)
{
    if (!t) return nullptr;
    // Handing over the identity needs write access, so it is obtained before anything is created.
    if (t->openMode() == 1 && t->upgradeOpen() != cad::eOk) return nullptr;
    auto* m = new cad::MText;
    m->setPropertiesFrom(t);
    const int h = t->horizontalMode(), v = t->verticalMode();
    cad::Point3 p = t->position();
    // A justified text is placed by its alignment point; for left and base line the position
    // counts.
    if (h > 0 || v > 0) p = t->alignmentPoint();
    // Aligned and fit texts take the middle of their two points: (0, 0) and (10, 4) give (5, 2).
    if (h == 3 || h == 5) {
        const cad::Point3 a = t->position(), b = t->alignmentPoint();
        p = {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
    }
    m->setLocation(p);
    m->setAttachment(texte_attachement(h, v));
    std::u16string contenu = t->textString();
    if (drapeaux & 1) {
        char d[80] = "";
        // The code takes degrees; the entity holds radians.
        if (t->oblique() != 0) snprintf_c(d, sizeof d, "\\Q%.2f;", t->oblique() * 180 / M_PI);
        // The buffer starts empty, so appending at its end works with or without a slant code. A
        // slant of 15 degrees and a width of 0.8 give "\Q15.00;\W0.80;" in front of the text.
        if (t->widthFactor() != 0 && t->widthFactor() != 1)
            snprintf_c(d + std::strlen(d), sizeof d - std::strlen(d), "\\W%.2f;", t->widthFactor());
        contenu = large(d) + contenu;
    }
    m->setContents(contenu);
    m->setTextStyle(t->textStyle());
    m->setTextHeight(t->height());
    m->setRotation(t->rotation());
    // A text in the drawing passes its identity to the new object, along with its extended data
    // and dictionary, so references to it still hold. All properties must have been copied by now,
    // since t may be deleted here.
    if (!t->objectId().isNull()) {
        const cad::ErrorStatus es = t->handOverTo(m, true, true);
        if (es == cad::eObjectToBeDeleted) {
            delete t;
        } else if (es != cad::eOk) {
            // The new object did not enter the drawing, so it is freed here.
            delete m;
            return nullptr;
        }
    } else {
        delete t;
    }
    return m;
}

namespace {
// The number after the first occurrence of the letter; false without it.
bool option_nombre(const char* options, char lettre, double& v)
{
    // The letter is matched in its exact case, and v keeps its value when the letter is absent.
    const char* p = options ? std::strchr(options, lettre) : nullptr;
    if (!p) return false;
    v = fundal::atofC(p + 1);
    return true;
}
}  // namespace

// M is a sum of bits: 1 keeps slant and width as codes, 2 asks for a background. "M3C7S1.2" does
// both, with colour 7 and scale 1.2.
cad::MText* acad_texte_mtexte(cad::Text* t, const char* options)
{
    double m = 0, c = 0, s = 0;
    const bool a_m = option_nombre(options, 'M', m);
    const int mode = a_m ? static_cast<int>(m) : 0;
    cad::MText* mt = acad_texte_mtexte(t, (mode & 1) ? 1 : 0);
    if (!mt) return nullptr;
    bool fond = (mode & 2) != 0;
    // The new object's own colour and scale serve as defaults for options left out.
    int couleur = mt->backgroundColor();
    double facteur = mt->backgroundScale();
    if (option_nombre(options, 'C', c)) {
        // Giving a colour turns the background on even without bit 2 of M.
        fond = true;
        couleur = static_cast<int>(c);
    }
    // A scale of 0.5 or less is ignored and the default stays.
    if (option_nombre(options, 'S', s) && s > 0.5) facteur = s;
    mt->setBackground(fond ? 1 : 0, couleur, facteur);
    return mt;
}
