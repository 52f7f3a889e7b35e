# Shared build settings for every target of the project.
include(GNUInstallDirs)
include(GoogleTest)

set(ZS_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
if(ZS_WERROR)
  list(APPEND ZS_WARNINGS -Werror)
endif()

# A fuzz build instruments all project code, so the fuzzers see coverage in the decoders they
# exercise, not only in their own source file.
if(ZS_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(ZS_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# --- Header layering ----------------------------------------------------------------------------
# No target sees the source root. Public headers are linked into one tree in the build folder
# (ZS_PUBLIC_INCLUDE_DIR); a header under a facade folder, a detail/ folder or named *Impl.h is
# private: it is linked only into the private tree of the library whose sources sit next to it, so
# any other folder's #include of it fails to compile. Headers under tests/, bench/ and fuzz/ form a third
# tree that only tests, test-support libraries, benchmarks and fuzzers see.
set(ZS_PUBLIC_INCLUDE_DIR ${CMAKE_BINARY_DIR}/include)
set(ZS_TEST_INCLUDE_DIR ${CMAKE_BINARY_DIR}/include-tests)
set(ZS_PRIVATE_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/include-private)
# Folders whose headers wrap a third-party library; only their own library may include them.
set(ZS_FACADE_DIRS
  engine/physics/bullet
  engine/nav/detour
  engine/platform/sdl
  engine/audio/sdl
  engine/render/gl
  engine/ui/imgui
  net/enet
  backend/storage)

function(_zs_is_private_header rel out)
  set(private FALSE)
  get_filename_component(dir ${rel} DIRECTORY)
  if(dir IN_LIST ZS_FACADE_DIRS OR rel MATCHES "(^|/)detail/" OR rel MATCHES "Impl\\.h$")
    set(private TRUE)
  endif()
  set(${out} ${private} PARENT_SCOPE)
endfunction()

# zs_header_trees()
# Builds the public and test trees at configure time from every top-level folder of the source
# tree (a folder of headers only counts too); new or removed headers re-run the configuration
# (CONFIGURE_DEPENDS).
function(zs_header_trees)
  file(REMOVE_RECURSE ${ZS_PUBLIC_INCLUDE_DIR} ${ZS_TEST_INCLUDE_DIR} ${ZS_PRIVATE_INCLUDE_ROOT})
  file(GLOB top RELATIVE ${CMAKE_SOURCE_DIR} LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/*)
  set(folders "")
  foreach(folder ${top})
    if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${folder} AND NOT folder MATCHES "^(build.*|\\..*|cmake)$"
       AND NOT EXISTS ${CMAKE_SOURCE_DIR}/${folder}/CMakeCache.txt)
      list(APPEND folders ${folder})
    endif()
  endforeach()
  set(private_headers "")
  foreach(folder ${folders})
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}
         ${CMAKE_SOURCE_DIR}/${folder}/*.h)
    foreach(rel ${headers})
      if(folder STREQUAL "tests" OR folder STREQUAL "bench" OR folder STREQUAL "fuzz")
        set(tree ${ZS_TEST_INCLUDE_DIR})
      else()
        _zs_is_private_header(${rel} private)
        if(private)
          list(APPEND private_headers ${rel})
          continue()
        endif()
        set(tree ${ZS_PUBLIC_INCLUDE_DIR})
      endif()
      get_filename_component(dir ${tree}/${rel} DIRECTORY)
      file(MAKE_DIRECTORY ${dir})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${rel} ${tree}/${rel} SYMBOLIC)
    endforeach()
  endforeach()
  set_property(GLOBAL PROPERTY ZS_PRIVATE_HEADERS "${private_headers}")
endfunction()

# Links the private headers that sit in the folders of a library's sources into its own tree.
function(_zs_private_tree name)
  set(tree ${ZS_PRIVATE_INCLUDE_ROOT}/${name})
  file(MAKE_DIRECTORY ${tree})
  get_property(private_headers GLOBAL PROPERTY ZS_PRIVATE_HEADERS)
  set(dirs "")
  foreach(src ${ARGN})
    get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${abs})
    get_filename_component(dir ${rel} DIRECTORY)
    list(APPEND dirs ${dir})
  endforeach()
  foreach(rel ${private_headers})
    get_filename_component(dir ${rel} DIRECTORY)
    if(dir IN_LIST dirs)
      get_filename_component(linkdir ${tree}/${rel} DIRECTORY)
      file(MAKE_DIRECTORY ${linkdir})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${rel} ${tree}/${rel} SYMBOLIC)
    endif()
  endforeach()
endfunction()

# zs_private_access(TARGET LIBRARY...)
# Lets TARGET (a test or a benchmark) include the private headers of LIBRARY; keep it explicit.
function(zs_private_access target)
  foreach(lib ${ARGN})
    if(NOT TARGET ${lib})
      message(FATAL_ERROR "zs_private_access(${target}): no library ${lib}")
    endif()
    target_include_directories(${target} PRIVATE ${ZS_PRIVATE_INCLUDE_ROOT}/${lib})
  endforeach()
endfunction()

# Include paths and warnings of every project target. Code under tests/ and bench/ also sees the
# test headers.
function(_zs_project_target name scope)
  target_include_directories(${name} ${scope} ${ZS_PUBLIC_INCLUDE_DIR})
  file(RELATIVE_PATH here ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(here MATCHES "^(tests|bench|fuzz)(/|$)")
    target_include_directories(${name} ${scope} ${ZS_TEST_INCLUDE_DIR})
  endif()
  target_compile_options(${name} PRIVATE ${ZS_WARNINGS})
endfunction()

# zs_library(NAME SOURCES... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A static library of project code with the project's warnings. Its own private headers (facade
# folder, detail/, *Impl.h next to its sources) are visible to it alone.
function(zs_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  set(sources ${ARG_SOURCES} ${ARG_UNPARSED_ARGUMENTS})
  add_library(${name} STATIC ${sources})
  _zs_project_target(${name} PUBLIC)
  _zs_private_tree(${name} ${sources})
  target_include_directories(${name} PRIVATE ${ZS_PRIVATE_INCLUDE_ROOT}/${name})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()

# zs_program(NAME SOURCES... [LIBS ...] [PRIVATE_ACCESS lib...])
# An executable of project code (programs, benchmarks that print figures, small tools).
function(zs_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PRIVATE_ACCESS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${ARG_UNPARSED_ARGUMENTS})
  _zs_project_target(${name} PRIVATE)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  zs_private_access(${name} ${ARG_PRIVATE_ACCESS})
endfunction()

# zs_test(NAME SOURCES... LIBS ... [PRIVATE_ACCESS lib...] [TIMEOUT s] [LABELS ...])
# A GoogleTest executable registered with CTest, one test per test case.
function(zs_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS;PRIVATE_ACCESS" ${ARGN})
  zs_program(${name} ${ARG_SOURCES} ${ARG_UNPARSED_ARGUMENTS}
             LIBS ${ARG_LIBS} zs_test_support GTest::gtest GTest::gtest_main GTest::gmock
             PRIVATE_ACCESS ${ARG_PRIVATE_ACCESS})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  # Tests find the tree and the built programs through these (ZS_BINARY_DIR "/app/zs-roomd").
  target_compile_definitions(${name} PRIVATE ZS_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                             ZS_BINARY_DIR="${CMAKE_BINARY_DIR}")
  set(props TIMEOUT ${ARG_TIMEOUT})
  if(ARG_LABELS)
    list(APPEND props LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()

# zs_bench(NAME SOURCES... LIBS ...)
# A Google Benchmark program under bench/; not run by the tests.
function(zs_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PRIVATE_ACCESS" ${ARGN})
  zs_program(${name} ${ARG_SOURCES} ${ARG_UNPARSED_ARGUMENTS} LIBS ${ARG_LIBS} benchmark::benchmark
             PRIVATE_ACCESS ${ARG_PRIVATE_ACCESS})
endfunction()

# zs_fuzzer(NAME SOURCES... LIBS ... [PRIVATE_ACCESS lib...])
# A libFuzzer target (clang only); run it by hand: build-fuzz/fuzz/<dir>/NAME corpus/
function(zs_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PRIVATE_ACCESS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${ARG_UNPARSED_ARGUMENTS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_include_directories(${name} PRIVATE ${ZS_PUBLIC_INCLUDE_DIR} ${ZS_TEST_INCLUDE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  zs_private_access(${name} ${ARG_PRIVATE_ACCESS})
endfunction()

# zs_content_tree()
# The content the programs read at run time, where they look for it next to their executable:
# build/share/zsurvive links to the checkout's content folders, as PREFIX/share/zsurvive holds
# them once installed (see ZsPackaging.cmake and engine/core/ContentDir.h).
set(ZS_CONTENT_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/zsurvive)
set(ZS_CONTENT_FOLDERS scenes title)
function(zs_content_tree)
  set(tree ${CMAKE_BINARY_DIR}/share/zsurvive)
  file(MAKE_DIRECTORY ${tree})
  foreach(folder ${ZS_CONTENT_FOLDERS})
    file(REMOVE ${tree}/${folder})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/content/${folder} ${tree}/${folder} SYMBOLIC)
  endforeach()
endfunction()

# zs_add_subfolders()
# Adds every subfolder of the current folder that has a CMakeLists.txt (bench/, fuzz/, tools/).
macro(zs_add_subfolders)
  file(GLOB _zs_children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(_zs_child ${_zs_children})
    if(IS_DIRECTORY ${_zs_child} AND EXISTS ${_zs_child}/CMakeLists.txt)
      add_subdirectory(${_zs_child})
    endif()
  endforeach()
endmacro()
