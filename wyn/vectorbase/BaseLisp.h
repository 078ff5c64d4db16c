// The LISP face of the vector base: the layer and application arguments,
// the records answered to LISP, the wrong-argument alert, and the handlers
// of the base's LISP rows (wyn/host/table_lisp.cpp).
//   A layer or application argument is an entity name that is a handle of
//   the base, or one of the shortcuts 1-4 of the current project.
//   Threads: the host's main thread only (inside a LISP call).
#pragma once

#include <cstdint>

// What vc_arg_lisp answers besides a record: nothing given (nil, the null
// name, no argument), a wrong type, a handle naming no layer or
// application (0).
inline void* const VC_ARG_ABSENT = reinterpret_cast<void*>(intptr_t(-2));
inline void* const VC_ARG_TYPE = reinterpret_cast<void*>(intptr_t(-3));

// One fetched argument (its result type and value, as arg_suivant gives
// them) as a layer ('Q') or application ('R') record; VC_ARG_ABSENT,
// VC_ARG_TYPE, or null for a handle that does not validate or names
// another kind. A base without any layer shows "Aucune couche
// répertoriée ..." and answers null.
void* vc_arg_lisp(int type, const void* valeur);
// A list record (kind 253, marker 254) answered as a LISP list and freed;
// any other live record as its entity name; else nil. 1.
int vc_ret_lisp(void* record);
// The alert of the expected kind (81 layer, 82 application, 87 table, 88
// WAU table, 8182 layer or application, 8788 table or WAU table), nil,
// and the wrong-argument report of the running function; the report's
// result.
int vc_err_arg(int attendu);

// The next argument as a record of the expected kind (81, 82 or 8182) by
// the rule of the base's functions: nothing or a wrong type is a
// wrong-argument report; a handle naming nothing or another kind is the
// alert of vc_err_arg. Null after the report.
void* vc_arg_couche(int attendu);

// The handlers.
int S_PRJINIT();
int S_PRJDEL();
int S_PRJ();
int S_PRJTIT();
int S_PRJINFO();
int S_PRJMOD();
int S_PRJORIGINE();
int S_PRJVCCOP();
int S_PRJVCI0();
int S_APPTIT();
int S_VAINIT();
int S_VADEL();
int S_VCINIT();
int S_VCINITS();
int S_VCDEL();
int S_VCDELS();
int S_VCREN();
int S_VAINFO();
int S_VAMOD();
int S_VALOC();
int S_VLOC();
int S_ALOC();
int S_VPLOC();
int S_VCTIT();
int S_VCPLANS();
int S_NULNAME();
int S_AVCOPY();
int S_EVCOPY();
int S_DVCOPY();
int S_VCCOPY();
int S_VCCOMPRS();
int S_VCEMAKE();
int S_VDCOPY();
int S_VCJSL();
int S_VCEXTR();
int S_VCSOMMET();
int S_VCEPURE();
int S_VCDECALE();
int S_VCINVERS();
int S_VCMOD68();
int S_VCMODDXF();
int S_MAJB();
int S_VCOMPTE();
int S_VCTEST();
int S_VCCADRE();
int S_VCOUI();
int S_VCNON();
int S_VCINV();
int S_VCSELTT();
int S_VCDSELTT();
int S_VCINVTT();
int S_VCSELDXF();
int S_VCSELPOL();
int S_VCSELFA();
int S_VCSELDD();
int S_VCSELDG0();
int S_VCSELDG1();
int S_VCEFFDG0();
int S_VCDG0();
int S_VCDGSAUV();
int S_VCDGREST();
int S_VCDGINV();
int S_VCDGFAUX();
int S_VCRAZ();
int S_CONTOUR();
int S_VCONTS();
int S_VPOLYS();
int S_VCSENS();
int S_POLYFAB();
int S_INCLUS();
int S_PINCLUS();
int S_EINCLUS();
int S_VCUMUL();
int S_VCPOINT();
int S_VCMAILLE();
int S_VCMLISTE();
int S_VOLUME();
int S_VCFSUP();
int S_COURBES();
int S_DEFCRB();
int S_CREECRB();
int S_ISOBATHE();
int S_VCFETIRE();
int S_PRJINTER();
int S_PRJINTEC();
int S_PRJINTMR();
int S_VCFACE43();
int S_ZFACE();
int S_VCPOSE();
int S_VCFVERT();
int S_PRJBORD();
int S_VCAJUSTE();
int S_VCFRUPT();
int S_POLYPOSE();
int S_DRLIBRE();
int S_DWLIBRE();
int S_IOSTD();
int S_IOREDIR();
int S_IOLISTE();
int S_EMODIF();
int S_ARRONDI();
