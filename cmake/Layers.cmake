# Layered targets: which target owns each file of a source tree, and the
# targets built from that. The table that uses these functions is
# src/CMakeLists.txt (read its header comment before adding a file or a
# package); tests/CMakeLists.txt uses them for the test kit.
#
#   talvor_layer(<target> SET <set> OWNS <claim>...
#                [LINK <target_link_libraries arguments>...] [SOURCES <extra source>...])
#     declares a target and the files it claims, relative to the set's root:
#       dir/**        the folder and everything below it
#       dir/*         the files directly in the folder (not its subfolders)
#       dir/Name      every file of the folder named Name.<anything>
#       dir/Name.ext  that one file
#     ("**" and "*" alone mean the root itself). The most specific claim
#     wins: a file claim over a folder claim, a deeper folder over the folder
#     above it. So a folder can default to one target while single files of it
#     go to another.
#
#   talvor_build_layers(SET <set> ROOT <dir> [PREFIX <p>] [WITHIN <sub>])
#     resolves the owner of every .cpp/.hpp/.h/.inc file under ROOT (or ROOT/WITHIN)
#     and creates the targets. Configure fails when a file has no owner or
#     when two targets make the same claim, so no file is dropped or built
#     twice. A target with no .cpp yet is an INTERFACE library.
#
# Each target's headers are linked (symlinks) into a tree of its own,
# <build>/include/<target>/<PREFIX><path>, and that tree is the only include
# path the target gives. Sources see their own target's headers and those of
# the targets they link, nothing else: a platform file that includes a
# library header does not compile.
#
#   talvor_link_by_includes(<target>)
#     links <target> PRIVATE to the owner of every "quoted" header its sources
#     include (tests, benches, programs and fuzz targets use it, so each links
#     the narrowest set). The includes are read at configure time;
#     scripts/build.sh configures on every run.

define_property(GLOBAL PROPERTY TALVOR_LAYER_SETS BRIEF_DOCS "talvor layer sets" FULL_DOCS "talvor layer sets")

