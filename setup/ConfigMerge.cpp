#include "ConfigMerge.h"

#include <tinyxml.h>

#include <map>
#include <string>

namespace
{
TiXmlElement* NthChild(TiXmlElement& parent, const char* name, int rank)
{
    for (TiXmlElement* e = parent.FirstChildElement(name); e; e = e->NextSiblingElement(name))
        if (rank-- == 0)
            return e;
    return nullptr;
}
}

int AddMissingSettings(TiXmlElement& user, const TiXmlElement& shipped)
{
    int added = 0;
    for (const TiXmlAttribute* a = shipped.FirstAttribute(); a; a = a->Next())
    {
        if (!user.Attribute(a->Name()))
        {
            user.SetAttribute(a->Name(), a->Value());
            ++added;
        }
    }
    // The recursion follows the shipped file, whose depth is ours.
    std::map<std::string, int> ranks;
    for (const TiXmlElement* s = shipped.FirstChildElement(); s; s = s->NextSiblingElement())
    {
        TiXmlElement* mine = NthChild(user, s->Value(), ranks[s->Value()]++);
        if (mine)
        {
            added += AddMissingSettings(*mine, *s);
        }
        else
        {
            user.InsertEndChild(*s);
            ++added;
        }
    }
    return added;
}
