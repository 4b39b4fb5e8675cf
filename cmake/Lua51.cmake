# Lua 5.1 with its state lock, and the tolua++ runtime with locked usertype pushers.
#
# The source is Debian's lua5.1 source package (tools/fetch-lua-source.sh puts it into
# .deps/lua5.1). It is unpacked into the build folder at configure time, Debian's patches
# 0002-0004 and our lua51/lua-state-lock.patch are applied, and the core and standard
# libraries are compiled as C++ (errors unwind as exceptions) with lua51/luauser.h as
# LUA_USER_H, which binds lua_lock/lua_unlock to a recursive mutex per main state.
#
# Targets:
#   brk::lua      the library (static, position independent), the public Lua headers
#   brk::tolua    Debian's tolua++ runtime, its usertype pushers taking the state lock
#   brk_lua_export_symbols(<target>)   links both whole into a program and exports the Lua
#                 and tolua++ API from it, so CEGUI's Lua module binds to them

set(BRK_LUA_SOURCE_DIR "${PROJECT_SOURCE_DIR}/.deps/lua5.1" CACHE PATH "folder with Debian's lua5.1 source package")
file(GLOB _brk_lua_orig "${BRK_LUA_SOURCE_DIR}/lua5.1_*.orig.tar.gz")
file(GLOB _brk_lua_deb "${BRK_LUA_SOURCE_DIR}/lua5.1_*.debian.tar.xz")
if(NOT _brk_lua_orig OR NOT _brk_lua_deb)
  message(FATAL_ERROR "Lua 5.1 source package not found in ${BRK_LUA_SOURCE_DIR}: run tools/fetch-lua-source.sh")
endif()

set(_brk_lua_root "${PROJECT_BINARY_DIR}/_deps/lua5.1")
set(_brk_lua_src "${_brk_lua_root}/lua-5.1.5/src")
set(_brk_lua_patch "${CMAKE_CURRENT_LIST_DIR}/lua51/lua-state-lock.patch")
file(SHA256 "${_brk_lua_patch}" _brk_lua_patch_hash)
set(_brk_lua_stamp "${_brk_lua_root}/.patched-${_brk_lua_patch_hash}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_brk_lua_patch}")

if(NOT EXISTS "${_brk_lua_stamp}")
  find_program(BRK_PATCH_EXECUTABLE patch REQUIRED)
  file(REMOVE_RECURSE "${_brk_lua_root}")
  file(MAKE_DIRECTORY "${_brk_lua_root}")
  file(ARCHIVE_EXTRACT INPUT "${_brk_lua_orig}" DESTINATION "${_brk_lua_root}")
  file(ARCHIVE_EXTRACT INPUT "${_brk_lua_deb}" DESTINATION "${_brk_lua_root}")
  foreach(p 0002-module_paths.patch 0003-extern_C.patch 0004-Fix-stack-overflow-in-vararg-functions.patch)
    execute_process(COMMAND ${BRK_PATCH_EXECUTABLE} -p1 -s -i "${_brk_lua_root}/debian/patches/${p}"
                    WORKING_DIRECTORY "${_brk_lua_root}/lua-5.1.5" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "Lua 5.1: patch ${p} failed")
    endif()
  endforeach()
  execute_process(COMMAND ${BRK_PATCH_EXECUTABLE} -p1 -s -i "${_brk_lua_patch}"
                  WORKING_DIRECTORY "${_brk_lua_root}/lua-5.1.5" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "Lua 5.1: lua-state-lock.patch failed")
  endif()
  # Debian's build generates this header for its module paths (patch 0002).
  file(WRITE "${_brk_lua_src}/lua5.1-deb-multiarch.h"
       "#define DEB_HOST_MULTIARCH \"${CMAKE_LIBRARY_ARCHITECTURE}\"\n")
  # The public headers, as Debian installs them.
  file(MAKE_DIRECTORY "${_brk_lua_root}/include")
  foreach(h lua.h luaconf.h lualib.h lauxlib.h lua5.1-deb-multiarch.h)
    file(COPY "${_brk_lua_src}/${h}" DESTINATION "${_brk_lua_root}/include")
  endforeach()
  file(COPY "${_brk_lua_root}/lua-5.1.5/etc/lua.hpp" DESTINATION "${_brk_lua_root}/include")
  file(TOUCH "${_brk_lua_stamp}")
