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
# scripts/run.sh runs the service as TH_SERVICE_USER, a system user in the
# group, where no user called it through sudo.
set(TH_GROUP morvane)
set(TH_SERVICE_USER touchhub)
install(FILES ${CMAKE_SOURCE_DIR}/udev/70-morvane.rules DESTINATION ${TH_UDEV_RULES_DIR})
# The settings: a fresh install gets the shipped file (mode 0664, the
# group's); over an existing file the user's values stay, the shipped
# elements and attributes it lacks are added, and its mode, owner and group
# stay as they are. The folder is the group's to write in, so everything in
# it is done by th_config_merge through the folder's descriptor (it says
# what it found where a link or FIFO was planted); the folder itself sits
# in NUK, which only root may change.
install(CODE "
  set(cfg \"\$ENV{DESTDIR}${TH_NUK}/Config\")
  file(MAKE_DIRECTORY \"\${cfg}\")
  file(CHMOD \"\${cfg}\" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_WRITE GROUP_EXECUTE
       WORLD_READ WORLD_EXECUTE SETGID)
  set(fresh TRUE)
  if(EXISTS \"\${cfg}/config.xml\" OR IS_SYMLINK \"\${cfg}/config.xml\")
    set(fresh FALSE)
  endif()
  execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(real FALSE)
  if(\"\$ENV{DESTDIR}\" STREQUAL \"\" AND uid STREQUAL \"0\")
    set(real TRUE)
  endif()
  set(group_option \"\")
  if(real)
    execute_process(COMMAND sh \"${CMAKE_SOURCE_DIR}/setup/accounts.sh\" ${TH_GROUP} ${TH_SERVICE_USER}
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR \"cannot make the group ${TH_GROUP} and the user ${TH_SERVICE_USER}\")
    endif()
    execute_process(COMMAND chgrp ${TH_GROUP} \"\${cfg}\" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR \"cannot give \${cfg} to the group ${TH_GROUP}\")
    endif()
    set(group_option --group ${TH_GROUP})
  endif()
  execute_process(COMMAND \"${CMAKE_COMMAND}\" -E env \"ASAN_OPTIONS=\$ENV{ASAN_OPTIONS}:detect_leaks=0\"
                          \"$<TARGET_FILE:th_config_merge>\" \${group_option} \"${CMAKE_SOURCE_DIR}/Config/config.xml\"
                          \"\${cfg}\" RESULT_VARIABLE merged)
  if(merged EQUAL 2)
    message(WARNING \"the settings in \${cfg} need a look: see the line above\")
  elseif(NOT merged EQUAL 0)
    message(FATAL_ERROR \"cannot bring \${cfg}/config.xml up to this release\")
  endif()
  if(real)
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
