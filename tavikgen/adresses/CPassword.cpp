#include "tavikgen/adresses/CPassword.h"

#include <cstring>

#include "tavikgen/adresses/Modeles.h"
#include "tavikgen/frame/Ressources.h"

void EffaceTexte(std::string& texte)
{
    // volatile: the stores must happen even though the text dies next.
    volatile char* p = texte.data();
    for (std::size_t i = 0; i < texte.capacity(); ++i) p[i] = 0;
    texte.clear();
}

namespace {

ui::DialogTemplate modele()
{
    ui::DialogTemplate t;
    tavikgenTemplate(IDD_PASSWORD, t);
    return t;
}

}  // namespace

CPassword::CPassword(ui::Window* parent) : Dialog(modele(), parent ? parent->hwnd() : 0) {}

CPassword::~CPassword() { Efface(); }

void CPassword::Efface() { EffaceTexte(m_MotDePasse); }

void CPassword::onOK()
{
    Efface();
    m_MotDePasse = itemText(IDC_MOTDEPASSE);
    // The control's text is overwritten in place, so the window keeps no copy.
    setItemText(IDC_MOTDEPASSE, std::string(m_MotDePasse.size(), '*'));
    setItemText(IDC_MOTDEPASSE, "");
    endDialog(ui::IDOK);
}