endif()

set(_brk_lua_core lapi lcode ldebug ldo ldump lfunc lgc llex lmem lobject lopcodes lparser
    lstate lstring ltable ltm lundump lvm lzio
    lauxlib lbaselib ldblib liolib lmathlib loslib ltablib lstrlib loadlib linit)
set(_brk_lua_sources "${CMAKE_CURRENT_LIST_DIR}/lua51/luamutex.cpp")
foreach(f ${_brk_lua_core})
  list(APPEND _brk_lua_sources "${_brk_lua_src}/${f}.c")
endforeach()
set_source_files_properties(${_brk_lua_sources} PROPERTIES LANGUAGE CXX)

add_library(brk_lua STATIC ${_brk_lua_sources})
target_include_directories(brk_lua SYSTEM PUBLIC "${_brk_lua_root}/include")
target_include_directories(brk_lua PRIVATE "${_brk_lua_src}" "${CMAKE_CURRENT_LIST_DIR}/lua51")
target_compile_definitions(brk_lua PRIVATE LUA_USE_LINUX "LUA_USER_H=\"luauser.h\"")
# Lua 5.1 counts on signed integers wrapping (ltable.c takes 1 from a key of -2^31).
target_compile_options(brk_lua PRIVATE -w -fwrapv)
target_link_libraries(brk_lua PUBLIC ${CMAKE_DL_LIBS} m Threads::Threads)
add_library(brk::lua ALIAS brk_lua)

# tolua++: Debian's static runtime with tolua_push.o's four usertype pushers, three type checks
# of tolua_is.o and tolua_event.o's tolua_classevents renamed; lua51/tolua_adapt.cpp wraps them
# (the pushers and checks take the state lock; class tables accept new fields).
find_program(TOLUAPP_EXECUTABLE tolua++5.1 REQUIRED)
find_library(TOLUAPP_LIBRARY NAMES libtolua++5.1.a tolua++5.1 REQUIRED)
find_path(TOLUAPP_INCLUDE_DIR tolua++.h REQUIRED)
find_program(BRK_OBJCOPY_EXECUTABLE NAMES ${CMAKE_OBJCOPY} objcopy REQUIRED)
set(_brk_tolua_dir "${PROJECT_BINARY_DIR}/_deps/tolua")
set(_brk_tolua_objs tolua_event.o tolua_is.o tolua_map.o tolua_push.o tolua_to.o)
set(_brk_tolua_outputs)
foreach(o ${_brk_tolua_objs})
  list(APPEND _brk_tolua_outputs "${_brk_tolua_dir}/${o}")
endforeach()
set(_brk_tolua_renames)
foreach(s tolua_pushusertype tolua_pushusertype_and_takeownership tolua_pushfieldusertype
          tolua_pushfieldusertype_and_takeownership)
  list(APPEND _brk_tolua_renames --redefine-sym ${s}=brk_unlocked_${s})
endforeach()
add_custom_command(
  OUTPUT ${_brk_tolua_outputs}
  COMMAND ${CMAKE_COMMAND} -E make_directory "${_brk_tolua_dir}"
  COMMAND ${CMAKE_AR} x "${TOLUAPP_LIBRARY}"
  COMMAND ${BRK_OBJCOPY_EXECUTABLE} ${_brk_tolua_renames} tolua_push.o
  COMMAND ${BRK_OBJCOPY_EXECUTABLE} --redefine-sym tolua_classevents=brk_unlocked_tolua_classevents tolua_event.o
  COMMAND ${BRK_OBJCOPY_EXECUTABLE} --redefine-sym tolua_isusertype=brk_unlocked_tolua_isusertype
          --redefine-sym tolua_isusertable=brk_unlocked_tolua_isusertable
          --redefine-sym tolua_isvaluenil=brk_unlocked_tolua_isvaluenil tolua_is.o
  WORKING_DIRECTORY "${_brk_tolua_dir}"
  DEPENDS "${TOLUAPP_LIBRARY}"
  COMMENT "tolua++ runtime: renaming the adapted functions"
  VERBATIM)
