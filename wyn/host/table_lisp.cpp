// The LISP table: every function the plug-in defines, the row index being
// its function code. Rows whose subsystem is not in this build run the
// shared "not available" handler; each subsystem puts its own in place.
// The comment of a row names the folder of wyn/ whose handler it calls.
#include "wyn/channels/GraphiquesLisp.h"
#include "wyn/channels/Objets.h"
#include "wyn/channels/VariablesDessin.h"
#include "wyn/host/EnvoiMenus.h"
#include "wyn/host/Erreurs.h"
#include "wyn/host/Lisp.h"
#include "wyn/host/Reacteurs.h"
#include "wyn/polyline/PolyLisp.h"
#include "wyn/styles/wau_lisp.h"
#include "wyn/vectorbase/ChantierLisp.h"
#include "wyn/vectorbase/XData.h"

const lisp_fonc lisp_foncs[] = {
    {u"S_EBATI", S_EBATI, nullptr, "Test de la fonction ebati "},  // polyline
    {u"S_WYN", lisp_non_disponible, nullptr, "Developement wyn"},  // drafting
    {u"C:S_WYN", lisp_non_disponible, nullptr, ""},  // drafting
    {u"S_BWYN", lisp_non_disponible, nullptr, ""},  // script
    {u"S_AWYN", lisp_non_disponible, nullptr, ""},  // script
    {u"S_MAIDE", lisp_non_disponible, nullptr, ""},  // script
    {u"S_AIDE", lisp_non_disponible, nullptr, ""},  // script
    {u"C:S_AID", lisp_non_disponible, nullptr, ""},  // script
    {u"S_VEK", lisp_non_disponible, nullptr, ""},  // script
    {u"S_ZEISS", lisp_non_disponible, nullptr, ""},  // drafting
    {u"S_\?\?\?\?\?\?\?\?", lisp_non_disponible, nullptr, "ne fait rien"},  // script
    {u"S_RIEN", lisp_non_disponible, nullptr, "routine qui ne fait rien (test de temps)"},  // script
    {u"S_LISPLEVEL", S_LISPLEVEL, nullptr, "Nombre d'empilage de LISP en Cours"},  // host
    {u"S_QUOI", lisp_non_disponible, nullptr, ""},  // script
    {u"S_IOSTD", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_IOREDIR", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_IOLISTE", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_ARRONDI", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_CHRONO", lisp_non_disponible, nullptr, ""},  // drafting
    {u"S_CLOCK", lisp_non_disponible, nullptr, ""},  // drafting
    {u"S_NULNAME", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_ALARM", lisp_non_disponible, nullptr, ""},  // drafting
    {u"S_CPAUSE", lisp_non_disponible, nullptr, ""},  // drafting
    {u"S_ENDCMDE", lisp_non_disponible, nullptr, ""},  // drafting
    {u"S_SNAP", S_SNAP, nullptr, "substitut du nentselp Autolisp"},  // polyline
    {u"S_REGEN", lisp_non_disponible, nullptr, ""},  // polyline
    {u"S_REDRAW", S_REDRAW, nullptr, "Redessine toutes les entites en effacant les provisoires"},  // channels
    {u"S_GRCLEAR", S_GRCLEAR, nullptr, "Redessine toutes les entites en effacant les provisoires"},  // channels
    {u"S_GRDRAW", S_GRDRAW, nullptr, "Remplace la fonction grdraw d'autolisp"},  // channels
    {u"S_GRVECS", S_GRVECS, nullptr, "Remplace la fonction grvecs d'autolisp"},  // channels
    {u"S_GRCIRCLE", S_GRCIRCLE, nullptr, "Dessin en mode draw d'un cercle a l'écran"},  // channels
    {u"S_GRTEXT", S_GRTEXT, nullptr, "Dessin en mode draw d'un texte a l'écran"},  // channels
    {u"S_GETVARG", lisp_non_disponible, nullptr, ""},  // drafting
    {u"S_SETVARG", lisp_non_disponible, nullptr, ""},  // drafting
    {u"S_GETPNAME", lisp_non_disponible, nullptr, ""},  // script
    {u"S_REMOVDRAW", lisp_non_disponible, nullptr, ""},  // script
    {u"S_WAIT", lisp_non_disponible, nullptr, ""},  // script
    {u"C:S_LIMITES", lisp_non_disponible, nullptr, ""},  // script
    {u"S_SSTRACE", lisp_non_disponible, nullptr, ""},  // script
    {u"S_WZV", lisp_non_disponible, nullptr, ""},  // script
    {u"S_PAUSE", S_PAUSE, nullptr, "Simule une (pause Menu) pour creer des commandes avec pauses"},  // host
    {u"S_FiltreMenu", S_FiltreMenu, nullptr, "Charge un Nouveau menu Filtré"},  // host
    {u"s_BMenu", s_BMenu, nullptr, "Change de menu Bouttons"},  // host
    {u"S_B2C", lisp_non_disponible, nullptr, "lancement et appel du Basic2 de Niakwa"},  // script
    {u"C:B", lisp_non_disponible, nullptr, ""},  // script
    {u"C:S_B", lisp_non_disponible, nullptr, ""},  // script
    {u"S_B2CLIR", lisp_non_disponible, nullptr, ""},  // script
    {u"S_B2CECR", lisp_non_disponible, nullptr, ""},  // script
    {u"S_BALT", lisp_non_disponible, nullptr, ""},  // script
    {u"S_BCMDE", lisp_non_disponible, nullptr, ""},  // script
    {u"S_BPICK", lisp_non_disponible, nullptr, ""},  // script
    {u"S_FORGROUND", lisp_non_disponible, nullptr, ""},  // script
    {u"S_KEYBEVENT", lisp_non_disponible, nullptr, ""},  // script
    {u"S_CENTREE", lisp_non_disponible, nullptr, ""},  // drafting
    {u"S_KEYBECR", lisp_non_disponible, nullptr, ""},  // script
    {u"S_SENDSTRINGTOEXECUTE", lisp_non_disponible, nullptr, ""},  // script
    {u"S_CRPRINTF", lisp_non_disponible, nullptr, ""},  // drafting
    {u"S_WAITBAR", lisp_non_disponible, nullptr, ""},  // drafting
    {u"S_STEXTE", lisp_non_disponible, nullptr, ""},  // script
    {u"S_FILEDIALOG", lisp_non_disponible, nullptr, ""},  // script
    {u"S_ARCHIVE", lisp_non_disponible, nullptr, ""},  // zones
    {u"S_EXISTE", lisp_non_disponible, nullptr, ""},  // zones
    {u"S_GETATT", lisp_non_disponible, nullptr, ""},  // zones
    {u"S_CLS", lisp_non_disponible, nullptr, ""},  // drafting
    {u"C:S_CLS", lisp_non_disponible, nullptr, ""},  // drafting
    {u"S_REN", lisp_non_disponible, nullptr, ""},  // zones
    {u"S_RENAME", lisp_non_disponible, nullptr, ""},  // zones
    {u"S_DEL", lisp_non_disponible, nullptr, ""},  // zones
    {u"S_ERASE", lisp_non_disponible, nullptr, ""},  // zones
    {u"S_COPY", lisp_non_disponible, nullptr, ""},  // zones
    {u"S_DIR", lisp_non_disponible, nullptr, ""},  // zones
    {u"S_REPCOUR", lisp_non_disponible, nullptr, ""},  // zones
    {u"S_GETSET", lisp_non_disponible, nullptr, ""},  // script
    {u"S_SH", lisp_non_disponible, nullptr, ""},  // zones
    {u"S_SAVEAS", lisp_non_disponible, nullptr, ""},  // script
    {u"S_STR9247", lisp_non_disponible, nullptr, ""},  // drafting
    {u"S_STRWIN", lisp_non_disponible, nullptr, ""},  // drafting
    {u"S_STRDOS", lisp_non_disponible, nullptr, ""},  // drafting
    {u"S_BINNUM", lisp_non_disponible, nullptr, ""},  // drafting
    {u"S_CHTLOAD", S_CHTLOAD, nullptr, "chargement et exploitation d'un fichier chantier"},  // vectorbase
    {u"S_CHTNEW", S_CHTNEW, nullptr, "duplication du chantier courant dans un autre"},  // vectorbase
    {u"S_CHTDEF", S_CHTDEF, nullptr, "choix du chantier courant (defaut)"},  // vectorbase
    {u"S_CHTREAD", S_CHTREAD, nullptr, "retourne le nom du chantier courant"},  // vectorbase
    {u"S_CHTRVAR", S_CHTRVAR, nullptr, "lecture d'une variable d'un fichier chantier"},  // vectorbase
    {u"S_CHTWVAR", S_CHTWVAR, nullptr, "écriture d'une variable dans un fichier chantier"},  // vectorbase
    {u"S_CHTCVAR", S_CHTCVAR, nullptr, "effacement, retablissement, changement de nom de variable"},  // vectorbase
    {u"S_CHTCMPRS", S_CHTCMPRS, nullptr, "compression d'un fichier chantier"},  // vectorbase
    {u"S_PRJINIT", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_PRJDEL", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_PRJTIT", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_PRJ", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_PRJORIGINE", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_PRJINFO", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_PRJMOD", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_PRJVCCOP", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_POLYFAB", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_POLY2D3D", lisp_non_disponible, nullptr, ""},  // script
    {u"S_POLY3D2D", lisp_non_disponible, nullptr, ""},  // script
    {u"S_POLYLISS", S_POLYLISS, nullptr, "lissage d'une polyligne"},  // polyline
    {u"S_POLYDUR", lisp_non_disponible, nullptr, ""},  // script
    {u"S_POLYPOSE", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_POLYTSEG", lisp_non_disponible, nullptr, ""},  // script
    {u"S_POLYINTZ", lisp_non_disponible, nullptr, ""},  // script
    {u"S_POLYLGM", lisp_non_disponible, nullptr, ""},  // script
    {u"S_POLYLONG", lisp_non_disponible, nullptr, ""},  // script
    {u"S_POLYTEND", lisp_non_disponible, nullptr, ""},  // script
    {u"S_POLYPTL", lisp_non_disponible, nullptr, ""},  // script
    {u"S_POLYCLOS", lisp_non_disponible, nullptr, ""},  // script
    {u"S_POLYTARC", lisp_non_disponible, nullptr, ""},  // script
    {u"S_POLYEP", lisp_non_disponible, nullptr, ""},  // script
    {u"S_POLYDBL", lisp_non_disponible, nullptr, ""},  // script
    {u"S_POLYCOUP", lisp_non_disponible, nullptr, ""},  // script
    {u"S_POLYEPUR", lisp_non_disponible, nullptr, ""},  // script
    {u"S_POLYLAC", lisp_non_disponible, nullptr, ""},  // script
    {u"S_POLYRETR", lisp_non_disponible, nullptr, ""},  // script
    {u"S_POLYINV", lisp_non_disponible, nullptr, ""},  // script
    {u"S_AJUSTER", lisp_non_disponible, nullptr, ""},  // script
    {u"S_AJUSTERC", lisp_non_disponible, nullptr, ""},  // script
    {u"S_POLYTALU", lisp_non_disponible, nullptr, ""},  // script
    {u"S_POLYPERM", lisp_non_disponible, nullptr, ""},  // script
    {u"S_ERLARG", lisp_non_disponible, nullptr, ""},  // script
    {u"S_EWLARG", lisp_non_disponible, nullptr, ""},  // script
    {u"S_RETOURNE", lisp_non_disponible, nullptr, ""},  // script
    {u"S_JOIND", lisp_non_disponible, nullptr, ""},  // script
    {u"S_SJOIND", lisp_non_disponible, nullptr, ""},  // script
    {u"S_PROLONGE", lisp_non_disponible, nullptr, ""},  // script
    {u"S_DROPEN", lisp_non_disponible, nullptr, ""},  // script
    {u"S_DRCLOSE", lisp_non_disponible, nullptr, ""},  // script
    {u"S_DRTEST", lisp_non_disponible, nullptr, ""},  // script
    {u"S_DRLIBRE", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_DGETES", lisp_non_disponible, nullptr, ""},  // script
    {u"S_DESCOPY", lisp_non_disponible, nullptr, ""},  // script
    {u"S_DWOPEN", lisp_non_disponible, nullptr, ""},  // script
    {u"S_DWCLOSE", lisp_non_disponible, nullptr, ""},  // script
    {u"S_DWRITE", lisp_non_disponible, nullptr, ""},  // script
    {u"S_DWLIBRE", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_DVCOPY", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_DMAKE", S_DMAKE, nullptr, ""},  // script
    {u"S_DB256", lisp_non_disponible, nullptr, ""},  // channels
    {u"S_DB", lisp_non_disponible, nullptr, ""},  // channels
    {u"S_DBC", lisp_non_disponible, nullptr, ""},  // channels
    {u"S_DBP", lisp_non_disponible, nullptr, ""},  // channels
    {u"S_DBCLIMP", lisp_non_disponible, nullptr, ""},  // channels
    {u"S_DRGV", lisp_non_disponible, nullptr, ""},  // channels
    {u"S_COULEUR", S_COULEUR, nullptr, "change la couleur et la surbrillance pour edraw"},  // channels
    {u"S_COULSUIV", S_COULSUIV, nullptr, "couleur suivante en 16 couleurs"},  // channels
    {u"S_COULS256", S_COULS256, nullptr, "couleur suivante en 256 couleurs"},  // channels
    {u"S_EDRAW", S_EDRAW, nullptr, "dessine l'entité C désignée par son entity name"},  // channels
    {u"S_VISUDG", lisp_non_disponible, nullptr, ""},  // channels
    {u"S_VCDRAW", lisp_non_disponible, nullptr, ""},  // channels
    {u"S_ZOOMSEL", S_ZOOMSEL, nullptr, "zoom maxi sur une entité lue par entsel"},  // channels
    {u"S_ZOOMENT", S_ZOOMENT, nullptr, "zoom maxi sur une entité C"},  // channels
    {u"S_HACHURE", lisp_non_disponible, nullptr, ""},  // channels
    {u"S_DRAWEXT", lisp_non_disponible, nullptr, ""},  // script
    {u"S_VAINIT", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VADEL", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCINIT", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCINITS", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCREN", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCDEL", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCDELS", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCOMPTE", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCTEST", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_DIAGBASE", S_DIAGBASE, nullptr, "compte les couches et applications de la base vectorielle"},  // vectorbase
    {u"S_VCANALYS", lisp_non_disponible, nullptr, ""},  // drafting
    {u"S_VCPOINT", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_CONTOUR", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_MAJB", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_INCLUS", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCSELFA", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCEFFDG0", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCSELDG0", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCSELDG1", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCSELDXF", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCSELDD", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCSELTT", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCDSELTT", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCINVTT", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCSELPOL", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCOUI", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCNON", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCINV", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCEXTR", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCJSL", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCUMUL", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCDGFAUX", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCDG0", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCDGSAUV", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCDGREST", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCDGINV", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCSENS", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCEMAKE", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VDCOPY", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_APPTIT", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCTIT", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCONTS", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VPOLYS", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCRAZ", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VAINFO", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VAMOD", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCCOPY", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCCOMPRS", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCCADRE", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCIMP", lisp_non_disponible, nullptr, ""},  // drafting
    {u"S_AFFICHE", lisp_non_disponible, nullptr, ""},  // drafting
    {u"S_VALOC", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VLOC", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_ALOC", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VPLOC", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_PRJVCI0", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCDECALE", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCINVERS", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCMOD68", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCMODDXF", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCSOMMET", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCEPURE", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCPLANS", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_AVCOPY", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_EVCOPY", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCPROPAG", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_RESEAUAXE", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_QRZDRAWVB", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCMAILLE", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCMLISTE", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VOLUME", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCFSUP", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_COURBES", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCFETIRE", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_ISOBATHE", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_CREECRB", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_DEFCRB", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_PRJINTER", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_PRJINTEC", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_PRJINTMR", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCFACE43", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_ZFACE", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCPOSE", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCFVERT", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_PRJBORD", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCAJUSTE", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_VCFRUPT", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_WAUTIT", S_WAUTIT, nullptr, "liste les noms de tables WAU"},  // styles
    {u"S_WAUEXIST", S_WAUEXIST, nullptr, "Retrouve le chemin complet table Wau/sym par son nom"},  // styles
    {u"S_WAULOAD", S_WAULOAD, nullptr, "chargement d'une table WAU"},  // styles
    {u"S_WAUCHR", S_WAUCHR, nullptr, "recherche d'un élément dans une table WAU"},  // styles
    {u"S_WAUREAD", S_WAUREAD, nullptr, "lit un élément dans une table WAU"},  // styles
    {u"S_WAUDEL", S_WAUDEL, nullptr, "efface une table WAU"},  // styles
    {u"S_WAULOC", S_WAULOC, nullptr, "localise une table WAU par son nom"},  // styles
    {u"S_WAUMOD", S_WAUMOD, nullptr, "modifie un élément dans un fichier WAU"},  // styles
    {u"S_TBLLOC", S_TBLLOC, nullptr, "localise un tableau par sa WAU et/ou son nom"},  // styles
    {u"S_EDEL", lisp_non_disponible, nullptr, ""},  // script
    {u"S_ESUP", lisp_non_disponible, nullptr, ""},  // script
    {u"S_NOMLAYER", lisp_non_disponible, nullptr, ""},  // script
    {u"S_NOMSTYLE", lisp_non_disponible, nullptr, ""},  // script
    {u"S_LINETYPE", lisp_non_disponible, nullptr, ""},  // script
    {u"S_NOMBLOCK", lisp_non_disponible, nullptr, ""},  // script
    {u"S_PTMODE", lisp_non_disponible, nullptr, ""},  // script
    {u"S_WauLayerColor", lisp_non_disponible, nullptr, ""},  // drafting
    {u"S_DVARMOD", S_DVARMOD, nullptr, ""},  // channels
    {u"C:S_DV", S_DVARMOD, nullptr, ""},  // channels
    {u"S_VARMOD", lisp_non_disponible, nullptr, ""},  // script
    {u"C:S_V", lisp_non_disponible, nullptr, ""},  // script
    {u"S_VARSAUV", lisp_non_disponible, nullptr, ""},  // script
    {u"S_VARREST", lisp_non_disponible, nullptr, ""},  // script
    {u"S_VARREAD", lisp_non_disponible, nullptr, ""},  // script
    {u"S_OPENMODE", lisp_non_disponible, nullptr, ""},  // script
    {u"S_GETCARTO", lisp_non_disponible, nullptr, ""},  // script
    {u"S_GETVARZONE", lisp_non_disponible, nullptr, ""},  // script
    {u"S_CURPROP", lisp_non_disponible, nullptr, ""},  // script
    {u"S_XDTREAD", S_XDTREAD, nullptr, ""},  // vectorbase
    {u"S_XDTWRITE", S_XDTWRITE, nullptr, ""},  // vectorbase
    {u"S_XDTDEL", S_XDTDEL, nullptr, ""},  // vectorbase
    {u"S_XDTEPURE", S_XDTEPURE, nullptr, ""},  // vectorbase
    {u"S_LINKCONT", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_LINKPROX", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_INICHR", S_INICHR, nullptr, "cherche une variable dans le fichier d'initialisation"},  // vectorbase
    {u"S_INIMOD", S_INIMOD, nullptr, "modifie une variable dans le fichier d'initialisation"},  // vectorbase
    {u"S_REPINIT", S_REPINIT, nullptr, "Initialisation ou Listage d'un REPERE"},  // polyline
    {u"S_REPDEL", S_REPDEL, nullptr, "Effacement d'un ou de tous les REPERES"},  // polyline
    {u"S_REPTRAN", S_REPTRAN, nullptr, "Transformation des coordonnees d'un POINT ou ENTITE"},  // polyline
    {u"S_EROUND", S_EROUND, nullptr, "Arrondit les coordonnees d'un POINT ou ENTITE"},  // polyline
    {u"S_PINCLUS", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_EINCLUS", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_ASELECT", lisp_non_disponible, nullptr, ""},  // script
    {u"S_LDEL", lisp_non_disponible, nullptr, ""},  // script
    {u"S_EMAKE", lisp_non_disponible, nullptr, ""},  // script
    {u"S_EMOD", lisp_non_disponible, nullptr, ""},  // script
    {u"S_ESMOD", lisp_non_disponible, nullptr, ""},  // script
    {u"S_EMAJSLV", lisp_non_disponible, nullptr, ""},  // script
    {u"S_AGETES", lisp_non_disponible, nullptr, ""},  // script
    {u"S_AESCOPY", lisp_non_disponible, nullptr, ""},  // script
    {u"S_EEPURE", lisp_non_disponible, nullptr, ""},  // script
    {u"S_DECALE", lisp_non_disponible, nullptr, ""},  // script
    {u"S_ESIMP", lisp_non_disponible, nullptr, ""},  // script
    {u"S_EIMP", lisp_non_disponible, nullptr, ""},  // script
    {u"S_PAJUSTE", lisp_non_disponible, nullptr, ""},  // script
    {u"S_PANCOUPE", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_EDIVARC", lisp_non_disponible, nullptr, ""},  // script
    {u"S_EMODIF", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_EWRITE", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_EDEPLACE", lisp_non_disponible, nullptr, ""},  // script
    {u"S_ETUBE", lisp_non_disponible, nullptr, ""},  // script
    {u"S_EMAJALTI", lisp_non_disponible, nullptr, ""},  // script
    {u"S_EREAD", lisp_non_disponible, nullptr, ""},  // script
    {u"S_EPOS", lisp_non_disponible, nullptr, ""},  // script
    {u"S_ETESTE", lisp_non_disponible, nullptr, ""},  // drafting
    {u"S_EMEMVIDE", lisp_non_disponible, nullptr, ""},  // script
    {u"S_EMEMINUM", lisp_non_disponible, nullptr, ""},  // script
    {u"S_EMEMENUM", lisp_non_disponible, nullptr, ""},  // script
    {u"S_EMEMLST", lisp_non_disponible, nullptr, ""},  // script
    {u"S_ENTGET", S_ENTGET, nullptr, "substitut du entget   Autolisp"},  // polyline
    {u"S_VGET", S_VGET, nullptr, "substitut du entget   Autolisp sur un vertex"},  // polyline
    {u"S_ENTMOD", S_ENTMOD, nullptr, "substitut du entmod   Autolisp"},  // polyline
    {u"S_VMOD", S_VMOD, nullptr, "substitut du entmod   Autolisp sur un vertex"},  // polyline
    {u"S_VADD", S_VADD, nullptr, "Ajoute un ou plusi. vecteurs a une tavik poly 10>>nouveau"},  // polyline
    {u"S_ENTNEXT", S_ENTNEXT, nullptr, "substitut du entnext  Autolisp"},  // polyline
    {u"S_VNEXT", S_VNEXT, nullptr, "substitut du entnext  Autolisp sur un vertex"},  // polyline
    {u"S_VBACK", S_VBACK, nullptr, "entback un vertex (précédent)"},  // polyline
    {u"S_VTAIL", S_VTAIL, nullptr, "dernier vertex de la polyligne"},  // polyline
    {u"S_VINSERT", S_VINSERT, nullptr, "insersion d'un vertex de polyligne"},  // polyline
    {u"S_SEMINUM", lisp_non_disponible, nullptr, ""},  // terrain
    {u"S_SEMIPLUS", lisp_non_disponible, nullptr, ""},  // terrain
    {u"S_SEMIMOINS", lisp_non_disponible, nullptr, ""},  // terrain
    {u"S_POINTGPS", lisp_non_disponible, nullptr, ""},  // drafting
    {u"S_SELIN", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_ERRSURF", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_DELTROUS", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_TESTZSOL", lisp_non_disponible, nullptr, ""},  // vectorbase
    {u"S_LAYERCOLOR", lisp_non_disponible, nullptr, ""},  // script
    {u"", nullptr, nullptr, ""},
};
static_assert(sizeof lisp_foncs / sizeof lisp_foncs[0] == nb_lisp_foncs + 1);
