# Runs one step of the packaging check (cmake -P):
#   MODE=install    cmake --install BUILD_DIR into WORK_DIR/root
#   MODE=cmake      build consumer/ and the guide's example examples/app/ with
#                   find_package(VLMDEF) against it, and run them
#   MODE=pkgconfig  the same with pkg-config
# The consumer prints the stored form of "abc", which must be the known 64 letters; the
# example adds a user and logs it in on a fresh prefix.
cmake_minimum_required(VERSION 3.25)

set(root "${WORK_DIR}/root")
set(expected "EHEFEDEBEPEBEDEBEHEBEDEBFPEBEDEBEHEBEDEBEPEBEDEBEHEBEDEBDPMBMDMB")

function(run_step)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err
                  TIMEOUT 240)
  if(NOT result EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "expected success of: ${command}\ngot: ${result}\n${out}\n${err}")
  endif()
  set(step_output "${out}" PARENT_SCOPE)
endfunction()

if(MODE STREQUAL "install")
  file(REMOVE_RECURSE "${root}")
  run_step("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${root}")
  foreach(part include/vlmdef.h bin/vlmadm libexec/vlmdef/install share/doc/vlmdef
               share/bash-completion/completions/vlmadm)
    if(NOT EXISTS "${root}/${part}")
      message(FATAL_ERROR "expected ${part} in the installation, found none")
    endif()
  endforeach()
  if(EXISTS "${root}/bin/install")
    message(FATAL_ERROR "expected no program install on the search path, found bin/install")
  endif()
  return()
endif()

file(GLOB_RECURSE config_files "${root}/*/VLMDEFConfig.cmake")
file(GLOB_RECURSE pc_files "${root}/*/vlmdef.pc")
list(LENGTH config_files config_count)
list(LENGTH pc_files pc_count)
if(NOT config_count EQUAL 1 OR NOT pc_count EQUAL 1)
  message(FATAL_ERROR "expected one VLMDEFConfig.cmake and one vlmdef.pc under ${root}, got: "
                      "${config_files} ${pc_files}")
endif()
list(GET pc_files 0 pc_file)
get_filename_component(pc_dir "${pc_file}" DIRECTORY)
get_filename_component(lib_dir "${pc_dir}" DIRECTORY)

set(flags "")
if(SANITIZE)
  # The installed library was built with the sanitizers; so must its application be.
  set(flags "-DCMAKE_C_FLAGS=-fsanitize=address,undefined" "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined")
endif()
set(use_pkgconfig OFF)
if(MODE STREQUAL "pkgconfig")
  set(use_pkgconfig ON)
endif()
# Configures and builds one application against the installation, as its own project.
function(build_application name source option)
  set(build "${WORK_DIR}/${name}-${MODE}")
  file(REMOVE_RECURSE "${build}")
  run_step("${CMAKE_COMMAND}" -E env "PKG_CONFIG_PATH=${pc_dir}"
           "${CMAKE_COMMAND}" -S "${source}" -B "${build}" -G "${GENERATOR}"
           "-DCMAKE_C_COMPILER=${C_COMPILER}" "-DCMAKE_PREFIX_PATH=${root}"
           "-D${option}=${use_pkgconfig}" ${flags})
  run_step("${CMAKE_COMMAND}" --build "${build}")
endfunction()

build_application(consumer "${SOURCE_DIR}" CONSUMER_USE_PKGCONFIG)
set(prefix "${WORK_DIR}/prefix-${MODE}")
file(REMOVE_RECURSE "${prefix}")
file(MAKE_DIRECTORY "${prefix}")
set(run "${CMAKE_COMMAND}" -E env "LD_LIBRARY_PATH=${lib_dir}" "VLM_PREFIX=${prefix}" "VLM_UI=none" "VLM_AUDIT=0")
run_step(${run} "${WORK_DIR}/consumer-${MODE}/consumer")
string(STRIP "${step_output}" printed)
if(NOT printed STREQUAL expected)
  message(FATAL_ERROR "expected the stored form ${expected}, got \"${printed}\"")
endif()

# The guide's example, which calls the exports by their names: built as its own project,
# it adds a user as SYSADMIN (whom the installed vlmadm made) and logs the user in.
build_application(vlmhello "${EXAMPLE_DIR}" VLMHELLO_USE_PKGCONFIG)
set(hello "${WORK_DIR}/vlmhello-${MODE}/vlmhello")
foreach(file admin user)
  file(WRITE "${WORK_DIR}/${file}-${MODE}.pw" "Consumer-${file}-1\n")
  file(CHMOD "${WORK_DIR}/${file}-${MODE}.pw" PERMISSIONS OWNER_READ OWNER_WRITE)
endforeach()
run_step(${run} "${root}/bin/vlmadm" root set "C:\\MAIL\\")
run_step(${run} "${root}/bin/vlmadm" user add SYSADMIN --new-password-file "${WORK_DIR}/admin-${MODE}.pw")
run_step(${run} "${hello}" add JSMITH "${WORK_DIR}/admin-${MODE}.pw" "${WORK_DIR}/user-${MODE}.pw")
run_step(${run} "${hello}" login JSMITH "${WORK_DIR}/user-${MODE}.pw")
foreach(line "logged in: JSMITH" "mailbox: C:\\MAIL\\JSMITH\\" "profile setting: Greeting=Hello" "logged out")
  string(FIND "${step_output}" "${line}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "expected vlmhello login to print \"${line}\", got:\n${step_output}")
  endif()
endforeach()
