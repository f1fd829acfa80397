include(CMakeFindDependencyMacro)
find_dependency(Qt5 COMPONENTS Widgets PrintSupport)
include(${CMAKE_CURRENT_LIST_DIR}/QCustomPlotTargets.cmake)
