# The manual pages: docs/man/NAME.SECTION.scd, in scdoc's markup, turned into troff in
# BUILD/man/NAME.SECTION and installed into man/manSECTION. The sources stay beside docs/
# and the programs' --help texts, which they must agree with (tests/packaging compares
# vlmadm's). VLM_MANPAGES: AUTO builds them when scdoc is there, ON insists, OFF skips.
set(VLM_MANPAGES AUTO CACHE STRING "Build the manual pages with scdoc: AUTO, ON or OFF")
set_property(CACHE VLM_MANPAGES PROPERTY STRINGS AUTO ON OFF)

set(VLM_MAN_DIR "${PROJECT_BINARY_DIR}/man")
set(VLM_MANPAGES_BUILT OFF)
if(NOT VLM_MANPAGES STREQUAL "OFF")
  find_program(VLM_SCDOC scdoc)
  if(VLM_SCDOC)
    set(VLM_MANPAGES_BUILT ON)
  elseif(VLM_MANPAGES STREQUAL "ON")
    message(FATAL_ERROR "VLM_MANPAGES is ON but scdoc is not there (apt-get install scdoc)")
  else()
    vlm_not_built("the manual pages" "scdoc not found (apt-get install scdoc)")
  endif()
endif()

if(VLM_MANPAGES_BUILT)
  # Made here, not by the build tool: Ninja makes an output's directory, Make does not.
  file(MAKE_DIRECTORY "${VLM_MAN_DIR}")
  file(GLOB vlm_man_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/docs/man/*.scd")
  set(vlm_man_pages "")
  foreach(source IN LISTS vlm_man_sources)
    get_filename_component(page_name "${source}" NAME_WLE)          # vlmadm.8
    string(REGEX MATCH "[0-9]$" section "${page_name}")
    if(section STREQUAL "")
      message(FATAL_ERROR "${source}: a manual page's source is named NAME.SECTION.scd")
    endif()
    set(page "${VLM_MAN_DIR}/${page_name}")
    add_custom_command(OUTPUT "${page}"
      COMMAND "${CMAKE_COMMAND}" "-DSCDOC=${VLM_SCDOC}" "-DSOURCE=${source}" "-DPAGE=${page}"
              -P "${PROJECT_SOURCE_DIR}/cmake/RunScdoc.cmake"
      DEPENDS "${source}" "${PROJECT_SOURCE_DIR}/cmake/RunScdoc.cmake"
      COMMENT "Manual page ${page_name}"
      VERBATIM)
    list(APPEND vlm_man_pages "${page}")
    install(FILES "${page}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man${section}")
  endforeach()
  add_custom_target(vlm_manpages ALL DEPENDS ${vlm_man_pages})
endif()
