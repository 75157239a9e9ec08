# A developer's option: the layers as shared libraries, so a change in one
# relinks that library instead of every test program. scripts/build turns it
# on for a developer; CI (and a plain cmake) builds static programs that stand
# alone.
option(LEDVIK_SHARED_LIBS "Build the layers as shared libraries (development only)" OFF)
if(LEDVIK_SHARED_LIBS)
  # A program is not linked again when only a shared library it uses was: an
  # edit in a data .cpp relinks libdata.so and nothing else, and the programs
  # load the new one. A header change recompiles and relinks its users anyway.
  set(CMAKE_LINK_DEPENDS_NO_SHARED ON)
endif()

# scripts/sanitize's build: every library and program checked by
# AddressSanitizer (with its leak checker) and UndefinedBehaviorSanitizer. An
# undefined operation ends the program as a memory error does, so the test
# that met it fails.
option(LEDVIK_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer (scripts/sanitize)" OFF)
# The checked programs run a few times slower: their tests get longer.
set(LEDVIK_TEST_TIMEOUT 600)
if(LEDVIK_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  set(LEDVIK_TEST_TIMEOUT 1800)
endif()

# ledvik_library(NAME DIR [EXCLUDE regex] [ONLY regex]) builds every source
# file below DIR (those ONLY matches, when given) into one library (static
# unless LEDVIK_SHARED_LIBS), so new files need no edit here.
function(ledvik_library name dir)
  cmake_parse_arguments(L "" "EXCLUDE;ONLY" "" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${dir}/*.cpp ${dir}/*.h ${dir}/*.qrc)
  if(L_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${L_EXCLUDE}")
  endif()
  if(L_ONLY)
    list(FILTER srcs INCLUDE REGEX "${L_ONLY}")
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

# ledvik_tests(DIR LIBS...) makes one test program per *_test.cpp below DIR,
# linked with LIBS (the layers it tests and a test support library,
# tests/support/CMakeLists.txt); each program is one ctest entry (one suite,
# one database of its own). A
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
    # Widgets for the QApplication of TestMain.cpp.
    target_link_libraries(${exe} PRIVATE ${ARGN} GTest::gtest GTest::gmock Qt6::Widgets)
    target_compile_definitions(${exe} PRIVATE LEDVIK_TEST_SKIP_CODE=${LEDVIK_TEST_SKIP_CODE})
    add_test(NAME ${exe} COMMAND ${exe})
    set_tests_properties(${exe} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${LEDVIK_TEST_TIMEOUT}
                         SKIP_RETURN_CODE ${LEDVIK_TEST_SKIP_CODE})
  endforeach()
endfunction()

# CI's build (scripts/build under CI=true) stops at a compiler warning in the
# project's own code. Only the tree's own source files get -Werror: what moc
# and rcc generate into the build folder, and the headers of Qt, GoogleTest
# and the other libraries (included as system headers), keep warnings as
# warnings. Called once, after every folder has made its targets.
option(LEDVIK_WERROR "Compiler warnings in the project's own sources are errors (CI)" OFF)
function(ledvik_werror_own_sources dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(srcs ${t} SOURCES)
    get_target_property(base ${t} SOURCE_DIR)
    foreach(s ${srcs})
      if(s MATCHES "^\\$<" OR NOT s MATCHES "\\.(c|cpp)$")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY ${base} NORMALIZE OUTPUT_VARIABLE file)
      cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${file} NORMALIZE own)
      cmake_path(IS_PREFIX PROJECT_BINARY_DIR ${file} NORMALIZE generated)
      if(NOT own OR generated)
        continue()
      endif()
      get_property(options SOURCE ${file} TARGET_DIRECTORY ${t} PROPERTY COMPILE_OPTIONS)
      if(NOT "-Werror" IN_LIST options)
        set_property(SOURCE ${file} TARGET_DIRECTORY ${t} APPEND PROPERTY COMPILE_OPTIONS -Werror)
      endif()
    endforeach()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(d ${subdirs})
    ledvik_werror_own_sources(${d})
  endforeach()
endfunction()
