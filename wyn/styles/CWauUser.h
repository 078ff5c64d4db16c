// CWauUser: the reader of a WAU user string, a text of items
// "!KEY=value,value,..." ended by its NUL or by '}'. Keys come out packed
// into one integer (the last four characters before '=', signed bytes,
// big-endian), values one at a time, typed as the caller asks.
//   Values are held in a 512-byte buffer: a longer value, a LISP variable's
//   text included, is cut at 511 characters. LitChaine writes at most 511
//   characters and a NUL into the caller's buffer.
//   A reader lives on its user's stack for one pass over one text; the text
//   is not owned, but for the copy a rewriting command leaves in texte_propre.
#pragma once

#include <cstdint>

class CWauUser {
public:
    static constexpr int VALEUR_MAX = 511;

    CWauUser() = default;
    explicit CWauUser(const char* texte);
    ~CWauUser();
    CWauUser(const CWauUser&) = delete;
    CWauUser& operator=(const CWauUser&) = delete;

    // A new text: the text, or null when it is null or shorter than three
    // characters (status 2).
    const char* Init(const char* texte);

    // 1 at the next item, -1 at the end of the text.
    virtual int ItemSuivant();
    // The current item's packed key, or -1.
    virtual int LitCle();
    virtual int LitInt(int* valeur);
    virtual int LitShort(std::int16_t* valeur);
    virtual int LitDouble(double* valeur);
    // The value buffer (an empty text for an empty value), null when no
    // value is left.
    virtual char* LitValeur();
    // The value's length, 0 for a null buffer, -1 when no value is left.
    virtual int LitChaine(char* tampon);
    // LitValeur with a value "$$NAME" replaced by that LISP variable's text.
    virtual char* LitValeurLisp();
    virtual int LitCar(char* valeur);

    // The reading position and status, for a caller that saves and
    // restores them around a nested read.
    const char* position() const { return position_; }
    int etat() const { return etat_; }
    void repositionne(const char* position, int etat)
    {
        position_ = position;
        etat_ = etat;
    }
    const char* texte() const { return texte_; }
    // The '!' that began the current item (null before the first).
    const char* debut_item() const { return debut_item_; }
    // Takes a rewritten text (owned from now on; the previous copy freed).
    void adopte(char* copie);

private:
    const char* texte_ = nullptr;
    char valeur_[VALEUR_MAX + 1] = {};
    const char* position_ = nullptr;
    const char* debut_item_ = nullptr;
    int etat_ = 0;
    char* texte_propre_ = nullptr;
};
