# Writes the MainWindow class from the window table (cmake -P).
#   TABLE     app/window/window_table.h
#   TEMPLATE  app/window/main_window.h.in
#   OUT_DIR   folder that receives main_window.h, main_window_bridge.cpp and
#             window_names.h
# One line of the table is one property or callback; see window_table.h.

cmake_minimum_required(VERSION 3.25)

file(STRINGS ${TABLE} property_lines REGEX "^MW_PROPERTY\\(")
file(STRINGS ${TABLE} callback_lines REGEX "^MW_CALLBACK(_NAMED)?\\(")

set(row_types CardData StatusChip RecipientTile ProductTile DetailUnit LookupProduct PickerRecipient)

set(qproperties "")
set(api "")
set(sigs "")
set(members "")
set(bridge_read "")
set(bridge_write "")
set(bridge_invoke "")
set(names_properties "")
set(names_callbacks "")
set(property_count 0)
set(callback_count 0)

foreach(line IN LISTS property_lines)
  if(NOT line MATCHES "^MW_PROPERTY\\(([a-z0-9_]+), ([A-Za-z]+), (.*), (none|read|read_write)\\)$")
    message(FATAL_ERROR "Bad property line: ${line}")
  endif()
  set(name ${CMAKE_MATCH_1})
  set(type ${CMAKE_MATCH_2})
  set(def "${CMAKE_MATCH_3}")
  set(bridge ${CMAKE_MATCH_4})
  string(REPLACE "_" "-" system_name ${name})
  math(EXPR property_count "${property_count} + 1")
  set(notify " NOTIFY ${name}_changed")
  set(emit_signal TRUE)

  if(type STREQUAL "text")
    set(qt_type "QString")
    set(init "QStringLiteral(${def})")
    set(get "std::string get_${name}() const { return m_${name}.toStdString(); }")
    set(set "void set_${name}(const std::string& value) { store(m_${name}, to_qstring(value), &MainWindow::${name}_changed); }")
    set(bridge_kind "std::string")
  elseif(type STREQUAL "int" OR type STREQUAL "bool")
    set(qt_type ${type})
    set(init "${def}")
    set(get "${type} get_${name}() const { return m_${name}; }")
    set(set "void set_${name}(${type} value) { store(m_${name}, value, &MainWindow::${name}_changed); }")
    if(type STREQUAL "int")
      set(bridge_kind "std::int32_t")
    else()
      set(bridge_kind "bool")
    endif()
  elseif(type STREQUAL "length")
    set(qt_type "double")
    set(init "${def}")
    set(get "double get_${name}() const { return m_${name}; }")
    set(set "void set_${name}(double value) { store(m_${name}, value, &MainWindow::${name}_changed); }")
  elseif(type STREQUAL "color")
    set(qt_type "QColor")
    set(init "QColor::fromRgba(${def})")
    set(get "Argb get_${name}() const { return to_argb(m_${name}); }")
    set(set "void set_${name}(Argb value) { store(m_${name}, to_qcolor(value), &MainWindow::${name}_changed); }")
  elseif(type STREQUAL "image")
    set(qt_type "QImage")
    set(init "")
    # QML shows the image through its URL, which changes with the image.
    set(get "const QImage& get_${name}() const { return m_${name}; }\n  QString ${name}_url() const { return image_url(m_${name}); }")
    set(set "void set_${name}(QImage value) { store(m_${name}, std::move(value), &MainWindow::${name}_changed); }")
  elseif(type STREQUAL "texts")
    set(qt_type "QStringList")
    set(init "")
    set(get "std::vector<std::string> get_${name}() const { std::vector<std::string> out; for (const QString& item : m_${name}) out.push_back(item.toStdString()); return out; }")
    set(set "void set_${name}(const std::vector<std::string>& values) { QStringList list; for (const std::string& item : values) list.append(to_qstring(item)); store(m_${name}, std::move(list), &MainWindow::${name}_changed); }")
  elseif(type IN_LIST row_types)
    # A model keeps its object for the window's life; setting it replaces the rows.
    set(qt_type "mw::RowListModel*")
    set(notify " CONSTANT")
    set(emit_signal FALSE)
    set(get "ListModel<${type}>& get_${name}() { return m_${name}; }\n  const ListModel<${type}>& get_${name}() const { return m_${name}; }")
    set(set "void set_${name}(std::vector<${type}> rows) { m_${name}.replace(std::move(rows)); }\n  RowListModel* ${name}_model() { return &m_${name}; }")
  else()
    message(FATAL_ERROR "Unknown property type ${type} in: ${line}")
  endif()

  if(type IN_LIST row_types)
    string(APPEND qproperties "  Q_PROPERTY(${qt_type} ${name} READ ${name}_model CONSTANT)\n")
    string(APPEND members "  ListModel<${type}> m_${name}{this};\n")
  else()
    string(APPEND qproperties "  Q_PROPERTY(${qt_type} ${name} MEMBER m_${name}${notify})\n")
    if(type STREQUAL "image")
      string(APPEND qproperties "  Q_PROPERTY(QString ${name}_url READ ${name}_url NOTIFY ${name}_changed)\n")
    endif()
    if(init STREQUAL "")
      string(APPEND members "  ${qt_type} m_${name};\n")
    else()
      string(APPEND members "  ${qt_type} m_${name} = ${init};\n")
    endif()
  endif()
  if(emit_signal)
    string(APPEND sigs "  void ${name}_changed();\n")
  endif()
  string(APPEND api "  // ${system_name}\n  ${get}\n  ${set}\n")

  if(type STREQUAL "text" OR type STREQUAL "int" OR type STREQUAL "bool")
    set(scalar TRUE)
  else()
    set(scalar FALSE)
  endif()
  if(NOT bridge STREQUAL "none")
    if(NOT scalar)
      message(FATAL_ERROR "The bridge only reads texts, ints and bools: ${line}")
    endif()
    string(APPEND bridge_read "  if (name == \"${system_name}\") return BridgeValue{get_${name}()};\n")
  endif()
  if(bridge STREQUAL "read_write")
    string(APPEND bridge_write "  if (name == \"${system_name}\") {\n    const auto* typed = std::get_if<${bridge_kind}>(&value);\n    if (!typed) return BridgeWrite::wrong_type;\n    set_${name}(*typed);\n    return BridgeWrite::written;\n  }\n")
  endif()
  set(readable false)
  set(writable false)
  if(NOT bridge STREQUAL "none")
    set(readable true)
  endif()
  if(bridge STREQUAL "read_write")
    set(writable true)
  endif()
  string(REPLACE "\"" "\\\"" def_text "${def}")
  string(APPEND names_properties "    {\"${system_name}\", \"${type}\", \"${def_text}\", ${readable}, ${writable}},\n")
