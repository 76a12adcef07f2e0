# Flags shared by every target of the project: link qb_common.
add_library(qb_common INTERFACE)
target_compile_features(qb_common INTERFACE cxx_std_20)
target_compile_options(qb_common INTERFACE -Wall -Wextra)
target_include_directories(qb_common INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_definitions(qb_common INTERFACE
    QT_NO_KEYWORDS
    QB_EXAMPLE_CAMERA_ADDRESS="${QB_EXAMPLE_CAMERA_ADDRESS}")
if(QB_WERROR)
  target_compile_options(qb_common INTERFACE -Werror)
endif()
if(QB_SANITIZE)
  target_compile_options(qb_common INTERFACE
      -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(qb_common INTERFACE -fsanitize=address,undefined)
endif()

# qb_library(NAME SOURCES ... LIBS ...): one library per source folder.
function(qb_library name)
  cmake_parse_arguments(QB "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${QB_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON)
  target_link_libraries(${name} PUBLIC qb_common ${QB_LIBS})
endfunction()
