include(${CMAKE_CURRENT_LIST_DIR}/LeanBuild.cmake)

# One static library per folder: every .cpp of the folder (and of the extra folders given) is part of it,
# so adding a file needs no edit here; EXCLUDE names files of the folder that are not (a program's main).
function(zemb_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS;EXCLUDE" ${ARGN})
  set(dirs ${CMAKE_CURRENT_SOURCE_DIR} ${ARG_DIRS})
  set(sources)
  foreach(dir IN LISTS dirs)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  foreach(file IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_compile_options(${name} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    zemb_lean_build(${name})
  else()  # headers only, so far
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# One test program per folder of tests/, each case a CTest test.
function(zemb_test_program name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  # The tests' own code needs no more than -O1, which compiles it in about two thirds of the time; the
  # libraries under test keep their build type's optimisation.
  target_compile_options(${name} PRIVATE -Wall -Wextra -Wno-missing-field-initializers
                                         $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-O1>)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  zemb_lean_build(${name})
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ZEMB_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# A test or benchmark program whose code runs matrix scripts finds the script process where the build put it
# (the program itself looks beside its executable).
function(zemb_uses_script_host target)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/script_host_program.cpp)
  set_source_files_properties(${PROJECT_SOURCE_DIR}/tests/script_host_program.cpp TARGET_DIRECTORY ${target}
                              PROPERTIES COMPILE_DEFINITIONS "ZEMB_SCRIPT_HOST=\"$<TARGET_FILE:zemb_script_host>\"")
  add_dependencies(${target} zemb_script_host)
endfunction()
