// AddressSanitizer defaults for every fuzzer; each gives way to the same
// option in ASAN_OPTIONS.
//
// - quarantine_size_mb=4: run over their seeds, no target's input frees
//   500 KB all told (a camera frame's rows; a board rig frees 200 to 430 KB,
//   a settings text under 32 KB), so 4 MB keeps every block an input frees
//   poisoned to its end, and those of the inputs before it. The default
//   256 MB hands each allocation a block gone cold from the caches: the
//   board rigs and TinyXML allocate thousands of small blocks an input.
// - malloc_context_size=2: of each allocation and free only the allocator's
//   entry and its caller are kept. ASan keeps every distinct stack for good,
//   and those through TinyXML's recursive parse are many: their store grew
//   by some 50 bytes an input, towards libFuzzer's 2 GB limit within a long
//   run. A report still shows the whole stack of the bad access; for those
//   of its allocation and free, run the input again with
//   ASAN_OPTIONS=malloc_context_size=30.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=4:malloc_context_size=2";
}
