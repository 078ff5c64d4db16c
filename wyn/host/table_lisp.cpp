// The LISP table: every function the plug-in defines, the row index being
// its function code. Rows whose subsystem is not in this build run the
// shared "not available" handler; each subsystem puts its own in place.
// The comment of a row names the folder of wyn/ whose handler it calls.
#include "wyn/drafting/LispUtilitaires.h"
#include "wyn/channels/DessinBase.h"
#include "wyn/channels/GraphiquesLisp.h"
#include "wyn/channels/Hachures.h"
#include "wyn/channels/Objets.h"
#include "wyn/channels/VariablesDessin.h"
#include "wyn/host/EnvoiMenus.h"
#include "wyn/host/Erreurs.h"
#include "wyn/host/Lisp.h"
#include "wyn/host/Reacteurs.h"
#include "wyn/polyline/PolyCommandes.h"
#include "wyn/polyline/PolyLisp.h"
#include "wyn/styles/wau_lisp.h"
#include "wyn/vectorbase/ChantierLisp.h"
#include "wyn/vectorbase/PanCoupe.h"
#include "wyn/vectorbase/XData.h"
#include "wyn/vectorbase/BaseLisp.h"
#include "wyn/vectorbase/Liens.h"
#include "wyn/vectorbase/Reseau.h"
#include "wyn/vectorbase/Stereo.h"
#include "wyn/vectorbase/Topologie.h"
#include "wyn/script/Limites.h"
#include "wyn/script/Cadre.h"
#include "wyn/script/LispCanaux.h"
#include "wyn/script/LispEtat.h"
#include "wyn/script/LispEntites.h"
#include "wyn/script/LispJointures.h"
#include "wyn/script/LispPolylignes.h"
#include "wyn/zones/Fichiers.h"

