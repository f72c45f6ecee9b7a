#include "ConfigXML.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace
{
// A private working folder holding a copy of the shipped file.
class Workdir
{
public:
    Workdir()
    {
        std::string tmpl = (fs::temp_directory_path() / "thbench.XXXXXX").string();
        if (mkdtemp(tmpl.data()))
        {
            m_dir = tmpl;
            fs::create_directories(m_dir / "Config");
            fs::copy_file(TH_SHIPPED_CONFIG, m_dir / "Config/config.xml");
            m_old = fs::current_path();
            fs::current_path(m_dir);
        }
    }
    ~Workdir()
    {
        std::error_code ec;
        if (!m_old.empty())
            fs::current_path(m_old, ec);
        if (!m_dir.empty())
            fs::remove_all(m_dir, ec);
    }
    bool ok() const { return !m_dir.empty(); }

private:
    fs::path m_dir, m_old;
};

constexpr const char* kPath = "Config/config.xml";
constexpr const char* kNUK = "KVBoardWorkNUK";

// What a board start reads: port, running type, pointer constants,
// thresholds and the calibration.
int ReadTen(CConfigXML& cfg)
{
    int sum = 0;
    int v = 0;
    char text[32];
    const auto add = [&](const char* section, const char* key, const char* attr) {
        cfg.GetInt(section, key, attr, v, 0);
        sum += v;
    };
    add("Global", "port", "num");
    cfg.GetAttribute("Global", "CurrentRun", "TYPE", text, sizeof(text));
    add(kNUK, "Constants", "LIMIT_COUNT");
    add(kNUK, "Constants", "LIMIT_MOVE");
    cfg.GetAttribute(kNUK, "Constants", "RC1", text, sizeof(text));
    add(kNUK, "DriverSet", "VALUE1_T");
    add(kNUK, "DriverSet", "VALUE2_T");
    add(kNUK, "DriverSet", "GESTURE_T");
    add(kNUK, "coordinate", "dotNum");
    PointD dots[4];
    cfg.GetDoublePairs(kNUK, "coordinate", "dot", 4, dots);
    return sum + static_cast<int>(dots[3].x);
}

void BM_FullUse(benchmark::State& state)
{
    Workdir dir;
    if (!dir.ok())
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    int i = 0;
    for (auto _ : state)
    {
        CConfigXML cfg;
        if (!cfg.Load(kPath))
        {
            state.SkipWithError("load failed");
            break;
        }
        benchmark::DoNotOptimize(ReadTen(cfg));
        cfg.SetInt(kNUK, "DriverSet", "VALUE1_T", 31 + (++i & 1));
        if (!cfg.Save())
        {
            state.SkipWithError("save failed");
            break;
        }
        cfg.Close();
    }
}
BENCHMARK(BM_FullUse)->Unit(benchmark::kMicrosecond);

// The same use without a write: what most readers cost.
void BM_LoadAndRead(benchmark::State& state)
{
    Workdir dir;
    if (!dir.ok())
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    for (auto _ : state)
    {
        CConfigXML cfg;
        if (!cfg.Load(kPath))
        {
            state.SkipWithError("load failed");
            break;
        }
        benchmark::DoNotOptimize(ReadTen(cfg));
        cfg.Close();
    }
}
BENCHMARK(BM_LoadAndRead)->Unit(benchmark::kMicrosecond);
}

BENCHMARK_MAIN();
