// AddressSanitizer defaults for the settings-text fuzzers; each gives way to
// the same option in ASAN_OPTIONS.
//
// - quarantine_size_mb=1: an input of theirs frees under 32 KB all told,
//   so a megabyte keeps every block it frees poisoned to its end, and those
//   of the inputs before it. The default 256 MB hands each allocation a
//   block gone cold from the caches, and TinyXML allocates a few per node.
// - malloc_context_size=2: of each allocation and free only the allocator's
//   entry and its caller are kept. The whole stacks through TinyXML's
//   recursive parse are many, and ASan keeps each one for good: their
//   store grew by some 50 bytes an input, towards libFuzzer's 2 GB limit
//   within a long run. A report still shows the whole stack of the bad
//   access; for those of its allocation and free, run the input again with
//   ASAN_OPTIONS=malloc_context_size=30.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=1:malloc_context_size=2";
}
