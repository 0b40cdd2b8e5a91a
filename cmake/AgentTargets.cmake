# Common settings for the program's own targets.

# Windows XP headers: the 504-byte NOTIFYICONDATAA and the classic structure sizes.
set(AGENT_DEFINES _WIN32_WINNT=0x0501 _WIN32_IE=0x0600 WINVER=0x0501 WIN32_LEAN_AND_MEAN NOMINMAX)

function(agent_target_options target)
  target_compile_definitions(${target} PRIVATE ${AGENT_DEFINES})
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  if(AGENT_THREAD_MODEL STREQUAL "win32")
    # The shipped programs: debug information for the file kept beside them, and
    # only the code and data they reach. No operation of the program throws, so
    # they carry no exception handling and no unwind tables for it.
    target_compile_options(${target} PRIVATE -g -ffunction-sections -fdata-sections
                           -fno-exceptions -fno-asynchronous-unwind-tables -fno-unwind-tables)
    target_link_options(${target} PRIVATE -Wl,--gc-sections)
  endif()
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "EXECUTABLE" OR kind STREQUAL "SHARED_LIBRARY" OR kind STREQUAL "MODULE_LIBRARY")
    # Only Windows system DLLs at run time: the C++ run time and winpthread go in statically.
    target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
  endif()
endfunction()

# The program's layers, lowest first: one folder and one static library each,
# the library named after the folder's last part. A layer links only layers
# before it, so the libraries never link in a circle. The system libraries that
# a layer may link follow: the program links against nothing else.
set(AGENT_LAYER_DIRS app/base installdata drvcheck settings cmdline statusmap utility frame app)
set(AGENT_SUBSYSTEMS)
foreach(dir ${AGENT_LAYER_DIRS})
  get_filename_component(layer ${dir} NAME)
  list(APPEND AGENT_SUBSYSTEMS ${layer})
endforeach()
set(AGENT_SYSTEM_LIBRARIES kernel32 user32 gdi32 shell32 comctl32 comdlg32 winspool advapi32 ole32 oleaut32
    uuid version shlwapi)

# The link item for a name given to agent_add_library's LIBS: a subsystem, left out
# while it has no library yet; a system library as it is. Any other name, a misspelt one above all, stops the
# configuration instead of silently dropping out of the link.
function(agent_link_item name out)
  if(name IN_LIST AGENT_SUBSYSTEMS)
    set(${out} "$<TARGET_NAME_IF_EXISTS:${name}>" PARENT_SCOPE)
  elseif(name IN_LIST AGENT_SYSTEM_LIBRARIES)
    set(${out} ${name} PARENT_SCOPE)
  else()
    message(FATAL_ERROR "'${name}' is neither a subsystem (${AGENT_SUBSYSTEMS}) nor a system library "
                        "(${AGENT_SYSTEM_LIBRARIES})")
  endif()
endfunction()

# Stops the configuration when the subsystem 'name' names 'lib', a subsystem
# that is not below it: an upward link would close a circle of libraries.
function(agent_check_layer name lib)
  list(FIND AGENT_SUBSYSTEMS ${name} from)
  list(FIND AGENT_SUBSYSTEMS ${lib} to)
  if(to GREATER_EQUAL 0 AND NOT to LESS from)
    message(FATAL_ERROR "'${name}' links '${lib}', which is not below it: a layer links only the layers "
                        "before it (${AGENT_SUBSYSTEMS})")
  endif()
endfunction()

# A subsystem's static library from every .cpp file of its folder:
#   agent_add_library(name LIBS <subsystems below it and system libraries>)
# A subsystem without sources yet builds nothing.
function(agent_add_library name)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  set(items)
  foreach(lib ${A_LIBS})
    agent_check_layer(${name} ${lib})
    agent_link_item(${lib} item)
    list(APPEND items ${item})
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PUBLIC ${AGENT_DEFINES})
  target_link_libraries(${name} PUBLIC ${items})
  agent_target_options(${name})
endfunction()

# A shipped program carries neither debug information nor symbols: they go into
# <file>.debug beside it, which the program names in its debug link.
function(agent_split_debug target)
  set(file $<TARGET_FILE_NAME:${target}>)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug ${file} ${file}.debug
    COMMAND ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=${file}.debug ${file}
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    VERBATIM)
endfunction()
