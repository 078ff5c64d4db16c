#include "fundal/xml/XmlHelpers.h"

#include <cstdlib>
#include <string>

#include "fundal/strings/NumText.h"

bool LoadFromBuffer(TiXmlDocument& doc, char* buffer, TiXmlEncoding encoding)
{
    if (!buffer) return false;
    char* out = buffer;
    for (const char* p = buffer; *p; ++p) {
        if (*p == '\r') {
            *out++ = '\n';
            if (p[1] == '\n') ++p;
        } else {
            *out++ = *p;
        }
    }
    *out = 0;
    doc.Parse(buffer, nullptr, encoding);
    return !doc.Error();
}

namespace {

const char* texteDe(TiXmlElement* e)
{
    if (!e) return nullptr;
    TiXmlNode* first = e->FirstChild();
    TiXmlText* t = first ? first->ToText() : nullptr;
    return t ? t->Value() : nullptr;
}

}  // namespace

TiXmlElement* GetChildElement(TiXmlNode& node, const char* name, double& value)
{
    TiXmlElement* e = name ? node.FirstChildElement(name) : nullptr;
    if (const char* t = texteDe(e)) value = fundal::atofC(t);
    return e;
}

TiXmlElement* GetChildElement(TiXmlNode& node, const char* name, int& value)
{
    TiXmlElement* e = name ? node.FirstChildElement(name) : nullptr;
    if (const char* t = texteDe(e)) value = std::atoi(t);
    return e;
}

TiXmlElement* GetChildElement(TiXmlNode& node, const char* name, const char*)
{
    return name ? node.FirstChildElement(name) : nullptr;
}

TiXmlText* UpdateChildElement(TiXmlNode& node, const char* name, const char* text)
{
    if (!name) return nullptr;
    if (!text) text = "";
    TiXmlElement* e = node.FirstChildElement(name);
    if (e) {
        TiXmlNode* first = e->FirstChild();
        if (TiXmlText* t = first ? first->ToText() : nullptr) {
            t->SetValue(text);
            return t;
        }
        return e->LinkEndChild(new TiXmlText(text))->ToText();
    }
    auto* element = new TiXmlElement(name);
    auto* t = new TiXmlText(text);
    element->LinkEndChild(t);
    node.LinkEndChild(element);
    return t;
}

TiXmlText* UpdateChildElement(TiXmlNode& node, const char* name, const char* format, double value)
{
    const std::string text = fundal::formatC(format ? format : "%g", value);
    return UpdateChildElement(node, name, text.c_str());
}

TiXmlText* UpdateChildElement(TiXmlNode& node, const char* name, int value)
{
    return UpdateChildElement(node, name, std::to_string(value).c_str());
}
