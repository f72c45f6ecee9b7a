# Every dependency comes from a Debian 12 package (scripts/install-deps.sh).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(tinyxml REQUIRED IMPORTED_TARGET tinyxml)
pkg_check_modules(libudev REQUIRED IMPORTED_TARGET libudev)
pkg_check_modules(x11 REQUIRED IMPORTED_TARGET x11)
pkg_check_modules(xtst REQUIRED IMPORTED_TARGET xtst)
pkg_check_modules(hidapi REQUIRED IMPORTED_TARGET hidapi-hidraw)

# wx 3.2 under CMake 3.25 has no imported target: wrap the variables in two.
find_package(wxWidgets 3.2 REQUIRED COMPONENTS base net)
add_library(th_wx_base INTERFACE)
target_include_directories(th_wx_base SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(th_wx_base INTERFACE ${wxWidgets_DEFINITIONS})
target_compile_options(th_wx_base INTERFACE ${wxWidgets_CXX_FLAGS})
target_link_libraries(th_wx_base INTERFACE ${wxWidgets_LIBRARIES} Threads::Threads)

unset(wxWidgets_LIBRARIES)
unset(wxWidgets_INCLUDE_DIRS)
find_package(wxWidgets 3.2 REQUIRED COMPONENTS core base net)
add_library(th_wx_gui INTERFACE)
target_include_directories(th_wx_gui SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(th_wx_gui INTERFACE ${wxWidgets_DEFINITIONS})
target_compile_options(th_wx_gui INTERFACE ${wxWidgets_CXX_FLAGS})
target_link_libraries(th_wx_gui INTERFACE ${wxWidgets_LIBRARIES} Threads::Threads)

if(TH_TESTS)
  find_package(GTest REQUIRED)
  pkg_check_modules(umockdev IMPORTED_TARGET umockdev-1.0)
  # Screen size changes of a test's own X server.
  pkg_check_modules(xrandr REQUIRED IMPORTED_TARGET xrandr)
endif()
if(TH_BENCH)
  find_package(benchmark REQUIRED)
endif()
