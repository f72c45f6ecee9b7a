# One sanitizer set per build tree; applied to everything we compile.
if(TH_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(TH_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT TH_SANITIZE STREQUAL "none" AND NOT TH_SANITIZE STREQUAL "OFF")
  message(FATAL_ERROR "TH_SANITIZE must be none, address or thread")
endif()

if(TH_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TH_FUZZ needs clang (CXX=clang++)")
  endif()
  # -O1 as libFuzzer advises: unoptimised code runs several times fewer
  # inputs a second, whatever the build type.
  # Without UBSan's dynamic type check: coverage counts its type-cache
  # lookup, a branch at every member call on a class with virtuals, as code
  # of ours. Those branches were a third of a board fuzzer's counters and
  # most of its traced 64-bit comparisons, and they follow the cache, not
  # the input. The test trees keep the check.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer -O1)
  add_link_options(-fsanitize=address,undefined)
endif()