endforeach()

foreach(line IN LISTS callback_lines)
  if(line MATCHES "^MW_CALLBACK\\(([a-z0-9_]+), (bridge|app)(.*)\\)$")
    set(name ${CMAKE_MATCH_1})
    set(flag ${CMAKE_MATCH_2})
    set(rest "${CMAKE_MATCH_3}")
    string(REPLACE "_" "-" system_name ${name})
  elseif(line MATCHES "^MW_CALLBACK_NAMED\\(([a-z0-9_]+), \"([a-z0-9-]+)\", (bridge|app)(.*)\\)$")
    set(name ${CMAKE_MATCH_1})
    set(system_name ${CMAKE_MATCH_2})
    set(flag ${CMAKE_MATCH_3})
    set(rest "${CMAKE_MATCH_4}")
  else()
    message(FATAL_ERROR "Bad callback line: ${line}")
  endif()
  math(EXPR callback_count "${callback_count} + 1")
  string(REGEX REPLACE "^, " "" rest "${rest}")
  string(REPLACE ", " ";" arg_types "${rest}")

  set(params "")
  set(named_params "")
  set(qt_params "")
  set(forward "")
  set(qt_forward "")
  set(bridge_args "")
  set(bridge_checks "")
  set(index 0)
  foreach(arg IN LISTS arg_types)
    if(arg STREQUAL "int")
      set(cpp "int")
      set(qt "int")
      set(from_qt "a${index}")
      set(bridge_kind "std::int32_t")
    elseif(arg STREQUAL "bool")
      set(cpp "bool")
      set(qt "bool")
      set(from_qt "a${index}")
      set(bridge_kind "bool")
    elseif(arg STREQUAL "text")
      set(cpp "const std::string&")
      set(qt "const QString&")
      set(from_qt "a${index}.toStdString()")
      set(bridge_kind "std::string")
    elseif(arg STREQUAL "key")
      # A card's key that QML passes and the bridge never does: the bridge
      # raises the callback with an empty key, so the handler goes by index.
      set(cpp "const std::string&")
      set(qt "const QString&")
      set(from_qt "a${index}.toStdString()")
      set(bridge_kind "")
    else()
      message(FATAL_ERROR "Unknown argument type ${arg} in: ${line}")
    endif()
    if(index GREATER 0)
      string(APPEND params ", ")
      string(APPEND named_params ", ")
      string(APPEND qt_params ", ")
      string(APPEND forward ", ")
      string(APPEND qt_forward ", ")
      string(APPEND bridge_args ", ")
    endif()
    string(APPEND params "${cpp}")
    string(APPEND named_params "${cpp} a${index}")
    string(APPEND qt_params "${qt} a${index}")
    string(APPEND forward "a${index}")
    string(APPEND qt_forward "${from_qt}")
    if(arg STREQUAL "key")
      string(APPEND bridge_args "std::string()")
      math(EXPR index "${index} + 1")
      continue()
    endif()
    string(APPEND bridge_args "*a${index}")
    string(APPEND bridge_checks "    const auto* a${index} = args.size() > ${index} ? std::get_if<${bridge_kind}>(&args[${index}]) : nullptr;\n    if (!a${index}) return BridgeInvoke::bad_argument;\n")
    math(EXPR index "${index} + 1")
  endforeach()

  # The raiser is named after the system's name, "on-" prefix and all; the
  # installer and QML's raiser after the code's name.
  string(REPLACE "-" "_" invoker "invoke_${system_name}")
  string(APPEND api "  // ${system_name}\n")
  string(APPEND api "  void on_${name}(std::function<void(${params})> handler) { m_on_${name} = std::move(handler); }\n")
  string(APPEND api "  void ${invoker}(${named_params}) {\n    if (auto handler = m_on_${name}) handler(${forward});\n  }\n")
  string(APPEND api "  Q_INVOKABLE void raise_${name}(${qt_params}) { ${invoker}(${qt_forward}); }\n")
  string(APPEND members "  std::function<void(${params})> m_on_${name};\n")
  if(flag STREQUAL "bridge")
    string(APPEND bridge_invoke "  if (name == \"${system_name}\") {\n${bridge_checks}    ${invoker}(${bridge_args});\n    return BridgeInvoke::invoked;\n  }\n")
    set(by_bridge true)
  else()
    set(by_bridge false)
  endif()
  string(REPLACE ";" "," arg_list "${arg_types}")
  string(APPEND names_callbacks "    {\"${system_name}\", \"${arg_list}\", ${by_bridge}, \"${name}\"},\n")
