// Three conveniences for settings-like XML documents, over TinyXML 1
// (Debian's libtinyxml, linked with the base library). They use only
// TinyXML's public operations; as TinyXML's classes cannot take members
// from outside, they take the document or node as their first argument.
// Numbers are read and written with the C rules, whatever the locale.
#pragma once

#include <tinyxml.h>

#include "fundal/api.h"

// Turns every CR LF, and every lone CR, into one LF in place, then parses
// buffer; true when the document has no error. False for a null buffer.
FUNDAL_API bool LoadFromBuffer(TiXmlDocument& doc, char* buffer,
                               TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);

// The first child element called name, or null. When it exists and its
// first child is a text, value receives that text as a number (atof or
// atoi); else value is left alone. The text form ignores its argument.
FUNDAL_API TiXmlElement* GetChildElement(TiXmlNode& node, const char* name, double& value);
FUNDAL_API TiXmlElement* GetChildElement(TiXmlNode& node, const char* name, int& value);
FUNDAL_API TiXmlElement* GetChildElement(TiXmlNode& node, const char* name, const char* unused);

// Sets the text of the first child element called name: the value of its
// first child when that is a text, else a new text linked at the end of
// the element, else a new element with that text linked at the end of
// node. Returns the text node. The double is written with the printf
// format given, the int in decimal.
FUNDAL_API TiXmlText* UpdateChildElement(TiXmlNode& node, const char* name, const char* text);
FUNDAL_API TiXmlText* UpdateChildElement(TiXmlNode& node, const char* name, const char* format,
                                         double value);
FUNDAL_API TiXmlText* UpdateChildElement(TiXmlNode& node, const char* name, int value);
