# Precompiled headers: the standard library, fmt and asio parsed once per build instead of once per
# batch of sources. Two headers are precompiled, one for the programs and libraries and one that
# adds GoogleTest for the tests; every other target reuses one of them (the flags of a build are the
# same for all its targets, which is what reusing asks). Our own headers are not in them: they
# change too often.
#
# Included before any target is made; kov_precompiled_headers() once every target exists (the end
# of the top-level CMakeLists.txt).

option(KOV_PCH "Precompile the standard library, fmt, asio and GoogleTest headers" ON)
if(KOV_PCH AND NOT KOV_FUZZ)
  # A precompiled header that does not fit a source is an error, not a silent slow build.
  add_compile_options(-Winvalid-pch)
endif()

set(KOV_PCH_HEADERS
  <algorithm> <array> <atomic> <charconv> <chrono> <cstddef> <cstdint> <cstring> <deque>
  <exception> <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional> <set> <span>
  <string> <string_view> <system_error> <thread> <unordered_map> <utility> <variant> <vector>
  <fmt/format.h>
  <asio/any_io_executor.hpp> <asio/awaitable.hpp> <asio/buffer.hpp> <asio/co_spawn.hpp>
  <asio/detached.hpp> <asio/experimental/as_tuple.hpp> <asio/io_context.hpp>
  <asio/local/stream_protocol.hpp> <asio/post.hpp> <asio/steady_timer.hpp> <asio/this_coro.hpp>
  <asio/use_awaitable.hpp>)
set(KOV_PCH_TEST_HEADERS ${KOV_PCH_HEADERS} <gtest/gtest.h> <gmock/gmock.h>)

# Every target defined in `dir` and below it.
function(kov_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    kov_targets_below(${sub} sub_targets)
    list(APPEND targets ${sub_targets})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(kov_precompiled_headers)
  # The fuzz build compiles a handful of sources with clang; nothing to gain there.
  if(NOT KOV_PCH OR KOV_FUZZ)
    return()
  endif()
  set(anchor ${PROJECT_SOURCE_DIR}/cmake/precompiled_anchor.cc)
  add_library(kov_pch OBJECT ${anchor})
  target_precompile_headers(kov_pch PRIVATE ${KOV_PCH_HEADERS})
  find_package(GTest REQUIRED)
  add_library(kov_pch_test OBJECT ${anchor})
  target_link_libraries(kov_pch_test PRIVATE GTest::gtest GTest::gmock)
  target_precompile_headers(kov_pch_test PRIVATE ${KOV_PCH_TEST_HEADERS})

  kov_targets_below(${PROJECT_SOURCE_DIR} targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    get_target_property(dir ${target} SOURCE_DIR)
    if(NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$"
       OR target MATCHES "^kov_pch" OR dir MATCHES "/external$")
      continue()
    endif()
    get_target_property(links ${target} LINK_LIBRARIES)
    if(links MATCHES "GTest::")
      target_precompile_headers(${target} REUSE_FROM kov_pch_test)
    else()
      target_precompile_headers(${target} REUSE_FROM kov_pch)
    endif()
  endforeach()
endfunction()
