// Under ThreadSanitizer: races inside the device emulator (its preload keeps
// static buffers and an fd table shared by all threads) and libudev's
// one-time random seed are not ours; nor is its worker's reuse of a closed
// descriptor number.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions()
{
    return "race:libumockdev-preload.so\n"
           "race:libumockdev.so\n"
           "race:getrandom\n"
           "race:libgio-2.0.so\n";
}
#endif
