// The command table: every command of the group "WYNARX", in the order
// they are registered. Rows whose subsystem is not in this build run the
// shared "not available" handler; each subsystem puts its own in place.
// The comment of a row names the folder of wyn/ whose handler it calls.
#include "wyn/host/Commandes.h"
#include "wyn/drafting/AltiAuto.h"
#include "wyn/drafting/EditionSelection.h"
#include "wyn/drafting/Curseur.h"
#include "wyn/drafting/Gps.h"
#include "wyn/drafting/Substitue.h"
#include "wyn/drafting/TexteMtexte.h"
#include "wyn/drafting/Croquis.h"
#include "wyn/drafting/Images.h"
#include "wyn/drafting/Numeros.h"
#include "wyn/drafting/TiffCadastre.h"
#include "wyn/drafting/BlocEntites.h"
#include "wyn/drafting/Coupes.h"
#include "wyn/drafting/PolyCommandes.h"
#include "wyn/drafting/Recodage.h"
#include "wyn/drafting/Reseaux.h"
#include "wyn/drafting/LispUtilitaires.h"
#include "wyn/drafting/Transformation.h"
#include "wyn/cadastre/CoteDMPC.h"
#include "wyn/cadastre/DialDMPC.h"
#include "wyn/cadastre/Remembrement.h"
#include "wyn/cadastre/RemembImprime.h"
#include "wyn/cadastre/RemembParcelles.h"
#include "wyn/cadastre/RemembRequetes.h"
#include "wyn/cadastre/RemembSynchro.h"
#include "wyn/cadastre/RemembThema.h"
#include "wyn/cadastre/Tressalon.h"
#include "wyn/cadastre/calage/Fenetre.h"
#include "wyn/cadastre/calage/Images.h"
#include "wyn/cadastre/calage/Scalcad.h"
#include "wyn/channels/Altitudes.h"
#include "wyn/channels/GraphiquesLisp.h"
#include "wyn/channels/Intersection.h"
#include "wyn/channels/Pose.h"
#include "wyn/drafting/ObjetsCarto.h"
#include "wyn/drafting/Stexte.h"
#include "wyn/geocodif/Geocodif.h"
#include "wyn/host/AcadConfig.h"
#include "wyn/host/DessinProjet.h"
#include "wyn/host/EnvoiMenus.h"
#include "wyn/host/EtatPalettes.h"
#include "wyn/host/Gesulme.h"
#include "wyn/host/Palettes.h"
#include "wyn/host/Erreurs.h"
#include "wyn/host/Lisp.h"
#include "wyn/host/Wyn.h"
#include "wyn/polyline/PolyCommandes.h"
#include "wyn/polyline/PolyLisp.h"
#include "wyn/styles/cartolgn.h"
#include "wyn/styles/dialcarto.h"
#include "wyn/vectorbase/Liens.h"
#include "wyn/vectorbase/Ordre.h"
#include "wyn/vectorbase/Projets.h"
#include "wyn/zones/CDialEdigeo.h"
#include "wyn/vectorbase/Surfaces3D.h"
#include "wyn/zones/ExportAcad.h"
#include "wyn/zones/ExportZuzu.h"
#include "wyn/zones/GestionZone.h"

namespace {
// Registration flags of the host, shortened to one letter so that each row of the table below fits
// on one line; the unnamed namespace keeps such short names out of other source files. In
// ObjectARX the modal flag is the zero value, so M adds no bit, and a P row is still a modal
// command, one that also finds the objects picked before it was typed. A T row can be started
// while another command is waiting for input, so its handler must cope with being entered in the
// middle of that command and must not assume that the host is idle.
constexpr int32_t M = ACRX_CMD_MODAL, T = ACRX_CMD_TRANSPARENT, P = ACRX_CMD_USEPICKSET;
}  // namespace

