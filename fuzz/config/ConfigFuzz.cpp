// Arbitrary bytes as the text of Config/config.xml: the accessor must load
// or refuse them, and every find, get and set must stay inside its buffers.
#include "ConfigXML.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
std::string g_dir, g_file;

void RemoveDir()
{
    std::error_code ec;
    std::filesystem::remove_all(g_dir, ec);
}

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

void ProbePoints(CConfigXML& cfg, const char* section, const char* key)
{
    PointD pts[28];
    cfg.GetDoublePairs(section, key, "dot", 25, pts);
    cfg.GetDoublePairs(section, key, "key", 28, pts);
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char tmpl[] = "/tmp/fuzz_config.XXXXXX";
    if (!mkdtemp(tmpl))
        std::abort();
    g_dir = tmpl;
    std::atexit(RemoveDir);
    std::filesystem::create_directories(g_dir + "/Config");
    g_file = g_dir + "/Config/config.xml";
    CConfigXML::SetLoadPause(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(g_file.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    // A text that does not parse only makes Load repeat the same parse.
    if (!TiXmlDocument().LoadFile(g_file.c_str()))
        return 0;
    CConfigXML cfg;
    if (!cfg.Load(g_file.c_str()))
        std::abort();
    Probe(cfg, "Global", "port", "num");
    Probe(cfg, "Global", "CurrentRun", "TYPE");

    // Every name the file itself holds, first-found rule included.
    const TiXmlElement* root = cfg.m_pDoc->FirstChildElement();
    for (const TiXmlElement* s = root ? root->FirstChildElement() : nullptr; s; s = s->NextSiblingElement())
        for (const TiXmlElement* k = s->FirstChildElement(); k; k = k->NextSiblingElement())
        {
            ProbePoints(cfg, s->Value(), k->Value());
            for (const TiXmlAttribute* a = k->FirstAttribute(); a; a = a->Next())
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
