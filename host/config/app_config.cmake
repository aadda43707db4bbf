# Included by the context library. The application configuration (app.json) becomes C++ at build
# time, with the build settings filled in. When the build settings carry no update key, a
# throw-away key pair is made in the build tree (dev-update-key/: update.key, the minisign secret
# key without a password; update.pub; update.pub.b64, the value compiled in), so no secret ever
# lives in the repository.
set(_key_dir "${CMAKE_BINARY_DIR}/host/dev-update-key")
set(_generated "${CMAKE_CURRENT_BINARY_DIR}/app_config.cpp")
set(_icon "${ZEV_HOST_SOURCE_DIR}/icons/window-icon.rgba")

if(ZEV_SETTING_update_pubkey STREQUAL "")
  set(_pubkey_file "${_key_dir}/update.pub.b64")
  add_custom_command(
    OUTPUT "${_key_dir}/update.key" "${_key_dir}/update.pub" "${_pubkey_file}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${_key_dir}"
    COMMAND zev-devkey generate "${_key_dir}"
    DEPENDS zev-devkey
    COMMENT "Generating a throw-away update signing key"
    VERBATIM)
  set(_pubkey_depends "${_pubkey_file}")
else()
  set(_pubkey_file "")
  set(_pubkey_depends "")
endif()

add_custom_command(
  OUTPUT "${_generated}"
  COMMAND "${CMAKE_COMMAND}"
    "-DCONFIG_FILE=${ZEV_HOST_SOURCE_DIR}/config/app.json"
    "-DICON_FILE=${_icon}"
    "-DOUTPUT=${_generated}"
    "-DAPP_IDENTIFIER=${ZEV_SETTING_app_identifier}"
    "-DUPDATE_ORIGIN=${ZEV_SETTING_update_origin}"
    "-DUPDATE_PUBKEY=${ZEV_SETTING_update_pubkey}"
    "-DUPDATE_PUBKEY_FILE=${_pubkey_file}"
    -P "${ZEV_HOST_SOURCE_DIR}/config/generate_app_config.cmake"
  DEPENDS "${ZEV_HOST_SOURCE_DIR}/config/app.json" "${ZEV_HOST_SOURCE_DIR}/config/generate_app_config.cmake" "${_icon}"
          "${CMAKE_SOURCE_DIR}/config/build-settings.json" ${_pubkey_depends}
  COMMENT "Generating the application configuration"
  VERBATIM)

target_sources(zev_context PRIVATE "${_generated}")
