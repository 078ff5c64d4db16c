#include "wyn/host/Lisp.h"

#include "fundal/console/console.h"
#include "platform/cad/Lisp.h"
#include "wyn/host/AcadUtil.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/Erreurs.h"
#include "wyn/host/Geometrie.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"

const char16_t* fonction_courante = u"";
int code_courant = -1;
int trace_lisp = 0;

void arret_verifie()
{
    if (__atomic_load_n(&isInArxFunction, __ATOMIC_RELAXED) >= 0) return;
    cad::retInt(-999);
    throw ArretUtilisateur{};
}

int lisp_definit_table(const lisp_fonc* table, int premier)
{
    for (int i = 0; table[i].nom && table[i].nom[0]; ++i)
        if (cad::defun(table[i].nom, premier + i) != cad::RTNORM) return cad::RTERROR;
    return cad::RTNORM;
}

int lisp_undefinit_table(const lisp_fonc* table, int premier)
{
    for (int i = 0; table[i].nom && table[i].nom[0]; ++i)
        if (cad::undef(table[i].nom, premier + i) != cad::RTNORM) return cad::RTERROR;
    return cad::RTNORM;
}

int lisp_definit() { return lisp_definit_table(lisp_foncs); }
int lisp_undefinit() { return lisp_undefinit_table(lisp_foncs); }

int lisp_dispatch() { return lisp_dispatch_table(lisp_foncs, nb_lisp_foncs); }

int lisp_dispatch_table(const lisp_fonc* table, int nombre, int premier)
{
    _print = print_acad;
    isInArxFunction = 1;
    try {
        trace_lisp = variables_generales.TRA;
        res_pendante_libere();
        ed_init_taille();
        arg_nb = 0;
        arret_traitement = 0;
        arg_debut(cad::getArgs());
        const int code = cad::getFunCode() - premier;
        if (code < 0 || code >= nombre) {  // the host sends only the codes it was given
            isInArxFunction = 0;
            arg_fin();
            return 1;
        }
        code_courant = code;
        fonction_courante = table[code].nom;
        const std::string nom = etroit(fonction_courante);
        if (trace_lisp) {
            _wprint(u">> %s <<", fonction_courante);
            mprintf("\n>> %s <<", nom.c_str());
        }
        wyn_trace.trace("\nADS:%s", nom.c_str());
        table[code].fonction();
        ret_pendante();
        if (trace_lisp) mprintf(" Fin");
    } catch (...) {
        rapport_exception(std::current_exception());
        wyn_trace.trace("\n*****Problème ADS**********");
        isInArxFunction = 0;
        try {
            ret_pendante();
        } catch (...) {
            res_pendante = nullptr;
        }
        return 1;
    }
    isInArxFunction = 0;
    arg_fin();
    return 1;
}

void STRON()
{
    variables_generales.TRA = 1;
    trace_lisp = 1;
    if (variables_generales.AID) _print(">> Trace ADS active...");
}

void STROFF()
{
    variables_generales.TRA = 0;
    trace_lisp = 0;
    if (variables_generales.AID) _print(">> Trace ADS inactive...");
}
