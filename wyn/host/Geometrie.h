// Free functions on points, distances, bearings, rounding, masks, timing
// and plane frames, called throughout the plug-in.
//   Real points are three doubles (x, y, z); integer points three 32-bit
//   integers (the vector base's units of 1/10000). Angles in radians; a
//   bearing is atan2(dy, dx) brought into [0, 2pi). The empty value is the
//   base library's _RVIDE. Functions return 1 unless told otherwise.
//   Threads: the host's main thread (the frame list, the timer marks and
//   the stop flag are module-level and not locked).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

// --- Points and distances.
void pt_copie(double destination[3], const double source[3]);
void ipt_copie(int32_t destination[3], const int32_t source[3]);
void pt_echange(double a[3], double b[3]);
// out = a + b; with b null out = out + a (the same for pt_diff).
void pt_somme(double out[3], const double a[3], const double* b);
void pt_diff(double out[3], const double a[3], const double* b);
void ipt_somme(int32_t out[3], const int32_t a[3], const int32_t b[3]);
void ipt_diff(int32_t out[3], const int32_t a[3], const int32_t b[3]);
void pt_milieu(double out[3], const double a[3], const double b[3]);
void ipt_milieu(double out[3], const int32_t a[3], const int32_t b[3]);
// (a + b) / 2 per coordinate, the division toward zero.
void ipt_milieu_entier(int32_t out[3], const int32_t a[3], const int32_t b[3]);
// base + (d cos, d sin) with the base's z; without base from the origin, z 0.
void pt_polaire(double out[3], const double* base, double angle, double distance);
void dxy_polaire(double out[2], double angle, double longueur);
// destination = (x cos - y sin, x sin + y cos, z) of the source, or of the
// destination itself when the source is null; rotation = (cos, sin).
void pt_tourne(const double rotation[2], double destination[3], const double* source);
// Each coordinate to floor(v 10^n + 0.5) / 10^n.
void pt_arrondi(double point[3], int n);
double dist2d(const double a[3], const double b[3]);
double dist2d_carre(const double a[3], const double b[3]);
// dx and dy each rounded to the step, their distance rounded to the step.
double dist2d_arrondi(const double a[3], const double b[3], double pas);
// trunc(plan distance + 0.5).
int idist2d(const int32_t a[3], const int32_t b[3]);
// Bearing a -> b (of the vector a when b is null, of b when a is null),
// the plan length in *distance; 0 (and 0) for a null vector.
double angle_2pts(const double* a, const double* b, double* distance);
// The same on integer points, the length as trunc(length + 0.5).
double angle_2ipts(const int32_t* a, const int32_t* b, int32_t* longueur);
// Tolerance 0: x and y (x, y and z) exactly equal; else the plan (3D, as
// CPoint3d::dist3dTo) distance within |tolerance|. 1 or 0.
int pt2d_egal_tol(const double a[3], const double b[3], double tolerance);
int pt_egal_tol(const double a[3], const double b[3], double tolerance);
// |dx| and |dy| (and |dz| with avec_z) within the tolerance. 1 or 0.
int ipt_egal_tol(const int32_t a[3], const int32_t b[3], int32_t tolerance, int avec_z);
// ((d.y - b.y) a.x + (a.y - c.y) b.x + (b.y - d.y) c.x + (c.y - a.y) d.x) / 2:
// the area, positive for points turning clockwise.
double aire_quadri(const double a[3], const double b[3], const double c[3], const double d[3]);
// The area of the polygon of points 1 to 4 (12 doubles), ending at the
// first point after the first whose x is empty; truncated toward zero,
// signed as aire_quadri.
int aire_pts4(const double points[12]);
// z of the face (four points, or three when the fourth's x is empty) at
// the point's x and y: the line of ordinate y crosses the edges; between
// the first pair of crossings, sorted by x, that brackets x, z is
// interpolated. The pair's position (1 or more) with point[2] written; 0
// when no pair brackets x, -1 with fewer than two crossings.
int face_z_interpole(double point[3], const double face[12]);

// --- Numbers.
// acos, asin, atan in grads (the base library's radian_en_grade factor).
double acos_gr(double x);
double asin_gr(double x);
double atan_gr(double x);
// 1 when both are >= 0 or both <= 0, else 0.
int meme_signe(double a, double b);
// The smaller (larger) value; b when they are equal.
double reel_min(double a, double b);
double reel_max(double a, double b);
// The nearest multiple of the step, halves away from zero; step 0 gives
// the value. Equal bit for bit to the text route that writes the quotient
// (value +- step / 2) / step with "%.20f" and cuts it at its point: no
// double's fraction comes within 1e-20 of the next whole number, so the
// cut is the quotient's truncation. Inline: it runs in tight loops.
inline double arrondi_pas(double valeur, double pas)
{
    if (pas == 0) return valeur;
    const double q = (valeur >= 0 ? valeur + pas / 2 : valeur - pas / 2) / pas;
    return std::trunc(q) * pas;
}
// The nearest multiple of the step (halves away from zero) when it lies
// within the tolerance of the value, else the value; a step or tolerance
// of 0 gives the value.
int32_t iarrondi_pas(int32_t valeur, int32_t pas, int32_t tolerance);
// Index of the first smallest (largest) of n values; 0 when n < 2.
int indice_min(const double* valeurs, int n);
int indice_max(const double* valeurs, int n);
// Digit d sets bit d + 1 ("*" first: bits 1 to 16); other characters are
// ignored; the flag is not read.
int texte_vers_masque(const char* texte, int drapeau);
// For bits 1 to 15, each set bit n appends the character 48 + n - 1; the
// text (room for 16 bytes), the flag not read.
char* masque_vers_texte(char* texte, int masque, int drapeau);
void octets_echange(void* a, void* b, size_t n);

