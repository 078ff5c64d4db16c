#include "wyn/host/Erreurs.h"

#include <cstring>
#include <exception>
#include <string>

#include "fundal/system/DOS.h"
#include "platform/cad/Commands.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/Menus.h"
#include "platform/cad/SysVars.h"
#include "platform/sys/msgbox.h"
#include "platform/sys/encoding.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/Lisp.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"

namespace {

const char* texteException(unsigned code)
{
    switch (code) {
    case 0xC0000005: return "Lecture Ecriture sur une Zone memoire erronée.";
    case 0x80000002: return "The thread tried to read or write data that is misaligned on hardware that does not provide alignment.";
    case 0x80000004: return "A trace trap or other single-instruction mechanism signaled that one instruction has been executed.";
    case 0xC0000006: return "The thread tried to access a page that was not present, and the system was unable to load the page.";
    case 0xC000001D: return "The thread tried to execute an invalid instruction.";
    case 0xC0000025: return "The thread tried to continue execution after a noncontinuable exception occurred.";
    case 0xC0000026: return "An exception handler returned an invalid disposition to the exception dispatcher.";
    case 0xC000008C: return "The thread tried to access an array element that is out of bounds.";
    case 0xC000008D: return "One of the operands in a floating-point operation is denormal.";
    case 0xC000008E: return "The thread tried to divide a floating-point value by a floating-point divisor of zero.";
    case 0xC000008F: return "The result of a floating-point operation cannot be represented exactly as a decimal fraction.";
    case 0xC0000090: return "This exception represents any floating-point exception not included in this list.";
    case 0xC0000091: return "The exponent of a floating-point operation is greater than the magnitude allowed by the corresponding type.";
    case 0xC0000092: return "The stack overflowed or underflowed as the result of a floating-point operation.";
    case 0xC0000093: return "The exponent of a floating-point operation is less than the magnitude allowed by the corresponding type.";
    case 0xC0000094: return "The thread tried to divide an integer value by an integer divisor of zero.";
    case 0xC0000095: return "The result of an integer operation caused a carry out of the most significant bit of the result.";
    case 0xC0000096: return "The thread tried to execute an instruction whose operation is not allowed in the current machine mode.";
    case 0xC00000FD: return "The thread used up its stack.";
    default: return nullptr;
    }
}

}  // namespace

int ut_filtre_exception(unsigned code, const void* adresse)
{
    if (isInArxFunction < 0) {
        _print(" ********** Arret Utilisateur CTRL+BREAK **********\n");
        return 1;
    }
    if (code == 0x80000003) {
        _wprint(u"\n1     >> Pour continuer l'excution ");
        _wprint(u"\nAutre >> Pour Arreter l'excution   ");
        std::u16string choix;
        cad::initGet(0, u"");
        cad::getString(false, u"Choix désiré ", choix, 2);
        return choix == u"1" ? -1 : 1;
    }
    char message[251];
    const char* texte = texteException(code);
    if (texte) {
        std::snprintf(message, sizeof message, "%s", texte);
        _print("\n%s", message);
        _print("\nAdresse = %p ", adresse);
    }
    return 1;
}

void rapport_exception(std::exception_ptr e)
{
    const bool arret = isInArxFunction < 0;
    try {
        std::rethrow_exception(e);
    } catch (const ArretUtilisateur&) {
        ut_filtre_exception(0, nullptr);
        return;
    } catch (const ExceptionWyn& x) {
        ut_filtre_exception(x.code, x.adresse);
    } catch (...) {
        if (arret) ut_filtre_exception(0, nullptr);
    }
    if (!arret) _print("\nProbleme avec %s\n", etroit(fonction_courante).c_str());
}

const char* aide_fichier_chm()
{
    if (cad::menuGroup(u"vek.chm")) return "vek.chm";
    if (cad::menuGroup(u"veklite.chm")) return "veklite.chm";
    return "vek.chm";
}

int aide_affiche(const char* sujet, const char* fichier, int mode)
{
    if (mode == 0) {
        std::string s = sujet ? sujet : "";
        for (char& ch : s) ch = static_cast<char>(sys::upperCp1252(static_cast<unsigned char>(ch)));
        return DOS::Aide(fichier ? fichier : aide_fichier_chm(), s.c_str(), 0);
    }
    return DOS::Aide(fichier, sujet, mode);
}

int aide_vek(const char* page, const char* prefixe)
{
    if (prefixe) {
        const std::string sujet = std::string(prefixe) + "#" + (page ? page : "");
        return DOS::Aide("VEK", sujet.c_str(), 0);
    }
    return DOS::Aide("VEK", page, 2);
}

int aide_fonction_def(const char16_t* fonction, const char* page, const char* ancre)
{
    std::u16string nom = fonction ? fonction : u"";
    if (nom.empty()) {
        std::u16string noms;
        cad::getVarString(u"CMDNAMES", noms);
        nom = noms.substr(0, noms.find_first_of(u" '"));
    }
    std::string sujet = page ? std::string(page) + ".htm#" + (ancre ? ancre : "") : (ancre ? ancre : "");
    return cad::setFunHelp(nom, large(aide_fichier_chm()), large(sujet.c_str()), 0);
}

int ads_erreur_param(char* fonction, char* genre, int mode_aide)
{
    const int niveau = variables_generales.AID;
    if (niveau == 0) return 0;
    auto majuscules = [](char* s) {
        for (; s && *s; ++s) *s = static_cast<char>(sys::upperCp1252(static_cast<unsigned char>(*s)));
    };
    majuscules(fonction);
    majuscules(genre);
    const char* nom = fonction ? fonction : "";
    int resultat = 0;
    if (niveau <= 2) {
        char texte[400];
        if (genre && genre[0] == 'A')
            std::snprintf(texte, sizeof texte, "Erreur ADS sur %d%s paramètre de la fonction \"%s\" ", arg_nb,
                          arg_nb == 1 ? "er" : "ème", nom);
        else
            std::snprintf(texte, sizeof texte, "Erreur de paramètre sur la fonction %s\n", nom);
        sys::messageBox(0, texte, "Wyn", sys::MB_OK | sys::MB_ICONWARNING);
    } else {
        char chemin[260];
        if (!DOS::Localise_fichier(chemin, "arx_wyn.chm", DOS::chemins_aide, 0)) {
            _print("\n");
            _print("Fichier arx_wyn.chm introuvable...\nVeuillez corriger ");
            beep_erreur();
        } else {
            resultat = DOS::Aide(chemin, nom, mode_aide);
        }
    }
    if (genre && genre[0] == 'B' && genre[1] != 'N') b2c_interrompt();
    return resultat;
}

int ads_erreur_paramW(const char16_t* fonction, char* genre, int mode_aide)
{
    std::string nom = etroit(fonction ? fonction : u"");
    return ads_erreur_param(nom.data(), genre, mode_aide);
}

void SAIDE()
{
    std::u16string fichier, index;
    if (cad::getString(false, u"Fichier Aide chmc :", fichier, 200) == cad::RTCAN) return;
    if (cad::getString(false, u"Index Aide :", index, 200) == cad::RTCAN) return;
    DOS::Aide(etroit(fichier.c_str()).c_str(), etroit(index.c_str()).c_str(), 2);
}

int lisp_non_disponible()
{
    _print("\nFonction %s non disponible dans cette version\n", etroit(fonction_courante).c_str());
    return 0;
}

void cmde_non_disponible()
{
    const auto actives = cad::activeCommands();
    const std::string nom = actives.empty() ? std::string() : etroit(actives.back().c_str());
    _print("\nCommande %s non disponible dans cette version\n", nom.c_str());
}
