# Included by the context library. The application configuration (app.json) becomes C++ at build
# time, with the build settings filled in. When the build settings carry no update key, a
# throw-away key pair is made in the build tree (dev-update-key/: update.key, the minisign secret
# key without a password; update.pub; update.pub.b64, the value compiled in), so no secret ever
# lives in the repository. Likewise an empty dev_certificate_sha256 has the build make a throw-away
# TLS pair for the local service (dev-tls/: tls.crt, tls.key, tls.crt.sha256, the fingerprint
# compiled in, and tls.spki.sha256 for browsers); a profile without the setting trusts no such
# certificate.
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

set(_certificate_sha256 "")
set(_certificate_sha256_file "")
if(DEFINED ZEV_SETTING_dev_certificate_sha256)
  if(ZEV_SETTING_dev_certificate_sha256 STREQUAL "")
    if(NOT TARGET zev-devcert AND NOT EXISTS "${CMAKE_SOURCE_DIR}/server/CMakeLists.txt")
      message(FATAL_ERROR "dev_certificate_sha256 is empty, but the local service that makes the certificate is missing")
    endif()
    set(_certificate_dir "${CMAKE_BINARY_DIR}/dev-tls")
    set(_certificate_sha256_file "${_certificate_dir}/tls.crt.sha256")
    add_custom_command(
      OUTPUT "${_certificate_dir}/tls.crt" "${_certificate_dir}/tls.key" "${_certificate_sha256_file}"
             "${_certificate_dir}/tls.spki.sha256"
      COMMAND zev-devcert "${_certificate_dir}"
      DEPENDS zev-devcert
      COMMENT "Generating a throw-away TLS certificate for the local service"
      VERBATIM)
  else()
    string(TOLOWER "${ZEV_SETTING_dev_certificate_sha256}" _certificate_sha256)
    if(NOT _certificate_sha256 MATCHES "^[0-9a-f]+$")
      message(FATAL_ERROR "dev_certificate_sha256 must be a hex SHA-256 or empty")
    endif()
    string(LENGTH "${_certificate_sha256}" _length)
    if(NOT _length EQUAL 64)
      message(FATAL_ERROR "dev_certificate_sha256 must be a hex SHA-256 or empty")
    endif()
  endif()
endif()

add_custom_command(
  OUTPUT "${_generated}"
  COMMAND "${CMAKE_COMMAND}"
    "-DCONFIG_FILE=${ZEV_HOST_SOURCE_DIR}/config/app.json"
    "-DICON_FILE=${_icon}"
    "-DOUTPUT=${_generated}"
    "-DVERSION=${ZEV_VERSION}"
    "-DAPP_IDENTIFIER=${ZEV_SETTING_app_identifier}"
    "-DUPDATE_ORIGIN=${ZEV_SETTING_update_origin}"
    "-DUPDATE_PUBKEY=${ZEV_SETTING_update_pubkey}"
    "-DUPDATE_PUBKEY_FILE=${_pubkey_file}"
    "-DSTORAGE_ORIGIN=${ZEV_SETTING_storage_origin}"
    "-DDEV_CERTIFICATE_SHA256=${_certificate_sha256}"
    "-DDEV_CERTIFICATE_SHA256_FILE=${_certificate_sha256_file}"
    -P "${ZEV_HOST_SOURCE_DIR}/config/generate_app_config.cmake"
  DEPENDS "${ZEV_HOST_SOURCE_DIR}/config/app.json" "${ZEV_HOST_SOURCE_DIR}/config/generate_app_config.cmake" "${_icon}"
          "${CMAKE_SOURCE_DIR}/config/build-settings.json" ${_pubkey_depends} ${_certificate_sha256_file}
  COMMENT "Generating the application configuration"
  VERBATIM)

target_sources(zev_context PRIVATE "${_generated}")
