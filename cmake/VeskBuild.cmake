# Shared build settings: warnings, sanitizers, ccache, wxWidgets targets and the
# helpers every layer and test folder uses.

option(VESK_PCH "Precompile the standard library, wxWidgets and GoogleTest headers" ON)
option(VESK_UNITY "Compile the sources of each library and test folder in batches (unity build)" ON)
option(VESK_TSAN "Build with ThreadSanitizer (instead of VESK_SANITIZE)" OFF)
set(VESK_LINKER "mold" CACHE STRING "Linker for -fuse-ld= (mold, lld, bfd, gold; empty: the compiler's default)")

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # Precompiled headers are cached only with these relaxations; the header is
  # passed with -include, which is what ccache needs to hash it.
  set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
                                  ${CCACHE_PROGRAM})
endif()

# A faster linker: most of a test build's links are big sanitized executables.
if(VESK_LINKER)
  find_program(VESK_LINKER_PROGRAM NAMES ${VESK_LINKER} ld.${VESK_LINKER})
  if(VESK_LINKER_PROGRAM)
    add_link_options(-fuse-ld=${VESK_LINKER})
  else()
    message(STATUS "Linker ${VESK_LINKER} not found: using the compiler's default")
  endif()
endif()

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "" FORCE)
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)

if(VESK_SANITIZE AND VESK_TSAN)
  message(FATAL_ERROR "VESK_SANITIZE and VESK_TSAN exclude each other")
endif()

