# Install layout: programs and the shared Config folder under NUK; NUC's
# Config is a link to NUK's so that all four programs use one file.
set(TH_NUK ${TH_INSTALL_ROOT}/NUK)
set(TH_NUC ${TH_INSTALL_ROOT}/NUC)

install(FILES ${CMAKE_SOURCE_DIR}/Config/config.xml DESTINATION ${TH_NUK}/Config)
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
