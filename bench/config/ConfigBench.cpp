// What the settings file costs its users, in wall time (a save waits for the
// disk): a board start's use (load, read ten values, change one, save)
// against the same load and reads alone; and one change and save of a file
// kept loaded, with its two fsyncs (the new file's, then its folder's)
// against the very same save with both skipped, so that the durability's
// price is a figure. The skipped side runs the same code: this program's
// own fsync stands in front of the C library's and passes the call on, or
// not.
#include "ConfigXML.h"
#include "Interleaved.h"
#include "TestSupport.h"

#include <dlfcn.h>
#include <sys/vfs.h>

#include <cstdio>
#include <string>

namespace
{
bool g_skipFsync = false;
long g_fsyncs = 0;    // passed on
long g_skipped = 0;   // left out
}

extern "C" int fsync(int fd)
{
    using Fsync = int (*)(int);
    static const Fsync real = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
    if (g_skipFsync || !real)
    {
        ++g_skipped;
        return real || g_skipFsync ? 0 : -1;
    }
    ++g_fsyncs;
    return real(fd);
}

namespace
{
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

const char* FileSystem(const std::string& dir)
{
    struct statfs s;
    if (statfs(dir.c_str(), &s) != 0)
        return "unknown";
    switch (static_cast<unsigned long>(s.f_type))
    {
    case 0x01021994: return "tmpfs: an fsync costs nothing there";
    case 0xEF53: return "ext2/3/4";
    case 0x9123683E: return "btrfs";
    case 0x58465342: return "xfs";
    case 0x794C7630: return "overlayfs";
    default: return "another kind";
    }
}

// A folder of its own holding a copy of the shipped file.
struct Copy
{
    th::TempDir dir;
    std::string path = dir.file("config.xml");
    Copy() { th::WriteFile(path, th::ReadFile(th::ShippedConfigPath())); }
};

bool Fail(const char* what, const std::string& path)
{
    std::printf("%s failed: %s\n", what, path.c_str());
    return false;
}
}

int main(int argc, char** argv)
{
    bench::Options options;
    if (!bench::ParseOptions(argc, argv, options))
        return 2;
    CConfigXML::SetLoadPause(0);
    // The locks of the two uses: each its own file.
    Copy uses, saves;
    if (th::ReadFile(uses.path).empty())
        return Fail("copying the shipped settings", uses.path);
    std::printf("settings files in %s (%s)\n", uses.dir.path().c_str(), FileSystem(uses.dir.path()));

    CConfigXML kept;
    if (!kept.Load(saves.path.c_str()))
        return Fail("load", saves.path);
    int useValue = 0, saveValue = 0;   // each file's value changes at every save
    const auto use = [&](bool save) {
        CConfigXML cfg;
        if (!cfg.Load(uses.path.c_str()))
            return Fail("load", uses.path);
        benchmark::DoNotOptimize(ReadTen(cfg));
        if (save && (!cfg.SetInt(kNUK, "DriverSet", "VALUE1_T", 31 + (++useValue & 1)) || !cfg.Save()))
            return Fail("change and save", uses.path);
        cfg.Close();
        return true;
    };
    // The fsyncs each save side made and left out.
    long made[2] = {0, 0}, left[2] = {0, 0}, saved[2] = {0, 0};
    const auto save = [&](int side, bool skip, long n) {
        g_skipFsync = skip;
        const long f0 = g_fsyncs, s0 = g_skipped;
        bool ok = true;
        for (long i = 0; i < n && ok; ++i)
            ok = kept.SetInt(kNUK, "DriverSet", "VALUE1_T", 31 + (++saveValue & 1)) && kept.Save();
        g_skipFsync = false;
        made[side] += g_fsyncs - f0;
        left[side] += g_skipped - s0;
        saved[side] += n;
        return ok || Fail("change and save", saves.path);
    };

    bench::CInterleavedRuns runs(options, bench::Clock::WALL);
    const int full = runs.Add("full use", [&](long n) {
        for (long i = 0; i < n; ++i)
            if (!use(true))
                return false;
        return true;
    });
    const int read = runs.Add("load and read", [&](long n) {
        for (long i = 0; i < n; ++i)
            if (!use(false))
                return false;
        return true;
    });
    const int durable = runs.Add("save", [&](long n) { return save(0, false, n); });
    const int bare = runs.Add("save without fsync", [&](long n) { return save(1, true, n); });
    bool ok = runs.Run();
    kept.Close();

    std::printf("fsyncs per save: %.2f made on the save side, %.2f left out on the other (%.2f made there)\n",
                saved[0] ? static_cast<double>(made[0]) / static_cast<double>(saved[0]) : 0.0,
                saved[1] ? static_cast<double>(left[1]) / static_cast<double>(saved[1]) : 0.0,
                saved[1] ? static_cast<double>(made[1]) / static_cast<double>(saved[1]) : 0.0);
    if (ok && (made[0] != 2 * saved[0] || left[0] != 0 || left[1] != 2 * saved[1] || made[1] != 0))
    {
        std::printf("a save did not make exactly two fsyncs: the sides do not measure what they say\n");
        ok = false;
    }
    ok = bench::PrintComparison(std::string("settings file, a board start's use (load, read ten values, change one, "
                                            "save) against its load and reads alone, ")
                                    + runs.ClockName(),
                                runs.Of(full, 1000), runs.Of(read, 1000), "us")
         && ok;
    ok = bench::PrintComparison(std::string("settings file, one change and save with its two fsyncs (file, folder) "
                                            "against the same save without them, ")
                                    + runs.ClockName(),
                                runs.Of(durable, 1000), runs.Of(bare, 1000), "us")
         && ok;
    return ok ? 0 : 1;
}
