# Our own targets call th_warnings(); third-party headers come in as SYSTEM.
function(th_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()
