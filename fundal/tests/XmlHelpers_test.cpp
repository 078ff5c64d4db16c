#include "fundal/xml/XmlHelpers.h"

#include <string>

#include <gtest/gtest.h>

namespace {

std::string imprime(const TiXmlNode& n)
{
    TiXmlPrinter p;
    n.Accept(&p);
    return p.CStr();
}

TEST(XmlHelpers, LoadFromBufferTakesAnyLineEnd)
{
    char avecCr[] = "<a>1</a>\r\n\r<b/>";
    char avecLf[] = "<a>1</a>\n\n<b/>";
    TiXmlDocument d1, d2;
    EXPECT_TRUE(LoadFromBuffer(d1, avecCr));
    EXPECT_TRUE(LoadFromBuffer(d2, avecLf));
    EXPECT_STREQ(avecCr, "<a>1</a>\n\n<b/>");  // changed in place
    EXPECT_EQ(imprime(d1), imprime(d2));
    EXPECT_NE(d1.FirstChildElement("b"), nullptr);

    char vide[] = "";
    TiXmlDocument d3;
    EXPECT_FALSE(LoadFromBuffer(d3, vide));  // TinyXML: an empty document is an error
    char casse[] = "<a><b></a>";
    TiXmlDocument d4;
    EXPECT_FALSE(LoadFromBuffer(d4, casse));
    TiXmlDocument d5;
    EXPECT_FALSE(LoadFromBuffer(d5, nullptr));
}

TEST(XmlHelpers, ChildValuesReadWithTheCRules)
{
    char texte[] = "<r><x>2.5</x><y/><n>42</n><z><!-- c -->7</z></r>";
    TiXmlDocument doc;
    ASSERT_TRUE(LoadFromBuffer(doc, texte));
    TiXmlElement* r = doc.RootElement();
    double d = -1;
    EXPECT_EQ(GetChildElement(*r, "x", d), r->FirstChildElement("x"));
    EXPECT_EQ(d, 2.5);  // not 2: the process locale is French
    d = -1;
    EXPECT_EQ(GetChildElement(*r, "y", d), r->FirstChildElement("y"));
    EXPECT_EQ(d, -1);
    EXPECT_EQ(GetChildElement(*r, "z", d), r->FirstChildElement("z"));
    EXPECT_EQ(d, -1);  // its first child is a comment
    EXPECT_EQ(GetChildElement(*r, "absent", d), nullptr);
    int i = -1;
    EXPECT_NE(GetChildElement(*r, "n", i), nullptr);
    EXPECT_EQ(i, 42);
    EXPECT_EQ(GetChildElement(*r, "n", "ignoré"), r->FirstChildElement("n"));
    EXPECT_EQ(GetChildElement(*r, nullptr, i), nullptr);
}

TEST(XmlHelpers, UpdateChildElement)
{
    TiXmlElement r("r");
    TiXmlText* t = UpdateChildElement(r, "x", "%.2f", 3.14159);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(imprime(r), "<r>\n    <x>3.14</x>\n</r>\n");
    EXPECT_EQ(UpdateChildElement(r, "x", "neuf"), t);  // the same text node
    EXPECT_STREQ(t->Value(), "neuf");
    r.LinkEndChild(new TiXmlElement("y"));
    TiXmlText* ty = UpdateChildElement(r, "y", 12);
    ASSERT_NE(ty, nullptr);
    EXPECT_STREQ(r.FirstChildElement("y")->GetText(), "12");
    EXPECT_EQ(UpdateChildElement(r, "y", -3), ty);
    EXPECT_STREQ(ty->Value(), "-3");
    EXPECT_EQ(UpdateChildElement(r, nullptr, "x"), nullptr);
}

}  // namespace
