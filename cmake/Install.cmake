# Install layout: programs and the shared Config folder under NUK; NUC's
# Config is a link to NUK's so that all four programs use one file.
set(TH_NUK ${TH_INSTALL_ROOT}/NUK)
set(TH_NUC ${TH_INSTALL_ROOT}/NUC)

install(DIRECTORY DESTINATION ${TH_NUK}/LANG)
install(DIRECTORY DESTINATION ${TH_NUK}/Res)
install(DIRECTORY DESTINATION ${TH_NUC}/LANG)
install(DIRECTORY DESTINATION ${TH_NUC}/Res)
install(CODE "
  set(nuc \"\$ENV{DESTDIR}${TH_NUC}\")
  file(MAKE_DIRECTORY \"\${nuc}\")
  if(NOT IS_SYMLINK \"\${nuc}/Config\")
    file(REMOVE_RECURSE \"\${nuc}/Config\")
    file(CREATE_LINK ../NUK/Config \"\${nuc}/Config\" SYMBOLIC)
  endif()
")

# The programs run as the desktop user: the members of group TH_GROUP may
# change the settings (the folder too, for the rename of a save), and the
# udev rule gives the seat's user and the group the board's device node.
set(TH_GROUP morvane)
install(FILES ${CMAKE_SOURCE_DIR}/udev/70-morvane.rules DESTINATION ${TH_UDEV_RULES_DIR})
# The settings: a fresh install gets the shipped file (mode 0664, the
# group's); over an existing file the user's values stay, the shipped
# elements and attributes it lacks are added, and its mode, owner and group
# stay as they are.
install(CODE "
  set(cfg \"\$ENV{DESTDIR}${TH_NUK}/Config\")
  file(MAKE_DIRECTORY \"\${cfg}\")
  file(CHMOD \"\${cfg}\" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_WRITE GROUP_EXECUTE
       WORLD_READ WORLD_EXECUTE SETGID)
  set(fresh TRUE)
  if(EXISTS \"\${cfg}/config.xml\" OR IS_SYMLINK \"\${cfg}/config.xml\")
    set(fresh FALSE)
    execute_process(COMMAND \"${CMAKE_COMMAND}\" -E env \"ASAN_OPTIONS=\$ENV{ASAN_OPTIONS}:detect_leaks=0\" \"$<TARGET_FILE:th_config_merge>\" \"${CMAKE_SOURCE_DIR}/Config/config.xml\"
                            \"\${cfg}/config.xml\" RESULT_VARIABLE merged)
    if(merged EQUAL 2)
      message(WARNING \"\${cfg}/config.xml cannot be read: left as it is\")
    elseif(NOT merged EQUAL 0)
      message(FATAL_ERROR \"cannot bring \${cfg}/config.xml up to this release\")
    endif()
  else()
    message(STATUS \"Installing: \${cfg}/config.xml\")
    file(COPY_FILE \"${CMAKE_SOURCE_DIR}/Config/config.xml\" \"\${cfg}/config.xml\")
    file(CHMOD \"\${cfg}/config.xml\" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ GROUP_WRITE WORLD_READ)
  endif()
  execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(\"\$ENV{DESTDIR}\" STREQUAL \"\" AND uid STREQUAL \"0\")
    execute_process(COMMAND getent group ${TH_GROUP} RESULT_VARIABLE missing OUTPUT_QUIET)
    if(missing)
      execute_process(COMMAND groupadd --system ${TH_GROUP} RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR \"cannot create the group ${TH_GROUP}\")
      endif()
      message(STATUS \"Created the group ${TH_GROUP}\")
    endif()
    set(given \"\${cfg}\")
    if(fresh)
      list(APPEND given \"\${cfg}/config.xml\")
    endif()
    execute_process(COMMAND chgrp ${TH_GROUP} \${given} RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR \"cannot give \${given} to the group ${TH_GROUP}\")
    endif()
    # A running udev applies the rule to boards already plugged in.
    if(EXISTS /run/udev/control)
      execute_process(COMMAND udevadm control --reload-rules)
      execute_process(COMMAND udevadm trigger --action=change --subsystem-match=hidraw --subsystem-match=tty)
    endif()
  elseif(fresh)
    message(STATUS \"Not root or staged: give \${cfg} and its config.xml to group ${TH_GROUP} by hand\")
  endif()
")

include(${CMAKE_CURRENT_LIST_DIR}/InstallDesktop.cmake)
# Last: it lists everything installed before it.
include(${CMAKE_CURRENT_LIST_DIR}/InstallRemoval.cmake)
