#include "DoublePair.h"

#include <cstdio>

int QueryDoublePairValue(const TiXmlAttribute* attr, double* x, double* y)
{
    if (!attr || !x || !y)
        return TIXML_WRONG_TYPE;
    return std::sscanf(attr->Value(), "(%lf,%lf)", x, y) == 2 ? TIXML_SUCCESS : TIXML_WRONG_TYPE;
}

void SetDoublePairValue(TiXmlAttribute* attr, double x, double y)
{
    if (!attr)
        return;
    // "%lf" of a double is at most 317 characters (-1e308 with six decimals);
    // the buffer holds two of them with room to spare, and snprintf bounds it.
    char text[700];
    std::snprintf(text, sizeof(text), "(%lf,%lf)", x, y);
    attr->SetValue(text);
}

int QueryDoublePairAttribute(const TiXmlElement* element, const char* name, double* x, double* y)
{
    if (!element || !name)
        return TIXML_NO_ATTRIBUTE;
    const TiXmlAttribute* attr = element->FirstAttribute();
    for (; attr; attr = attr->Next())
        if (attr->NameTStr() == name)
            return QueryDoublePairValue(attr, x, y);
    return TIXML_NO_ATTRIBUTE;
}

void SetDoublePairAttribute(TiXmlElement* element, const char* name, double x, double y)
{
    if (!element || !name)
        return;
    for (TiXmlAttribute* attr = element->FirstAttribute(); attr; attr = attr->Next())
    {
        if (attr->NameTStr() == name)
        {
            SetDoublePairValue(attr, x, y);
            return;
        }
    }
    // Appended at the end, as TinyXML's own setters append; its text is
    // the pair's from here.
    element->SetDoubleAttribute(name, x);
    for (TiXmlAttribute* attr = element->FirstAttribute(); attr; attr = attr->Next())
        if (attr->NameTStr() == name)
            SetDoublePairValue(attr, x, y);
}
