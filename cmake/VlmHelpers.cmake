# Adds every direct subdirectory of the current source directory that has a CMakeLists.txt,
# so that each room lists only its own files.
function(vlm_add_subdirectories)
  file(GLOB children LIST_DIRECTORIES true RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}"
       "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/${child}"
       AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt")
      add_subdirectory("${child}")
    endif()
  endforeach()
endfunction()

# vlm_add_gtest(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABELS l])
# A GoogleTest program whose cases are registered with CTest one by one, linked with the
# scaffolding the tests share (tests/support).
function(vlm_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} vlm_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/tests")
  target_compile_definitions(${name} PRIVATE
    VLM_SOURCE_DIR="${PROJECT_SOURCE_DIR}" VLM_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set(properties ENVIRONMENT "VLM_UI=none")
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
  # Nothing a test starts opens a window on the desktop of whoever runs the tests: the
  # tests of the gui host start an X server of their own and name it themselves. Nor does
  # it write to the system log of the machine: the tests of the trail point it at a socket
  # of their own and turn it on themselves. (A list value does not survive
  # gtest_discover_tests' PROPERTIES, so it is set afterwards on the tests that the
  # discovery listed.)
  set(no_display "${CMAKE_CURRENT_BINARY_DIR}/${name}_no_display.cmake")
  file(WRITE "${no_display}"
       "if(DEFINED ${name}_TESTS)\n"
       "  set_tests_properties(\${${name}_TESTS} PROPERTIES\n"
       "    ENVIRONMENT_MODIFICATION \"DISPLAY=unset:;WAYLAND_DISPLAY=unset:;VLM_AUDIT=set:0\")\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${no_display}")
endfunction()

# vlm_add_fuzzer(NAME SOURCES a.cpp LIBS lib [SECONDS n])
# A libFuzzer target, and a CTest case that runs it for a bounded time.
function(vlm_add_fuzzer name)
  cmake_parse_arguments(ARG "" "SECONDS" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_SECONDS)
    set(ARG_SECONDS 20)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}")
  set(corpus "${CMAKE_CURRENT_BINARY_DIR}/${name}.corpus")
  file(MAKE_DIRECTORY "${corpus}")
  add_test(NAME ${name}
           COMMAND ${name} -max_total_time=${ARG_SECONDS} -timeout=10 -rss_limit_mb=2048 "${corpus}")
  set_tests_properties(${name} PROPERTIES LABELS fuzz ENVIRONMENT "VLM_UI=none;VLM_AUDIT=0")
endfunction()

# vlm_origin_path(VAR FROM TO): "$ORIGIN/<TO relative to FROM>" for a run path, FROM and TO
# being install directories below the prefix (CMAKE_INSTALL_BINDIR, VLM_INSTALL_PRIVATE_LIBDIR),
# so that an installation moved or staged elsewhere keeps finding its own files.
function(vlm_origin_path var from to)
  file(RELATIVE_PATH relative "/prefix/${from}" "/prefix/${to}")
  if(relative STREQUAL "")
    set(${var} "$ORIGIN" PARENT_SCOPE)
  else()
    set(${var} "$ORIGIN/${relative}" PARENT_SCOPE)
  endif()
endfunction()

# vlm_not_built(WHAT WHY): a part that this configuration leaves out, said at configure time
# and written to BUILD/not-built.txt (one line each), which tools/check's summary shows.
function(vlm_not_built what why)
  message(STATUS "${what} is not built: ${why}")
  file(APPEND "${PROJECT_BINARY_DIR}/not-built.txt" "${what} is not built: ${why}\n")
endfunction()
