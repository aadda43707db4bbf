# zev_embed_assets(<target> <dist folder> <function>): a static library whose `function()`
# (in zev::context::generated) returns the descriptor of every file under the folder. The
# library rebuilds when a file is added, removed or changed.
function(zev_embed_assets target dist function)
  file(GLOB_RECURSE _files CONFIGURE_DEPENDS LIST_DIRECTORIES false "${dist}/*")
  set(_out "${CMAKE_CURRENT_BINARY_DIR}/${target}")
  add_custom_command(
    OUTPUT "${_out}/assets.bin" "${_out}/assets_blob.S" "${_out}/assets_table.cpp"
    COMMAND zev-embed-assets "${dist}" "${_out}" "${function}"
    DEPENDS zev-embed-assets ${_files}
    COMMENT "Embedding ${dist}"
    VERBATIM)
  set_source_files_properties("${_out}/assets_blob.S" PROPERTIES OBJECT_DEPENDS "${_out}/assets.bin")
  add_library(${target} STATIC "${_out}/assets_blob.S" "${_out}/assets_table.cpp")
  target_include_directories(${target} PUBLIC "${ZEV_HOST_SOURCE_DIR}/src")
endfunction()
