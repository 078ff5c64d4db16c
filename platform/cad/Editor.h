// The editor of the CAD host: the command line's output, the input queue
// and the prompts.
//   Output goes to the sink the program installs (the console writes it to
//   the terminal); narrow text is Windows-1252, wide text UTF-16.
//   Input: a stack of sources. At the bottom, the script's lines or the
//   terminal; above them the typed arguments of a command called from LISP
//   or C (they run out into the source below, as a pause does), the strings
//   sent with sendStringToExecute and the characters posted to the document
//   view. Tokens end at a blank or a line feed (both are Enter), except for
//   a string asked with spaces, which ends at the line feed only. Escape
//   (0x1B), Ctrl+C (0x03) and the text "^C" cancel.
//   Prompts return RTNORM, RTNONE (Enter without a value, unless initGet
//   forbids it), RTKWORD (a keyword: getInput gives its global name), RTCAN
//   (cancelled, or the input has ended) or RTERROR. An answer that does not
//   read is asked again from the terminal; from a script it fails the
//   command (RTERROR, with one line giving the script's line).
//   Points: "x,y[,z]", "@dx,dy[,dz]" relative to LASTPOINT, "@d<a" and
//   "d<a" polar with the angle in the drawing's angle units; results are in
//   the current UCS.
//   Threads: the host's thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/cad/Geometry.h"
#include "platform/cad/ResBuf.h"
#include "platform/cad/api.h"

namespace cad {

// initGet bits.
enum : int {
    kNoNull = 1,
    kNoZero = 2,
    kNoNegative = 4,
    kNoLimits = 8,
    kUse3d = 16,
    kDashed = 32,
    kNoZ2d = 64,     // distances in the XY plane
    kArbitrary = 128,  // any text answers as a keyword
};

// Output.
using OutputSink = std::function<void(std::u16string_view text)>;
CAD_API void setOutputSink(OutputSink sink);
CAD_API void printText(std::u16string_view text);
// printf of Windows-1252 text on the command line; the count of characters.
CAD_API int printOut(const char* format, ...) __attribute__((format(printf, 1, 2)));
CAD_API int prompt(std::u16string_view text);

// Input sources.
//   pushText: text to be read next (a script, a macro, a string to execute);
//   name and firstLine say where errors point ("" for none). A macro turns
//   ';' into Enter, "^C" into a cancel and '\' into a pause.
CAD_API void pushText(std::u16string_view text, std::u16string_view name = u"",
                      int firstLine = 1, bool macro = false);
// The bottom source: the terminal (lines from read, or end of input when it
// returns false) when no script is left.
using LineReader = std::function<bool(std::u16string& line, std::u16string_view prompt)>;
CAD_API void setLineReader(LineReader reader);
// A reader woken by input from elsewhere (typed into the view, or sent by
// another thread) answers true with this line: nothing was read, and the
// editor looks at its sources again.
inline constexpr std::u16string_view kNoLine = u"\uFFFF";
// A reader answers this line for the help key (F1): the help of the
// function or command running opens, as at "'?", and the prompt is asked
// again.
inline constexpr std::u16string_view kHelpLine = u"\uFFFE";
// Characters typed into the document view (Escape and Ctrl+C cancel).
CAD_API void typeCharacter(char16_t c);
CAD_API bool isInputPending();
// Whether a cancel (Escape, Ctrl+C) is waiting; takes it.
CAD_API bool userBreak();
// A point handed to the prompts as command input (what an external
// function gives with the platform's acedCommand(RTPOINT, ...)): world
// coordinates, queued behind the input already put back. The prompt that
// evaluated the function, and the prompts after it, read them first.
CAD_API void queuePointInput(const Point3& world);
// Message boxes take their answer from the script's next token: a
// button's label or its first letters; Enter the default button.
CAD_API void answerMessageBoxesFromInput();

// Prompts.
CAD_API int initGet(int bits, std::u16string_view keywords = u"");
CAD_API int getPoint(const Point3* base, std::u16string_view prompt, Point3& result);
CAD_API int getCorner(const Point3& base, std::u16string_view prompt, Point3& result);
CAD_API int getDist(const Point3* base, std::u16string_view prompt, double& result);
CAD_API int getAngle(const Point3* base, std::u16string_view prompt, double& result);
CAD_API int getOrient(const Point3* base, std::u16string_view prompt, double& result);
CAD_API int getInt(std::u16string_view prompt, int& result);
CAD_API int getReal(std::u16string_view prompt, double& result);
// maxLength 0: no limit (longer answers are refused).
CAD_API int getString(bool spaces, std::u16string_view prompt, std::u16string& result,
                      size_t maxLength = 0);
CAD_API int getKword(std::u16string_view prompt, std::u16string& result);
// The keyword (or arbitrary text) of the last RTKWORD.
CAD_API int getInput(std::u16string& result);
// A menu macro's pause within a LISP expression: waits for the user's next
// answer and puts it back to be read next, so that it answers the prompt
// whose answer the expression is (a nil value then reads it) or, at the
// command prompt, runs as the next command. RTNORM, RTNONE for Enter,
// RTCAN for a cancel.
CAD_API int menuPause();
// Picks an entity at a point (answered with a point); pt in the UCS.
CAD_API int entSel(std::u16string_view prompt, AdsName ent, Point3& pt);
// Nested pick: the innermost entity, the transformation from its block to
// the world, and the chain of block references that hold it (innermost
// first; null when none; the caller frees it).
CAD_API int nEntSelP(std::u16string_view prompt, AdsName ent, Point3& pt, Matrix3d& xform,
                     ResBuf** refs);
// One input event: type 2 a character (value its code), 3 a point (value
// the point), 5 the cursor position; from a script, a line that reads as a
// point is a click, otherwise its first character.
CAD_API int grRead(int track, int& type, ResBuf* result);
// The object snap at a point (UCS): the entity under it, the selection
// marker of its primitive passing nearest, then the nearest point of the
// modes named ("END,MID", the LISP osnap's text). RTNORM with the point in
// the UCS, RTERROR when no entity or no point.
CAD_API int osnap(const Point3& point, std::u16string_view modes, Point3& result);
// The selection marker of the primitive of e that passes nearest to pick
// (world) in the display plane of viewXform; 0 when it draws none marked.
class Entity;
CAD_API long gsMarkerAt(const Entity* e, const Point3& pick, const Matrix3d& viewXform);

// The colour dialog (the platform's acedSetColorDialog): the colour given
// in color (0 BYBLOCK, 1-255, 256 BYLAYER), the one chosen out; the two
// buttons DUCALQUE and DUBLOC only with allowMeta. false when cancelled.
// Answered by the dialog layer: a ui::Driver, else as a batch run.
CAD_API bool setColorDialog(int& color, bool allowMeta, int currentLayerColor);

// Text of an angle and of a distance in the drawing's units (AUNITS,
// AUPREC; LUNITS, LUPREC), and back; false when the text does not read.
CAD_API std::u16string angleText(double radians, int units = -1, int precision = -1);
CAD_API std::u16string distanceText(double value, int units = -1, int precision = -1);
CAD_API bool readAngle(std::u16string_view text, double& radians, int units = -1);
CAD_API bool readDistance(std::u16string_view text, double& value, int units = -1);

}  // namespace cad