// Each row gives the typed name, the handler, one flag and a description, which may be empty. Name
// and handler are separate columns, so a row can be an alias: S_REDRAW runs SREDRAW and TAVIK runs
// VEK, and a change to either handler reaches both names. Nor need the two be spelled alike:
// SCRODRA runs SCRODRV and SCRODRANOM runs SCRODRVNOM, so search by the second column to find the
// code behind a command. SMOD and SMODS share a description but not a handler or a flag. The last
// row, with an empty name and a null handler, marks the end and must stay last.
const arx_cmde arx_cmdes[] = {
    {u"SP", SP, M, "saisie de tavikpoly"},  // polyline
    {u"SEXTEND", SEXTEND, M, "TAVIKPOLY Extend (EXTEND qui Prend le Z des seuils)"},  // polyline
    {u"SPO", SPO, M, "saisie de tavikpoly"},  // polyline
    {u"SPCOMME", SPCOMME, P, "saisie comme une tavikpoly"},  // polyline
    {u"SSUIT", SSUIT, P, "poursuite de tavikpoly"},  // polyline
    {u"SRACORD", SRACORD, P, "poursuite de tavikpoly(mode photo)"},  // polyline
    {u"SINV", SINV, P, "inversion de tavikpoly"},  // polyline
    {u"SMOD", SMOD, P, "Pedit Spoly"},  // polyline
    {u"SMODS", SMODS, T, "Pedit Spoly"},  // polyline
    {u"SCONVERT", SCONVERT, P, "Conversion d'entités"},  // polyline
    {u"SPZ", SPZ, M, "Interpolation des altitudes d'une TAVIKPOLY"},  // polyline
    {u"SPLH", SPLH, M, "Affectation d'une Hauteur et Largeur à une Polyligne"},  // polyline
    {u"SCOUPE", SCOUPE, M, "Coupes diverse de Batiment"},  // drafting
    {u"SMAJTL", SMAJTL, M, "Met à jour les Type de ligne entète selon la Carto"},  // styles
    {u"SSUBSTITUE", SSUBSTITUE, M, ""},  // drafting
    {u"SPTOFL", SPTOFL, M, ""},  // drafting
    {u"SP3DSPACE", SP3DSPACE, M, "TavikPoly dans l'espace (NORMALE à saisir)"},  // polyline
    {u"SEDELPARC", SEDELPARC, M, "Enlève les points superflus pour fixer les arcs"},  // polyline
    {u"SLISSENIV", SLISSENIV, M, "Lisse les courbes de niveau en moyennant les points"},  // polyline
    {u"SVORIG", SVORIG, M, "Set Origine Base Vectorielle to Centre Ecran"},  // vectorbase
    {u"SVSUR3D", SVSUR3D, M, "Surfaces 2D/3D d'un contour sur Base vectorielle"},  // vectorbase
    {u"SVCINTERS", SVCINTERS, M, ""},  // channels
    {u"SVCPOSE", SVCPOSE, M, ""},  // channels
    {u"SVCDZINS", SVCDZINS, M, "Pose de Block Sur une Couche+Maj des Attributs"},  // channels
    {u"STEXTE", STEXTE, T, ""},  // drafting
    {u"SVISI", SVISI, M, "Rend invisible ou visible un jeu de selection"},  // drafting
    {u"SDEZONE", SDEZONE, M, "Dézone une selection d'entités (ZZZ$LAYER >> LAYER )"},  // drafting
    {u"SZ", SZ, M, "Gestion des zone de travail;zones et fichiers"},  // zones
    {u"SZENT", SZENT, M, "Réaffecter des entités dans une zone"},  // zones
    {u"STRANSFORM", STRANSFORM, M, "Déplacement/Echelle d'entités sans changer le Z"},  // drafting
    {u"SSYSPROJ", SSYSPROJ, M, "Changement de Système de Projection d'un jeu de sélection"},  // drafting
    {u"SROUNDPT", SROUNDPT, M, "Arrondir les coordonnées des objets au 1/10 eme"},  // drafting
    {u"SDIMSCALE", SDIMSCALE, M, "Changer l'echelle d'un jeux de selection d'entités dimension"},  // drafting
    {u"SLOADLOC", SLOADLOC, M, "Récupérer les Nos de parcelles par le Fichier --.LOC"},  // drafting
    {u"SRENUM", SRENUM, M, "Renuméroter attributs NUMEROS de blocks (Velsine)"},  // drafting
    {u"SALTIPT", SALTIPT, M, "Associer points/block à Textes ALTI"},  // drafting
    {u"SALTIAUTO", SALTIAUTO, M, ""},  // drafting
    {u"SAMTOXDATA", SAMTOXDATA, M, "Convertis tous les DataObjects en Xdata RIZEDE"},  // drafting
    {u"SAMDELOD", SAMDELOD, M, "Effacement de tous les DataObjects"},  // drafting
    {u"SCBLOCK", SCBLOCK, M, "Créer un Block selon entités déja existantes (Levés intérieur >> Velsine)"},  // drafting
    {u"STXTMT", STXTMT, M, "Convertir les textes en MTEXT"},  // drafting
    {u"SDECALEARC", SDECALEARC, M, ""},  // drafting
    {u"SRECODIF", SRECODIF, M, ""},  // drafting
    {u"SLINK", SLINK, M, ""},  // vectorbase
    {u"SATTCOPY", SATTCOPY, M, ""},  // drafting
    {u"SZPOLYPROX", SZPOLYPROX, M, ""},  // drafting
    {u"SAIDE", SAIDE, T, "Aide sur un mot Cle (S_AIDE)"},  // host
    {u"CMDSTR", CMDSTR, T, "Lance la commande Menu du String qui Suit (BRX *^C^C)"},  // host
    {u"SZOOMC", SZOOMC, T, "Execute un zoom centre Transparent"},  // drafting
    {u"SRETOK", SRETOK, M, "Controle le return >> Bouton OK"},  // drafting
    {u"SMENU", SMENU, M, ""},  // host
    {u"SDTRACE", SDTRACE, M, "Effacement de la tracabilité des éléments"},  // drafting
    {u"sPtsZoom", sPtsZoom, T, "Interne (Pour sortir d'access)"},  // cadastre
    {u"SCW", SCW, M, ""},  // host
    {u"SCDP", SCDP, M, "Charge un menu Palette"},  // host
    {u"SLP", SLP, M, "Initialise et recharge le dernier état des palettes"},  // host
    {u"SPSCREEN", SPSCREEN, M, "Met les Palettes sur le Bon Ecran ('A' pour Acad;'S') pour Swap"},  // host
    {u"SMOVEZ", SMOVEZ, T, "Retourne la commande pour un move Z"},  // drafting
    {u"STRON", STRON, M, "active la trace des fonctions ADS"},  // host
    {u"STROFF", STROFF, M, "desactive la trace des fonctions ADS"},  // host
    {u"SORDRE", SORDRE, M, ""},  // vectorbase
    {u"SREGEN", SREGEN, M, ""},  // vectorbase
    {u"SREDRAW", SREDRAW, M, "Redessine toutes les entites en effacant les provisoires"},  // channels
    {u"S_REDRAW", SREDRAW, M, "Redessine toutes les entites en effacant les provisoires"},  // channels
    {u"GRCLEAR", GRCLEAR, M, "Redessine toutes les entites en effacant les provisoires"},  // channels
    {u"SFICHEXE", SFICHEXE, M, "Lance Le programme associé a un fichier"},  // drafting
    {u"SCAL", SCAL, M, "Saisie modification de calage plani en Bloc"},  // cadastre
    {u"SCALCMDE", SCALCMDE, M, "Saisie modification de calage (Commande pour saisie)"},  // cadastre
    {u"SCALCAD", SCALCAD, M, "Calage de feuille Cadastre à partir d'éléments standard Fichiers --.LOC"},  // cadastre
    {u"SOPENDWG", SOPENDWG, M, "Ouvre ou Restore un Fichier DWG"},  // host
    {u"SCARTO", SCARTO, M, "Saisie Paramêtres de cartographie"},  // styles
    {u"SCARTOS", SCARTOS, M, "Saisie Paramêtres de cartographie pour la stéréo"},  // styles
    {u"SCARTOS0", SCARTOS0, M, "Supression de la carto spéciale pour la stéréo"},  // styles
    {u"VEK", VEK, M, ""},  // host
    {u"VEKLITE", VEKLITE, M, ""},  // host
    {u"TAVIK", VEK, M, ""},  // host
    {u"SEXPORT", SEXPORT, M, "Export du fichier actuel vers un client"},  // zones
    {u"SEXPELYX", SEXPELYX, M, "Export vers Star Zuzu"},  // zones
    {u"SIMAGE", SIMAGE, M, "Chargement d'immage calées (Tiff World...)"},  // cadastre
    {u"SCONVCIMG", SCONVCIMG, M, "Conversion des calages TFW en différents autres Calages"},  // cadastre
    {u"SSAUVETFW", SSAUVETFW, M, "Sauver le TFW d'une Immage"},  // cadastre
    {u"SIMAGEDIR", SIMAGEDIR, M, "Changer le répertoire d'une série d'images"},  // drafting
    {u"SREM", SREM, M, "Lance la connection CAO pour le remembrement"},  // cadastre
    {u"SMAJACCESS", SMAJACCESS, M, "MAJ champ ACCESS par croisement Centroides/Contours"},  // cadastre
    {u"SPA", SPA, M, "Mise en conformité (synchronisation)access sur une parcelle"},  // cadastre
    {u"SCREPANC", SCREPANC, M, "Crée les parcelles dans Access si elles n'existent pas encore"},  // cadastre
    {u"WYN", WYN, T, "Test Provisoir"},  // drafting
    {u"TBM", TBM, M, "Test Provisoir"},  // drafting
    {u"SRTHEMA", SRTHEMA, M, "Plans Thématiques de remembrement"},  // cadastre
    {u"SCRODRA", SCRODRV, M, "Transfert Croquis Dravo >> EXEL"},  // drafting
    {u"STIFFCAD", STIFFCAD, M, "Création automatique des croquis cadastre"},  // drafting
    {u"SCRODRANOM", SCRODRVNOM, T, "Commande de saisie du Bloc Croquis"},  // drafting
    {u"SRMARQUE", SRMARQUE, M, "Marquage/Démarquage des parcelles dans fichiers ACCESS"},  // cadastre
    {u"SRIMP", SRIMP, M, "Mise en Forme d'un Imprimé Modèle selon un Jeu de sélection"},  // cadastre
    {u"SDMPC", SDMPC, M, "Fonctions Parcellaires DMPC"},  // cadastre
    {u"SDMPCCMDE", SDMPCCMDE, M, "Commandes Lancées par SDMPC"},  // cadastre
    {u"SDMPCCOTE", SDMPCCOTE, M, "Cotation DMPC"},  // cadastre
    {u"SEDIGEO", SEDIGEO, M, ""},  // zones
    {u"SCENTBLOQUE", SCENTBLOQUE, M, "Maj CNPAR+Bloquage des Attributs de Surface parcellaire"},  // cadastre
    {u"STRESSALON", STRESSALON, M, "Parcellaire de type Tressalon"},  // cadastre
    {u"SG", SG, M, ""},  // host
    {u"SGEO", SGEO, M, ""},  // host
    {u"SGEOF", SGEOF, M, ""},  // host
    {u"SGEOZ", SGEOZ, M, ""},  // host
    {u"SGEOMAKE", SGEOMAKE, M, ""},  // host
    {u"SGEOSEND", SGEOSEND, M, "Commande devant passer par un cancel >> on relance la commande"},  // host
    {u"SGEOOPT", SGEOOPT, M, ""},  // host
    {u"STAMPON", STAMPON, M, ""},  // drafting
    {u"SDECALEDZ", SDECALEDZ, M, ""},  // drafting
    {u"STOPO", STOPO, M, "Lance le programme de Zidivi Virigraphique"},  // geocodif
    {u"SCODIF", SCODIF, M, "Lance le programme de Geocodification"},  // geocodif
    {u"SGETCOORD", SGETCOORD, M, ""},  // drafting
    {u"SRACARC", SRACARC, M, ""},  // drafting
    {u"SMEMO", SMEMO, M, "Rentre en mémoire les points blocs et entités du dessin"},  // geocodif
    {u"SZOOM", SZOOM, M, "Zoomer sur un point du semi mis en mémoire"},  // geocodif
    {u"SGPSPARAM", SGPSPARAM, M, "Parametres GPS"},  // drafting
    {u"SGPSZOOM", SGPSZOOM, T, "Zoomer sur la position GPS"},  // drafting
    {u"SGPSOFFSET", SGPSOFFSET, M, "Recaler la position GPS"},  // drafting
    {u"SSCUMXLS", SSCUMXLS, M, ""},  // drafting
    {u"", nullptr, 0, ""},
};
// Ties the table to the count declared outside it, which leaves out the end row: the 119 commands
// and the end row make 120 elements, so nb_arx_cmdes has to be 119. Adding or removing a row
// without changing that constant stops the build, instead of leaving a loop that relies on the
// count one row short or one row too far. The array is declared with empty brackets so that its
// size comes from the rows themselves; with a fixed bound, a forgotten row would be filled with
// zeros and this test would still pass. Only the number is tested, not the order or the contents.
static_assert(sizeof arx_cmdes / sizeof arx_cmdes[0] == nb_arx_cmdes + 1);