if(VESK_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(VESK_SANITIZE)
  # GCC's "undefined" leaves out float-to-integer overflow: ask for it too.
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()

if(VESK_FUZZ)
  # Every library gets coverage instrumentation; fuzz/ links the fuzzer itself.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# wxWidgets through wx-config: wx::base (wxBase only, GUI compiled out),
# wx::basexml (wxBase with XML) and wx::gui (core, adv, html, xml, xrc).
find_program(WX_CONFIG NAMES wx-config REQUIRED)
function(vesk_wx_target name cxxargs libargs)
  execute_process(COMMAND ${WX_CONFIG} --cxxflags ${cxxargs}
                  OUTPUT_VARIABLE _cflags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${WX_CONFIG} --libs ${libargs}
                  OUTPUT_VARIABLE _libs OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(_cflags UNIX_COMMAND "${_cflags}")
  separate_arguments(_libs UNIX_COMMAND "${_libs}")
  set(_includes "")
  set(_opts "")
  foreach(f IN LISTS _cflags)
    if(f MATCHES "^-I(.*)")
      list(APPEND _includes "${CMAKE_MATCH_1}")
    elseif(f STREQUAL "-DwxUSE_GUI=0")
      # Added privately by vesk_library to GUI-free layers only, so a GUI
      # target that links them still compiles with the GUI enabled.
    else()
      list(APPEND _opts "${f}")
    endif()
  endforeach()
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${_includes}"   # imported: treated as system headers
    INTERFACE_COMPILE_OPTIONS "${_opts}"
    INTERFACE_LINK_LIBRARIES "${_libs}")
endfunction()
vesk_wx_target(wx::base "base" "base")
vesk_wx_target(wx::basexml "base" "xml,base")
vesk_wx_target(wx::gui "" "xrc,html,adv,xml,core,base")

# vesk_add_layer(dir): adds a layer folder when it exists, so the list above is
# the map of the whole program even before every layer has code.
function(vesk_add_layer dir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endfunction()

# vesk_gui_free(target): compiles the target with wxWidgets' GUI switched off,
# so a GUI header included by mistake fails to build.
function(vesk_gui_free target)
  target_compile_definitions(${target} PRIVATE wxUSE_GUI=0)
endfunction()

# Test code (the test executables, their mains and their precompiled headers)
# is compiled without optimisation: most of a test file is GoogleTest macros
# and fixtures, whose optimised and sanitized code costs twice the compile
# time while the time the tests run is spent in the libraries (optimised as
# the build type says) and in starting processes. Debug information is the
# same as everywhere else. Sanitizers are never switched off for test code:
# an inline function or template that a test and a library both call is
# emitted in both objects and the linker keeps one copy, most often the
# test's, so a check left out of test code is left out of the library too.
# Compile options of test code, after the build type's.
set(VESK_TEST_COMPILE_OPTIONS -O0)
function(vesk_test_code target)
  target_compile_options(${target} PRIVATE ${VESK_TEST_COMPILE_OPTIONS})
endfunction()

# Precompiled headers. A precompiled header is only used by a compile with the
# same flags as the one that made it, so there is one per kind of target, made
# once by a small host library and reused by every target of that kind:
#   vesk_pch_base       GUI-free code: standard library and wxBase (wxUSE_GUI=0)
#   vesk_pch_gui        GUI code: standard library, wxBase and the wx GUI classes
#   vesk_pch_test_base  GUI-free tests: vesk_pch_base's headers and GoogleTest
#   vesk_pch_test_gui   GUI tests: vesk_pch_gui's headers and GoogleTest
# The lists hold only headers from outside the project that most files use: a
# project header in them would rebuild everything whenever it changes.
set(VESK_PCH_STD <algorithm> <array> <atomic> <cmath> <cstddef> <cstdint> <cstdlib> <cstring>
                 <filesystem> <fstream> <functional> <limits> <map> <memory> <mutex> <set> <sstream>
                 <string> <string_view> <utility> <vector>)
set(VESK_PCH_WX_BASE <wx/string.h> <wx/arrstr.h> <wx/event.h> <wx/filename.h> <wx/log.h> <wx/utils.h>)
set(VESK_PCH_WX_GUI <wx/app.h> <wx/bitmap.h> <wx/button.h> <wx/frame.h> <wx/image.h> <wx/menu.h>
                    <wx/msgdlg.h> <wx/sizer.h> <wx/stattext.h>)

# vesk_pch_host(name GUI? TEST?): the host library that makes one precompiled header.
function(vesk_pch_host name gui test)
  if(TARGET ${name})
    return()
  endif()
  set(_src ${PROJECT_BINARY_DIR}/pch/${name}.cpp)
  if(NOT EXISTS ${_src})
    file(WRITE ${_src} "// Host of a shared precompiled header.\n")
  endif()
  add_library(${name} OBJECT ${_src})
  set(_headers ${VESK_PCH_STD} ${VESK_PCH_WX_BASE})
  if(gui)
    target_link_libraries(${name} PRIVATE wx::gui)
    list(APPEND _headers ${VESK_PCH_WX_GUI})
  else()
    target_link_libraries(${name} PRIVATE wx::base)
    vesk_gui_free(${name})
  endif()
  if(test)
    vesk_test_code(${name})
    target_link_libraries(${name} PRIVATE GTest::gtest)
    list(APPEND _headers <gtest/gtest.h>)
  endif()
  target_precompile_headers(${name} PRIVATE ${_headers})
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # Without time stamps of the headers in it, so ccache can hand it out.
    target_compile_options(${name} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  endif()
endfunction()

# vesk_use_pch(target [GUI] [TEST]): the target's sources start from the
# shared precompiled header of their kind. Call after the target's wx library
# and, for GUI-free targets, vesk_gui_free.
function(vesk_use_pch target)
  cmake_parse_arguments(A "GUI;TEST" "" "" ${ARGN})
  if(NOT VESK_PCH)
    return()
  endif()
  set(host vesk_pch)
  if(A_TEST)
    string(APPEND host _test)
  endif()
  if(A_GUI)
    string(APPEND host _gui)
  else()
    string(APPEND host _base)
  endif()
  vesk_pch_host(${host} "${A_GUI}" "${A_TEST}")
  target_precompile_headers(${target} REUSE_FROM ${host})
endfunction()

# vesk_unity(target): compiles the target's sources in batches of a few files
# each, so the headers and the templates they instantiate are compiled once
# per batch rather than once per file. Each file's names must not clash with
# another's in its folder (anonymous namespaces included); a file that must
# stand alone gets the source property SKIP_UNITY_BUILD_INCLUSION.
function(vesk_unity target)
  if(VESK_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  endif()
endfunction()

# vesk_library(name LIBS ...): a static library of every .cpp in the calling
# folder (subfolders included, except those that are layers of their own with
# a CMakeLists.txt); headers are included from external/ and src/.
# A library that does not link wx::gui is GUI-free.
function(vesk_library name)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB_RECURSE _layers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(_layer IN LISTS _layers)
    get_filename_component(_dir ${_layer} DIRECTORY)
    list(FILTER _src EXCLUDE REGEX "^${_dir}/")
  endforeach()
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/external ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_LIBS})
  vesk_unity(${name})
  if("wx::gui" IN_LIST A_LIBS)
    vesk_use_pch(${name} GUI)
  else()
    vesk_gui_free(${name})
    vesk_use_pch(${name})
  endif()
endfunction()

# Every name a target of this build links is a target of this configuration or
# a library found on this machine; anything else stops the configure. CMake
# itself passes an unknown name to the linker as -l<name>, which fails only at
# the link, and only in the modes that build that target: a benchmark linking
# a helper that only the test build defines configures in the bench mode and
# fails when it is built. A library found must also come with what the set-up
# of this build's mode installs (VESK_SETUP_MODE): a benchmark linking a
# library that only the test mode installs would configure on a machine set
# up for the tests and fail on one set up for the benchmarks alone. Runs once
# every folder has added its targets.
set(VESK_SETUP_MODE "" CACHE STRING
    "The mode of scripts/setup.sh this build folder is for (scripts/configure-mode.sh sets it)")
function(vesk_check_link_items)
  set_property(GLOBAL PROPERTY VESK_UNKNOWN_LINKS "")
  set_property(GLOBAL PROPERTY VESK_UNINSTALLED_LINKS "")
  vesk_check_links_of_folder(${CMAKE_SOURCE_DIR} "")
  get_property(_unknown GLOBAL PROPERTY VESK_UNKNOWN_LINKS)
  if(_unknown)
    list(JOIN _unknown "\n  " _text)
    message(SEND_ERROR "Names linked that are no target of this configuration and no library on this machine:\n"
                       "  ${_text}")
  endif()
  get_property(_uninstalled GLOBAL PROPERTY VESK_UNINSTALLED_LINKS)
  if(_uninstalled)
    list(JOIN _uninstalled "\n  " _text)
    message(SEND_ERROR "Libraries linked that this machine has and that scripts/setup.sh ${VESK_SETUP_MODE} "
                       "does not install:\n  ${_text}")
  endif()
endfunction()
# The Debian packages a machine set up for this build's mode has: those that
# scripts/setup.sh installs for the mode (it prints them) and every package
# they depend on, as this machine has them. Empty where the machine has no
# Debian package tools: then the mode's libraries are not known.
function(vesk_mode_packages out)
  get_property(_known GLOBAL PROPERTY VESK_MODE_PACKAGES SET)
  if(NOT _known)
    set(_closure "")
    find_program(_apt_cache apt-cache NO_CACHE)
    if(_apt_cache)
      execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/setup.sh packages ${VESK_SETUP_MODE}
                      OUTPUT_VARIABLE _packages ERROR_VARIABLE _error RESULT_VARIABLE _status)
      if(NOT _status EQUAL 0)
        message(FATAL_ERROR "scripts/setup.sh packages ${VESK_SETUP_MODE} failed: ${_error}")
      endif()
      string(REGEX REPLACE "[ \t\r\n]+" ";" _packages "${_packages}")
      list(REMOVE_ITEM _packages "")
      # Only what setup.sh's apt-get install brings: the dependencies, not
      # the recommended packages. Each package of the tree starts a line;
      # the lines of its dependencies follow, indented.
      execute_process(COMMAND ${_apt_cache} depends --recurse --installed --no-recommends --no-suggests
                              --no-conflicts --no-breaks --no-replaces --no-enhances ${_packages}
                      OUTPUT_VARIABLE _tree ERROR_QUIET)
      string(REPLACE "\n" ";" _lines "${_tree}")
      foreach(_line IN LISTS _lines)
        if(_line MATCHES "^[^ <]")
          list(APPEND _closure ${_line})
        endif()
      endforeach()
      list(REMOVE_DUPLICATES _closure)
    endif()
    set_property(GLOBAL PROPERTY VESK_MODE_PACKAGES "${_closure}")
  endif()
  get_property(_closure GLOBAL PROPERTY VESK_MODE_PACKAGES)
  set(${out} "${_closure}" PARENT_SCOPE)
endfunction()
# The packages that installed a library file (its path as found, the file it
# leads to, and each under /usr and outside it, since Debian 12 merges /lib
# into /usr/lib and a package may name either); empty for a file of no
# package.
function(vesk_library_owners path out)
  file(REAL_PATH ${path} _real)
  set(_paths "")
  foreach(_path IN ITEMS ${path} ${_real})
    list(APPEND _paths ${_path})
    if(_path MATCHES "^/usr(/(lib|lib64|lib32)/.*)$")
      list(APPEND _paths ${CMAKE_MATCH_1})
    elseif(_path MATCHES "^/(lib|lib64|lib32)/")
      list(APPEND _paths /usr${_path})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES _paths)
  set(_owners "")
  find_program(_dpkg_query dpkg-query NO_CACHE)
  if(_dpkg_query)
    # "package[:arch][, package[:arch]...]: path", one line per path it
    # knows (and lines of diversions, which name no owner).
    execute_process(COMMAND ${_dpkg_query} -S ${_paths} OUTPUT_VARIABLE _found ERROR_QUIET)
    string(REPLACE "\n" ";" _lines "${_found}")
    foreach(_line IN LISTS _lines)
      string(FIND "${_line}" ": /" _at)
      if(_at GREATER 0 AND NOT _line MATCHES "^diversion ")
        string(SUBSTRING "${_line}" 0 ${_at} _named)
        string(REPLACE ", " ";" _named "${_named}")
        list(TRANSFORM _named REPLACE ":.*$" "")
        list(APPEND _owners ${_named})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES _owners)
  endif()
  set(${out} "${_owners}" PARENT_SCOPE)
