// Internal: proxy graphics, the picture of a plug-in's entity that a drawing
// keeps for programs without the plug-in (the binary of groups 92/160 and
// 310 of the AcDbEntity part).
//   Bytes, little-endian: the total size and the number of items (two
//   32-bit words), then each item: its size (header included, a multiple
//   of 4) and its kind (two 32-bit words) and its data. Kinds written:
//   circle 2, arc 4, polyline 6, polygon 7, shell 9, xline 12, ray 13,
//   colour 14, layer 16 and linetype 18 (indexes in their tables' order),
//   marker 19, fill 20, lineweight 23, linetype scale 24, thickness 25,
//   text 36 (UTF-16); read also: extents 1, three-point circle and arc 3
//   and 5, mesh 8, narrow text 10, model transforms 29 to 31, polyline
//   with normal 32.
//   Writing runs the entity's worldDraw (then viewportDraw when asked)
//   with the regeneration kind SaveWorldDrawForProxy. Reading draws what
//   it can and stops at the first item that does not decode.
#pragma once

#include <string>

#include "platform/cad/Display.h"

namespace cad {

// The proxy graphics of an entity; empty when it draws nothing.
std::string proxyGraphicsOf(const Entity* e);
// Draws proxy graphics through a context; false when the bytes do not
// decode at all (nothing drawn).
bool drawProxyGraphics(const std::string& bytes, DrawContext* ctx);
// The proxy graphics a proxy entity keeps (its 310 groups); empty when none.
std::string proxyGraphicsKept(const Entity* proxy);

}  // namespace cad
