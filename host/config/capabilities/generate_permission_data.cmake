# Turns the capability files and the scope file into the compiled permission tables of the
# host (a C++ source of plain records), so that nothing about permissions is read at run time.
#
# Script mode: cmake -DCAPABILITY_FILES="a.json|b.json" -DSCOPE_FILE=scopes.json
#                    -DSTORAGE_ORIGIN=https://storage.example -DOUTPUT=permission_list_data.cpp -P this file
cmake_minimum_required(VERSION 3.25)

foreach(_required CAPABILITY_FILES SCOPE_FILE STORAGE_ORIGIN OUTPUT)
  if(NOT DEFINED ${_required})
    message(FATAL_ERROR "permission data: ${_required} is not set")
  endif()
endforeach()

string(REPLACE "|" ";" CAPABILITY_FILES "${CAPABILITY_FILES}")

# The storage origin's host and port. Requests go over https only, and a port in the setting
# narrows them to that port: with a loopback storage host, every other local port (a debugging
# endpoint, the service's plain listener) stays out of reach.
if(NOT STORAGE_ORIGIN MATCHES "^([a-z][a-z0-9+.-]*)://([^/:@]+)(:[0-9]+)?/?$")
  message(FATAL_ERROR "permission data: storage_origin '${STORAGE_ORIGIN}' is not an origin")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL "https")
  message(FATAL_ERROR "permission data: storage_origin '${STORAGE_ORIGIN}' must be https")
endif()
string(TOLOWER "${CMAKE_MATCH_2}" _storage_host)
set(_storage_port "${CMAKE_MATCH_3}")

function(_c_string out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

function(_json_length out json)
  string(JSON _len ERROR_VARIABLE _err LENGTH "${json}" ${ARGN})
  if(_err)
    set(_len 0)
  endif()
  set(${out} ${_len} PARENT_SCOPE)
endfunction()

function(_joined_list out json member)
  _json_length(_n "${json}" ${member})
  set(_items "")
  if(_n GREATER 0)
    math(EXPR _last "${_n} - 1")
    foreach(_i RANGE ${_last})
      string(JSON _item GET "${json}" ${member} ${_i})
      list(APPEND _items "${_item}")
    endforeach()
  endif()
  list(JOIN _items "\\n" _joined)
  set(${out} "${_joined}" PARENT_SCOPE)
endfunction()

# Entries keep the order of the files and, inside a file, the order of its lists; a key granted
# by two files gets two entries, placed together under the key's first position.
set(_keys "")
foreach(_file IN LISTS CAPABILITY_FILES)
  file(READ "${_file}" _cap)
  string(JSON _origin GET "${_cap}" origin)
  if(NOT _origin STREQUAL "local")
    message(FATAL_ERROR "permission data: ${_file}: only the local origin is granted")
  endif()
  _joined_list(_windows "${_cap}" windows)
  _joined_list(_webviews "${_cap}" webviews)
  string(JSON _groups LENGTH "${_cap}" permissions)
  math(EXPR _last_group "${_groups} - 1")
  foreach(_g RANGE ${_last_group})
    string(JSON _service GET "${_cap}" permissions ${_g} service)
    string(JSON _count LENGTH "${_cap}" permissions ${_g} commands)
    math(EXPR _last_command "${_count} - 1")
    foreach(_c RANGE ${_last_command})
      string(JSON _type TYPE "${_cap}" permissions ${_g} commands ${_c})
      set(_scope -1)
      if(_type STREQUAL "OBJECT")
        string(JSON _command GET "${_cap}" permissions ${_g} commands ${_c} name)
        string(JSON _scope GET "${_cap}" permissions ${_g} commands ${_c} scope)
      else()
        string(JSON _command GET "${_cap}" permissions ${_g} commands ${_c})
      endif()
      set(_key "plugin:${_service}|${_command}")
      string(MD5 _id "${_key}")
      if(NOT DEFINED _entries_${_id})
        list(APPEND _keys "${_key}")
        set(_entries_${_id} "")
      endif()
      _c_string(_ckey "${_key}")
      _c_string(_cwin "${_windows}")
      _c_string(_cweb "${_webviews}")
      string(APPEND _entries_${_id} "    {${_ckey}, ${_cwin}, ${_cweb}, true, ${_scope}},\n")
    endforeach()
  endforeach()
endforeach()

set(_entry_rows "")
foreach(_key IN LISTS _keys)
  string(MD5 _id "${_key}")
  string(APPEND _entry_rows "${_entries_${_id}}")
endforeach()
list(LENGTH _keys _key_count)

# Scope values stay JSON texts; the host parses them once when it builds the list.
file(READ "${SCOPE_FILE}" _scopes)
set(_scope_rows "")
function(_scope_values rows_var json path_prefix id service)
  set(_rows "${${rows_var}}")
  foreach(_kind allow deny)
    _json_length(_n "${json}" ${path_prefix} ${_kind})
    if(_n GREATER 0)
      math(EXPR _last "${_n} - 1")
      foreach(_i RANGE ${_last})
        string(JSON _value GET "${json}" ${path_prefix} ${_kind} ${_i})
        string(REPLACE "$STORAGE_HOST" "${_storage_host}" _value "${_value}")
        string(REPLACE "$STORAGE_PORT" "${_storage_port}" _value "${_value}")
        string(REGEX REPLACE "[\n\r]+ *" "" _value "${_value}")
        _c_string(_cvalue "${_value}")
        _c_string(_cservice "${service}")
        if(_kind STREQUAL "allow")
          set(_allow true)
        else()
          set(_allow false)
        endif()
        string(APPEND _rows "    {${id}, ${_cservice}, ${_allow}, ${_cvalue}},\n")
      endforeach()
    endif()
  endforeach()
  set(${rows_var} "${_rows}" PARENT_SCOPE)
endfunction()

string(JSON _n LENGTH "${_scopes}" command_scopes)
math(EXPR _last "${_n} - 1")
foreach(_i RANGE ${_last})
  string(JSON _id GET "${_scopes}" command_scopes ${_i} id)
  string(JSON _entry GET "${_scopes}" command_scopes ${_i})
  _scope_values(_scope_rows "${_entry}" "" ${_id} "")
endforeach()
string(JSON _n LENGTH "${_scopes}" service_scopes)
math(EXPR _last "${_n} - 1")
foreach(_i RANGE ${_last})
  string(JSON _service GET "${_scopes}" service_scopes ${_i} service)
  string(JSON _entry GET "${_scopes}" service_scopes ${_i})
  _scope_values(_scope_rows "${_entry}" "" -1 "${_service}")
endforeach()

set(_text "// Generated from host/config/capabilities at build time; edit the capability files instead.
#include \"context/permission_list.h\"

namespace zev::context::permission_data {

// ${_key_count} keys
const EntryRecord kEntries[] = {
${_entry_rows}};
const std::size_t kEntryCount = sizeof(kEntries) / sizeof(kEntries[0]);

const ScopeRecord kScopes[] = {
${_scope_rows}};
const std::size_t kScopeCount = sizeof(kScopes) / sizeof(kScopes[0]);

} // namespace zev::context::permission_data
")

if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" _old)
  if(_old STREQUAL _text)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${_text}")
