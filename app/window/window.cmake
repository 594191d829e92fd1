# The MainWindow class is written at build time from the window table.
set(window_gen_root ${CMAKE_BINARY_DIR}/generated)
set(window_gen_dir ${window_gen_root}/app/window)
set(window_dir ${CMAKE_CURRENT_LIST_DIR})
set(window_generated
  ${window_gen_dir}/main_window.h
  ${window_gen_dir}/main_window_bridge.cpp
  ${window_gen_dir}/window_names.h)
file(MAKE_DIRECTORY ${window_gen_dir})
add_custom_command(
  OUTPUT ${window_gen_dir}/window_codegen.stamp
  BYPRODUCTS ${window_generated}
  COMMAND ${CMAKE_COMMAND} -DTABLE=${window_dir}/window_table.h -DTEMPLATE=${window_dir}/main_window.h.in
          -DOUT_DIR=${window_gen_dir} -P ${window_dir}/window_codegen.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${window_gen_dir}/window_codegen.stamp
  DEPENDS ${window_dir}/window_table.h ${window_dir}/main_window.h.in ${window_dir}/window_codegen.cmake
  COMMENT "Generating the MainWindow class from the window table"
  VERBATIM)
# A target of its own, so moc (which reads main_window.h) runs after it.
add_custom_target(window_codegen DEPENDS ${window_gen_dir}/window_codegen.stamp)
set_property(TARGET app APPEND PROPERTY AUTOGEN_TARGET_DEPENDS window_codegen)
add_dependencies(app window_codegen)
target_sources(app PRIVATE ${window_generated})
target_include_directories(app PUBLIC ${window_gen_root})

# The window's C++ side as the QML module Merrowin.Window: the MainWindow,
# BoardCards and StylePalette singletons and the lookup's entry model, known
# to qmlcachegen and qmllint from the module's type information. Registered
# in C++ by the module's type registration, so it needs no plugin.
qt_add_qml_module(app
  URI Merrowin.Window
  VERSION 1.0
  NO_PLUGIN
  OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/qml/Merrowin/Window
  # The types of its properties and bases (colours, list models).
  DEPENDENCIES QtQuick QtQml.Models
)
# The registration names each header by its bare name.
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/app_qmltyperegistrations.cpp
  PROPERTIES INCLUDE_DIRECTORIES "${window_dir};${window_gen_dir}")
