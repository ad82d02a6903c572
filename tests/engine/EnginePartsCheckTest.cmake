# The part check itself: on a copy of the engine's sources it passes, and each wrong-way include
# below makes it fail with a message that names the file.
#
#   cmake -DENGINE_DIR=<src/engine> -DCHECK=<cmake/CheckEngineParts.cmake> -DSCRATCH=<dir> -P ...

cmake_minimum_required(VERSION 3.25)

foreach(v ENGINE_DIR CHECK SCRATCH)
  if(NOT ${v})
    message(FATAL_ERROR "EnginePartsCheckTest: give -D${v}=...")
  endif()
endforeach()
set(copy "${SCRATCH}/engine")
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
file(COPY "${ENGINE_DIR}/" DESTINATION "${copy}")

function(run_check out_rc out_text)
  execute_process(COMMAND "${CMAKE_COMMAND}" -DENGINE_DIR=${copy} -P "${CHECK}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE text)
  set(${out_rc} "${rc}" PARENT_SCOPE)
  set(${out_text} "${text}" PARENT_SCOPE)
endfunction()

run_check(rc text)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the unchanged engine fails its own part check:\n${text}")
endif()

# file to change | line added to it | what the failure must say
set(cases
  "core/Scene.cpp|#include \"engine/ui/Button.h\"|src/engine/core/Scene.cpp: includes \"engine/ui/Button.h\": core may not use ui"
  "core/Engine.cpp|#include \"engine/physics/Rigidbody2D.h\"|src/engine/core/Engine.cpp: includes \"engine/physics/Rigidbody2D.h\": core may not use physics"
  "core/Time.cpp|#include \"engine/physics/PhysicsWorld.h\"|src/engine/core/Time.cpp: includes \"engine/physics/PhysicsWorld.h\": core may not use physics"
  "physics/Rigidbody2D.h|#include \"engine/render/Texture.h\"|src/engine/physics/Rigidbody2D.h: includes \"engine/render/Texture.h\": physics may not use render"
  "render/Texture.cpp|#include \"engine/demo/DemoMover.h\"|src/engine/render/Texture.cpp: includes \"engine/demo/DemoMover.h\": render may not use demo"
  "ui/Button.cpp|  #  include <engine/tween/Tween.h>|src/engine/ui/Button.cpp: includes \"engine/tween/Tween.h\": ui may not use tween"
  "ui/Toggle.cpp|#include \"../core/Log.h\"|src/engine/ui/Toggle.cpp: #include \"../core/Log.h\": the engine includes its own headers as"
  "audio/AudioClip.cpp|#include \"engine/Log.h\"|src/engine/audio/AudioClip.cpp: includes \"engine/Log.h\", which names no part"
  "net/Socket.h|#pragma once|src/engine/net/Socket.h: folder `net/` is not in the table"
  "Loose.cpp|// loose|src/engine/Loose.cpp: a file at the engine's root")
foreach(c IN LISTS cases)
  string(REPLACE "|" ";" c "${c}")
  list(GET c 0 file)
  list(GET c 1 line)
  list(GET c 2 expected)
  set(path "${copy}/${file}")
  set(had FALSE)
  if(EXISTS "${path}")
    set(had TRUE)
    file(READ "${path}" before)
  endif()
  file(APPEND "${path}" "${line}\n")
  run_check(rc text)
  if(had)
    file(WRITE "${path}" "${before}")
  else()
    file(REMOVE "${path}")
  endif()
  if(rc EQUAL 0)
    message(FATAL_ERROR "${file} + '${line}': the part check passed")
  endif()
  string(FIND "${text}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${file} + '${line}': the part check failed without saying\n  ${expected}\nIt said:\n${text}")
  endif()
endforeach()

# Each case was undone: the copy passes again.
run_check(rc text)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the restored copy fails the part check:\n${text}")
endif()
file(REMOVE_RECURSE "${SCRATCH}")
list(LENGTH cases count)
message(STATUS "The part check caught all ${count} wrong-way includes")
