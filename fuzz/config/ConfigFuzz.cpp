// Arbitrary bytes as the text of Config/config.xml, read from memory exactly
// as from the file: the accessor must load or refuse them, every find, get
// and set must stay inside its buffers, and what a save would write reads
// back as the same values.
#include "ConfigXML.h"
#include "FuzzMaxLen.h"
#include "FuzzSettingsText.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// Probes of a text, at most: further keys and attributes only run the same
// lookups again, and each probe walks the text, so an unbounded number of
// them costs the text's length squared. A board section of the shipped file
// holds its points in two keys, the widest with 28 attributes.
constexpr int kMaxPointKeys = 4;
constexpr int kMaxProbedAttributes = 64;

void Probe(CConfigXML& cfg, const char* section, const char* key, const char* attr)
{
    char buf[64];
    for (const int size : {0, 1, 5, static_cast<int>(sizeof(buf))})
        cfg.GetAttribute(section, key, attr, buf, size);
    int v = 0;
    cfg.GetInt(section, key, attr, v, -1);
    double x = 0, y = 0;
    QueryDoublePairAttribute(cfg.FindElement(section, key), attr, &x, &y);
}

// What a use reads of one attribute: its text, its integer, its point.
std::string ValueOf(CConfigXML& cfg, const char* section, const char* key, const char* attr)
{
    char text[256] = "<none>";
    cfg.GetAttribute(section, key, attr, text, sizeof(text));
    int v = -7;
    const bool found = cfg.GetInt(section, key, attr, v, -9);
    double x = -7, y = -7;
    const int code = QueryDoublePairAttribute(cfg.FindElement(section, key), attr, &x, &y);
    char out[400];
    std::snprintf(out, sizeof(out), "%s|%d%d|%d|%a,%a", text, found, v, code, x, y);
    return out;
}

// A text that loads, saved and loaded again, gives the same values: the
// save writes what the next load reads (or refuses to write). Every
// attribute of every key that a use can find, in both.
void CheckSavedTextReadsTheSame(CConfigXML& cfg)
{
    std::string saved;
    const char* why = nullptr;
    if (!PrintSettings(*cfg.m_pDoc, saved, &why))
    {
        if (!why)
            std::abort();
        return;   // refused, with a reason: nothing is saved
    }
    CConfigXML again;
    if (!again.LoadText(saved.data(), saved.size()))
        std::abort();
    int attributes = 0;
    const TiXmlElement* root = cfg.m_pDoc->FirstChildElement();
    const TiXmlElement* root2 = again.m_pDoc->FirstChildElement();
    if (!root != !root2)
        std::abort();
    for (const TiXmlElement* s = root ? root->FirstChildElement() : nullptr; s; s = s->NextSiblingElement())
        for (const TiXmlElement* k = s->FirstChildElement(); k; k = k->NextSiblingElement())
        {
            if (cfg.FindElement(s->Value(), k->Value()) != k || !again.FindElement(s->Value(), k->Value()))
                continue;
            for (const TiXmlAttribute* a = k->FirstAttribute(); a && attributes < kMaxProbedAttributes;
                 a = a->Next(), ++attributes)
            {
                const std::string was = ValueOf(cfg, s->Value(), k->Value(), a->Name());
                const std::string is = ValueOf(again, s->Value(), k->Value(), a->Name());
                if (was != is)
                {
                    std::fprintf(stderr, "%s/%s/%s read %s, saved and read again %s\n", s->Value(), k->Value(),
                                 a->Name(), was.c_str(), is.c_str());
                    std::abort();
                }
            }
        }
}

// The point lists, where the element holds any name they are read from;
// true when it held one.
bool ProbePoints(CConfigXML& cfg, const char* section, const TiXmlElement* key)
{
    bool dots = false, keys = false;
    for (const TiXmlAttribute* a = key->FirstAttribute(); a; a = a->Next())
    {
        dots = dots || std::strncmp(a->Name(), "dot", 3) == 0;
        keys = keys || std::strncmp(a->Name(), "key", 3) == 0;
    }
    PointD pts[28];
    if (dots)
        cfg.GetDoublePairs(section, key->Value(), "dot", 25, pts);
    if (keys)
        cfg.GetDoublePairs(section, key->Value(), "key", 28, pts);
    return dots || keys;
}
}

// libFuzzer cuts longer seeds to the bound: the shipped file seed becomes
// its head, and the seeds of its parts are whole within it.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::DefaultMaxLen(argc, argv, fuzzsupport::kMaxSettingsText);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzzsupport::WorthParsing(data, size))
        return 0;
    CConfigXML cfg;
    if (!cfg.LoadText(reinterpret_cast<const char*>(data), size))
        return 0;
    Probe(cfg, "Global", "port", "num");
    Probe(cfg, "Global", "CurrentRun", "TYPE");
    CheckSavedTextReadsTheSame(cfg);

    // Every name the file itself holds. An element that is not the first of
    // its names is never found, so its probes would only repeat others.
    const TiXmlElement* root = cfg.m_pDoc->FirstChildElement();
    int pointKeys = 0, attributes = 0;
    for (const TiXmlElement* s = root ? root->FirstChildElement() : nullptr; s; s = s->NextSiblingElement())
        for (const TiXmlElement* k = s->FirstChildElement(); k; k = k->NextSiblingElement())
        {
            if (cfg.FindElement(s->Value(), k->Value()) != k)
                continue;
            if (pointKeys < kMaxPointKeys && ProbePoints(cfg, s->Value(), k))
                ++pointKeys;
            for (const TiXmlAttribute* a = k->FirstAttribute(); a && attributes < kMaxProbedAttributes; a = a->Next(), ++attributes)
                Probe(cfg, s->Value(), k->Value(), a->Name());
        }

    if (root && root->FirstChildElement())
    {
        const std::string section = root->FirstChildElement()->Value();
        const TiXmlElement* first = root->FirstChildElement()->FirstChildElement();
        if (first)
        {
            const std::string key = first->Value();
            const PointD big[2] = {{1e300, -1.7976931348623157e308}, {0.5, -0.0}};
            cfg.SetDoublePairs(section.c_str(), key.c_str(), "dot", 2, big);
            cfg.SetInt(section.c_str(), key.c_str(), "dotNum", 2);
            cfg.SetAttribute(section.c_str(), key.c_str(), "TYPE", "KVBoardWorkNUK");
            Probe(cfg, section.c_str(), key.c_str(), "dot0");
        }
    }
    cfg.Close();
    return 0;
}
