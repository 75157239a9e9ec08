# A developer's option: the layers as shared libraries, so a change in one
# relinks that library instead of every test program. Off by default and in
# CI, where the programs stand alone.
option(LEDVIK_SHARED_LIBS "Build the layers as shared libraries (development only)" OFF)

# ledvik_library(NAME DIR [EXCLUDE regex] [NO_WIDGETS]) builds every source file
# below DIR into one library (static unless LEDVIK_SHARED_LIBS), so new files
# need no edit here.
function(ledvik_library name dir)
  cmake_parse_arguments(L "" "EXCLUDE" "" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${dir}/*.cpp ${dir}/*.h ${dir}/*.qrc)
  if(L_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${L_EXCLUDE}")
  endif()
  if(NOT srcs)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "// ${name}: nothing here yet\n")
    set(srcs ${stub})
  endif()
  if(LEDVIK_SHARED_LIBS)
    add_library(${name} SHARED ${srcs})
  else()
    add_library(${name} STATIC ${srcs})
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# ledvik_tests(DIR LIBS...) makes one test program per *_test.cpp below DIR;
# each program is one ctest entry (one suite, one database of its own). A
# program that skipped a test and failed none ends with this code, and ctest
# reports it as skipped. (A skip pattern over the output would not do: ctest
# lets it win over a failing exit code.)
set(LEDVIK_TEST_SKIP_CODE 77)
function(ledvik_tests dir)
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  foreach(t ${tests})
    get_filename_component(n ${t} NAME_WE)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${dir})
    string(REPLACE "/" "_" prefix "${rel}")
    set(exe "${prefix}_${n}")
    add_executable(${exe} ${t} ${PROJECT_SOURCE_DIR}/tests/support/main/TestMain.cpp)
    target_link_libraries(${exe} PRIVATE ${ARGN} testsupport GTest::gtest GTest::gmock)
    target_compile_definitions(${exe} PRIVATE LEDVIK_TEST_SKIP_CODE=${LEDVIK_TEST_SKIP_CODE})
    add_test(NAME ${exe} COMMAND ${exe})
    set_tests_properties(${exe} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600
                         SKIP_RETURN_CODE ${LEDVIK_TEST_SKIP_CODE})
  endforeach()
endfunction()
