# Keeps a cold build short on a small machine (CI has two cores): every library, test program and program
# that zemb_lean_build() names is compiled in unity batches, with the heavy headers it can see
# precompiled once per target. Which headers those are follows from what the target links (the table
# below), so a new library or test program gets them without an edit here.

option(ZEMB_UNITY_BUILD "Compile each target's sources in batches of ZEMB_UNITY_BATCH_SIZE files" ON)
set(ZEMB_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per unity batch")
option(ZEMB_PRECOMPILE_HEADERS "Precompile the heavy headers each target uses" ON)

# Headers of the standard library that most of our files include.
set(ZEMB_PCH_STD
  <algorithm> <array> <atomic> <chrono> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring> <deque>
  <filesystem> <fstream> <functional> <limits> <list> <map> <memory> <mutex> <optional> <set>
  <shared_mutex> <span> <sstream> <stdexcept> <string> <string_view> <system_error> <thread> <tuple>
  <type_traits> <unordered_map> <unordered_set> <utility> <variant> <vector>)

# dependency=header: a target that can see the dependency's headers (it links the dependency, directly or
# through a public dependency) gets the header precompiled. The order is the order of inclusion.
set(ZEMB_PCH_BY_DEPENDENCY
  pugixml::pugixml=<pugixml.hpp>
  zemb_asio=<asio.hpp>
  zemb_angelscript=<angelscript.h>
  Qt6::Core=<QtCore>
  Qt6::Gui=<QtGui>
  Qt6::Widgets=<QtWidgets>
  Qt6::Test=<QtTest>
  GTest::gtest=<gtest/gtest.h>
  GTest::gmock=<gmock/gmock.h>
  benchmark::benchmark=<benchmark/benchmark.h>)

# Every target whose usage requirements reach `target`: what it links, and what those pass on publicly.
function(_zemb_visible_dependencies target out)
  set(seen)
  get_target_property(pending ${target} LINK_LIBRARIES)
  if(NOT pending)
    set(pending)
  endif()
  while(pending)
    list(POP_FRONT pending item)
    # A private dependency of a static library reaches only the link line, not the compiler.
    if(item MATCHES "^\\$<LINK_ONLY:" OR NOT TARGET "${item}")
      continue()
    endif()
    get_target_property(aliased ${item} ALIASED_TARGET)
    if(aliased)
      list(APPEND seen ${item})
      set(item ${aliased})
    endif()
    if(item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    get_target_property(passed ${item} INTERFACE_LINK_LIBRARIES)
    if(passed)
      list(APPEND pending ${passed})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(_zemb_precompile target)
  # A precompiled header costs about three parses of its headers to build; it pays only from the third
  # translation unit on.
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.(cpp|cxx|cc)$")
  list(LENGTH sources units)
  get_target_property(unity ${target} UNITY_BUILD)
  if(unity AND ZEMB_UNITY_BATCH_SIZE GREATER 0)
    math(EXPR units "(${units} + ${ZEMB_UNITY_BATCH_SIZE} - 1) / ${ZEMB_UNITY_BATCH_SIZE}")
  elseif(unity)
    set(units 1)
  endif()
  if(units LESS 3)
    return()
  endif()
  _zemb_visible_dependencies(${target} dependencies)
  set(headers ${ZEMB_PCH_STD})
  foreach(entry IN LISTS ZEMB_PCH_BY_DEPENDENCY)
    string(REPLACE "=" ";" pair ${entry})
    list(GET pair 0 dependency)
    list(GET pair 1 header)
    if(dependency IN_LIST dependencies)
      list(APPEND headers ${header})
    endif()
  endforeach()
  # C++ only; a ">" inside a generator expression is written $<ANGLE-R>.
  list(TRANSFORM headers REPLACE ">$" "$<ANGLE-R>")
  list(TRANSFORM headers PREPEND "$<$<COMPILE_LANGUAGE:CXX>:")
  list(TRANSFORM headers APPEND ">")
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# Unity batches and precompiled headers for one target. In a unity batch the files of a target share one
# translation unit: names at file scope (anonymous namespaces, static functions, using-directives, macros)
# must differ between the files of a target.
function(zemb_lean_build target)
  if(ZEMB_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ZEMB_UNITY_BATCH_SIZE})
    # A class of a .cpp file with a member of a type from its anonymous namespace is fine; GCC warns about
    # it only because the file is now included by the batch.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  # Deferred to the end of the target's folder, so that links added after this call count too (and the
  # imported targets found there are seen).
  if(ZEMB_PRECOMPILE_HEADERS)
    # (A deferred call reads its arguments when it runs: the name is written into it now.)
    cmake_language(EVAL CODE "cmake_language(DEFER CALL _zemb_precompile [[${target}]])")
  endif()
endfunction()
