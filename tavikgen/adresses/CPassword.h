// CPassword: the workgroup password of the address book ("Mot de PASSE"):
// one masked edit; Enter confirms (IDOK), Escape cancels. The typed text is
// its only member; the window's copy is overwritten when it is taken, and
// the member is wiped by Efface and by the destructor.
#pragma once

#include <string>

#include "platform/ui/Dialog.h"
#include "tavikgen/api.h"

class TAVIKGEN_API CPassword : public ui::Dialog {
public:
    explicit CPassword(ui::Window* parent = nullptr);
    ~CPassword() override;

    void onOK() override;
    std::string_view typeName() const override { return "CPassword"; }
    void Efface();

    std::string m_MotDePasse;
};

// Overwrites a text's bytes before it is released.
void EffaceTexte(std::string& texte);
