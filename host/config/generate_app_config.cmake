# cmake -P script: turns app.json (with the build settings filled in) into app_config.cpp.
# Inputs: CONFIG_FILE, ICON_FILE, OUTPUT, VERSION, APP_IDENTIFIER, UPDATE_ORIGIN, UPDATE_PUBKEY,
# UPDATE_PUBKEY_FILE (read when UPDATE_PUBKEY is empty), STORAGE_ORIGIN, DEV_CERTIFICATE_SHA256,
# DEV_CERTIFICATE_SHA256_FILE (read when DEV_CERTIFICATE_SHA256 is empty; both empty: none).
cmake_minimum_required(VERSION 3.25)

if(UPDATE_PUBKEY STREQUAL "" AND NOT UPDATE_PUBKEY_FILE STREQUAL "")
  file(READ "${UPDATE_PUBKEY_FILE}" UPDATE_PUBKEY)
  string(STRIP "${UPDATE_PUBKEY}" UPDATE_PUBKEY)
endif()
if(DEV_CERTIFICATE_SHA256 STREQUAL "" AND NOT DEV_CERTIFICATE_SHA256_FILE STREQUAL "")
  file(READ "${DEV_CERTIFICATE_SHA256_FILE}" DEV_CERTIFICATE_SHA256)
  string(STRIP "${DEV_CERTIFICATE_SHA256}" DEV_CERTIFICATE_SHA256)
endif()

file(READ "${CONFIG_FILE}" _json)
string(REPLACE "\${version}" "${VERSION}" _json "${_json}")
string(REPLACE "\${app_identifier}" "${APP_IDENTIFIER}" _json "${_json}")
string(REPLACE "\${update_origin}" "${UPDATE_ORIGIN}" _json "${_json}")
string(REPLACE "\${update_pubkey}" "${UPDATE_PUBKEY}" _json "${_json}")

# A C++ expression for a UTF-8 text.
function(cpp_text out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  string(REPLACE "\n" "\\n" value "${value}")
  set(${out} "QString::fromUtf8(\"${value}\")" PARENT_SCOPE)
endfunction()

function(json_text out)
  string(JSON _value GET "${_json}" ${ARGN})
  cpp_text(_text "${_value}")
  set(${out} "${_text}" PARENT_SCOPE)
endfunction()

set(_body "")
macro(emit line)
  string(APPEND _body "    ${line}\n")
endmacro()

json_text(_v productName)
emit("record.configuration.product_name = ${_v};")
json_text(_v version)
emit("record.configuration.version = ${_v};")
emit("record.package_version = ${_v};")
json_text(_v identifier)
emit("record.configuration.identifier = ${_v};")
json_text(_v build devUrl)
emit("record.dev_url = ${_v};")
json_text(_v build frontendDist)
emit("record.configuration.frontend_dist = ${_v};")
string(JSON _csp TYPE "${_json}" app security csp)
if(_csp STREQUAL "NULL")
  emit("record.configuration.csp_enabled = false;")
else()
  emit("record.configuration.csp_enabled = true;")
endif()

string(JSON _icons LENGTH "${_json}" bundle icon)
math(EXPR _last "${_icons} - 1")
foreach(_i RANGE ${_last})
  json_text(_v bundle icon ${_i})
  emit("record.configuration.bundle_icons.append(${_v});")
endforeach()

string(JSON _endpoints LENGTH "${_json}" plugins updater endpoints)
math(EXPR _last "${_endpoints} - 1")
foreach(_i RANGE ${_last})
  json_text(_v plugins updater endpoints ${_i})
  emit("record.configuration.updater.endpoints.append(${_v});")
endforeach()
json_text(_v plugins updater pubkey)
emit("record.configuration.updater.pubkey = ${_v};")
cpp_text(_v "${STORAGE_ORIGIN}")
emit("record.configuration.storage_origin = QUrl(${_v});")
emit("record.configuration.dev_certificate_sha256 = QByteArray::fromHex(\"${DEV_CERTIFICATE_SHA256}\");")

# Window fields: JSON name, C++ member.
set(_window_fields
  label:label url:url title:title width:width height:height decorations:decorations
  dragDropEnabled:drag_drop_enabled resizable:resizable maximizable:maximizable minimizable:minimizable
  closable:closable focus:focus visible:visible shadow:shadow center:center fullscreen:fullscreen
  maximized:maximized transparent:transparent alwaysOnTop:always_on_top alwaysOnBottom:always_on_bottom
  visibleOnAllWorkspaces:visible_on_all_workspaces contentProtected:content_protected skipTaskbar:skip_taskbar
  zoomHotkeysEnabled:zoom_hotkeys_enabled incognito:incognito useHttpsScheme:use_https_scheme create:create)
string(JSON _windows LENGTH "${_json}" app windows)
math(EXPR _last "${_windows} - 1")
foreach(_i RANGE ${_last})
  emit("{")
  emit("    WindowConfig window;")
  foreach(_field IN LISTS _window_fields)
    string(REPLACE ":" ";" _pair "${_field}")
    list(GET _pair 0 _name)
    list(GET _pair 1 _member)
    string(JSON _type ERROR_VARIABLE _missing TYPE "${_json}" app windows ${_i} ${_name})
    if(_missing)
      continue()
    endif()
    string(JSON _value GET "${_json}" app windows ${_i} ${_name})
    if(_type STREQUAL "STRING")
      cpp_text(_value "${_value}")
    elseif(_type STREQUAL "BOOLEAN")
      if(_value)
        set(_value true)
      else()
        set(_value false)
      endif()
    elseif(NOT _type STREQUAL "NUMBER")
      message(FATAL_ERROR "app.json: window field ${_name} has type ${_type}")
    endif()
    emit("    window.${_member} = ${_value};")
  endforeach()
  emit("    record.configuration.windows.push_back(std::move(window));")
  emit("}")
endforeach()

foreach(_pair name:package_name authors:authors description:description packageName:package_crate_name)
  string(REPLACE ":" ";" _pair "${_pair}")
  list(GET _pair 0 _name)
  list(GET _pair 1 _member)
  json_text(_v package ${_name})
  emit("record.${_member} = ${_v};")
endforeach()

# The window icon: raw RGBA bytes as a byte list.
file(READ "${ICON_FILE}" _hex HEX)
string(LENGTH "${_hex}" _hex_length)
math(EXPR _icon_size "${_hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
string(REGEX REPLACE "((0x..,){32})" "\\1\n    " _bytes "${_bytes}")

file(WRITE "${OUTPUT}.tmp" "// Generated from host/config/app.json by generate_app_config.cmake; do not edit.
#include \"context/generated_config.h\"

namespace zev::context::generated {

namespace {

constexpr std::uint8_t kDefaultWindowIcon[${_icon_size}] = {
    ${_bytes}
};

} // namespace

ConfigurationRecord configuration_record() {
    ConfigurationRecord record;
${_body}    return record;
}

std::span<const std::uint8_t> default_window_icon_rgba() {
    return kDefaultWindowIcon;
}

} // namespace zev::context::generated
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
