# libFuzzer targets. libFuzzer comes with clang and the suite is built by
# gcc, so a fuzz program is compiled by clang from the sources themselves,
# one object per source so that ninja builds them in parallel. Their CTest
# runs are short smoke fuzzes, bounded in runs and in time (the corpus kept in
# the build folder grows from run to run).
# TAVIK_FUZZ is false when clang++ is missing: the targets are then skipped.
# The CTest runs start from a fixed seed so that a test run is repeatable: a
# gate must not fail on the inputs one run happened to draw. Longer or random
# fuzzing is run by hand (-DTAVIK_FUZZ_SEED=0 draws a new seed each run).
find_program(TAVIK_CLANGXX NAMES clang++)
set(TAVIK_FUZZ_SEED 1 CACHE STRING "libFuzzer seed of the CTest fuzz runs (0: a new one each run)")
if(TAVIK_CLANGXX)
  set(TAVIK_FUZZ TRUE)
else()
  set(TAVIK_FUZZ FALSE)
endif()
set(TAVIK_FUZZ_FLAGS -std=c++20 -gline-tables-only -O1 -fsanitize=address,undefined
    -fno-sanitize-recover=undefined)

# What a file reader needs of the system layer: encodings, faults, files
# (whose temporaries' reclaim asks ipc whether their writer lives), paths.
set(TAVIK_FUZZ_SYS_SOURCES)
foreach(name attributes encoding fault files frfr ipc paths sha1)
  list(APPEND TAVIK_FUZZ_SYS_SOURCES ${PROJECT_SOURCE_DIR}/platform/sys/${name}.cpp)
endforeach()

# tavik_fuzz_objects(<var> <prefix> [DEFINES d...] [INCLUDES dir...] SOURCES src...):
# compiles each source for fuzzing into <prefix>/<folder>_<stem>.o of the
# build folder and sets <var> to the objects.
function(tavik_fuzz_objects var prefix)
  cmake_parse_arguments(F "" "" "DEFINES;INCLUDES;SOURCES" ${ARGN})
  set(options)
  foreach(d ${F_DEFINES})
    list(APPEND options -D${d})
  endforeach()
  foreach(i ${PROJECT_SOURCE_DIR} ${F_INCLUDES})
    list(APPEND options -I${i})
  endforeach()
  set(objects)
  foreach(src ${F_SOURCES})
    get_filename_component(dir ${src} DIRECTORY)
    get_filename_component(layer ${dir} NAME)
    get_filename_component(stem ${src} NAME_WE)
    set(obj ${CMAKE_CURRENT_BINARY_DIR}/${prefix}/${layer}_${stem}.o)
    add_custom_command(OUTPUT ${obj}
      COMMAND ${TAVIK_CLANGXX} ${TAVIK_FUZZ_FLAGS} -fsanitize=fuzzer-no-link ${options}
              -MD -MF ${obj}.d -c ${src} -o ${obj}
      DEPENDS ${src} DEPFILE ${obj}.d VERBATIM)
    list(APPEND objects ${obj})
  endforeach()
  set(${var} ${objects} PARENT_SCOPE)
endfunction()

# tavik_fuzz_program(<program> <target> OBJECTS obj... [LIBS -lx...]): links
# the fuzz program <program> in the build folder, built by <target> (ALL).
function(tavik_fuzz_program program target)
  cmake_parse_arguments(F "" "" "OBJECTS;LIBS" ${ARGN})
  add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${program}
    COMMAND ${TAVIK_CLANGXX} ${TAVIK_FUZZ_FLAGS} -fsanitize=fuzzer ${F_OBJECTS} -o ${program} ${F_LIBS}
    DEPENDS ${F_OBJECTS} VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${program})
endfunction()
