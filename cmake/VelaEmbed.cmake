# vela_embed_files(OUTPUT source.cpp FUNCTION name FILES files...)
# Generates a C++ source that defines
#   std::span<const uint8_t> name(const std::string& fileName)
# returning the bytes of the listed file with that file name (empty for an
# unknown name). Regenerated when a listed file changes.
set(VELA_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/VelaEmbedScript.cmake)

function(vela_embed_files)
  cmake_parse_arguments(ARG "" "OUTPUT;FUNCTION" "FILES" ${ARGN})
  string(REPLACE ";" "|" files "${ARG_FILES}")
  add_custom_command(
    OUTPUT ${ARG_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${ARG_OUTPUT} -DFUNCTION=${ARG_FUNCTION}
            "-DFILES=${files}" -P ${VELA_EMBED_SCRIPT}
    DEPENDS ${ARG_FILES} ${VELA_EMBED_SCRIPT}
    VERBATIM)
endfunction()
