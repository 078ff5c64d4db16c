// CWauDrawUser: the user-command interpreter that runs while an object is
// drawn with a carto line (waudraw). Its own keys change the drawer's
// settings or draw the object with other carto lines; the other keys go to
// CWauUserTraite, over the object bound to an entity record on first need
// (written back to the object when the interpreter ends). No context: the
// commands that need one do nothing.
//   Nested drawings through "e" and "de" run at most profondeur_max deep.
//   Threads: the host's main thread; one interpreter per drawing call.
#pragma once

#include "wyn/channels/Objets.h"
#include "wyn/styles/CWauUserTraite.h"

class cartolgn;
class CPolyArc3D;

class CWauDrawUser : public CWauUserTraite {
public:
    static constexpr int profondeur_max = 8;

    CWauDrawUser(cartolgn* dessinateur, const CPolyArc3D* objet);
    ~CWauDrawUser() override;

    int TraiteEntite(_UENT* record, cad::Database* cible, int option, const char* options) override;
    int Commande() override;

    cartolgn* dessinateur = nullptr;
    const CPolyArc3D* objet = nullptr;
    e_contexte_poly* contexte_edition = nullptr;  // owned
    int resultat = 1;

private:
    int dessineAutre(bool de);
    int dessineCourant(cartolgn& t, int marque);
    int couleur();
    int calques();
    int ltypes();
    int rendu();
    int tailles();
    int police();
};
