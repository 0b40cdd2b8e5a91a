# Script run by CTest: the link item agent_add_library makes of each name in
# AGENT_TEST_LIBS, one per line, or a stop for a name that is neither a
# subsystem nor a system library. With AGENT_TEST_LAYER, each name is first
# checked as a link of that subsystem, which stops on a layer not below it.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/AgentTargets.cmake)
foreach(lib ${AGENT_TEST_LIBS})
  if(DEFINED AGENT_TEST_LAYER)
    agent_check_layer(${AGENT_TEST_LAYER} ${lib})
  endif()
  agent_link_item(${lib} item)
  message(STATUS "${lib} -> ${item}")
endforeach()
