# Each layer is one static library whose headers are reachable only as "<layer>/Header.h" and
# only from the layers above it: the include root of a layer is a folder holding a single link
# named after the layer, so a wrong-way include fails to compile instead of merely linking.

set(BB_WARNINGS -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # clang's -Wshadow is g++'s -Wshadow=local plus locals that shadow globals.
  list(APPEND BB_WARNINGS -Wshadow -Wno-gnu-zero-variadic-macro-arguments)
else()
  list(APPEND BB_WARNINGS -Wshadow=local)
  # g++ 12's optimiser reports std::string copies it has inlined as out of bounds (false alarms
  # in the library headers, not in our code); keep them visible but not fatal.
  list(APPEND BB_WARNINGS -Wno-error=array-bounds -Wno-error=stringop-overflow -Wno-error=restrict)
endif()

function(bb_apply_common target)
  target_compile_options(${target} PRIVATE ${BB_WARNINGS})
  if(BB_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(BB_SANITIZE AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # With the sanitizers at -O1, g++ 12 reports libstdc++'s own std::regex (used inside
    # cpp-httplib) as maybe uninitialised; a false alarm in the library, kept visible, not fatal.
    target_compile_options(${target} PRIVATE -Wno-error=maybe-uninitialized)
  endif()
  if(BB_SANITIZE)
    target_compile_options(${target} PUBLIC -O1 -g1 -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  endif()
endfunction()

# The heavy third-party headers are parsed once, in the engine's precompiled header, and every
# other target reuses it (same flags everywhere, so one .gch serves all).
set(BB_PCH_HEADERS <nlohmann/json.hpp> <spdlog/spdlog.h> <fmt/format.h> <box2d/box2d.h>
    <string> <vector> <memory> <functional> <unordered_map> <map> <algorithm> <optional>)
function(bb_use_pch target)
  if(NOT target STREQUAL "bb_engine")
    target_precompile_headers(${target} REUSE_FROM bb_engine)
  endif()
endfunction()

# bb_layer(NAME <layer> SOURCES ... DEPS ... )
function(bb_layer)
  cmake_parse_arguments(L "" "NAME" "DEPS;SOURCES" ${ARGN})
  set(root "${CMAKE_BINARY_DIR}/include/${L_NAME}")
  file(MAKE_DIRECTORY "${root}")
  if(NOT EXISTS "${root}/${L_NAME}")
    file(CREATE_LINK "${CMAKE_SOURCE_DIR}/src/${L_NAME}" "${root}/${L_NAME}" SYMBOLIC)
  endif()
  if(L_SOURCES)
    add_library(bb_${L_NAME} STATIC ${L_SOURCES})
    target_include_directories(bb_${L_NAME} PUBLIC "${root}")
    target_link_libraries(bb_${L_NAME} PUBLIC ${L_DEPS})
    bb_apply_common(bb_${L_NAME})
    bb_use_pch(bb_${L_NAME})
  else()
    # A layer whose folder holds only headers so far.
    add_library(bb_${L_NAME} INTERFACE)
    target_include_directories(bb_${L_NAME} INTERFACE "${root}")
    target_link_libraries(bb_${L_NAME} INTERFACE ${L_DEPS})
  endif()
endfunction()
