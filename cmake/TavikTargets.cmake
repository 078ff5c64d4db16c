# tavik_library(<target> <sources>...): a shared library of the suite, with
# hidden visibility and a test comparing its exported symbols with exports.txt
# beside its CMakeLists.txt.
function(tavik_library target)
  add_library(${target} SHARED ${ARGN})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  if(TAVIK_TESTS)
    add_test(NAME ${target}.exports
             COMMAND ${PROJECT_SOURCE_DIR}/cmake/exports.sh
                     $<TARGET_FILE:${target}> ${CMAKE_CURRENT_SOURCE_DIR}/exports.txt)
  endif()
endfunction()

# tavik_test(<target> [ONE_PROCESS] [SERIAL] SOURCES <files>... LIBS <libs>...):
# a GoogleTest binary whose cases CTest runs one process each, each under its
# own $TAVIK_ROOT; with ONE_PROCESS, all its cases in one process under one
# root, for tests that share something costly to start (a browser); with
# SERIAL, its cases run with no other test beside them (they use what every
# session of the machine shares).
function(tavik_test target)
  cmake_parse_arguments(T "ONE_PROCESS;SERIAL" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${T_SOURCES})
  target_link_libraries(${target} PRIVATE tavik_testmain ${T_LIBS}
                        GTest::gtest GTest::gmock)
  target_compile_definitions(${target} PRIVATE
                             TAVIK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # The libraries under test are instrumented; the tests' own code need not
  # be, which halves their compile time.
  if(TAVIK_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=all)
  endif()
  if(T_ONE_PROCESS)
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES TIMEOUT 600 LABELS ${target})
  else()
    set(serie "")
    if(T_SERIAL)
      set(serie RUN_SERIAL TRUE)
    endif()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT 300 LABELS ${target} ${serie})
  endif()
endfunction()
