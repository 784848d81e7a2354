# The system DLLs that the programs use and that are not among the system's
# KnownDLLs are delay-loaded: they are loaded on their first use, after each
# program has restricted the DLL search to the system folder
# (load_dlls_from_system_folder_only), never at start from the program's folder.
#
# frameloft_delay_load(<dll>) makes the library target delay_<dll> (for
# instance delay_winhttp for WINHTTP.dll): a delay-import library made by
# dlltool from the names that MinGW's own import library lib<dll>.a exports.
# Link it in place of <dll>.
function(frameloft_delay_load dll)
  set(import_library ${CMAKE_FIND_ROOT_PATH}/lib/lib${dll}.a)
  if(NOT EXISTS ${import_library})
    message(FATAL_ERROR "frameloft_delay_load: ${import_library} is missing")
  endif()
  execute_process(COMMAND ${CMAKE_NM} -g --defined-only ${import_library}
    OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL " I __imp_[A-Za-z0-9_@?$]+" imports "${symbols}")
  set(definition "LIBRARY ${dll}.dll\nEXPORTS\n")
  foreach(import ${imports})
    string(REPLACE " I __imp_" "" name "${import}")
    string(APPEND definition "${name}\n")
  endforeach()
  set(folder ${CMAKE_BINARY_DIR}/delay_load)
  file(CONFIGURE OUTPUT ${folder}/${dll}.def CONTENT "${definition}" @ONLY)
  set(output ${folder}/libdelay_${dll}.a)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_DLLTOOL} --input-def ${folder}/${dll}.def --dllname ${dll}.dll --output-delaylib ${output}
    DEPENDS ${folder}/${dll}.def
    COMMENT "Making the delay-import library of ${dll}.dll")
  add_custom_target(delay_${dll}_library DEPENDS ${output})
  add_library(delay_${dll} STATIC IMPORTED GLOBAL)
  set_target_properties(delay_${dll} PROPERTIES IMPORTED_LOCATION ${output})
  add_dependencies(delay_${dll} delay_${dll}_library)
endfunction()

foreach(dll winhttp bcrypt winmm comctl32)
  frameloft_delay_load(${dll})
endforeach()
