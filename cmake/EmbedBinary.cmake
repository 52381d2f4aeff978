# wr_embed_binary(TARGET <lib> INPUT <file> SYMBOL <name> NAMESPACE <ns>)
# Turns a binary file into a C++ source with
#   namespace <ns> { extern const unsigned char <name>[]; extern const std::size_t <name>Size; }
# at build time, and adds it to <lib>.
function(wr_embed_binary)
  cmake_parse_arguments(E "" "TARGET;INPUT;SYMBOL;NAMESPACE" "" ${ARGN})
  set(out "${CMAKE_CURRENT_BINARY_DIR}/embedded_${E_SYMBOL}.cpp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND "${CMAKE_COMMAND}" -DINPUT=${E_INPUT} -DOUTPUT=${out} -DSYMBOL=${E_SYMBOL} -DNAMESPACE=${E_NAMESPACE}
            -P "${CMAKE_SOURCE_DIR}/cmake/embed_binary_script.cmake"
    DEPENDS "${E_INPUT}" "${CMAKE_SOURCE_DIR}/cmake/embed_binary_script.cmake"
    COMMENT "Embedding ${E_INPUT}")
  target_sources(${E_TARGET} PRIVATE "${out}")
endfunction()