set_source_files_properties(${_brk_tolua_outputs} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
add_library(brk_tolua STATIC "${CMAKE_CURRENT_LIST_DIR}/lua51/tolua_adapt.cpp" ${_brk_tolua_outputs})
target_include_directories(brk_tolua SYSTEM PUBLIC "${TOLUAPP_INCLUDE_DIR}")
target_include_directories(brk_tolua PRIVATE "${CMAKE_CURRENT_LIST_DIR}/lua51")
target_link_libraries(brk_tolua PUBLIC brk_lua)
add_library(brk::tolua ALIAS brk_tolua)

# brk_tolua_package(<target> <name> <pkg file> [DEPENDS files...]): generates
# tolua_<name>_open from the .pkg at build time into the build folder and adds it to target.
# The generator runs with the hooks of lua51/tolua_hooks.lua.
set(BRK_TOLUA_HOOKS "${CMAKE_CURRENT_LIST_DIR}/lua51/tolua_hooks.lua")
function(brk_tolua_package target name pkg)
  cmake_parse_arguments(P "" "" "DEPENDS" ${ARGN})
  set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/tolua_${name}")
  set(out_cpp "${out_dir}/tolua_${name}.cpp")
  set(out_h "${out_dir}/tolua_${name}.h")
  get_filename_component(pkg_dir "${pkg}" DIRECTORY)
  add_custom_command(
    OUTPUT "${out_cpp}" "${out_h}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${out_dir}"
    COMMAND ${TOLUAPP_EXECUTABLE} -n ${name} -L "${BRK_TOLUA_HOOKS}" -o "${out_cpp}" -H "${out_h}" "${pkg}"
    WORKING_DIRECTORY "${pkg_dir}"
    DEPENDS "${pkg}" "${BRK_TOLUA_HOOKS}" ${P_DEPENDS}
    COMMENT "tolua++: ${name} bindings"
    VERBATIM)
  target_sources(${target} PRIVATE "${out_cpp}")
  set_source_files_properties("${out_cpp}" PROPERTIES COMPILE_OPTIONS "-w")
  target_include_directories(${target} PRIVATE "${out_dir}")
endfunction()

# Links the Lua library and the tolua++ runtime whole into a program and exports their API
# (and luamutex_*) from it: CEGUI's Lua module and its private tolua++ copy then bind to
# them, and Debian's liblua5.1.so.0, still loaded as the module's dependency, is unused.
set(BRK_LUA_DYNAMIC_LIST "${CMAKE_CURRENT_LIST_DIR}/lua51/lua-exports.list")
# Every program with our Lua exports its API: shared libraries loaded with it (CEGUI's Lua
# module, tolua++) must bind to it, not to Debian's liblua5.1.so.0. GNU ld exports what those
# libraries name on its own; lld only exports what the list names.
target_link_options(brk_lua INTERFACE "LINKER:--dynamic-list=${BRK_LUA_DYNAMIC_LIST}")
function(brk_lua_export_symbols target)
  target_link_options(${target} PRIVATE
    "SHELL:-Wl,--whole-archive $<TARGET_FILE:brk_lua> $<TARGET_FILE:brk_tolua> -Wl,--no-whole-archive")
  add_dependencies(${target} brk_lua brk_tolua)
  target_link_libraries(${target} PRIVATE brk_tolua brk_lua)
endfunction()
