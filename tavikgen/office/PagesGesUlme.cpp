#include "tavikgen/office/PagesGesUlme.h"

#include "tavikgen/office/CDialGesUlme.h"

namespace {

using namespace ui;

DialogTemplate page(int id, const char* titre, std::vector<ControlSpec> controles)
{
    return dialogTemplate(id, titre, 260, 230, WS_CHILD | DS_CONTROL, std::move(controles));
}

}  // namespace

CPageGesUlme::CPageGesUlme(int templateId, const char* title, std::vector<ui::ControlSpec> controls)
    : CDialog(page(templateId, title, std::move(controls)))
{
}

int CPageGesUlme::UpdateDialog(const char* affaire, int visible)
{
    m_AffaireVue = affaire ? affaire : "";
    m_Visible = visible;
    return 1;
}

int CPageGesUlme::UpdateDatabase()
{
    return 1;
}

int CPageGesUlme::ModifEnCoursOk()
{
    return 1;
}

int CPageGesUlme::Initialise()
{
    ++m_Initialisations;
    return 1;
}
