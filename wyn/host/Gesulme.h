// The office-management link: the plug-in's implementation of the business
// library's callbacks (CAcadFunctionsDef), the commands that open the
// office and map dialogs, and the link of drawing entities to office
// records by the extended data "GESULME" (one text, group 1000).
//
//   Projections: the library speaks the office projection
//   (CtesProj::g_pProjDefGesulme), the drawing is in the default chantier's
//   (chtdef), the map pages in the web-map plane; a projection that cannot
//   be found leaves the point unchanged.
//   Drawing: boxes (block "3GCHT", layer "$GESULME_C", scaled to the box),
//   centroids ("2GCENTRO", "$GESULME_B", scaled by the radius), outlines
//   (polylines on "$GESULME_OBJ"); a missing layer is made with colour 6;
//   blocks get colour 9 and their "TEXTE" attributes the record's text.
//   Outline text: objects ended by '}', each "kind,linetype,colour[,link];"
//   then points "x,y!" (the first absolute, the others offsets from it).
//   Link requests: GAcadLinkEntity, GAcadUnLinkEntity and GAcadLinkInfo
//   leave a pending request that SGEOSEND runs as a command.
//   The office filter: a reference read from the drawing or the chantier
//   enters m_Filtre only as a quoted literal, its quotes doubled.
//   Map images: GAcadInsertImage takes the file the web pages kept for the
//   address (web::cachedFile), cut at "?BEG=".
// Threads: the host's main thread.
#pragma once

#include <string>

#include "tavikgen/frame/CAcadFunctions.h"

class CAcadFunctionsDef : public CAcadFunctions {
public:
    int GAcadGetPoint(double* base, const char* prompt, double* point) override;
    int GAcadGetCircle(double* centre, const char* prompt, double* centreOut, double& radius) override;
    int GAcadGetCorner(double* first, const char* prompt, double* opposite) override;
    int GAcadObj(const char* prompt, CStringArray& result) override;
    int GAcadZoomC(double* point, const char* projection, double size) override;
    int GAcadDrawBox(double* lowerLeft, double* upperRight, const char* link, const char* text,
                     const char* projection) override;
    int GAcadDrawObj(const char* objects, const char* suffix, const char* unused, const char* projection,
                     long* unused2) override;
    int GAcadDrawCentro(double* centre, double radius, const char* link, const char* text,
                        const char* projection) override;
    int GAcadSendMenuCommand(const char* command) override;
    int GAcadCmde(const char* command) override;
    int GAcadPrint(const char* text) override;
    int GAcadLinkEntity(const char* key) override;
    int GAcadUnLinkEntity() override;
    int GAcadLinkInfo() override;
    int GAcadInsertImage(const char* request, int flag) override;
};

// The callback object made when none is registered: true when made.
// Declared in Services.h as gesulme_rappel_cree.

// The commands.
void SG();
void SGEO();
void SGEOF();
void SGEOZ();
void SGEOMAKE();
void SGEOSEND();
void SGEOOPT();

// The option word of the map commands (bit 1: images in the current zone).
int& gesulme_options();
// The pending link request (verb, link text); empty verb: none.
std::string& gesulme_requete();
std::string& gesulme_lien();
// The office filter of one reference: "WHERE REF_ARC='...'" with the
// reference's quotes doubled.
std::string gesulme_filtre_reference(const std::string& reference);
// The reference of a link text: cut at its first '|', then what follows
// its first '}' (the whole when there is none).
std::string gesulme_reference_lien(const std::string& lien);
