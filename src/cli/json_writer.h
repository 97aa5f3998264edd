// A small JSON writer for the command-line front end's answers: objects and arrays of strings, numbers and
// booleans, in the order they were added.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace bw::cli {

// text as a JSON string with its quotes; bytes that are not valid UTF-8 become U+FFFD, so the output always
// parses.
std::string JsonString(std::string_view text);

class JsonWriter {
 public:
  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  JsonWriter& BeginArray();
  JsonWriter& EndArray();
  JsonWriter& Key(std::string_view name);  // inside an object, before its value
  JsonWriter& String(std::string_view value);
  JsonWriter& Integer(std::int64_t value);
  JsonWriter& Number(double value);  // finite values; others are written as null
  JsonWriter& Boolean(bool value);
  JsonWriter& Null();

  const std::string& text() const { return text_; }

 private:
  void BeforeValue();
  std::string text_;
  bool need_comma_ = false;
  bool after_key_ = false;
};

}  // namespace bw::cli