endfunction()
# The links of one folder's targets and, recursively, of its subfolders'.
# Imported targets are seen in the folder that imports them and below it.
function(vesk_check_links_of_folder dir imported)
  get_property(_own DIRECTORY ${dir} PROPERTY IMPORTED_TARGETS)
  list(APPEND imported ${_own})
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(_target IN LISTS _targets)
    set(_items "")
    foreach(_property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(_list ${_target} ${_property})
      # A static library's private links are in both, the second as $<LINK_ONLY:name>.
      list(TRANSFORM _list REPLACE "^\\$<LINK_ONLY:([^$<>]*)>$" "\\1")
      if(_list)
        list(APPEND _items ${_list})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES _items)
    foreach(_item IN LISTS _items)
      # Left alone: other generator expressions, linker flags, paths (found
      # libraries) and the folder marks CMake adds to links made elsewhere.
      if(_item MATCHES "^$|\\$<|^-|/|^::@" OR TARGET "${_item}" OR _item IN_LIST imported)
        continue()
      endif()
      find_library(_found NAMES ${_item} NO_CACHE)
      if(NOT _found)
        set_property(GLOBAL APPEND PROPERTY VESK_UNKNOWN_LINKS "${_target} links ${_item}")
      elseif(VESK_SETUP_MODE)
        vesk_mode_packages(_mode_packages)
        vesk_library_owners(${_found} _owners)
        set(_installed FALSE)
        foreach(_owner IN LISTS _owners)
          if(_owner IN_LIST _mode_packages)
            set(_installed TRUE)
          endif()
        endforeach()
        # Without the package tools nothing is known of the mode: left alone.
        if(NOT _installed AND _mode_packages)
          if(_owners)
            list(JOIN _owners ", " _from)
          else()
            set(_from "no package")
          endif()
          set_property(GLOBAL APPEND PROPERTY VESK_UNINSTALLED_LINKS
                       "${_target} links ${_item}, which the ${VESK_SETUP_MODE} mode does not install (${_found} of ${_from})")
        endif()
      endif()
      unset(_found)
    endforeach()
  endforeach()
  get_property(_subfolders DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(_subfolder IN LISTS _subfolders)
    vesk_check_links_of_folder(${_subfolder} "${imported}")
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL vesk_check_link_items)
