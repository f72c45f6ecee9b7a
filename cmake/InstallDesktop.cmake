# What every Linux desktop reads: an XDG autostart entry that starts the
# service with the user's X session, and a menu entry with its own icon for
# each tool.
# The folders are set beside TH_INSTALL_ROOT: the tests read them too.

set(TH_DESKTOP_TOOLS aligner quickbar pentuner)
set(_desktop ${CMAKE_BINARY_DIR}/desktop)
configure_file(${CMAKE_SOURCE_DIR}/desktop/morvane-touchhub.desktop.in ${_desktop}/morvane-touchhub.desktop @ONLY)
install(FILES ${_desktop}/morvane-touchhub.desktop DESTINATION ${TH_AUTOSTART_DIR})
foreach(tool ${TH_DESKTOP_TOOLS})
  configure_file(${CMAKE_SOURCE_DIR}/desktop/morvane-${tool}.desktop.in ${_desktop}/morvane-${tool}.desktop @ONLY)
  install(FILES ${_desktop}/morvane-${tool}.desktop DESTINATION ${TH_APPLICATIONS_DIR})
  install(FILES ${CMAKE_SOURCE_DIR}/desktop/icons/morvane-${tool}.svg DESTINATION ${TH_ICONS_DIR}/scalable/apps)
endforeach()

# Menus and icon caches of a real install are brought up to date, as a
# package's triggers do.
install(CODE "
  execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(\"\$ENV{DESTDIR}\" STREQUAL \"\" AND uid STREQUAL \"0\")
    execute_process(COMMAND sh -c \"command -v update-desktop-database >/dev/null && update-desktop-database -q '${TH_APPLICATIONS_DIR}'; command -v gtk-update-icon-cache >/dev/null && gtk-update-icon-cache -q -t -f '${TH_ICONS_DIR}'; true\")
  endif()
")