function(talvor_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SET" "OWNS;LINK;SOURCES")
  if(NOT arg_SET OR NOT arg_OWNS)
    message(FATAL_ERROR "talvor_layer(${name}): SET and OWNS are required")
  endif()
  set_property(GLOBAL APPEND PROPERTY TALVOR_LAYERS_${arg_SET} ${name})
  set_property(GLOBAL PROPERTY TALVOR_LAYER_${name}_OWNS "${arg_OWNS}")
  set_property(GLOBAL PROPERTY TALVOR_LAYER_${name}_LINK "${arg_LINK}")
  set_property(GLOBAL PROPERTY TALVOR_LAYER_${name}_SOURCES "${arg_SOURCES}")
endfunction()

# Records a claim in the map variable <kind>_<key> of the caller; a second
# target making the same claim is an error.
macro(_talvor_claim kind key layer)
  if(DEFINED _claim_${kind}_${key} AND NOT _claim_${kind}_${key} STREQUAL "${layer}")
    message(FATAL_ERROR "'${key}' is claimed by both ${_claim_${kind}_${key}} and ${layer}")
  endif()
  set(_claim_${kind}_${key} "${layer}")
endmacro()

function(talvor_build_layers)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "SET;ROOT;PREFIX;WITHIN" "")
  get_property(layers GLOBAL PROPERTY TALVOR_LAYERS_${arg_SET})

  # Claims into lookup maps: FOLDER_<dir> (dir/* or dir/**, one owner per
  # folder), TREE_<dir> (dir/** only), FILE_<dir/Name(.ext)>.
  foreach(layer IN LISTS layers)
    get_property(owns GLOBAL PROPERTY TALVOR_LAYER_${layer}_OWNS)
    foreach(claim IN LISTS owns)
      if(claim MATCHES "^(.*/)?\\*\\*$")
        string(REGEX REPLACE "/?\\*\\*$" "" dir "${claim}")
        _talvor_claim(FOLDER "${dir}" ${layer})
        _talvor_claim(TREE "${dir}" ${layer})
      elseif(claim MATCHES "^(.*/)?\\*$")
        string(REGEX REPLACE "/?\\*$" "" dir "${claim}")
        _talvor_claim(FOLDER "${dir}" ${layer})
      elseif(claim MATCHES "\\*")
        message(FATAL_ERROR "${layer}: bad claim '${claim}' (use dir/**, dir/*, dir/Name or dir/Name.ext)")
      else()
        _talvor_claim(FILE "${claim}" ${layer})
      endif()
    endforeach()
  endforeach()

  set(base "${arg_ROOT}")
  if(arg_WITHIN)
    set(base "${arg_ROOT}/${arg_WITHIN}")
  endif()
  file(GLOB_RECURSE files CONFIGURE_DEPENDS LIST_DIRECTORIES false RELATIVE "${arg_ROOT}"
       "${base}/*.cpp" "${base}/*.hpp" "${base}/*.h" "${base}/*.inc")
  list(SORT files)

  set(unowned "")
  foreach(f IN LISTS files)
    get_filename_component(dir "${f}" DIRECTORY)
    get_filename_component(stem "${f}" NAME_WLE)
    if(dir STREQUAL "")
      set(stempath "${stem}")
    else()
      set(stempath "${dir}/${stem}")
    endif()
    set(owner "")
    if(DEFINED _claim_FILE_${f})
      set(owner "${_claim_FILE_${f}}")
      if(DEFINED _claim_FILE_${stempath} AND NOT _claim_FILE_${stempath} STREQUAL owner)
        message(FATAL_ERROR "'${f}' is claimed by both ${owner} and ${_claim_FILE_${stempath}}")
      endif()
    elseif(DEFINED _claim_FILE_${stempath})
      set(owner "${_claim_FILE_${stempath}}")
    elseif(DEFINED _claim_FOLDER_${dir})
      set(owner "${_claim_FOLDER_${dir}}")
    else()
      # The nearest folder above that is claimed with its subfolders.
      set(up "${dir}")
      while(NOT up STREQUAL "")
        get_filename_component(up "${up}" DIRECTORY)
        if(DEFINED _claim_TREE_${up})
          set(owner "${_claim_TREE_${up}}")
          break()
        endif()
      endwhile()
    endif()
    if(owner STREQUAL "")
      list(APPEND unowned "${f}")
      continue()
    endif()
    if(f MATCHES "\\.cpp$")
      list(APPEND _src_${owner} "${arg_ROOT}/${f}")
    else()
      list(APPEND _hdr_${owner} "${f}")
    endif()
  endforeach()
  if(unowned)
    list(JOIN unowned "\n  " text)
    message(FATAL_ERROR "No target owns these files; claim them in the table of "
                        "${CMAKE_CURRENT_LIST_FILE}:\n  ${text}")
  endif()

  foreach(layer IN LISTS layers)
    get_property(link GLOBAL PROPERTY TALVOR_LAYER_${layer}_LINK)
    get_property(extra GLOBAL PROPERTY TALVOR_LAYER_${layer}_SOURCES)
    set(tree "${CMAKE_BINARY_DIR}/include/${layer}")
    _talvor_link_tree("${tree}" "${arg_ROOT}" "${arg_PREFIX}" "${_hdr_${layer}}")
    foreach(h IN LISTS _hdr_${layer})
      set_property(GLOBAL PROPERTY "TALVOR_OWNER:${arg_PREFIX}${h}" ${layer})
    endforeach()
    if(_src_${layer} OR extra)
      add_library(${layer} STATIC ${_src_${layer}} ${extra})
      target_include_directories(${layer} PUBLIC "${tree}")
      if(link)
        target_link_libraries(${layer} ${link})
      endif()
    else()
      # Headers only so far: what the target's headers need passes on;
      # private needs wait for the first source.
      add_library(${layer} INTERFACE)
      target_include_directories(${layer} INTERFACE "${tree}")
      set(keep ON)
      set(iface "")
      foreach(item IN LISTS link)
        if(item STREQUAL "PUBLIC" OR item STREQUAL "INTERFACE")
          set(keep ON)
        elseif(item STREQUAL "PRIVATE")
          set(keep OFF)
        elseif(keep)
          list(APPEND iface "${item}")
        endif()
      endforeach()
      if(iface)
        target_link_libraries(${layer} INTERFACE ${iface})
      endif()
    endif()
  endforeach()
endfunction()

# Makes <tree> hold exactly one symlink per header (PREFIX + path -> ROOT/path).
function(_talvor_link_tree tree root prefix headers)
  file(MAKE_DIRECTORY "${tree}")
  set(wanted "")
  foreach(h IN LISTS headers)
    set(link "${tree}/${prefix}${h}")
    list(APPEND wanted "${link}")
    if(IS_SYMLINK "${link}")
      file(READ_SYMLINK "${link}" current)
      if(current STREQUAL "${root}/${h}")
        continue()
      endif()
    endif()
    get_filename_component(parent "${link}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    file(CREATE_LINK "${root}/${h}" "${link}" SYMBOLIC)
  endforeach()
  file(GLOB_RECURSE present LIST_DIRECTORIES false "${tree}/*")
  foreach(p IN LISTS present)
    if(NOT p IN_LIST wanted)
      file(REMOVE "${p}")
    endif()
  endforeach()
endfunction()

function(talvor_link_by_includes target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(srcdir ${target} SOURCE_DIR)
  set(owners "")
  foreach(s IN LISTS sources)
    if(NOT IS_ABSOLUTE "${s}")
      set(s "${srcdir}/${s}")
    endif()
    if(NOT EXISTS "${s}")
      continue()
    endif()
    file(STRINGS "${s}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
      get_property(owner GLOBAL PROPERTY "TALVOR_OWNER:${header}")
      if(owner AND NOT owner STREQUAL target)
        list(APPEND owners ${owner})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES owners)
  if(owners)
    target_link_libraries(${target} PRIVATE ${owners})
  endif()
endfunction()
