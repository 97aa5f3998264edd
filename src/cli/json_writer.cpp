/*
 * Builds an nlohmann ordered_json tree in place as the calls arrive and dumps it once at the end.
 * Put stores each value as the root, under the last Key in an open object, or at the end of an
 * open array; the Begin calls push a pointer to the new container and the End calls pop it.
 */
#include "cli/json_writer.h"

#include <cmath>

#include "core/encoding.h"

namespace bw::cli {

// Strings are made valid UTF-8 before they reach the library, which would otherwise refuse to write them.
std::string JsonString(std::string_view text) {
  return nlohmann::ordered_json(core::Utf8ToText(text)).dump();
}

// Only the innermost open container is ever changed, so the pointers open_ holds to outer
// containers stay valid. key_ is not cleared after use, so two values put in an object without a
// new Key go under the same name, and the second replaces the first.
nlohmann::ordered_json* JsonWriter::Put(nlohmann::ordered_json value) {
  if (open_.empty()) {
    root_ = std::move(value);
    return &root_;
  }
  nlohmann::ordered_json& container = *open_.back();
  if (container.is_object()) return &(container[key_] = std::move(value));
  container.push_back(std::move(value));
  return &container.back();
}

JsonWriter& JsonWriter::BeginObject() {
  open_.push_back(Put(nlohmann::ordered_json::object()));
  return *this;
}

JsonWriter& JsonWriter::EndObject() {
  // Pops the innermost container without checking that it is an object, so it must pair with a
  // BeginObject.
  open_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::BeginArray() {
  open_.push_back(Put(nlohmann::ordered_json::array()));
  return *this;
}

JsonWriter& JsonWriter::EndArray() {
  open_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::Key(std::string_view name) {
  key_ = core::Utf8ToText(name);
  return *this;
}

JsonWriter& JsonWriter::String(std::string_view value) {
  Put(core::Utf8ToText(value));
  return *this;
}

JsonWriter& JsonWriter::Integer(std::int64_t value) {
  Put(value);
  return *this;
}

JsonWriter& JsonWriter::Number(double value) {
  // JSON has no NaN or infinity, so such values are written as a default ordered_json, which is
  // null.
  Put(std::isfinite(value) ? nlohmann::ordered_json(value) : nlohmann::ordered_json());
  return *this;
}

JsonWriter& JsonWriter::Boolean(bool value) {
  Put(value);
  return *this;
}

JsonWriter& JsonWriter::Null() {
  Put(nullptr);
  return *this;
}

// Compact, with no indentation; with nothing put, the root is still null and the text is "null".
std::string JsonWriter::text() const { return root_.dump(); }

}  // namespace bw::cli
