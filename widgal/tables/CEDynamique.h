// CEDynamique: an element holding a name and a value in one block (kind
// 1000): lgNom bytes of name (its zero included) directly followed by
// lgValeur bytes of value. Copies copy the fixed part only (the lengths and
// the first two bytes of texte): copy an element by creating a new one from
// the old one's block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "widgal/api.h"
#include "widgal/tables/CElement.h"

#pragma pack(push, 1)

class WIDGAL_API CEDynamique : public CElement {
public:
    // The element of a name and a value text (null: an empty text); null
    // for a null name.
    static CEDynamique* Create(const char* nom, const char* valeur);
    // The element of a name and value bytes (null: zeros); null for a null
    // name.
    static CEDynamique* Create(const char* nom, const void* octets, int longueur);
    // The element of a block of lgNom + lgValeur bytes (null: zeros).
    static CEDynamique* Create(const void* bloc, int lgNom, int lgValeur);

    // The name, and the value behind it (null when lgValeur is 0).
    char* Nom() { return texte; }
    const char* Nom() const { return texte; }
    char* Valeur() { return lgValeur ? texte + lgNom : nullptr; }

    // The object and extra bytes for the name and value, zero-filled.
    static void* operator new(std::size_t taille, std::size_t extra);
    static void operator delete(void* p) noexcept;

    std::int16_t lgNom = 0;
    std::uint16_t lgValeur = 0;
    char texte[2] = {};  // the block runs on past the object

private:
    CEDynamique() = default;
};

#pragma pack(pop)

static_assert(sizeof(CEDynamique) == 24);  // texte at 22
