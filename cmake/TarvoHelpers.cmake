# Adds each listed folder that has a CMakeLists.txt, so that subsystems can arrive one at a time
# without every arrival editing the top-level list.
function(tv_add_subdirectories)
  foreach(dir IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# tv_add_test(name SOURCES a.cpp b.cpp LIBS lib1 lib2 [QT])
# One GoogleTest executable per unit; QT tests run on the offscreen platform.
function(tv_add_test name)
  cmake_parse_arguments(T "QT" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TV_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data;TV_BUILD_DIR=${PROJECT_BINARY_DIR}")
endfunction()

# A Qt-free static library of the platform or the system, linked into the shared deliverables.
function(tv_add_library name)
  cmake_parse_arguments(L "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${L_PUBLIC_LIBS} PRIVATE ${L_PRIVATE_LIBS})
endfunction()

# A subsystem library made of every unit (.cpp) in the calling folder, for the system's own
# folders, whose units arrive one by one. EXCLUDE names units built into another target.
function(tv_unit_library name)
  cmake_parse_arguments(L "" "" "PUBLIC_LIBS;PRIVATE_LIBS;EXCLUDE" ${ARGN})
  file(GLOB units CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(ex IN LISTS L_EXCLUDE)
    list(REMOVE_ITEM units ${CMAKE_CURRENT_SOURCE_DIR}/${ex})
  endforeach()
  if(NOT units)
    return()
  endif()
  add_library(${name} STATIC ${units})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${L_PUBLIC_LIBS} PRIVATE ${L_PRIVATE_LIBS})
endfunction()

# One test executable per *Test.cpp file in the calling folder, each linked with LIBS.
function(tv_unit_tests)
  cmake_parse_arguments(T "" "" "LIBS;EXCLUDE" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  foreach(ex IN LISTS T_EXCLUDE)
    list(REMOVE_ITEM tests ${CMAKE_CURRENT_SOURCE_DIR}/${ex})
  endforeach()
  foreach(src IN LISTS tests)
    get_filename_component(unit ${src} NAME_WE)
    tv_add_test(${unit} SOURCES ${src} LIBS ${T_LIBS})
  endforeach()
endfunction()
