#include "ConfigMerge.h"

#include "MissingValues.h"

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

// Names of the section and the key element (empty above them).
struct Place
{
    std::string section;
    std::string key;
    int depth = 0;   // 0 the root, 1 a section, 2 a key element

    Place Child(const char* name) const
    {
        Place p = *this;
        if (depth == 0)
            p.section = name;
        else if (depth == 1)
            p.key = name;
        ++p.depth;
        return p;
    }
    const char* MissingValue(const char* attr) const
    {
        return depth == 2 ? ValueReadWhenMissing(section.c_str(), key.c_str(), attr) : nullptr;
    }
};

// A copy of a shipped element that the user's file lacks: its settings as
// the programs read them while it was missing.
void AsReadWhileMissing(TiXmlElement& added, const Place& here)
{
    for (TiXmlAttribute* a = added.FirstAttribute(); a; a = a->Next())
        if (const char* value = here.MissingValue(a->Name()))
            a->SetValue(value);
    for (TiXmlElement* e = added.FirstChildElement(); e; e = e->NextSiblingElement())
        AsReadWhileMissing(*e, here.Child(e->Value()));
}

int AddMissing(TiXmlElement& user, const TiXmlElement& shipped, const Place& here)
{
    int added = 0;
    for (const TiXmlAttribute* a = shipped.FirstAttribute(); a; a = a->Next())
    {
        if (!user.Attribute(a->Name()))
        {
            const char* missing = here.MissingValue(a->Name());
            user.SetAttribute(a->Name(), missing ? missing : a->Value());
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
            added += AddMissing(*mine, *s, here.Child(s->Value()));
        }
        else
        {
            if (TiXmlNode* copy = user.InsertEndChild(*s))
                AsReadWhileMissing(*copy->ToElement(), here.Child(s->Value()));
            ++added;
        }
    }
    return added;
}
}

int AddMissingSettings(TiXmlElement& user, const TiXmlElement& shipped)
{
    return AddMissing(user, shipped, Place{});
}
