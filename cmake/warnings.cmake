# Warning flags for the project's own targets (not for the dependencies).
add_library(frameloft_options INTERFACE)
target_compile_options(frameloft_options INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra>
  # GCC 12 reports false overlaps in std::string concatenation at -O3 (GCC bug 105329).
  $<$<COMPILE_LANGUAGE:CXX>:-Wno-restrict>
  # Win32 structs are filled with designated initializers that name only what matters.
  $<$<COMPILE_LANGUAGE:CXX>:-Wno-missing-field-initializers>
  $<$<AND:$<COMPILE_LANGUAGE:CXX>,$<BOOL:${FRAMELOFT_WERROR}>>:-Werror>)
target_compile_definitions(frameloft_options INTERFACE
  UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00 WINVER=0x0A00)