// --- Timing and user feedback.
// Tenths of a second from the tick count: 0 restarts both marks and gives
// 0; 1 since the lap mark, restarting it; 2 since the start, restarting
// the lap mark; 3 since the start, restarting both; 4 since the start;
// other modes since the lap mark.
long chrono(int mode);
// The tick source (milliseconds); null puts back the steady clock. For
// tests.
void chrono_horloge(int64_t (*horloge)());
// Negative value: the status bar restored; with a text: a meter labelled
// with it over 0..value; else the meter moved to the value. 1.
int progression(int valeur, const char* texte);
// Asks "Arrêter le traitement" (yes / no); the answer (1 yes, 0 no) is
// kept as the stop flag and returned.
int arret_demande();
// The stop flag (the last answer of arret_demande; the LISP dispatcher
// clears it at each call).
extern int arret_traitement;
// One input event, the mouse tracked: the key code for a key, 0 for a
// mouse move, 1 for anything else.
int grread_evenement();

// --- Plane frames.
// A frame record: head of kind 1 and mark 254, the two-way list of every
// frame, the angle (stored negated), the scales, the origin, the matrix
// (a, b, c, d) from world to frame and its inverse, and the callers'
// flags: 1 points, 2 orientation angles, 4 lengths scaled, 8 orientation
// angles only when not 0, 256 from frame to world.
struct repere_plan {
    uint8_t genre = 1;
    uint8_t marque = 254;
    repere_plan* suivant = nullptr;
    repere_plan* precedent = nullptr;
    double angle = 0;
    double echelle_x = 0, echelle_y = 0;
    double origine[3] = {0, 0, 0};
    double mat[4] = {0, 0, 0, 0};
    double inverse[4] = {0, 0, 0, 0};
    int drapeaux = 0;
};
// Creates (frame null or not a live frame) or refills a frame. mode % 1000
// is the construction: 1 origin data[0..2] and angle; 3 two pairs of
// points P1, Q1, P2, Q2 (three doubles each) for the similarity taking P1
// to Q1 and P1P2 to Q1Q2; any other origin data[0..2] and matrix
// data[3..6]. mode / 1000 asks for sharing: a new frame equal (origin and
// matrix, byte for byte) to one of the list is freed and that one given.
// sx 0 counts as 1, sy 0 as sx.
repere_plan* repere_cree(repere_plan* repere, int mode, const double* donnees, double angle, double sx,
                         double sy);
// That frame unlinked and freed; null frees every frame. The number freed.
int repere_libere(repere_plan* repere);
// The point (in place) from world to frame, or frame to world with flag
// 256. 1, or 0 for what is not a live frame.
int repere_applique(const repere_plan* repere, double point[3], int drapeaux);
// The per-value step of repere_transforme_entite: a real (frame flag 4,
// codes 41 and 43 by the x scale, 40 and 42 by the y scale), a point (flag
// 1, an empty one left), an orientation (flag 2, or 8 and not 0: the frame
// angle added, or taken off with 256, into [0, 2pi), below 1e-16 in
// magnitude made 1e-16). contexte is the frame. 1.
int repere_rappel_valeur(int code, void* valeur, int type, void* contexte);
// A point value that is not empty rounded to *contexte (an int) decimals.
int arrondi_rappel_point(int code, void* valeur, int type, void* contexte);
struct _UENT;
// Every coordinate value of an entity record through the frame (record
// walkers of the channels), the record kept. 1.
int repere_transforme_entite(repere_plan* repere, _UENT* entite, int drapeaux);
// The same on a drawing entity by name: read into a record, transformed,
// written back (flag 2 made anew, 1 with its sub-entities, else updated)
// and freed. An entity that reads as no record prints one line. 1.
int repere_transforme_entite(repere_plan* repere, const int64_t nom[2], int drapeaux);
// Similarity frames (tx, ty, tz, k cos, k sin): the one taking p1 to q1
// and the direction p1 -> p2 to q1 -> q2.
void sim2d_depuis_couples(double repere[5], const double p1[3], const double q1[3], const double p2[3],
                          const double q2[3]);
// (a x - b y + tx, b x + a y + ty, z + tz), a = k cos, b = k sin.
void sim2d_applique(const double repere[5], double out[3], const double in[3]);
// Frames of 12 values (3x3 matrix by rows, then the translation):
// out = M p + t, and out = Mt (p - t).
void repere3d_vers_global(double out[3], const double point[3], const double repere[12]);
void repere3d_vers_local(double out[3], const double point[3], const double repere[12]);
