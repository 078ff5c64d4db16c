#include "widgal/tables/CElement.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "widgal/sort/CTri.h"
#include "widgal/tables/CEDynamique.h"
#include "widgal/tables/CTbl.h"

CElement::~CElement() = default;

void* CElement::operator new(std::size_t taille)
{
    void* p = std::calloc(1, taille);
    if (!p) throw std::bad_alloc();
    return p;
}

void CElement::operator delete(void* p) noexcept { std::free(p); }

void* CEDynamique::operator new(std::size_t taille, std::size_t extra)
{
    void* p = std::calloc(1, taille + extra);
    if (!p) throw std::bad_alloc();
    return p;
}

void CEDynamique::operator delete(void* p) noexcept { std::free(p); }

CEDynamique* CEDynamique::Create(const void* bloc, int lgNom, int lgValeur)
try {
    if (lgNom < 0 || lgNom > 0x7FFF || lgValeur < 0 || lgValeur > 0xFFFF) return nullptr;
    const auto n = static_cast<std::size_t>(lgNom), v = static_cast<std::size_t>(lgValeur);
    auto* e = new (n + v) CEDynamique;
    e->lgNom = static_cast<std::int16_t>(lgNom);
    e->lgValeur = static_cast<std::uint16_t>(lgValeur);
    if (bloc) std::memcpy(e->Nom(), bloc, n + v);
    e->index = iNUL;
    e->typeElement = 1000;
    e->aux = -1;
    return e;
} catch (const std::bad_alloc&) {
    return nullptr;
}

CEDynamique* CEDynamique::Create(const char* nom, const void* octets, int longueur)
{
    if (!nom || longueur < 0) return nullptr;
    const int lgNom = static_cast<int>(std::strlen(nom)) + 1;
    CEDynamique* e = Create(nullptr, lgNom, longueur);
    if (!e) return nullptr;
    std::memcpy(e->Nom(), nom, static_cast<std::size_t>(lgNom));
    if (octets && longueur) std::memcpy(e->Nom() + lgNom, octets, static_cast<std::size_t>(longueur));
    return e;
}

CEDynamique* CEDynamique::Create(const char* nom, const char* valeur)
{
    if (!valeur) return Create(nom, nullptr, 1);
    return Create(nom, valeur, static_cast<int>(std::strlen(valeur)) + 1);
}

CleCWau::CleCWau(const char* texte)
{
    if (texte) std::strncpy(nom, texte, sizeof nom);
}

extern "C" {

int tri_CEDynamique_ASCII(const void* record, const void* cle, const void* param)
{
    if (!record || !cle || cle == TRI_JOKER) return 0;
    return triFctTexte(static_cast<const CEDynamique*>(record)->Nom(),
                       static_cast<const CEDynamique*>(cle)->Nom(), param);
}

int tri_CEDynamique_binaire(const void* record, const void* cle, const void*)
{
    if (!record || !cle || cle == TRI_JOKER) return 0;
    const auto* a = static_cast<const CEDynamique*>(record);
    const auto* b = static_cast<const CEDynamique*>(cle);
    // Over the larger name length; bytes past an element's block read as 0,
    // so a short name is never read beyond its block.
    const int n = a->lgNom > b->lgNom ? a->lgNom : b->lgNom;
    const int fa = a->lgNom + a->lgValeur, fb = b->lgNom + b->lgValeur;
    const auto* pa = reinterpret_cast<const unsigned char*>(a->Nom());
    const auto* pb = reinterpret_cast<const unsigned char*>(b->Nom());
    for (int i = 0; i < n; ++i) {
        const unsigned ca = i < fa ? pa[i] : 0, cb = i < fb ? pb[i] : 0;
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return 0;
}

int tri_CWauElement(const void* record, const void* cle, const void*)
{
    if (!record || !cle || cle == TRI_JOKER) return 0;
    const int s = std::strncmp(nomCWau(static_cast<const CElement*>(record)),
                               nomCWau(static_cast<const CElement*>(cle)), 32);
    return s < 0 ? -1 : (s > 0 ? 1 : 0);
}

}  // extern "C"
