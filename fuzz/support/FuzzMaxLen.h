#pragma once

// libFuzzer's own bound on an input, set from LLVMFuzzerInitialize to what
// the harness reads, so that it spends no copies or mutations on bytes that
// are cut off; a -max_len on the command line comes later and still wins.
#include <cstddef>
#include <string>
#include <vector>

namespace fuzzsupport
{
inline void DefaultMaxLen(int* argc, char*** argv, std::size_t maxLen)
{
    static std::string flag;
    static std::vector<char*> args;
    flag = "-max_len=" + std::to_string(maxLen);
    args.assign(*argv, *argv + *argc);
    args.insert(args.begin() + (args.empty() ? 0 : 1), flag.data());
    args.push_back(nullptr);
    *argc = static_cast<int>(args.size()) - 1;
    *argv = args.data();
}
}
