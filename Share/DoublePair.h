#pragma once

#include <tinyxml.h>

// Pair-valued attributes of TinyXML's elements, stored as "(%lf,%lf)" in one
// attribute. Result codes are TinyXML's: TIXML_SUCCESS, TIXML_NO_ATTRIBUTE,
// TIXML_WRONG_TYPE.
int QueryDoublePairValue(const TiXmlAttribute* attr, double* x, double* y);
void SetDoublePairValue(TiXmlAttribute* attr, double x, double y);
int QueryDoublePairAttribute(const TiXmlElement* element, const char* name, double* x, double* y);
void SetDoublePairAttribute(TiXmlElement* element, const char* name, double x, double y);
