# kov_include_rule(TARGET FORBID prefix...): the build of TARGET fails when a header or source in
# its folder includes a path that starts with one of the prefixes (e.g. `client/commands/`, `asio/`).
# Every library sees the whole tree through one include root, so this check is what turns an
# include across a folder boundary into a build error. The folder's prefixes are also kept in the
# global property KOV_INCLUDE_RULE_<folder as a C identifier>, joined by "|", for the tests.
function(kov_include_rule target)
  cmake_parse_arguments(ARG "" "" "FORBID" ${ARGN})
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  string(REPLACE ";" "|" forbid "${ARG_FORBID}")
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(MAKE_C_IDENTIFIER "${folder}" folder_id)
  set_property(GLOBAL PROPERTY KOV_INCLUDE_RULE_${folder_id} "${forbid}")
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.include_rule)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DDIR=${CMAKE_CURRENT_SOURCE_DIR} -DROOT=${PROJECT_SOURCE_DIR}
            "-DFORBID=${forbid}" -DSTAMP=${stamp} -P ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake
    DEPENDS ${files} ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake
    COMMENT "Checking the includes of ${target}"
    VERBATIM)
  get_target_property(target_dir ${target} SOURCE_DIR)
  if(target_dir STREQUAL CMAKE_CURRENT_SOURCE_DIR)
    target_sources(${target} PRIVATE ${stamp})
  else()
    # A custom command runs only for targets of its own folder; a library made in a parent folder
    # (kov_tui_app) waits for the check through a custom target.
    add_custom_target(${target}_include_rule_${folder_id} DEPENDS ${stamp})
    add_dependencies(${target} ${target}_include_rule_${folder_id})
  endif()
endfunction()
