# lld links the many test programs several times faster than the default
# linker; it is used wherever it is installed.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" TH_HAVE_LLD)
if(TH_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()
