# The two kinds of target that nearly every folder of the project declares.

# korvel_layer(<name> [FLAT] [USES <library>...])
#
# Makes the sources of the current folder, and of those below it unless FLAT is given, the static
# library korvel_<name>. USES names all that the layer may include.
function(korvel_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 layer "FLAT" "" "USES")
  if(layer_FLAT)
    file(GLOB sources CONFIGURE_DEPENDS *.cpp *.h)
  else()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS *.cpp *.h)
  endif()
  add_library(korvel_${name} STATIC ${sources})
  set_target_properties(korvel_${name} PROPERTIES LINKER_LANGUAGE CXX)
  target_include_directories(korvel_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(korvel_${name} PUBLIC ${layer_USES})
endfunction()

# korvel_tests(<name> [USES <library>...])
#
# Makes the sources of the current folder the GoogleTest program <name>_tests.
function(korvel_tests name)
  cmake_parse_arguments(PARSE_ARGV 1 tests "" "" "USES")
  file(GLOB sources CONFIGURE_DEPENDS *.cpp)
  add_executable(${name}_tests ${sources})
  set_target_properties(${name}_tests PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  target_include_directories(${name}_tests PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name}_tests PRIVATE KORVEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name}_tests PRIVATE ${tests_USES} GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name}_tests TEST_PREFIX "${name}." DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES TIMEOUT 600)
endfunction()

# korvel_use_llvm(<target> <component>...)
#
# Links the LLVM components statically into the target. LLVM's headers are system headers here, so
# that their warnings stay theirs. Under AddressSanitizer the headers must not see the sanitizer's
# macro, or LLVM's inline allocator reports false errors; KORVEL_ADDRESS_SANITIZER stands for it.
function(korvel_use_llvm target)
  llvm_map_components_to_libnames(libraries ${ARGN})
  target_include_directories(${target} SYSTEM PUBLIC ${LLVM_INCLUDE_DIRS})
  separate_arguments(definitions NATIVE_COMMAND "${LLVM_DEFINITIONS}")
  target_compile_definitions(${target} PUBLIC ${definitions})
  target_link_libraries(${target} PUBLIC ${libraries})
  if(CMAKE_CXX_FLAGS MATCHES "sanitize=address")
    target_compile_options(${target} PUBLIC -U__SANITIZE_ADDRESS__)
    # What our own code there needs to know of the sanitizer it asks of this.
    target_compile_definitions(${target} PUBLIC KORVEL_ADDRESS_SANITIZER)
  endif()
endfunction()
