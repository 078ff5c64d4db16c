#include "widgal/tables/CTbl.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fundal/strings/STR.h"

const int CTbl::iBOF = -1;
const int CTbl::iEOF = -0x7FFFFFFF;
CTbl* CTbl::PremierCTbl = nullptr;
int (*CTbl::SlotVariante)(const CElement*, int) = nullptr;

namespace {

constexpr long long kIndexMax = 0x7FFFFFFD;
constexpr int kNomMax = 282;

void** nouveauBloc() { return static_cast<void**>(std::calloc(256, sizeof(void*))); }

// The name as tables keep it ('/' to '\', upper case); false when it is
// longer than a table name may be.
bool normalise(const char* nom, char* sortie)
{
    if (!nom || std::strlen(nom) > kNomMax) return false;
    std::strcpy(sortie, nom);
    STR::C47_92(sortie);
    STR::Majuscules(sortie);
    return true;
}

}  // namespace

CTbl::CTbl(TypeElement kind, FctTri f, const char* description)
    : tri(new CTri(f ? f : (kind == 1000 ? tri_CEDynamique_binaire : triFctTexte))),
      typeElement(kind)
{
    if (!description || !*description) return;
    char copie[512];
    std::strncpy(copie, description, sizeof copie - 1);
    copie[sizeof copie - 1] = '\0';
    int n = 0;
    for (char* mot = std::strtok(copie, ", |"); mot && n < 2; mot = std::strtok(nullptr, ", |"), ++n) {
        const auto v = static_cast<std::uint16_t>(std::strtol(mot, nullptr, 10));
        (n == 0 ? lgCle : lgValeur) = v;
    }
}

CTbl::~CTbl()
{
    delie();
    if (type == 'W' && marque == 254) {
        marque = 0;
        Clear();
        delete tri;
        tri = nullptr;
    }
}

void CTbl::delie()
{
    if (prec) prec->suiv = suiv;
    else if (PremierCTbl == this) PremierCTbl = suiv;
    if (suiv) suiv->prec = prec;
    prec = suiv = nullptr;
}

// The fourth-level block of index; null when a block is missing (and not
// made, or could not be made).
void** CTbl::bloc(int index, bool creer)
{
    if (!radix) {
        if (!creer || !(radix = nouveauBloc())) return nullptr;
    }
    void** b = radix;
    for (int decalage = 24; decalage >= 8; decalage -= 8) {
        void*& suivant = b[(static_cast<unsigned>(index) >> decalage) & 255];
        if (!suivant) {
            if (!creer || !(suivant = nouveauBloc())) return nullptr;
        }
        b = static_cast<void**>(suivant);
    }
    return b;
}

void CTbl::retireElement(CElement** slot)
{
    tri->Erase(*slot);
    delete *slot;
    *slot = nullptr;
    --nbElements;
}

CElement* CTbl::Add(int index, CElement* element, int unique, int plac)
{
    if (index < 0) index = iLibre(0);
    if (index > kIndexMax) {
        delete element;
        return nullptr;
    }
    void** b = bloc(index, true);
    if (!b) {
        delete element;
        return nullptr;
    }
    auto** slot = reinterpret_cast<CElement**>(&b[index & 255]);
    if (*slot == element && element) {
        // The same element stored again: indexed again, never deleted.
        tri->Erase(element);
        --nbElements;
        *slot = nullptr;
    }
    if (*slot) retireElement(slot);
    if (!element) return nullptr;
    if (element->typeElement == -2) element->typeElement = typeElement;
    element->index = index;
    *slot = element;
    ++nbElements;
    tri->Insert(element, unique, plac);
    return element;
}

bool CTbl::Erase(int index)
{
    if (index < 0) return false;
    void** b = bloc(index, false);
    if (!b || !b[index & 255]) return false;
    retireElement(reinterpret_cast<CElement**>(&b[index & 255]));
    return true;
}

CElement* CTbl::At(int index, int create, CElement*** slot)
{
    if (index < 0) return nullptr;
    void** b = bloc(index, create != 0);
    if (!b) return nullptr;
    auto** s = reinterpret_cast<CElement**>(&b[index & 255]);
    if (slot) *slot = s;
    return *s;
}

CElement* CTbl::Find(const CElement* cle, int mode)
{
    auto* r = static_cast<CElement*>(tri->Find(cle, mode));
    if (r || typeElement != 2 || !cle) return r;
    CleCWau variante(nomCWau(cle));
    const char d = variante.nom[0];
    if (d < '1' || d > '3' || !SlotVariante) return nullptr;
    for (int pas = 1; pas <= 2; ++pas) {
        variante.nom[0] = static_cast<char>('1' + (d - '1' + pas) % 3);
        r = static_cast<CElement*>(tri->Find(&variante, mode));
        if (r && SlotVariante(r, d - '0') != iNUL) return r;
    }
    return nullptr;
}

int CTbl::iFind(const CElement* cle, int mode)
{
    const CElement* r = Find(cle, mode);
    return r ? r->index : iEOF;
}

CElement* CTbl::FindCWauElement(const char* texte, int mode)
{
    if (!texte) return nullptr;
    const CleCWau cle(texte);
    return Find(&cle, mode);
}

int CTbl::iFindCWauElement(const char* texte, int mode)
{
    const CElement* r = FindCWauElement(texte, mode);
    return r ? r->index : iEOF;
}

