// The BASIC front ends of the terrain engines (TIN mesh, draping, heights,
// volumes, intersections, borders, contour lines), the dynamic variables
// of the BASIC program (BV*, TBV*: keyed tables of dynamic elements whose
// key is the upper-cased name with its zero), the channel redirection,
// entity copies to and from a memory zone, the zone squares' filter, side
// drawing updates, object-data keys, the file-list dialog, the pattern
// test and the test rows.
//   Keys (Cadre.h): a wrong key gives the first error of each row, a
//   record of another kind the second. The terrain engines are reached
//   through the seam of wyn/host/Services.h only.
//   Threads: the host's main thread only.
#pragma once

int T3DVCMAIL(int statut);
int T3DVCMLIS(int statut);
int T3DEPOSE(int statut);
int T3DZFACE(int statut);
int T3DVOLUME(int statut);
int T3DSELDD(int statut);
int T3DINTERS(int statut);
int T3DINTECL(int statut);
int T3DINTMRQ(int statut);
int T3DVCFSUP(int statut);
int T3DVCF43(int statut);
int T3DVCBORD(int statut);
int CRBDEF(int statut);
int COURBES(int statut);
int CRBMAKE(int statut);
int POLYCENT(int statut);

int BVWRITE(int statut);
int BVREAD(int statut);
int BVDEL(int statut);
int BVLISTE(int statut);
int TBVINIT(int statut);
int TBVDEL(int statut);
int TBVWRITE(int statut);
int TBVREAD(int statut);
int TBVLISTE(int statut);

int IOREDIR(int statut);
int IOLISTE(int statut);
int ETOB(int statut);
int BTOE(int statut);
int DZFICH(int statut);
int DEMOD(int statut);
int DESMOD(int statut);
int DWESMOD(int statut);
int DEDEL(int statut);
int MGETKEYS(int statut);
int MGETVKEY(int statut);
int DLISTFIC(int statut);
int TESTASC(int statut);
// Test rows: FXN does nothing (0); WYN times the reading of the drawing
// named by "TestLoad" in [ACAD] only when "Debug=1" there, else prints
// "\nFonction de test" (0); CMOVE reads 5 bytes (1); CPOS writes 5 zero
// bytes (1). None reads a fixed path.
int FXN(int statut);
int WYN(int statut);
int CMOVE(int statut);
int CPOS(int statut);