// Maps each LISP name to its handler by position: S_EBATI is code 0, S_WYN 1, C:S_WYN 2. A row
// inserted or removed in the middle shifts every later code, so rows without a working subsystem,
// such as S_SEMINUM, keep their place with lisp_non_disponible. AutoLISP lets a function named
// with the C: prefix be typed as a command, hence pairs such as S_CLS and C:S_CLS on one handler.
// Other aliases are plain second names: S_ERASE runs S_DEL, S_EEPURE runs S_POLYEPUR. The third
// column is null in every row. The escaped question marks are ordinary ones, eight after S_.
const lisp_fonc lisp_foncs[] = {
    {u"S_EBATI", S_EBATI, nullptr, "Test de la fonction ebati "},  // polyline
    {u"S_WYN", S_WYN, nullptr, "Developement wyn"},  // drafting
    {u"C:S_WYN", S_WYN, nullptr, ""},  // drafting
    {u"S_BWYN", S_BWYN, nullptr, ""},  // script
    {u"S_AWYN", S_AWYN, nullptr, ""},  // script
    {u"S_MAIDE", S_MAIDE, nullptr, ""},  // script
    {u"S_AIDE", S_AIDE, nullptr, ""},  // script
    {u"C:S_AID", S_AIDE, nullptr, ""},  // script
    {u"S_VEK", S_VEK, nullptr, ""},  // script
    {u"S_ZEISS", S_ZEISS, nullptr, ""},  // drafting
    {u"S_\?\?\?\?\?\?\?\?", S_RIEN, nullptr, "ne fait rien"},  // script
    {u"S_RIEN", S_RIEN, nullptr, "routine qui ne fait rien (test de temps)"},  // script
    {u"S_LISPLEVEL", S_LISPLEVEL, nullptr, "Nombre d'empilage de LISP en Cours"},  // host
    {u"S_QUOI", S_QUOI, nullptr, ""},  // script
    {u"S_IOSTD", S_IOSTD, nullptr, ""},  // vectorbase
    {u"S_IOREDIR", S_IOREDIR, nullptr, ""},  // vectorbase
    {u"S_IOLISTE", S_IOLISTE, nullptr, ""},  // vectorbase
    {u"S_ARRONDI", S_ARRONDI, nullptr, ""},  // vectorbase
    {u"S_CHRONO", S_CHRONO, nullptr, ""},  // drafting
    {u"S_CLOCK", S_CLOCK, nullptr, ""},  // drafting
    {u"S_NULNAME", S_NULNAME, nullptr, ""},  // vectorbase
    {u"S_ALARM", S_ALARM, nullptr, ""},  // drafting
    {u"S_CPAUSE", S_CPAUSE, nullptr, ""},  // drafting
    {u"S_ENDCMDE", S_ENDCMDE, nullptr, ""},  // drafting
    {u"S_SNAP", S_SNAP, nullptr, "substitut du nentselp Autolisp"},  // polyline
    {u"S_REGEN", S_REGEN, nullptr, "Regen en reordonnant les entites"},  // polyline
    {u"S_REDRAW", S_REDRAW, nullptr, "Redessine toutes les entites en effacant les provisoires"},  // channels
    {u"S_GRCLEAR", S_GRCLEAR, nullptr, "Redessine toutes les entites en effacant les provisoires"},  // channels
    {u"S_GRDRAW", S_GRDRAW, nullptr, "Remplace la fonction grdraw d'autolisp"},  // channels
    {u"S_GRVECS", S_GRVECS, nullptr, "Remplace la fonction grvecs d'autolisp"},  // channels
    {u"S_GRCIRCLE", S_GRCIRCLE, nullptr, "Dessin en mode draw d'un cercle a l'écran"},  // channels
    {u"S_GRTEXT", S_GRTEXT, nullptr, "Dessin en mode draw d'un texte a l'écran"},  // channels
    {u"S_GETVARG", S_GETVARG, nullptr, ""},  // drafting
    {u"S_SETVARG", S_SETVARG, nullptr, ""},  // drafting
    {u"S_GETPNAME", S_GETPNAME, nullptr, ""},  // script
    {u"S_REMOVDRAW", S_REMOVDRAW, nullptr, ""},  // script
    {u"S_WAIT", S_WAIT, nullptr, ""},  // script
    {u"C:S_LIMITES", S_LIMITES, nullptr, ""},  // script
    {u"S_SSTRACE", S_SSTRACE, nullptr, ""},  // script
    {u"S_WZV", S_WZV, nullptr, ""},  // script
    {u"S_PAUSE", S_PAUSE, nullptr, "Simule une (pause Menu) pour creer des commandes avec pauses"},  // host
    {u"S_FiltreMenu", S_FiltreMenu, nullptr, "Charge un Nouveau menu Filtré"},  // host
    {u"s_BMenu", s_BMenu, nullptr, "Change de menu Bouttons"},  // host
    {u"S_B2C", S_B2C, nullptr, "lancement et appel du Basic2 de Niakwa"},  // script
    {u"C:B", S_B2C, nullptr, "lancement et appel du Basic2 de Niakwa"},  // script
    {u"C:S_B", S_B2C, nullptr, "lancement et appel du Basic2 de Niakwa"},  // script
    {u"S_B2CLIR", S_B2CLIR, nullptr, ""},  // script
    {u"S_B2CECR", S_B2CECR, nullptr, ""},  // script
    {u"S_BALT", S_BALT, nullptr, ""},  // script
    {u"S_BCMDE", S_BCMDE, nullptr, ""},  // script
    {u"S_BPICK", S_BPICK, nullptr, ""},  // script
    {u"S_FORGROUND", S_FORGROUND, nullptr, ""},  // script
    {u"S_KEYBEVENT", S_KEYBEVENT, nullptr, ""},  // script
    {u"S_CENTREE", S_CENTREE, nullptr, ""},  // drafting
    {u"S_KEYBECR", S_KEYBECR, nullptr, ""},  // script
    {u"S_SENDSTRINGTOEXECUTE", S_SENDSTRINGTOEXECUTE, nullptr, ""},  // script
    {u"S_CRPRINTF", S_CRPRINTF, nullptr, ""},  // drafting
    {u"S_WAITBAR", S_WAITBAR, nullptr, ""},  // drafting
    {u"S_STEXTE", S_STEXTE, nullptr, ""},  // script
    {u"S_FILEDIALOG", S_FILEDIALOG, nullptr, ""},  // script
    {u"S_ARCHIVE", S_ARCHIVE, nullptr, "archivage d'un fichier avec copie en 1, 2, 3, 4, 5"},  // zones
    {u"S_EXISTE", S_EXISTE, nullptr, "teste l'existence d'un chemin/fichier"},  // zones
    {u"S_GETATT", S_GETATT, nullptr, "retourne la valeur d'un attribut d'un fichier"},  // zones
    {u"S_CLS", S_CLS, nullptr, ""},  // drafting
    {u"C:S_CLS", S_CLS, nullptr, ""},  // drafting
    {u"S_REN", S_REN, nullptr, "substitut du rename du MSDOS"},  // zones
    {u"S_RENAME", S_REN, nullptr, "substitut du rename du MSDOS"},  // zones
    {u"S_DEL", S_DEL, nullptr, "substitut du delete du MSDOS"},  // zones
    {u"S_ERASE", S_DEL, nullptr, "substitut du delete du MSDOS"},  // zones
    {u"S_COPY", S_COPY, nullptr, "substitut du copy du MSDOS"},  // zones
    {u"S_DIR", S_DIR, nullptr, "substitut du dir du MSDOS"},  // zones
    {u"S_REPCOUR", S_REPCOUR, nullptr, "retourne l'unité et le repertoire courants"},  // zones
    {u"S_GETSET", S_GETSET, nullptr, ""},  // script
    {u"S_SH", S_SH, nullptr, "SHELL Windows (command SHELL)"},  // zones
    {u"S_SAVEAS", S_SAVEAS, nullptr, ""},  // script
    {u"S_STR9247", S_STR9247, nullptr, ""},  // drafting
    {u"S_STRWIN", S_STRWIN, nullptr, ""},  // drafting
    {u"S_STRDOS", S_STRDOS, nullptr, ""},  // drafting
    {u"S_BINNUM", S_BINNUM, nullptr, ""},  // drafting
    {u"S_CHTLOAD", S_CHTLOAD, nullptr, "chargement et exploitation d'un fichier chantier"},  // vectorbase
    {u"S_CHTNEW", S_CHTNEW, nullptr, "duplication du chantier courant dans un autre"},  // vectorbase
    {u"S_CHTDEF", S_CHTDEF, nullptr, "choix du chantier courant (defaut)"},  // vectorbase
    {u"S_CHTREAD", S_CHTREAD, nullptr, "retourne le nom du chantier courant"},  // vectorbase
    {u"S_CHTRVAR", S_CHTRVAR, nullptr, "lecture d'une variable d'un fichier chantier"},  // vectorbase
    {u"S_CHTWVAR", S_CHTWVAR, nullptr, "écriture d'une variable dans un fichier chantier"},  // vectorbase
    {u"S_CHTCVAR", S_CHTCVAR, nullptr, "effacement, retablissement, changement de nom de variable"},  // vectorbase
    {u"S_CHTCMPRS", S_CHTCMPRS, nullptr, "compression d'un fichier chantier"},  // vectorbase
    {u"S_PRJINIT", S_PRJINIT, nullptr, ""},  // vectorbase
    {u"S_PRJDEL", S_PRJDEL, nullptr, ""},  // vectorbase
    {u"S_PRJTIT", S_PRJTIT, nullptr, ""},  // vectorbase
    {u"S_PRJ", S_PRJ, nullptr, ""},  // vectorbase
    {u"S_PRJORIGINE", S_PRJORIGINE, nullptr, ""},  // vectorbase
    {u"S_PRJINFO", S_PRJINFO, nullptr, ""},  // vectorbase
    {u"S_PRJMOD", S_PRJMOD, nullptr, ""},  // vectorbase
    {u"S_PRJVCCOP", S_PRJVCCOP, nullptr, ""},  // vectorbase
    {u"S_POLYFAB", S_POLYFAB, nullptr, ""},  // vectorbase
    {u"S_POLY2D3D", S_POLY2D3D, nullptr, ""},  // script
    {u"S_POLY3D2D", S_POLY3D2D, nullptr, ""},  // script
    {u"S_POLYLISS", S_POLYLISS, nullptr, "lissage d'une polyligne"},  // polyline
    {u"S_POLYDUR", S_POLYDUR, nullptr, ""},  // script
    {u"S_POLYPOSE", S_POLYPOSE, nullptr, ""},  // vectorbase
    {u"S_POLYTSEG", S_POLYTSEG, nullptr, ""},  // script
    {u"S_POLYINTZ", S_POLYINTZ, nullptr, ""},  // script
    {u"S_POLYLGM", S_POLYLGM, nullptr, ""},  // script
    {u"S_POLYLONG", S_POLYLONG, nullptr, ""},  // script
    {u"S_POLYTEND", S_POLYTEND, nullptr, ""},  // script
    {u"S_POLYPTL", S_POLYPTL, nullptr, ""},  // script
    {u"S_POLYCLOS", S_POLYCLOS, nullptr, ""},  // script
    {u"S_POLYTARC", S_POLYTARC, nullptr, ""},  // script
    {u"S_POLYEP", S_POLYEP, nullptr, ""},  // script
    {u"S_POLYDBL", S_POLYDBL, nullptr, ""},  // script
    {u"S_POLYCOUP", S_POLYCOUP, nullptr, ""},  // script
    {u"S_POLYEPUR", S_POLYEPUR, nullptr, ""},  // script
    {u"S_POLYLAC", S_POLYLAC, nullptr, ""},  // script
    {u"S_POLYRETR", S_POLYRETR, nullptr, ""},  // script
    {u"S_POLYINV", S_POLYINV, nullptr, ""},  // script
    {u"S_AJUSTER", S_AJUSTER, nullptr, ""},  // script
    {u"S_AJUSTERC", S_AJUSTERC, nullptr, ""},  // script
    {u"S_POLYTALU", S_POLYTALU, nullptr, ""},  // script
    {u"S_POLYPERM", S_POLYPERM, nullptr, ""},  // script
    {u"S_ERLARG", S_ERLARG, nullptr, ""},  // script
    {u"S_EWLARG", S_EWLARG, nullptr, ""},  // script
    {u"S_RETOURNE", S_RETOURNE, nullptr, ""},  // script
    {u"S_JOIND", S_JOIND, nullptr, ""},  // script
    {u"S_SJOIND", a_sjoind, nullptr, ""},  // script
    {u"S_PROLONGE", S_PROLONGE, nullptr, ""},  // script
    {u"S_DROPEN", S_DROPEN, nullptr, ""},  // script
    {u"S_DRCLOSE", S_DRCLOSE, nullptr, ""},  // script
    {u"S_DRTEST", S_DRTEST, nullptr, ""},  // script
    {u"S_DRLIBRE", S_DRLIBRE, nullptr, ""},  // vectorbase
    {u"S_DGETES", S_DGETES, nullptr, ""},  // script
    {u"S_DESCOPY", S_DGETES, nullptr, ""},  // script
    {u"S_DWOPEN", S_DWOPEN, nullptr, ""},  // script
    {u"S_DWCLOSE", S_DWCLOSE, nullptr, ""},  // script
    {u"S_DWRITE", S_DWRITE, nullptr, ""},  // script
    {u"S_DWLIBRE", S_DWLIBRE, nullptr, ""},  // vectorbase
    {u"S_DVCOPY", S_DVCOPY, nullptr, ""},  // vectorbase
    {u"S_DMAKE", S_DMAKE, nullptr, ""},  // script
    {u"S_DB256", S_DB256, nullptr, ""},  // channels
    {u"S_DB", S_DB, nullptr, ""},  // channels
    {u"S_DBC", S_DBC, nullptr, ""},  // channels
    {u"S_DBP", S_DBP, nullptr, ""},  // channels
    {u"S_DBCLIMP", S_DBCLIMP, nullptr, ""},  // channels
    {u"S_DRGV", S_DRGV, nullptr, ""},  // channels
    {u"S_COULEUR", S_COULEUR, nullptr, "change la couleur et la surbrillance pour edraw"},  // channels
    {u"S_COULSUIV", S_COULSUIV, nullptr, "couleur suivante en 16 couleurs"},  // channels
    {u"S_COULS256", S_COULS256, nullptr, "couleur suivante en 256 couleurs"},  // channels
    {u"S_EDRAW", S_EDRAW, nullptr, "dessine l'entité C désignée par son entity name"},  // channels
    {u"S_VISUDG", S_VISUDG, nullptr, ""},  // channels
    {u"S_VCDRAW", S_VCDRAW, nullptr, ""},  // channels
    {u"S_ZOOMSEL", S_ZOOMSEL, nullptr, "zoom maxi sur une entité lue par entsel"},  // channels
    {u"S_ZOOMENT", S_ZOOMENT, nullptr, "zoom maxi sur une entité C"},  // channels
    {u"S_HACHURE", S_HACHURE, nullptr, ""},  // channels
    {u"S_DRAWEXT", S_DRAWEXT, nullptr, ""},  // script
    {u"S_VAINIT", S_VAINIT, nullptr, ""},  // vectorbase
    {u"S_VADEL", S_VADEL, nullptr, ""},  // vectorbase
    {u"S_VCINIT", S_VCINIT, nullptr, ""},  // vectorbase
    {u"S_VCINITS", S_VCINITS, nullptr, ""},  // vectorbase
    {u"S_VCREN", S_VCREN, nullptr, ""},  // vectorbase
    {u"S_VCDEL", S_VCDEL, nullptr, ""},  // vectorbase
    {u"S_VCDELS", S_VCDELS, nullptr, ""},  // vectorbase
    {u"S_VCOMPTE", S_VCOMPTE, nullptr, ""},  // vectorbase
    {u"S_VCTEST", S_VCTEST, nullptr, ""},  // vectorbase
    {u"S_DIAGBASE", S_DIAGBASE, nullptr, "compte les couches et applications de la base vectorielle"},  // vectorbase
    {u"S_VCANALYS", S_VCANALYS, nullptr, ""},  // drafting
    {u"S_VCPOINT", S_VCPOINT, nullptr, ""},  // vectorbase
    {u"S_CONTOUR", S_CONTOUR, nullptr, ""},  // vectorbase
    {u"S_MAJB", S_MAJB, nullptr, ""},  // vectorbase
    {u"S_INCLUS", S_INCLUS, nullptr, ""},  // vectorbase
    {u"S_VCSELFA", S_VCSELFA, nullptr, ""},  // vectorbase
    {u"S_VCEFFDG0", S_VCEFFDG0, nullptr, ""},  // vectorbase
    {u"S_VCSELDG0", S_VCSELDG0, nullptr, ""},  // vectorbase
    {u"S_VCSELDG1", S_VCSELDG1, nullptr, ""},  // vectorbase
    {u"S_VCSELDXF", S_VCSELDXF, nullptr, ""},  // vectorbase
    {u"S_VCSELDD", S_VCSELDD, nullptr, ""},  // vectorbase
    {u"S_VCSELTT", S_VCSELTT, nullptr, ""},  // vectorbase
    {u"S_VCDSELTT", S_VCDSELTT, nullptr, ""},  // vectorbase
    {u"S_VCINVTT", S_VCINVTT, nullptr, ""},  // vectorbase
    {u"S_VCSELPOL", S_VCSELPOL, nullptr, ""},  // vectorbase
    {u"S_VCOUI", S_VCOUI, nullptr, ""},  // vectorbase
    {u"S_VCNON", S_VCNON, nullptr, ""},  // vectorbase
    {u"S_VCINV", S_VCINV, nullptr, ""},  // vectorbase
    {u"S_VCEXTR", S_VCEXTR, nullptr, ""},  // vectorbase
    {u"S_VCJSL", S_VCJSL, nullptr, ""},  // vectorbase
    {u"S_VCUMUL", S_VCUMUL, nullptr, ""},  // vectorbase
    {u"S_VCDGFAUX", S_VCDGFAUX, nullptr, ""},  // vectorbase
    {u"S_VCDG0", S_VCDG0, nullptr, ""},  // vectorbase
    {u"S_VCDGSAUV", S_VCDGSAUV, nullptr, ""},  // vectorbase
    {u"S_VCDGREST", S_VCDGREST, nullptr, ""},  // vectorbase
    {u"S_VCDGINV", S_VCDGINV, nullptr, ""},  // vectorbase
    {u"S_VCSENS", S_VCSENS, nullptr, ""},  // vectorbase
    {u"S_VCEMAKE", S_VCEMAKE, nullptr, ""},  // vectorbase
    {u"S_VDCOPY", S_VDCOPY, nullptr, ""},  // vectorbase
    {u"S_APPTIT", S_APPTIT, nullptr, ""},  // vectorbase
    {u"S_VCTIT", S_VCTIT, nullptr, ""},  // vectorbase
    {u"S_VCONTS", S_VCONTS, nullptr, ""},  // vectorbase
    {u"S_VPOLYS", S_VPOLYS, nullptr, ""},  // vectorbase
    {u"S_VCRAZ", S_VCRAZ, nullptr, ""},  // vectorbase
    {u"S_VAINFO", S_VAINFO, nullptr, ""},  // vectorbase
    {u"S_VAMOD", S_VAMOD, nullptr, ""},  // vectorbase
    {u"S_VCCOPY", S_VCCOPY, nullptr, ""},  // vectorbase
    {u"S_VCCOMPRS", S_VCCOMPRS, nullptr, ""},  // vectorbase
    {u"S_VCCADRE", S_VCCADRE, nullptr, ""},  // vectorbase
    {u"S_VCIMP", S_VCIMP, nullptr, ""},  // drafting
    {u"S_AFFICHE", S_AFFICHE, nullptr, ""},  // drafting
    {u"S_VALOC", S_VALOC, nullptr, ""},  // vectorbase
    {u"S_VLOC", S_VLOC, nullptr, ""},  // vectorbase
    {u"S_ALOC", S_ALOC, nullptr, ""},  // vectorbase
    {u"S_VPLOC", S_VPLOC, nullptr, ""},  // vectorbase
    {u"S_PRJVCI0", S_PRJVCI0, nullptr, ""},  // vectorbase
    {u"S_VCDECALE", S_VCDECALE, nullptr, ""},  // vectorbase
    {u"S_VCINVERS", S_VCINVERS, nullptr, ""},  // vectorbase
    {u"S_VCMOD68", S_VCMOD68, nullptr, ""},  // vectorbase
    {u"S_VCMODDXF", S_VCMODDXF, nullptr, ""},  // vectorbase
    {u"S_VCSOMMET", S_VCSOMMET, nullptr, ""},  // vectorbase
    {u"S_VCEPURE", S_VCEPURE, nullptr, ""},  // vectorbase
    {u"S_VCPLANS", S_VCPLANS, nullptr, ""},  // vectorbase
    {u"S_AVCOPY", S_AVCOPY, nullptr, ""},  // vectorbase
    {u"S_EVCOPY", S_EVCOPY, nullptr, ""},  // vectorbase
    {u"S_VCPROPAG", S_VCPROPAG, nullptr, ""},  // vectorbase
    {u"S_RESEAUAXE", S_RESEAUAXE, nullptr, ""},  // vectorbase
    {u"S_QRZDRAWVB", S_QRZDRAWVB, nullptr, "Envoi de la base vectorielle à Quorz pour dessin stéréo"},  // vectorbase
    {u"S_VCMAILLE", S_VCMAILLE, nullptr, ""},  // vectorbase
    {u"S_VCMLISTE", S_VCMLISTE, nullptr, ""},  // vectorbase
    {u"S_VOLUME", S_VOLUME, nullptr, ""},  // vectorbase
    {u"S_VCFSUP", S_VCFSUP, nullptr, ""},  // vectorbase
    {u"S_COURBES", S_COURBES, nullptr, ""},  // vectorbase
    {u"S_VCFETIRE", S_VCFETIRE, nullptr, ""},  // vectorbase
    {u"S_ISOBATHE", S_ISOBATHE, nullptr, ""},  // vectorbase
    {u"S_CREECRB", S_CREECRB, nullptr, ""},  // vectorbase
    {u"S_DEFCRB", S_DEFCRB, nullptr, ""},  // vectorbase
    {u"S_PRJINTER", S_PRJINTER, nullptr, ""},  // vectorbase
    {u"S_PRJINTEC", S_PRJINTEC, nullptr, ""},  // vectorbase
    {u"S_PRJINTMR", S_PRJINTMR, nullptr, ""},  // vectorbase
    {u"S_VCFACE43", S_VCFACE43, nullptr, ""},  // vectorbase
    {u"S_ZFACE", S_ZFACE, nullptr, ""},  // vectorbase
    {u"S_VCPOSE", S_VCPOSE, nullptr, ""},  // vectorbase
    {u"S_VCFVERT", S_VCFVERT, nullptr, ""},  // vectorbase
    {u"S_PRJBORD", S_PRJBORD, nullptr, ""},  // vectorbase
    {u"S_VCAJUSTE", S_VCAJUSTE, nullptr, ""},  // vectorbase
    {u"S_VCFRUPT", S_VCFRUPT, nullptr, ""},  // vectorbase
    {u"S_WAUTIT", S_WAUTIT, nullptr, "liste les noms de tables WAU"},  // styles
    {u"S_WAUEXIST", S_WAUEXIST, nullptr, "Retrouve le chemin complet table Wau/sym par son nom"},  // styles
    {u"S_WAULOAD", S_WAULOAD, nullptr, "chargement d'une table WAU"},  // styles
    {u"S_WAUCHR", S_WAUCHR, nullptr, "recherche d'un élément dans une table WAU"},  // styles
    {u"S_WAUREAD", S_WAUREAD, nullptr, "lit un élément dans une table WAU"},  // styles
    {u"S_WAUDEL", S_WAUDEL, nullptr, "efface une table WAU"},  // styles
    {u"S_WAULOC", S_WAULOC, nullptr, "localise une table WAU par son nom"},  // styles
    {u"S_WAUMOD", S_WAUMOD, nullptr, "modifie un élément dans un fichier WAU"},  // styles
    {u"S_TBLLOC", S_TBLLOC, nullptr, "localise un tableau par sa WAU et/ou son nom"},  // styles
    {u"S_EDEL", S_EDEL, nullptr, ""},  // script
    {u"S_ESUP", S_ESUP, nullptr, ""},  // script
    {u"S_NOMLAYER", S_NOMLAYER, nullptr, ""},  // script
    {u"S_NOMSTYLE", S_NOMSTYLE, nullptr, ""},  // script
    {u"S_LINETYPE", S_LINETYPE, nullptr, ""},  // script
    {u"S_NOMBLOCK", S_NOMBLOCK, nullptr, ""},  // script
    {u"S_PTMODE", S_PTMODE, nullptr, ""},  // script
    {u"S_WauLayerColor", S_WauLayerColor, nullptr, ""},  // drafting
    {u"S_DVARMOD", S_DVARMOD, nullptr, ""},  // channels
    {u"C:S_DV", S_DVARMOD, nullptr, ""},  // channels
    {u"S_VARMOD", S_VARMOD, nullptr, ""},  // script
    {u"C:S_V", S_VARMOD, nullptr, ""},  // script
    {u"S_VARSAUV", S_VARSAUV, nullptr, ""},  // script
    {u"S_VARREST", S_VARREST, nullptr, ""},  // script
    {u"S_VARREAD", S_VARREAD, nullptr, ""},  // script
    {u"S_OPENMODE", S_OPENMODE, nullptr, ""},  // script
    {u"S_GETCARTO", S_GETCARTO, nullptr, ""},  // script
    {u"S_GETVARZONE", S_GETVARZONE, nullptr, ""},  // script
    {u"S_CURPROP", S_CURPROP, nullptr, ""},  // script
    {u"S_XDTREAD", S_XDTREAD, nullptr, ""},  // vectorbase
    {u"S_XDTWRITE", S_XDTWRITE, nullptr, ""},  // vectorbase
    {u"S_XDTDEL", S_XDTDEL, nullptr, ""},  // vectorbase
    {u"S_XDTEPURE", S_XDTEPURE, nullptr, ""},  // vectorbase
    {u"S_LINKCONT", S_LINKCONT, nullptr, ""},  // vectorbase
    {u"S_LINKPROX", S_LINKPROX, nullptr, ""},  // vectorbase
    {u"S_INICHR", S_INICHR, nullptr, "cherche une variable dans le fichier d'initialisation"},  // vectorbase
    {u"S_INIMOD", S_INIMOD, nullptr, "modifie une variable dans le fichier d'initialisation"},  // vectorbase
    {u"S_REPINIT", S_REPINIT, nullptr, "Initialisation ou Listage d'un REPERE"},  // polyline
    {u"S_REPDEL", S_REPDEL, nullptr, "Effacement d'un ou de tous les REPERES"},  // polyline
    {u"S_REPTRAN", S_REPTRAN, nullptr, "Transformation des coordonnees d'un POINT ou ENTITE"},  // polyline
    {u"S_EROUND", S_EROUND, nullptr, "Arrondit les coordonnees d'un POINT ou ENTITE"},  // polyline
    {u"S_PINCLUS", S_PINCLUS, nullptr, ""},  // vectorbase
    {u"S_EINCLUS", S_EINCLUS, nullptr, ""},  // vectorbase
    {u"S_ASELECT", S_ASELECT, nullptr, ""},  // script
    {u"S_LDEL", S_LDEL, nullptr, ""},  // script
    {u"S_EMAKE", S_EMAKE, nullptr, ""},  // script
    {u"S_EMOD", S_EMOD, nullptr, ""},  // script
    {u"S_ESMOD", S_ESMOD, nullptr, ""},  // script
    {u"S_EMAJSLV", S_EMAJSLV, nullptr, ""},  // script
    {u"S_AGETES", S_AGETES, nullptr, ""},  // script
    {u"S_AESCOPY", S_AGETES, nullptr, ""},  // script
    {u"S_EEPURE", S_POLYEPUR, nullptr, ""},  // script
    {u"S_DECALE", S_DECALE, nullptr, ""},  // script
    {u"S_ESIMP", S_ESIMP, nullptr, ""},  // script
    {u"S_EIMP", S_EIMP, nullptr, ""},  // script
    {u"S_PAJUSTE", S_PAJUSTE, nullptr, ""},  // script
    {u"S_PANCOUPE", S_PANCOUPE, nullptr, ""},  // vectorbase
    {u"S_EDIVARC", S_EDIVARC, nullptr, ""},  // script
    {u"S_EMODIF", S_EMODIF, nullptr, ""},  // vectorbase
    {u"S_EWRITE", S_EMODIF, nullptr, ""},  // vectorbase
    {u"S_EDEPLACE", S_EDEPLACE, nullptr, ""},  // script
    {u"S_ETUBE", S_ETUBE, nullptr, ""},  // script
    {u"S_EMAJALTI", S_EMAJALTI, nullptr, ""},  // script
    {u"S_EREAD", S_EREAD, nullptr, ""},  // script
    {u"S_EPOS", S_EPOS, nullptr, ""},  // script
    {u"S_ETESTE", S_ETESTE, nullptr, ""},  // drafting
    {u"S_EMEMVIDE", S_EMEMVIDE, nullptr, ""},  // script
    {u"S_EMEMINUM", S_EMEMINUM, nullptr, ""},  // script
    {u"S_EMEMENUM", S_EMEMENUM, nullptr, ""},  // script
    {u"S_EMEMLST", S_EMEMLST, nullptr, ""},  // script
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
    {u"S_SELIN", S_SELIN, nullptr, ""},  // vectorbase
    {u"S_ERRSURF", S_ERRSURF, nullptr, ""},  // vectorbase
    {u"S_DELTROUS", S_DELTROUS, nullptr, ""},  // vectorbase
    {u"S_TESTZSOL", S_TESTZSOL, nullptr, ""},  // vectorbase
    {u"S_LAYERCOLOR", S_LAYERCOLOR, nullptr, ""},  // script
    {u"", nullptr, nullptr, ""},
};
// The count leaves out the end row: 329 functions and that row make 330 elements, so nb_lisp_foncs
// has to be 329, the valid codes run from 0 to 328, and index 329 is the end row, whose handler is
// null and must not be called. A new function therefore needs its row and the constant changed
// together, or the build stops here. Aliases count as full rows, since each has a code of its own.
// Two swapped rows keep the total and pass this test, although both codes then lead to the other
// function, so the order has to be checked by eye.
static_assert(sizeof lisp_foncs / sizeof lisp_foncs[0] == nb_lisp_foncs + 1);