CElement* CTbl::iNext(int& index)
{
    if (index == iEOF) return nullptr;
    long long i = static_cast<long long>(index) + 1;
    if (i < 0) i = 0;
    while (radix && i <= 0x7FFFFFFF) {
        auto** b2 = static_cast<void**>(radix[i >> 24]);
        if (!b2) {
            i = ((i >> 24) + 1) << 24;
            continue;
        }
        auto** b3 = static_cast<void**>(b2[(i >> 16) & 255]);
        if (!b3) {
            i = ((i >> 16) + 1) << 16;
            continue;
        }
        auto** b4 = static_cast<void**>(b3[(i >> 8) & 255]);
        if (b4)
            for (long long w = i & 255; w < 256; ++w)
                if (b4[w]) {
                    index = static_cast<int>((i & ~255LL) + w);
                    return static_cast<CElement*>(b4[w]);
                }
        i = ((i >> 8) + 1) << 8;
    }
    index = iEOF;
    return nullptr;
}

CElement* CTbl::iBack(int& index)
{
    if (index == iBOF) return nullptr;
    long long i = index == iEOF ? 0x7FFFFFFF : static_cast<long long>(index) - 1;
    while (radix && i >= 0) {
        auto** b2 = static_cast<void**>(radix[i >> 24]);
        if (!b2) {
            i = ((i >> 24) << 24) - 1;
            continue;
        }
        auto** b3 = static_cast<void**>(b2[(i >> 16) & 255]);
        if (!b3) {
            i = ((i >> 16) << 16) - 1;
            continue;
        }
        auto** b4 = static_cast<void**>(b3[(i >> 8) & 255]);
        if (b4)
            for (long long w = i & 255; w >= 0; --w)
                if (b4[w]) {
                    index = static_cast<int>((i & ~255LL) + w);
                    return static_cast<CElement*>(b4[w]);
                }
        i = ((i >> 8) << 8) - 1;
    }
    index = iBOF;
    return nullptr;
}

int CTbl::iLibre(int debut)
{
    int i = debut >= 1 ? debut : (dernierLibre < 2 ? 1 : dernierLibre);
    while (i < kIndexMax && At(i)) ++i;
    dernierLibre = i;
    return i;
}

namespace {

// Visits every fourth-level block under the top positions 0 to 127; with
// liberer, each block is freed after its visit and its contents.
template <class Visite>
void parcourt(void** radix, bool liberer, Visite&& visite)
{
    if (!radix) return;
    for (int t = 0; t < 128; ++t) {
        auto** b2 = static_cast<void**>(radix[t]);
        for (int u = 0; b2 && u < 256; ++u) {
            auto** b3 = static_cast<void**>(b2[u]);
            for (int v = 0; b3 && v < 256; ++v) {
                auto** b4 = static_cast<void**>(b3[v]);
                if (b4) visite(b4);
                if (liberer) std::free(b4);
            }
            if (liberer) std::free(b3);
        }
        if (liberer) std::free(b2);
    }
}

}  // namespace

int CTbl::iCount() const
{
    int n = 0;
    parcourt(radix, false, [&](void** b4) {
        for (int w = 0; w < 256; ++w) n += b4[w] != nullptr;
    });
    return n;
}

int CTbl::Clear()
{
    tri->Clear();
    int n = 0;
    parcourt(radix, true, [&](void** b4) {
        for (int w = 0; w < 256; ++w)
            if (b4[w]) {
                delete static_cast<CElement*>(b4[w]);
                ++n;
            }
    });
    std::free(radix);
    radix = nullptr;
    nbElements = 0;
    return n;
}

CTbl* CTbl::NewCTbl(const char* nom, TypeElement kind, FctTri f, const char* description)
{
    auto* t = new CTbl(kind, f, description);
    if (!nom || !*nom) return t;
    std::string coupe(nom, std::min<size_t>(std::strlen(nom), kNomMax));
    normalise(coupe.c_str(), t->nom);
    if (CTbl* ancien = Localise(t->nom)) DeleteCTbl(ancien);
    t->suiv = PremierCTbl;
    if (PremierCTbl) PremierCTbl->prec = t;
    PremierCTbl = t;
    return t;
}

CTbl* CTbl::Localise(const char* nom)
{
    char n[kNomMax + 1];
    if (!normalise(nom, n)) return nullptr;
    for (CTbl* t = PremierCTbl; t; t = t->suiv)
        if (std::strcmp(t->nom, n) == 0) return t;
    return nullptr;
}

CTbl* CTbl::Localise(const char* nom, TypeElement kind)
{
    char n[kNomMax + 1];
    if (!normalise(nom, n)) return nullptr;
    const size_t l = std::strcspn(n, "=");
    for (CTbl* t = PremierCTbl; t; t = t->suiv)
        if (t->typeElement == kind && std::strcspn(t->nom, "=") == l &&
            std::strncmp(t->nom, n, l) == 0)
            return t;
    return nullptr;
}

int CTbl::DeleteCTbl(CTbl*& table)
{
    if (!table) return 0;
    delete table;
    return 1;
}

int CTbl::DeleteCTbl(const char* nom)
{
    CTbl* t = Localise(nom);
    return DeleteCTbl(t);
}
