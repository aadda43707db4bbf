# Generates the compiled permission tables from host/config/capabilities whenever a capability
# file, the scope file or the storage origin changes.
set(_capability_dir "${ZEV_HOST_SOURCE_DIR}/config/capabilities")
set(_capability_files "${_capability_dir}/default.json" "${_capability_dir}/window-controls.json")
list(JOIN _capability_files "|" _capability_arg)  # a ";" would split the command's argument
set(_permission_data "${CMAKE_CURRENT_BINARY_DIR}/permission_list_data.cpp")
add_custom_command(
  OUTPUT "${_permission_data}"
  COMMAND "${CMAKE_COMMAND}"
    "-DCAPABILITY_FILES=${_capability_arg}"
    "-DSCOPE_FILE=${_capability_dir}/scopes.json"
    "-DSTORAGE_ORIGIN=${ZEV_SETTING_storage_origin}"
    "-DOUTPUT=${_permission_data}"
    -P "${_capability_dir}/generate_permission_data.cmake"
  DEPENDS ${_capability_files} "${_capability_dir}/scopes.json" "${_capability_dir}/generate_permission_data.cmake"
          "${CMAKE_SOURCE_DIR}/config/build-settings.json"
  COMMENT "Compiling the command permission list"
  VERBATIM)
target_sources(zev_context PRIVATE "${_permission_data}")
