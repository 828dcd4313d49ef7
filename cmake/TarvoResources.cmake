# tv_embed_resources(target FILES a.tres b.tres)
# Compiles text resources into the target: each file becomes a header "res/<name>.h" defining
# tv::res::<name> (the file's text), included by the class that the resource describes.
# Editing a resource re-runs the configure step, which rewrites only the headers that changed.
function(tv_embed_resources target)
  cmake_parse_arguments(R "" "" "FILES" ${ARGN})
  set(out_dir ${PROJECT_BINARY_DIR}/generated)
  foreach(file IN LISTS R_FILES)
    get_filename_component(abs ${file} ABSOLUTE)
    get_filename_component(name ${file} NAME_WE)
    string(MAKE_C_IDENTIFIER ${name} ident)
    # Every header lands in one folder, so two resources of one name would silently share one.
    get_property(owner GLOBAL PROPERTY TV_RESOURCE_${ident})
    if(owner AND NOT owner STREQUAL abs)
      message(FATAL_ERROR "Resource name ${name} is taken by ${owner}; rename ${abs}")
    endif()
    set_property(GLOBAL PROPERTY TV_RESOURCE_${ident} ${abs})
    file(READ ${abs} text)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${abs})
    file(CONFIGURE OUTPUT ${out_dir}/res/${name}.h
      CONTENT "#pragma once\n// Generated from ${file}; edit that file.\nnamespace tv::res {\ninline constexpr char ${ident}[] = R\"tvres(@text@)tvres\";\n}  // namespace tv::res\n"
      @ONLY)
  endforeach()
  target_include_directories(${target} PRIVATE ${out_dir})
endfunction()
