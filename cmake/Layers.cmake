# Keeps the layers honest at configure time:
#  * the core libraries link no Qt;
#  * the shell and the core neither link an area's library nor include an area's header;
#  * an area sees the window only as its frame (shell/frame.h), never the window's widgets by name.
#  * the platform layer depends on nothing of ours, and only it includes the system's POSIX headers.
# A violation stops the configure step with the offending file or library named.

function(bw_check_layers)
  set(core_libs bw_platform bw_core bw_net)
  foreach(area IN LISTS BW_AREAS)
    if(TARGET bw_${area})
      list(APPEND core_libs bw_${area})
    endif()
  endforeach()
  foreach(lib IN LISTS core_libs)
    get_target_property(type ${lib} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(deps ${lib} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(deps ${lib} LINK_LIBRARIES)
    endif()
    if(deps MATCHES "Qt6::")
      message(FATAL_ERROR "${lib} is core code and must not link Qt")
    endif()
  endforeach()

  string(JOIN "|" area_names ${BW_AREAS})
  foreach(lib bw_platform bw_core bw_net bw_shell)
    get_target_property(deps ${lib} LINK_LIBRARIES)
    foreach(dep IN LISTS deps)
      if(dep MATCHES "^bw_(${area_names})(_ui)?$")
        message(FATAL_ERROR "${lib} links the area library ${dep}: the shell and the core never depend on an area")
      endif()
    endforeach()
  endforeach()

  file(GLOB_RECURSE lower_files CONFIGURE_DEPENDS
       ${BW_SRC_ROOT}/shell/*.h ${BW_SRC_ROOT}/shell/*.cpp
       ${BW_SRC_ROOT}/core/*.h ${BW_SRC_ROOT}/core/*.cpp
       ${BW_SRC_ROOT}/net/*.h ${BW_SRC_ROOT}/net/*.cpp
       ${BW_SRC_ROOT}/platform/*.h ${BW_SRC_ROOT}/platform/*.cpp)
  foreach(file IN LISTS lower_files)
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"(${area_names})/")
    if(includes)
      list(GET includes 0 first)
      string(STRIP "${first}" first)
      file(RELATIVE_PATH shown ${BW_SRC_ROOT} ${file})
      message(FATAL_ERROR "src/${shown} includes an area header (${first}): the shell and the core never "
                          "include an area; register the area in src/app/ instead")
    endif()
  endforeach()

  foreach(area IN LISTS BW_AREAS)
    file(GLOB area_files CONFIGURE_DEPENDS ${BW_SRC_ROOT}/${area}/ui/*.h ${BW_SRC_ROOT}/${area}/ui/*.cpp)
    foreach(file IN LISTS area_files)
      file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"shell/main_window\\.h\"")
      if(includes)
        file(RELATIVE_PATH shown ${BW_SRC_ROOT} ${file})
        message(FATAL_ERROR "src/${shown} includes shell/main_window.h: an area reaches the window through "
                            "shell/frame.h and its own registration, not the window's widgets")
      endif()
    endforeach()
  endforeach()

  get_target_property(platform_deps bw_platform LINK_LIBRARIES)
  foreach(dep IN LISTS platform_deps)
    if(dep MATCHES "^bw_")
      message(FATAL_ERROR "bw_platform links ${dep}: the platform layer depends on nothing of ours")
    endif()
  endforeach()
  file(GLOB_RECURSE platform_files CONFIGURE_DEPENDS ${BW_SRC_ROOT}/platform/*.h ${BW_SRC_ROOT}/platform/*.cpp)
  foreach(file IN LISTS platform_files)
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      if(NOT line MATCHES "#[ \t]*include[ \t]*\"platform/")
        file(RELATIVE_PATH shown ${BW_SRC_ROOT} ${file})
        string(STRIP "${line}" line)
        message(FATAL_ERROR "src/${shown} includes ${line}: the platform layer depends on nothing of ours")
      endif()
    endforeach()
  endforeach()

  file(GLOB_RECURSE all_files CONFIGURE_DEPENDS ${BW_SRC_ROOT}/*.h ${BW_SRC_ROOT}/*.cpp)
  set(posix_headers "unistd|fcntl|signal|iconv|pwd|dirent|spawn|poll|termios|sys/[a-z_]+")
  foreach(file IN LISTS all_files)
    file(RELATIVE_PATH shown ${BW_SRC_ROOT} ${file})
    if(shown MATCHES "^platform/")
      continue()
    endif()
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*<(${posix_headers})\\.h>")
    if(includes)
      list(GET includes 0 first)
      string(STRIP "${first}" first)
      message(FATAL_ERROR "src/${shown} includes ${first}: system calls belong behind an interface in "
                          "src/platform/")
    endif()
  endforeach()
endfunction()