endforeach()

set(MW_QPROPERTIES "${qproperties}")
set(MW_PUBLIC_API "${api}")
set(MW_SIGNALS "${sigs}")
set(MW_MEMBERS "${members}")
configure_file(${TEMPLATE} ${OUT_DIR}/main_window.h @ONLY)

file(WRITE ${OUT_DIR}/main_window_bridge.cpp.tmp
"// Generated from app/window/window_table.h by app/window/window_codegen.cmake.
#include \"app/window/main_window.h\"

namespace mw {

std::optional<BridgeValue> MainWindow::read_bridge_property(std::string_view name) const {
${bridge_read}  return std::nullopt;
}

BridgeWrite MainWindow::write_bridge_property(std::string_view name, const BridgeValue& value) {
${bridge_write}  return BridgeWrite::not_writable;
}

BridgeInvoke MainWindow::invoke_bridge_callback(std::string_view name, std::span<const BridgeValue> args) {
${bridge_invoke}  return BridgeInvoke::unknown_name;
}

}  // namespace mw
")
file(WRITE ${OUT_DIR}/window_names.h.tmp
"#pragma once
// Generated from app/window/window_table.h by app/window/window_codegen.cmake.
// The window's property and callback names as the system writes them, in
// table order, with what the debug bridge may do with each. No Qt.

#include <array>
#include <string_view>

namespace mw {

struct WindowPropertyName {
  std::string_view name;           // \"search-text\"
  std::string_view type;           // text, int, bool, length, color, image, texts or a row type
  std::string_view default_value;  // as the table writes it
  bool bridge_reads;
  bool bridge_writes;
};

struct WindowCallbackName {
  std::string_view name;  // \"card-post-note\"
  std::string_view args;  // argument types joined by commas: \"int,text\"
  bool bridge_raises;
  // The C++ and QML identifier (\"card_post_note\": on_card_post_note,
  // raise_…); the system name with `_` for `-`, but for the callbacks whose
  // system name begins with \"on-\", which drop that prefix there. The raiser
  // invoke_… keeps it: invoke_ and the system name with `_` for `-`.
  std::string_view identifier;
};

inline constexpr std::array<WindowPropertyName, ${property_count}> kWindowProperties{{
${names_properties}}};

inline constexpr std::array<WindowCallbackName, ${callback_count}> kWindowCallbacks{{
${names_callbacks}}};

}  // namespace mw
")
# Only touch outputs that changed, so a table edit rebuilds only what it must.
foreach(out main_window_bridge.cpp window_names.h)
  file(COPY_FILE ${OUT_DIR}/${out}.tmp ${OUT_DIR}/${out} ONLY_IF_DIFFERENT)
  file(REMOVE ${OUT_DIR}/${out}.tmp)
endforeach()
