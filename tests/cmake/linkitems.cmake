# Script run by CTest: the link item agent_add_library makes of each name in
# AGENT_TEST_LIBS, one per line, or a stop for a name that is neither a
# subsystem nor a system library.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/AgentTargets.cmake)
foreach(lib ${AGENT_TEST_LIBS})
  agent_link_item(${lib} item)
  message(STATUS "${lib} -> ${item}")
endforeach()
