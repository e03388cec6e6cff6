# What `cmake --install` puts where: the shared library with its soname links, the header,
# a CMake package (find_package(VLMDEF) gives VLMDEF::vlmdef) and a pkg-config file, the
# programs, their manual pages and vlmadm's shell completion, and the documentation.
# Included last from the top CMakeLists, so that every target already exists and a program
# that is not built simply is not installed. debian/ packages what this installs.
include(CMakePackageConfigHelpers)

set(VLMDEF_PACKAGE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/VLMDEF")
set(VLMDEF_DOC_DIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/vlmdef")
set(VLMDEF_STAGING_DIR "${PROJECT_BINARY_DIR}/packaging")

# --- The library for applications: its header directory and the exported target ---
# security/CMakeLists.txt installs libvlmdef.so into the export set VLMDEFTargets; the
# installed target carries the header's directory so that linking it is all a user does.
target_include_directories(vlmdef INTERFACE "$<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>")
install(EXPORT VLMDEFTargets
        NAMESPACE VLMDEF::
        FILE VLMDEFTargets.cmake
        DESTINATION "${VLMDEF_PACKAGE_DIR}")

# Written as it stands: configure_package_config_file below fills in @PACKAGE_INIT@.
file(WRITE "${VLMDEF_STAGING_DIR}/VLMDEFConfig.cmake.in" [=[
# The VLMDEF security library: find_package(VLMDEF) gives the imported target VLMDEF::vlmdef
# (libvlmdef.so and the directory of vlmdef.h).
@PACKAGE_INIT@

include("${CMAKE_CURRENT_LIST_DIR}/VLMDEFTargets.cmake")
check_required_components(VLMDEF)
]=])
configure_package_config_file(
  "${VLMDEF_STAGING_DIR}/VLMDEFConfig.cmake.in" "${VLMDEF_STAGING_DIR}/VLMDEFConfig.cmake"
  INSTALL_DESTINATION "${VLMDEF_PACKAGE_DIR}")
# The soname changes with the major version, and so does compatibility.
write_basic_package_version_file("${VLMDEF_STAGING_DIR}/VLMDEFConfigVersion.cmake"
  VERSION "${PROJECT_VERSION}" COMPATIBILITY SameMajorVersion)
install(FILES "${VLMDEF_STAGING_DIR}/VLMDEFConfig.cmake" "${VLMDEF_STAGING_DIR}/VLMDEFConfigVersion.cmake"
        DESTINATION "${VLMDEF_PACKAGE_DIR}")

# --- pkg-config ---
# Written when it is installed, for the prefix it is installed into (cmake --install
# --prefix DIR, or the configured one; DESTDIR staging keeps the prefix), so that its flags
# are what that prefix needs and, in the system's own directories (/usr/include,
# /usr/lib/<triplet>), the system's own: pkg-config then gives -lvlmdef alone.
set(VLMDEF_PC_TEMPLATE [=[
prefix=@VLMDEF_PC_PREFIX@
libdir=@VLMDEF_PC_LIBDIR@
includedir=@VLMDEF_PC_INCLUDEDIR@

Name: vlmdef
Description: VLMDEF user-security library: users, sessions, passwords, access rights and profiles
Version: @PROJECT_VERSION@
Libs: -L${libdir} -lvlmdef
Cflags: -I${includedir}
]=])
file(WRITE "${VLMDEF_STAGING_DIR}/vlmdef.pc.in" "${VLMDEF_PC_TEMPLATE}")
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
    set(vlmdef_pc_${kind} "${CMAKE_INSTALL_${kind}}")
  else()
    set(vlmdef_pc_${kind} "\\\${prefix}/${CMAKE_INSTALL_${kind}}")
  endif()
endforeach()
install(CODE "
  set(VLMDEF_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(VLMDEF_PC_LIBDIR \"${vlmdef_pc_LIBDIR}\")
  set(VLMDEF_PC_INCLUDEDIR \"${vlmdef_pc_INCLUDEDIR}\")
  set(PROJECT_VERSION \"${PROJECT_VERSION}\")
  configure_file(\"${VLMDEF_STAGING_DIR}/vlmdef.pc.in\" \"${VLMDEF_STAGING_DIR}/vlmdef.pc\" @ONLY)")
install(FILES "${VLMDEF_STAGING_DIR}/vlmdef.pc" DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig")

# --- Programs ---
# On the search path: the tools for people. vlmprofile, mkdist and VLMINST have install
# rules of their own beside their targets.
foreach(program vlmadm vlmdcl)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
  endif()
endforeach()
# The installer is called install, which on the search path would shadow the system's own
# install command; it goes to libexec, where mkdist takes it from.
if(TARGET vlm_install_program)
  # Installed as its target (vlm-install), so that it gets the target's install run path
  # as every program does, then given its name; a target cannot be called install.
  set(vlm_installer_dir "${CMAKE_INSTALL_LIBEXECDIR}/vlmdef")
  install(TARGETS vlm_install_program RUNTIME DESTINATION "${vlm_installer_dir}")
  install(CODE "
    set(directory \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${vlm_installer_dir}\")
    if(IS_ABSOLUTE \"${vlm_installer_dir}\")
      set(directory \"\$ENV{DESTDIR}${vlm_installer_dir}\")
    endif()
    file(RENAME \"\${directory}/$<TARGET_FILE_NAME:vlm_install_program>\" \"\${directory}/install\")")
endif()

# --- Manual pages and shell completion ---
include(cmake/ManPages.cmake)
# bash-completion loads a command's completion from this directory by the command's name;
# zsh finds _vlmadm on its fpath, whose vendor directory differs between distributions.
set(VLM_ZSH_COMPLETION_DIR "${CMAKE_INSTALL_DATAROOTDIR}/zsh/site-functions" CACHE STRING
    "Where the zsh completion _vlmadm is installed (Debian: share/zsh/vendor-completions)")
if(TARGET vlmadm)
  install(FILES "${PROJECT_SOURCE_DIR}/tools/vlmadm/completion/vlmadm.bash" RENAME vlmadm
          DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions")
  install(FILES "${PROJECT_SOURCE_DIR}/tools/vlmadm/completion/_vlmadm"
          DESTINATION "${VLM_ZSH_COMPLETION_DIR}")
endif()

# --- Documentation and the sample distribution ---
# Laid out as in the tree (README.md, docs/, examples/app/), so that the guides' links
# to each other and to the example hold in both. The manual pages' sources are installed
# as pages, not as documents.
install(FILES "${PROJECT_SOURCE_DIR}/README.md" DESTINATION "${VLMDEF_DOC_DIR}")
install(DIRECTORY "${PROJECT_SOURCE_DIR}/docs/" DESTINATION "${VLMDEF_DOC_DIR}/docs"
        PATTERN "man" EXCLUDE)
install(DIRECTORY "${PROJECT_SOURCE_DIR}/examples/app/" DESTINATION "${VLMDEF_DOC_DIR}/examples/app")
# The sample's manifest and files, from which mkdist makes a distribution on a machine
# with nothing but this installation (its VLMINST and libraries come from it too). Data
# for a tool, so it is installed once, here, and the guides point to it.
install(DIRECTORY "${PROJECT_SOURCE_DIR}/examples/sample/" DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/vlmdef/sample")
