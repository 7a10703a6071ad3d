# kov_include_rule(TARGET FORBID prefix... [RESERVE header FOR file...]): the build of TARGET fails
# when a header or source in its folder includes a path that starts with one of the prefixes (e.g.
# `client/commands/`, `asio/`), or when a file of the folder other than the FOR files includes the
# RESERVE header (e.g. the dispatcher's header, which only the dispatcher may include).
# Every library sees the whole tree through one include root, so this check is what turns an
# include across a folder boundary into a build error. The folder's prefixes are also kept in the
# global property KOV_INCLUDE_RULE_<folder as a C identifier>, joined by "|", and its reserved
# header and owners in KOV_INCLUDE_RESERVE_<folder> and KOV_INCLUDE_RESERVED_FOR_<folder>, for the
# tests.
function(kov_include_rule target)
  cmake_parse_arguments(ARG "" "RESERVE" "FORBID;FOR" ${ARGN})
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  string(REPLACE ";" "|" forbid "${ARG_FORBID}")
  string(REPLACE ";" "|" reserved_for "${ARG_FOR}")
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(MAKE_C_IDENTIFIER "${folder}" folder_id)
  set_property(GLOBAL PROPERTY KOV_INCLUDE_RULE_${folder_id} "${forbid}")
  set_property(GLOBAL PROPERTY KOV_INCLUDE_RESERVE_${folder_id} "${ARG_RESERVE}")
  set_property(GLOBAL PROPERTY KOV_INCLUDE_RESERVED_FOR_${folder_id} "${reserved_for}")
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.include_rule)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DDIR=${CMAKE_CURRENT_SOURCE_DIR} -DROOT=${PROJECT_SOURCE_DIR}
            "-DFORBID=${forbid}" "-DRESERVE=${ARG_RESERVE}" "-DRESERVED_FOR=${reserved_for}" -DSTAMP=${stamp} -P ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake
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
