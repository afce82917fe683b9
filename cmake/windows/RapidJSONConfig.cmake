# RapidJSON for the Windows cross-build: the header-only library of the build machine, seen
# through a folder that holds nothing else, so that no other header of the build machine reaches
# the cross-compiler.
find_path(torvel_rapidjson_root rapidjson/rapidjson.h PATHS /usr/include /usr/local/include
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT torvel_rapidjson_root)
  set(RapidJSON_FOUND FALSE)
  return()
endif()
set(torvel_rapidjson_stage "${CMAKE_BINARY_DIR}/rapidjson-include")
file(MAKE_DIRECTORY "${torvel_rapidjson_stage}")
file(CREATE_LINK "${torvel_rapidjson_root}/rapidjson" "${torvel_rapidjson_stage}/rapidjson" SYMBOLIC)
set(RAPIDJSON_INCLUDE_DIRS "${torvel_rapidjson_stage}")
