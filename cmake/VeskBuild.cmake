# Shared build settings: warnings, sanitizers, ccache, wxWidgets targets and the
# helpers every layer and test folder uses.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "" FORCE)
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)

if(VESK_SANITIZE)
  # GCC's "undefined" leaves out float-to-integer overflow: ask for it too.
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()

option(VESK_TSAN "Build with ThreadSanitizer (for the tests labelled threaded)" OFF)
if(VESK_TSAN)
  if(VESK_SANITIZE)
    message(FATAL_ERROR "VESK_TSAN and VESK_SANITIZE cannot be combined")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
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

# vesk_library(name LIBS ...): a static library of every .cpp in the calling
# folder (subfolders included); headers are included from external/ and src/.
# A library that does not link wx::gui is GUI-free.
function(vesk_library name)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/external ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_LIBS})
  if(NOT "wx::gui" IN_LIST A_LIBS)
    vesk_gui_free(${name})
  endif()
endfunction()
